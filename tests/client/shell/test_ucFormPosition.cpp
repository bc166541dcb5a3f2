// Where the main window places the windows it opens: a share of the reference width centred on
// it, between the command strip and the bottom bar, or on a calling window.
#include "client/shell/ucFormPosition.h"

#include <gtest/gtest.h>

using namespace vx::client;

TEST(FormPosition, ProportionalWidthCentredBelowTheCommandStrip)
{
    const TMainFrame main{QRect(100, 50, 1600, 900), 120, 26};
    struct Case {
        int proportion;
        QRect expected;
    };
    // top = 50 + 120 + 32; height = 900 - 120 - 26 - 60
    const Case cases[] = {
        {4, QRect(300, 202, 1200, 694)},
        {3, QRect(366, 202, 1067, 694)},
        {5, QRect(260, 202, 1280, 694)},
        {0, QRect(100, 202, 1600, 694)},  // no share to take: the full width, never a division by 0
        {-2, QRect(100, 202, 1600, 694)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormPositionOnMain(main, c.proportion), c.expected) << c.proportion;
}

TEST(FormPosition, OnTheCallerAndWithTheWidthKeptOrChanged)
{
    EXPECT_EQ(FormPositionOnCaller(QRect(0, 10, 1600, 800), 4), QRect(200, 10, 1200, 795));
    const TMainFrame main{QRect(0, 0, 1600, 900), 100, 20};
    EXPECT_EQ(FormPositionNoWidthChange(main, 700), QRect(450, 132, 700, 720));
    // The left edge stays where the old width put it.
    EXPECT_EQ(FormPositionWidthChange(main, 700, 900), QRect(450, 132, 900, 720));
}
