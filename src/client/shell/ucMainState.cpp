/*
 * Gives the shared state its starting values: an affinity mask of 32 zeros and one grey-and-white
 * scheme for the grids.
 */
#include "ucMainState.h"

namespace vx::client {

TMainState::TMainState()
{
    JobAffinity.fill(u'0');
    const QColor grey(0x64, 0x64, 0x64);
    const QColor white(Qt::white);
    FirstSchemGridTopColor = FirstSchemGridBottomColor = grey;
    FirstSchemGridFontColor = white;
    SecondSchemGridTopColor = SecondSchemGridBottomColor = grey;
    SecondSchemGridFontColor = white;
    // Dest, Pnl and Src take copies here, so a later change to a First colour does not reach them.
    for (QColor *top : {&DestSchemGridTopColor, &PnlSchemGridTopColor, &SrcSchemGridTopColor})
        *top = FirstSchemGridTopColor;
    for (QColor *bottom : {&DestSchemGridBottomColor, &PnlSchemGridBottomColor, &SrcSchemGridBottomColor})
        *bottom = FirstSchemGridBottomColor;
    for (QColor *font : {&DestSchemGridFontColor, &PnlSchemGridFontColor, &SrcSchemGridFontColor})
        *font = FirstSchemGridFontColor;
}

} // namespace vx::client
