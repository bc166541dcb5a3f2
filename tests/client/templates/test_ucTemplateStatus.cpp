// The status panel and the caption by mode and status.
#include "client/templates/ucTemplateStatus.h"

#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// Compares the status panel's text, symbols and width, and the window caption, with fixed
// expectations for combinations of open mode and template status.
TEST(TemplateStatus, TextSymbolsAndWidthByModeAndStatus)
{
    struct Case {
        TMyOpenType mode;
        QString status, text;
        bool view, fresh, edit, finalised;
        int width;
    };
    // The status "Ready" outweighs the mode: even mytEdit then shows the finalised text, with two
    // symbols and the width 50. The match is case-sensitive, so "ready" in view mode stays plain
    // "Read only ".
    const Case cases[] = {
        {mytView, "Edit", "Read only ", true, false, false, false, 25},
        {mytNew, "Edit", "New Template ", false, true, false, false, 25},
        {mytEdit, "Edit", "Edit Mode", false, false, true, false, 25},
        {mytEdit, "", "Edit Mode", false, false, true, false, 25},
        {mytView, "Ready", "Finalised - Read only", true, false, false, true, 50},
        {mytEdit, "Ready", "Finalised - Read only", true, false, false, true, 50},
        {mytView, "ready", "Read only ", true, false, false, false, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TTemplateStatusView v = ShowTemplateStatus(c.mode, c.status);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.viewSymbol, c.view);
        EXPECT_EQ(v.newSymbol, c.fresh);
        EXPECT_EQ(v.editSymbol, c.edit);
        EXPECT_EQ(v.finalisedSymbol, c.finalised);
        EXPECT_EQ(v.panelWidth, c.width);
    }
}

TEST(TemplateStatus, CaptionWithAndWithoutName)
{
    // A name of blanks counts as none and drops the " - " part. The status text keeps its trailing
    // space, hence two before the bracket.
    EXPECT_EQ(TemplateCaption("    12 : 3", "Orders", "Edit Mode"), "    12 : 3 - Orders  ( Edit Mode ) ");
    EXPECT_EQ(TemplateCaption("    12 : 3", "  ", "New Template "), "    12 : 3  ( New Template  ) ");
}

} // namespace
