// Which window owns a client window, and where a placed window ends up, under the client's own
// application object, off screen.
#include "client/common/widgets/WindowOwnership.h"
#include "client/foundation/widgets/fcPleaseWait.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using vx::client::TWindowOwnership;

namespace {

void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

} // namespace

// The template window opened from the main window belongs to it; the wait form the main window
// made once belongs, while the template window works behind it, to the template window, so that
// a window manager raising the form raises the template window with it and not the main window.
TEST(WindowOwnership, TheWaitFormBelongsToTheWindowItWorksFor)
{
    QMainWindow main;
    main.resize(800, 600);
    showActive(main);
    QWidget templateWindow(nullptr, Qt::Window | Qt::FramelessWindowHint);
    templateWindow.resize(600, 400);
    showActive(templateWindow);
    EXPECT_EQ(TWindowOwnership::Owner(&main), nullptr);
    EXPECT_EQ(TWindowOwnership::Owner(&templateWindow), &main);

    vx::client::Tfc_PleaseWait &wait = vx::client::CreatePleaseWait(&main);
    wait.StartShow();
    EXPECT_EQ(TWindowOwnership::Owner(&wait), &templateWindow);
    wait.StopShow();

    // From the main window again, it is the main window's.
    templateWindow.hide();
    showActive(main);
    wait.StartShow();
    EXPECT_EQ(TWindowOwnership::Owner(&wait), &main);
    wait.StopShow();
    delete &wait;
}

// A minimised window comes back with the owner it was shown with, even while a box of another
// window is up: the window manager knows only that owner, and it is the one that gets the focus
// when the window closes.
TEST(WindowOwnership, ARestoredWindowKeepsItsOwner)
{
    QMainWindow main;
    main.resize(800, 600);
    showActive(main);
    QWidget templateWindow(nullptr, Qt::Window | Qt::FramelessWindowHint);
    templateWindow.resize(600, 400);
    showActive(templateWindow);
    ASSERT_EQ(TWindowOwnership::Owner(&templateWindow), &main);

    templateWindow.showMinimized();
    QDialog box(&main);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    templateWindow.showNormal();
    EXPECT_EQ(TWindowOwnership::Owner(&templateWindow), &main);
    box.hide();
}

// A window the program places itself with a part outside the screen is moved (and shrunk where
// it is larger) until it lies inside.
TEST(WindowOwnership, APlacedWindowLiesInsideTheScreen)
{
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *what;
        QRect placed;
    } cases[] = {
        {"above the top", QRect(100, -30, 400, 300)},
        {"left of the screen", QRect(-50, 100, 400, 300)},
        {"past the bottom right", QRect(area.right() - 100, area.bottom() - 100, 400, 300)},
        {"taller than the screen", QRect(100, 10, 400, area.height() + 200)},
    };
    for (const auto &c : cases) {
        QWidget window(nullptr, Qt::Window);
        window.setGeometry(c.placed);
        window.show();
        EXPECT_TRUE(area.contains(window.geometry())) << c.what << ": " << window.geometry().x() << ","
                                                     << window.geometry().y() << " " << window.width() << "x"
                                                     << window.height();
    }
}
