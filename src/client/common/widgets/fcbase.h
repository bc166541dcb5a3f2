#pragma once
// The base form of the client's windows that show data, and the routine that creates and shows
// any window. A window derived from the base form is freed when it is closed.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <type_traits>

class QFrame;
class QPushButton;
class QStatusBar;

namespace vx::client {

class Tfc_base : public QDialog {
    Q_OBJECT
public:
    explicit Tfc_base(QWidget *parent = nullptr);

    QStatusBar *StatusBarBase;
    QFrame *BottomPanelBase;
    QPushButton *pbtnCloseBase;
    // The window that opened this one (set by CreateAndShowForm).
    QPointer<QWidget> OCaller;
    // True once the window's data was changed.
    bool bDataChanged = false;

    // The area above the bottom panel where a derived window puts its controls.
    QWidget *clientArea() const { return clientArea_; }
    // Hides the bottom panel and the status bar, for a window embedded in another.
    void HideBaseControls();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *clientArea_;
};

namespace detail {
void CreateAndShowForm(const std::function<QWidget *()> &create, const std::function<void(QWidget *)> &store,
                       bool modal, const QString &caption, QWidget *caller);
}

// Creates a window of class TForm (a top-level window, freed when it is closed) and stores it in
// `form`, which becomes null once the window is gone. A non-empty caption replaces the window's;
// with a caller the window must derive from Tfc_base: its OCaller is set and bDataChanged
// cleared. A modal window (a dialog) is shown and waited for, its result discarded. The
// hourglass is shown while the window is built. On an error `form` is null, the cursor restored
// and the error passed on.
template <class TForm>
void CreateAndShowForm(QPointer<TForm> &form, bool modal, const QString &caption = QString(), QWidget *caller = nullptr)
{
    static_assert(std::is_base_of_v<QWidget, TForm>, "a form is a widget");
    detail::CreateAndShowForm([] { return new TForm(); },
                              [&form](QWidget *w) { form = static_cast<TForm *>(w); }, modal, caption, caller);
}

} // namespace vx::client
