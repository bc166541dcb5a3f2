#pragma once
// Every window of the client is owned by the window it was opened from (transient for it), so a
// window manager keeps it in front of that window, raises the two together and gives the focus
// back to that window when it closes. A window the program places itself is kept inside its
// screen, title bar included. The client's application object applies both to each top-level
// window as it is shown; the prompter asks it which window a box belongs to.
class QEvent;
class QObject;
class QWidget;

namespace vx::client {

class TWindowOwnership {
public:
    // The window the person works in: the active window, or the modal window in front when the
    // active one is blocked, else the window last active. A panel (tool window, pop-up, splash)
    // stands for the window owning it. Windows owned by `except` (and `except` itself) never
    // count, so that no window comes to own its owner.
    static QWidget *WindowInUse(const QWidget *except = nullptr);

    // The window owning `window`; null for none.
    static QWidget *Owner(const QWidget *window);

    // Minimises `window` for the program (template windows making way for another window). The
    // window manager is first told that the window has no owner: it minimises a window together
    // with its owner and everything the owner owns. Once restored, the window tells it its owner
    // again.
    static void Minimise(QWidget *window);

    // Called by the application object once `receiver` has taken `event`: a window about to be
    // shown gets its owner and its place on the screen, a window just shown tells the window
    // manager its owner, an activated window is remembered. A window restored after minimising
    // keeps the owner it was first shown with.
    static void AfterEvent(QObject *receiver, QEvent *event);
};

} // namespace vx::client
