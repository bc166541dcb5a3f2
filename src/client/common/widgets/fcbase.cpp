/*
 * Builds the common frame of the data windows, with a client area above a bottom panel and a
 * status bar, and holds the routine that creates and shows windows. That routine hands the new
 * window to the caller's pointer before it checks and shows it, and takes it back if a step fails.
 * Closing destroys the window, so the caller's pointer must not be assumed valid afterwards.
 */
#include "fcbase.h"
#include "platform/vxError.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vx::client {

namespace {
// The close button keeps its distance from the right edge of the 479-pixel-wide design.
constexpr int kDesignWidth = 479, kCloseLeft = 389;
} // namespace

Tfc_base::Tfc_base(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fc_base"));
    setWindowTitle(QStringLiteral("Base Form"));
    // Closing deletes the object, so such a window has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(479, 238);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    clientArea_ = new QWidget(this);
    column->addWidget(clientArea_, 1);
    BottomPanelBase = new QFrame(this);
    BottomPanelBase->setObjectName(QStringLiteral("BottomPanelBase"));
    BottomPanelBase->setFixedHeight(32);
    BottomPanelBase->setAutoFillBackground(true);
    QPalette panel = BottomPanelBase->palette();
    panel.setColor(QPalette::Window, QColor(0xFB, 0xFB, 0xFB));
    BottomPanelBase->setPalette(panel);
    column->addWidget(BottomPanelBase);
    pbtnCloseBase = new QPushButton(QStringLiteral("Close"), BottomPanelBase);
    pbtnCloseBase->setObjectName(QStringLiteral("pbtnCloseBase"));
    pbtnCloseBase->setFixedSize(85, 25);
    pbtnCloseBase->setAutoDefault(false);
    // The button belongs to the panel but to no layout, so resizeEvent has to keep it in place.
    pbtnCloseBase->move(kCloseLeft, 4);
    connect(pbtnCloseBase, &QPushButton::clicked, this, &QWidget::close);
    StatusBarBase = new QStatusBar(this);
    StatusBarBase->setObjectName(QStringLiteral("StatusBarBase"));
    StatusBarBase->setSizeGripEnabled(false);
    StatusBarBase->setStyleSheet(QStringLiteral("QStatusBar { background: white; color: black; }"));
    column->addWidget(StatusBarBase);
}

// The layout gives the room of hidden widgets to the client area, which then fills the window.
void Tfc_base::HideBaseControls()
{
    BottomPanelBase->hide();
    StatusBarBase->hide();
}

void Tfc_base::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // 479 - 389 keeps the left edge 90 pixels from the right: at a width of 800 the button starts
    // at 710 and, being 85 wide, leaves 5 free.
    pbtnCloseBase->move(width() - (kDesignWidth - kCloseLeft), 4);
}

namespace detail {

void CreateAndShowForm(const std::function<QWidget *()> &create, const std::function<void(QWidget *)> &store,
                       bool modal, const QString &caption, QWidget *caller)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QWidget *form = nullptr;
    try {
        form = create();
        store(form);
        // Set here as well, since a window not derived from Tfc_base may lack it.
        form->setAttribute(Qt::WA_DeleteOnClose);
        if (!caption.isEmpty())
            form->setWindowTitle(caption);
        if (caller) {
            auto *base = qobject_cast<Tfc_base *>(form);
            if (!base)
                throw EVxError(QStringLiteral("%1 is not derived from the base form").arg(form->metaObject()->className()));
            base->OCaller = caller;
            base->bDataChanged = false;
        }
        auto *dialog = qobject_cast<QDialog *>(form);
        // Checked before anything is shown, so that a failure can still delete the window unseen.
        if (modal && !dialog)
            throw EVxError(QStringLiteral("%1 cannot be shown modally").arg(form->metaObject()->className()));
    } catch (...) {
        // The caller's pointer is cleared before the delete. If create itself threw, form is still
        // null and the delete does nothing.
        store(nullptr);
        delete form;
        QApplication::restoreOverrideCursor();
        throw;
    }
    // The hourglass covers the building of the window, not the time the user spends in it.
    QApplication::restoreOverrideCursor();
    // After exec returns, the dialog has deleted itself because of the attribute set above, so
    // form must not be used past this point. show returns at once and the window lives on until it
    // is closed.
    if (modal)
        static_cast<QDialog *>(form)->exec();
    else
        form->show();
}

} // namespace detail

} // namespace vx::client
