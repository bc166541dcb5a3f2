/*
 * Works out window rectangles from plain numbers. The placing functions differ in how they choose
 * the width; they centre it with centredLeft, and the ones for the main window share the same
 * helpers for top and height.
 */
#include "ucFormPosition.h"

namespace vx::client {

namespace {

int centredLeft(const QRect &reference, int width)
{
    return reference.left() + (reference.width() - width) / 2;
}

int topBelowStrip(const TMainFrame &main)
{
    return main.geometry.top() + main.commandStripHeight + 32;
}

int heightAboveBottomBar(const TMainFrame &main)
{
    // The 60 includes the 32 that topBelowStrip already added, so the rectangle ends 28 above the
    // bottom bar.
    return main.geometry.height() - main.commandStripHeight - main.bottomBarHeight - 60;
}

} // namespace

int ProportionalWidth(int referenceWidth, int proportion)
{
    // A width of 1000 with proportion 4 gives 750; proportion 1 gives 0, and 0 or less keeps 1000.
    return proportion < 1 ? referenceWidth : referenceWidth - referenceWidth / proportion;
}

QRect FormPositionOnCaller(const QRect &caller, int proportion)
{
    const int width = ProportionalWidth(caller.width(), proportion);
    return {centredLeft(caller, width), caller.top(), width, caller.height() - 5};
}

QRect FormPositionOnMain(const TMainFrame &main, int proportion)
{
    const int width = ProportionalWidth(main.geometry.width(), proportion);
    return {centredLeft(main.geometry, width), topBelowStrip(main), width, heightAboveBottomBar(main)};
}

QRect FormPositionNoWidthChange(const TMainFrame &main, int formWidth)
{
    return {centredLeft(main.geometry, formWidth), topBelowStrip(main), formWidth, heightAboveBottomBar(main)};
}

QRect FormPositionWidthChange(const TMainFrame &main, int formWidth, int newWidth)
{
    QRect placed = FormPositionNoWidthChange(main, formWidth);
    placed.setWidth(newWidth);
    return placed;
}

} // namespace vx::client
