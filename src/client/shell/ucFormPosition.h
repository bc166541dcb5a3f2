#pragma once
// Where the main window places the windows it opens: a share of the main window's width (or of
// the calling window's), centred on it, between the command strip and the bottom bar. Plain
// rectangles, so that the arithmetic is tested without a display.
#include <QRect>

namespace vx::client {

// The main window as the placing sees it.
struct TMainFrame {
    QRect geometry;
    int commandStripHeight = 0;
    int bottomBarHeight = 0;
};

// Width = reference width - reference width div proportion; a proportion below 1 keeps the
// reference width (the division would fail).
int ProportionalWidth(int referenceWidth, int proportion);

// Against a calling window: the proportional width centred on the caller, its top, its height - 5.
QRect FormPositionOnCaller(const QRect &caller, int proportion);
// Against the main window: the proportional width centred on it, below the command strip
// (+ 32) and down to 60 pixels above the bottom bar.
QRect FormPositionOnMain(const TMainFrame &main, int proportion);
// The window keeps its width and is centred on the main window, with the same top and height.
QRect FormPositionNoWidthChange(const TMainFrame &main, int formWidth);
// As above, then the width becomes newWidth (the left edge stays where the old width put it).
QRect FormPositionWidthChange(const TMainFrame &main, int formWidth, int newWidth);

} // namespace vx::client
