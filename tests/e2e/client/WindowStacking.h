#pragma once
// The window manager of a road's desktop and what it says about the client's windows: which
// window is active, which lies on top, which window owns which (as xprop reads them from the X
// server, the way the window manager sees them).
#include <QString>
#include <QtGlobal>

#include <memory>

class QProcess;
class QWidget;

namespace e2eclient {

// Openbox on the test's X server for as long as the object lives. The checks below hold only
// while one runs; without it they pass over every window.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    bool Running() const;

private:
    std::unique_ptr<QProcess> process_;
};

// Fails the test unless the window manager holds `window` active and stacked above every other
// window (waiting while the manager catches up); a picture of the whole screen is saved as
// `picture`.
void ExpectInFront(QWidget *window, const QString &picture);

// Fails the test unless the window manager is told that `window` belongs to `owner`, and the
// program holds the same owner (the one it gives the focus back to).
void ExpectOwnedBy(QWidget *window, QWidget *owner);

// Fails the test when the window manager holds `window` minimised (its WM_STATE Iconic).
void ExpectNotMinimised(QWidget *window);

// Fails the test unless the window's frame, title bar included, lies inside the screen.
void ExpectInsideScreen(QWidget *window);

// The window the window manager holds active (0 for none).
quint64 ActiveWindowId();

// A person's click at a point of the screen, made through the X server's test extension, so
// that the window manager takes it as the person's own doing.
void PersonClicksAt(int x, int y);

} // namespace e2eclient
