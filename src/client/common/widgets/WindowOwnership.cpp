#include "WindowOwnership.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace vx::client {

namespace {

// Bounds the walks along owners: a chain longer than this is a loop.
constexpr int kMaxOwnerDepth = 64;

QPointer<QWidget> &lastActiveWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// The window given the focus back when the window in use closed. The window manager, finishing
// with the closed window at the same moment, may leave no window focused; the toolkit reports
// that within half a second, and the request is then made once more if no window at all is
// active. Later, or with another program's window active, losing the focus is the person's doing.
struct FocusHandBack {
    QPointer<QWidget> heir;
    QDeadlineTimer settled;
};
constexpr int kWindowManagerSettleMs = 1000;
// Time for the window manager to publish the window it made active.
constexpr int kWindowManagerReplyMs = 150;

FocusHandBack &focusHandBack()
{
    static FocusHandBack handBack;
    return handBack;
}

// Windows that live for a moment over another one and are never where the person works.
bool isPanel(const QWidget *window)
{
    switch (window->windowType()) {
    case Qt::Tool:
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

// The program's main window and the short-lived panels the toolkit places itself have no owner.
bool standsAlone(const QWidget *window)
{
    if (qobject_cast<const QMainWindow *>(window))
        return true;
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::ForeignWindow:
        return true;
    default:
        return false;
    }
}

QWidget *widgetOf(const QWindow *window)
{
    if (!window)
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

// True when `window` is `owner` or owned by it, directly or through other windows.
bool ownedBy(const QWidget *window, const QWidget *owner)
{
    for (int depth = 0; window && depth < kMaxOwnerDepth; ++depth) {
        if (window == owner)
            return true;
        window = TWindowOwnership::Owner(window);
    }
    return false;
}

// A panel or a hidden window stands for the window owning it.
QWidget *workingWindow(QWidget *candidate)
{
    QWidget *window = candidate ? candidate->window() : nullptr;
    for (int depth = 0; window && depth < kMaxOwnerDepth && (isPanel(window) || !window->isVisible()); ++depth)
        window = TWindowOwnership::Owner(window);
    return window && window->isVisible() && !isPanel(window) ? window : nullptr;
}

// The window in use owns the new window, unless the new window was built for another one: a
// window made with a parent belongs to that parent, or to a window the parent owns (a form
// made once by the main window and reused from every window).
QWidget *ownerFor(QWidget *window)
{
    QWidget *inUse = TWindowOwnership::WindowInUse(window);
    QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!parent || (inUse && ownedBy(inUse, parent)))
        return inUse;
    return ownedBy(parent, window) ? nullptr : parent;
}

// The window frame's widths: the window's own once it has been shown, else those of another
// decorated window, since the window manager draws them all alike.
QMargins decorationMargins(const QWidget *window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (window->windowHandle() && !window->windowHandle()->frameMargins().isNull())
        return window->windowHandle()->frameMargins();
    for (QWidget *other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !(other->windowFlags() & Qt::FramelessWindowHint)
            && other->windowHandle() && !other->windowHandle()->frameMargins().isNull())
            return other->windowHandle()->frameMargins();
    return {};
}

// A window placed by the program (over another window, at a stored position) is moved and, if
// need be, shrunk until its frame lies inside the screen's free area. A window nobody placed is
// left to the window manager, which places it inside the screen itself.
void placeInsideScreen(QWidget *window)
{
    if (!window->testAttribute(Qt::WA_Moved) || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = decorationMargins(window);
    QRect outer = window->geometry().marginsAdded(frame);
    if (area.contains(outer))
        return;
    outer.setWidth(qMin(outer.width(), area.width()));
    outer.setHeight(qMin(outer.height(), area.height()));
    outer.moveLeft(qBound(area.left(), outer.left(), area.right() - outer.width() + 1));
    outer.moveTop(qBound(area.top(), outer.top(), area.bottom() - outer.height() + 1));
    window->setGeometry(outer.marginsRemoved(frame));
}

// Before a window is mapped its frame is only estimated from other windows: once the window
// manager has framed it, a placed window is checked again with its own frame.
const char *const kPlacedProperty = "_vx_placed_before_frame";
// Set while a window is minimised.
const char *const kMinimisedProperty = "_vx_minimised";

// The toolkit tells the X window manager the owner of dialogs only and clears it for other
// windows when it maps them, so the owner is written once the window is mapped.
void tellWindowManager(QWidget *window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    QWindow *handle = window->windowHandle();
    if (!x11 || !x11->connection() || !handle || !handle->transientParent())
        return;
    const xcb_window_t owner = xcb_window_t(handle->transientParent()->winId());
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(handle->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    xcb_flush(x11->connection());
}

// True when the X window manager holds no window active at all: the person has not moved to
// another program (its window would be the active one), the focus was merely lost.
bool noWindowActive()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    static const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t *reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    free(atom);
    if (!reply)
        return false;
    const bool none = xcb_get_property_value_length(reply) < 4
        || *static_cast<const xcb_window_t *>(xcb_get_property_value(reply)) == XCB_WINDOW_NONE;
    free(reply);
    return none;
}

// While minimised by the program the window manager must not know the owner; see Minimise.
void hideOwnerFromWindowManager(QWidget *window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    QWindow *handle = window->windowHandle();
    if (!x11 || !x11->connection() || !handle)
        return;
    xcb_delete_property(x11->connection(), xcb_window_t(handle->winId()), XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(x11->connection());
}

} // namespace

void TWindowOwnership::Minimise(QWidget *window)
{
    // The owner goes before the request to minimise: the window manager takes both in the order
    // sent, whereas the window hears of its new state only after the manager has acted.
    hideOwnerFromWindowManager(window);
    window->showMinimized();
}

QWidget *TWindowOwnership::Owner(const QWidget *window)
{
    QWindow *handle = window ? window->windowHandle() : nullptr;
    return handle ? widgetOf(handle->transientParent()) : nullptr;
}

QWidget *TWindowOwnership::WindowInUse(const QWidget *except)
{
    QWidget *modal = workingWindow(QApplication::activeModalWidget());
    QWidget *active = workingWindow(QApplication::activeWindow());
    // A window the modal window blocks is not where the person works, whatever has the focus.
    if (active && modal && !ownedBy(active, modal))
        active = modal;
    for (QWidget *candidate : {active, modal, workingWindow(lastActiveWindow())})
        if (candidate && !(except && ownedBy(candidate, except)))
            return candidate;
    return nullptr;
}

void TWindowOwnership::AfterEvent(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::ShowToParent && type != QEvent::WindowActivate && type != QEvent::Move
        && type != QEvent::Paint && type != QEvent::Hide && type != QEvent::ApplicationStateChange)
        return;
    FocusHandBack &handBack = focusHandBack();
    if (type == QEvent::ApplicationStateChange) {
        // No window of the program is active any more, just after the focus was handed back.
        // Asked once more only when the window manager has no window active once it has
        // settled: a window of another program active means the person went there.
        if (handBack.heir && !handBack.settled.hasExpired() && handBack.heir->isVisible()
            && QGuiApplication::applicationState() != Qt::ApplicationActive) {
            QWidget *heir = handBack.heir;
            handBack.heir = nullptr;
            QTimer::singleShot(kWindowManagerReplyMs, heir, [heir] {
                if (heir->isVisible() && QGuiApplication::applicationState() != Qt::ApplicationActive
                    && noWindowActive())
                    heir->activateWindow();
            });
        }
        return;
    }
    auto *window = qobject_cast<QWidget *>(receiver);
    if (!window || !window->isWindow())
        return;
    if (type == QEvent::Hide) {
        // Minimised, the window stays shown and what it is; its next showing is its restoring.
        const bool minimised = window->isVisible() && (window->windowState() & Qt::WindowMinimized);
        window->setProperty(kMinimisedProperty, minimised ? QVariant(true) : QVariant());
        // The window the person worked in closed: the focus goes back to the window it was
        // opened from (a window manager may hand it to a window closing in the same moment).
        const QWidget *last = lastActiveWindow();
        if ((!last || last == window || !last->isVisible()) && !standsAlone(window) && !isPanel(window))
            if (QWidget *owner = workingWindow(Owner(window)); owner && owner != window) {
                owner->activateWindow();
                if (!minimised)
                    handBack = {owner, QDeadlineTimer(kWindowManagerSettleMs)};
            }
        return;
    }
    // The frame is known by the time the framed window is first drawn or moved.
    if (type == QEvent::Move || type == QEvent::Paint) {
        if (window->property(kPlacedProperty).toBool() && window->windowHandle()
            && !window->windowHandle()->frameMargins().isNull()) {
            window->setProperty(kPlacedProperty, QVariant());
            placeInsideScreen(window);
        }
        return;
    }
    if (type == QEvent::WindowActivate) {
        if (!isPanel(window))
            lastActiveWindow() = window;
        return;
    }
    if (standsAlone(window) || !window->windowHandle())
        return;
    if (type == QEvent::Show && window->property(kMinimisedProperty).toBool()) {
        // Restored after minimising: the same window, with the same owner, comes back.
        window->setProperty(kMinimisedProperty, QVariant());
        tellWindowManager(window);
    } else if (type == QEvent::Show) {
        // Sent before the window is mapped: the owner and the place are taken from the start.
        QWidget *owner = ownerFor(window);
        if (owner && owner->windowHandle())
            window->windowHandle()->setTransientParent(owner->windowHandle());
        placeInsideScreen(window);
        if (window->testAttribute(Qt::WA_Moved) && !(window->windowFlags() & Qt::FramelessWindowHint))
            window->setProperty(kPlacedProperty, true);
    } else {
        tellWindowManager(window);
        // A panel shown to be typed in (a find panel, its text box taking the focus) takes the
        // focus; the window manager would leave it with the window beneath. A panel that only
        // shows something (the wait form) leaves the focus where it is.
        if (window->windowType() == Qt::Tool && window->focusWidget()
            && window->focusWidget()->testAttribute(Qt::WA_InputMethodEnabled)
            && !window->testAttribute(Qt::WA_ShowWithoutActivating))
            window->activateWindow();
    }
}

} // namespace vx::client
