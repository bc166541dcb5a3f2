/*
 * Puts the tests' questions about window order, ownership and position to the X server instead of
 * to Qt alone. The checks run xprop as a separate process and compare the window ids it prints
 * with the native ids of the widgets. They share one count of running managers, which a
 * WindowManager object raises once openbox answers and lowers when it is destroyed; at zero they
 * return after testing their pointers. The manager works in its own process, so some checks poll
 * before they judge. Clicks go the other way, into the server through its test extension.
 */
#include "WindowStacking.h"

#include "ClientDriver.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/WindowOwnership.h"

#include <QApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace e2eclient {

namespace {

// Without a window manager nothing is in front or owned: the checks hold only on a road that
// runs one.
int managersRunning = 0;

// The window ids of an X property as xprop prints them ("... window id # 0x400006, 0x400010").
QList<quint64> windowIds(const QStringList &arguments)
{
    // A timeout, a program that does not start and a property that is not set all give an empty
    // list, so callers cannot tell them apart.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), arguments);
    if (!xprop.waitForFinished(10000))
        return {};
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    QList<quint64> ids;
    // Only the text after '#' is searched: "window id # 0x400006, 0x400010" gives 4194310 and
    // 4194320.
    const int hash = out.indexOf(u'#');
    if (hash < 0)
        return ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(out.mid(hash)); it.hasNext();)
        ids << it.next().captured().toULongLong(nullptr, 16);
    return ids;
}

quint64 activeWindow()
{
    // value(0) turns an empty list into 0, the id that stands for no window.
    return windowIds({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}).value(0);
}

QList<quint64> stackingOrder()
{
    // The property lists the windows from bottom to top, so the last id is the topmost window.
    return windowIds({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
}

QString describe(quint64 id)
{
    // internalWinId() reads the id without creating a native window, which winId() would do for a
    // widget that has none yet.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->internalWinId() == id)
            return QStringLiteral("\"%1\" (%2)").arg(Caption(w), QString::fromLatin1(w->metaObject()->className()));
    // A window of no widget: what the X server knows of it.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("WM_NAME"),
                                          QStringLiteral("WM_CLASS")});
    xprop.waitForFinished(10000);
    return QStringLiteral("0x%1 (%2)").arg(QString::number(id, 16),
                                            QString::fromLocal8Bit(xprop.readAllStandardOutput()).simplified());
}

void screenPicture(const QString &name)
{
    // Window 0 is the root window, so the picture also holds the frames and windows of other
    // programs.
    const QString file = vxtest::TestOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(file)) << file.toStdString();
}

} // namespace

WindowManager::WindowManager() : process_(std::make_unique<QProcess>())
{
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->start(QStringLiteral("openbox"), QStringList{});
    // The manager is there once it has named its check window on the root window.
    const bool up = process_->waitForStarted(10000) && QTest::qWaitFor([] {
        // A started process is not yet a managing one, so the root window is polled until the
        // property holds an id.
        return !windowIds({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).isEmpty();
    }, 30000);
    EXPECT_TRUE(up) << "openbox did not start on the test's X server";
    if (up)
        ++managersRunning;
}

WindowManager::~WindowManager()
{
    if (Running())
        --managersRunning;
    // SIGTERM comes first and a kill after ten seconds; the last wait lets the killed process end
    // before its QProcess is destroyed.
    process_->terminate();
    if (!process_->waitForFinished(10000))
        process_->kill();
    process_->waitForFinished();
}

bool WindowManager::Running() const { return process_->state() == QProcess::Running; }

void ExpectInFront(QWidget *window, const QString &picture)
{
    ASSERT_TRUE(window);
    if (managersRunning == 0)
        return;
    // The caller may pass a child widget, but the manager knows only top-level windows.
    window = window->window();
    const quint64 id = window->internalWinId();
    const auto inFront = [&] {
        const QList<quint64> order = stackingOrder();
        // Active and topmost are separate states and both must hold in the same poll; last() must
        // not be called on an empty list.
        return activeWindow() == id && !order.isEmpty() && order.last() == id;
    };
    // The result is kept until the picture is saved, so that a failure has its picture too.
    const bool ok = QTest::qWaitFor(inFront, 5000);
    // The picture shows the window drawn, not merely mapped.
    (void)QTest::qWaitForWindowExposed(window);
    window->repaint();
    QTest::qWait(100);
    screenPicture(picture);
    if (!ok) {
        // The order is read again here, so the message tells the state after the picture, which
        // may differ from the last poll.
        const QList<quint64> order = stackingOrder();
        ADD_FAILURE() << "the window " << describe(id).toStdString() << " is not in front: the window manager holds "
                      << describe(activeWindow()).toStdString() << " active and "
                      << (order.isEmpty() ? std::string("nothing") : describe(order.last()).toStdString())
                      << " on top (screen picture " << picture.toStdString() << ")";
    }
}

void ExpectOwnedBy(QWidget *window, QWidget *owner)
{
    ASSERT_TRUE(window && owner);
    if (managersRunning == 0)
        return;
    // A window without the property yields 0 here and is reported as belonging to "no window".
    const QList<quint64> ids = windowIds({QStringLiteral("-id"), QString::number(window->window()->internalWinId()),
                                          QStringLiteral("WM_TRANSIENT_FOR")});
    EXPECT_EQ(ids.value(0), owner->window()->internalWinId())
        << describe(window->window()->internalWinId()).toStdString() << " belongs to "
        << (ids.isEmpty() ? std::string("no window") : describe(ids.value(0)).toStdString()) << ", not to "
        << describe(owner->window()->internalWinId()).toStdString();
    EXPECT_EQ(vx::client::TWindowOwnership::Owner(window->window()), owner->window())
        << "the program holds another owner of " << describe(window->window()->internalWinId()).toStdString()
        << " than the window manager";
}

void ExpectNotMinimised(QWidget *window)
{
    ASSERT_TRUE(window);
    if (managersRunning == 0)
        return;
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->window()->internalWinId()),
                                          QStringLiteral("WM_STATE")});
    // Without this stop, a timeout could leave empty output, which contains no "Iconic" and would
    // pass.
    ASSERT_TRUE(xprop.waitForFinished(10000));
    const QString state = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    EXPECT_FALSE(state.contains(QStringLiteral("Iconic")))
        << "the window manager holds " << describe(window->window()->internalWinId()).toStdString()
        << " minimised: " << state.simplified().toStdString();
}

void ExpectInsideScreen(QWidget *window)
{
    ASSERT_TRUE(window);
    if (managersRunning == 0)
        return;
    window = window->window();
    // The frame is known once the window manager has put it around the window.
    if (!(window->windowFlags() & Qt::FramelessWindowHint))
        (void)QTest::qWaitFor([window] { return !window->windowHandle()->frameMargins().isNull(); }, 5000);
    const QRect frame = window->frameGeometry();
    const QRect screen = window->screen()->geometry();
    // Touching edges count as inside: on a 1024x768 screen at (0, 0), a frame of that size passes
    // at x = 0 and fails at x = 1.
    EXPECT_TRUE(screen.contains(frame)) << "the window \"" << Caption(window).toStdString() << "\" lies at ("
                                        << frame.x() << ", " << frame.y() << ") " << frame.width() << "x"
                                        << frame.height() << ", outside the screen " << screen.width() << "x"
                                        << screen.height();
}

quint64 ActiveWindowId() { return activeWindow(); }

void PersonClicksAt(int x, int y)
{
    // libXtst is loaded at run time: the road needs no development package for one click.
    using OpenDisplay = void *(*)(const char *);
    using Flush = int (*)(void *);
    using FakeMotion = int (*)(void *, int, int, int, unsigned long);
    using FakeButton = int (*)(void *, unsigned, int, unsigned long);
    void *x11 = dlopen("libX11.so.6", RTLD_NOW);
    void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
    ASSERT_TRUE(x11 && xtst) << "libX11 or libXtst is not installed";
    const auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    const auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
    const auto motion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
    const auto button = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
    ASSERT_TRUE(open && flush && motion && button);
    // The connection is opened on the first click and kept for later ones, so neither it nor the
    // libraries are closed.
    static void *display = open(nullptr);
    ASSERT_TRUE(display);
    // Screen -1 means the one the pointer is on. The pointer moves first because a button event
    // carries no position; then button 1 goes down and up.
    motion(display, -1, x, y, 0);
    button(display, 1, 1, 0);
    button(display, 1, 0, 0);
    // Xlib buffers the requests, and without the flush they could stay unsent. It does not wait
    // for the click to take effect, so the caller has to.
    flush(display);
}

} // namespace e2eclient
