/*
 * Turns a label into a close button. The constructor and both hover handlers go through
 * showHovered, which recolours the label through its palette, and releasing the left button over
 * it closes the top-level window.
 */
#include "ClosePanel.h"

#include <QMouseEvent>

namespace vx::client {

void FillPanel(QWidget *w, const QColor &background, const QColor &text)
{
    // Without auto fill a child widget leaves its background to its parent, and the Window colour
    // set below would not show.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}

TClosePanel::TClosePanel(QWidget *parent) : QLabel(QStringLiteral("\u2715"), parent)
{
    setObjectName(QStringLiteral("pnlClose"));
    setAlignment(Qt::AlignCenter);
    setFixedWidth(34);
    setToolTip(QStringLiteral(" Close "));
    showHovered(false);
}

void TClosePanel::showHovered(bool hovered)
{
    FillPanel(this, hovered ? QColor(196, 0, 0) : QColor(100, 100, 100),
              hovered ? QColor(Qt::white) : QColor(Qt::black));
}

void TClosePanel::enterEvent(QEnterEvent *event)
{
    showHovered(true);
    QLabel::enterEvent(event);
}

void TClosePanel::leaveEvent(QEvent *event)
{
    showHovered(false);
    QLabel::leaveEvent(event);
}

void TClosePanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // close() goes to the top-level window, whose closeEvent may still refuse.
        window()->close();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace vx::client
