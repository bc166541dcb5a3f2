// The splash window as the start-up shows it.
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyProgressBar.h"
#include "client/foundation/widgets/fcSplash.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

// Puts the splash window on screen and checks its fixed size, its texts, and that a value given to
// SetProgress arrives unchanged as the bar's Position.
TEST(Splash, ShowsTheProductAndItsProgress)
{
    Tfc_Splash splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    EXPECT_EQ(splash.size(), QSize(435, 220));
    EXPECT_EQ(splash.ProductName->text(), "Verantix");
    EXPECT_TRUE(splash.Version->text().startsWith("Version : "));
    // Asked only once the window is exposed, since before that isVisible is false for every child.
    EXPECT_FALSE(splash.Version->isVisible());
    EXPECT_EQ(splash.Notice1->text(), splash.Notice2->text());
    EXPECT_EQ(splash.LoadingProgBar->state().Position, 0);
    splash.SetProgress(40);
    EXPECT_EQ(splash.LoadingProgBar->state().Position, 40);
    vxtest::SaveGrab(&splash, "splash");
}
