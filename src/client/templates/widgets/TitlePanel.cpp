/*
 * Gives a frameless window a title bar of its own in place of the system border. The constructor
 * removes the border and puts the bar first in the window's box layout. The close mark is a plain
 * label without handlers, so the panel filters its events and turns them into colour changes and a
 * close of the window. Left presses on the rest of the bar reach mousePressEvent, which hands the
 * move to the window system.
 */
#include "TitlePanel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

namespace vx::client {

namespace {

const QColor kTitle(100, 100, 100);
const QColor kCloseHovered(196, 0, 0);

} // namespace

void FillPanel(QWidget *w, const QColor &background, const QColor &text)
{
    // A child widget paints its Window colour only with auto-fill on.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}

TTitlePanel::TTitlePanel(QWidget *window) : QFrame(window)
{
    setObjectName(QStringLiteral("pnlTitle"));
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    FillPanel(this, kTitle, Qt::white);
    setFixedHeight(26);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 0, 0);
    row->setSpacing(0);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblCaption->font();
    bold.setBold(true);
    lblCaption->setFont(bold);
    // The caption passes its presses on, so dragging it moves the window too.
    lblCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(lblCaption, 1);
    pnlClose = new QLabel(QStringLiteral("\u2715"), this);
    pnlClose->setObjectName(QStringLiteral("pnlClose"));
    pnlClose->setAlignment(Qt::AlignCenter);
    pnlClose->setFixedSize(34, 26);
    pnlClose->setToolTip(QStringLiteral(" Close "));
    pnlClose->installEventFilter(this);
    row->addWidget(pnlClose);
    showClose(false);
    // Index 0 puts the bar above what the layout already holds. This needs a box layout set on the
    // window beforehand; with another kind, or none, the panel stays an unplaced child.
    if (auto *column = qobject_cast<QBoxLayout *>(window->layout()))
        column->insertWidget(0, this);
}

void TTitlePanel::SetCaption(const QString &caption)
{
    lblCaption->setText(caption);
}

void TTitlePanel::showClose(bool hovered)
{
    FillPanel(pnlClose, hovered ? kCloseHovered : kTitle, hovered ? QColor(Qt::white) : QColor(Qt::black));
}

bool TTitlePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlClose) {
        switch (event->type()) {
        case QEvent::Enter:
            showClose(true);
            break;
        case QEvent::Leave:
            showClose(false);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                window()->close();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TTitlePanel::mousePressEvent(QMouseEvent *event)
{
    // windowHandle() is null while the window has no native window; the press then moves nothing.
    if (event->button() == Qt::LeftButton)
        if (QWindow *handle = window()->windowHandle())
            handle->startSystemMove();
    QFrame::mousePressEvent(event);
}

} // namespace vx::client
