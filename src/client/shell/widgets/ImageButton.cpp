/*
 * Draws the shell's small tool pictures with QPainter and runs a framed label as a push button on
 * top of such pictures. Glyph shapes are fractions of the picture size, so one drawing routine
 * serves any size and is run once per button state. The button keeps no hover state: mouse and
 * enable events repaint it directly, either in an explicit colour pair or in the resting look. The
 * flag set by a left press decides whether the matching release counts as a click, and each event
 * that ends a press clears it.
 */
#include "ImageButton.h"

#include "client/common/widgets/ClientControls.h"
#include "client/common/widgets/GridDrawing.h"
#include "client/common/widgets/GridServices.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vx::client {

namespace {

const QColor kHoverGrey{0x82, 0x82, 0x82};
// Used twice: as the panel colour while pressed, and as the line colour of the disabled picture.
const QColor kSilver{0xC0, 0xC0, 0xC0};

// Leaves the pen and brush changed, so each call needs a painter of its own. With s = 20 the
// margin is 3 and the box runs from 3 to 17 both ways.
void DrawGlyph(QPainter &p, TToolGlyph glyph, int s, const QColor &colour)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The width scales with the size but stops at 1.5, which keeps lines visible below 15 pixels;
    // at 20 it is 2.
    QPen pen(colour, qMax(1.5, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double m = s * 0.15;  // margin
    const QRectF box(m, m, s - 2 * m, s - 2 * m);
    switch (glyph) {
    case TToolGlyph::New: {
        p.drawRect(QRectF(box.left(), box.top(), box.width() * 0.7, box.height()));
        const QPointF c(box.right() - s * 0.12, box.bottom() - s * 0.12);
        p.drawLine(QPointF(c.x() - s * 0.14, c.y()), QPointF(c.x() + s * 0.14, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - s * 0.14), QPointF(c.x(), c.y() + s * 0.14));
        break;
    }
    case TToolGlyph::Edit: {
        QPen thick = pen;
        thick.setWidthF(s / 6.0);
        p.setPen(thick);
        p.drawLine(QPointF(box.right() - 1, box.top() + 1), QPointF(box.left() + s * 0.2, box.bottom() - s * 0.2));
        p.setPen(pen);
        p.drawLine(QPointF(box.left(), box.bottom()), QPointF(box.left() + s * 0.14, box.bottom() - s * 0.14));
        break;
    }
    case TToolGlyph::View: {
        QPainterPath eye;
        eye.moveTo(box.left(), s / 2.0);
        // A quadratic curve reaches only halfway to its control point, so that point may lie
        // outside the box: at 20 it is at y = 2, and the lid peaks at y = 6.
        eye.quadTo(s / 2.0, box.top() - s * 0.05, box.right(), s / 2.0);
        eye.quadTo(s / 2.0, box.bottom() + s * 0.05, box.left(), s / 2.0);
        p.drawPath(eye);
        p.setBrush(colour);
        p.drawEllipse(QPointF(s / 2.0, s / 2.0), s * 0.12, s * 0.12);
        break;
    }
    case TToolGlyph::Delete:
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    case TToolGlyph::Refresh: {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc starts at 60 degrees and spans 280, leaving an 80 degree gap at the right.
        p.drawArc(box, 60 * 16, 280 * 16);
        // The arrow head sits on the arc's start at 60 degrees: cosine 0.5 gives the x, and (1 -
        // 0.866) / 2, about 0.07 of the height, gives the y. Changing the start angle means
        // changing both factors.
        const QPointF tip(box.center().x() + box.width() / 2 * 0.5, box.top() + box.height() * 0.07);
        p.drawLine(tip, tip + QPointF(-s * 0.05, -s * 0.16));
        p.drawLine(tip, tip + QPointF(s * 0.16, s * 0.02));
        break;
    }
    case TToolGlyph::Find:
        p.drawEllipse(QRectF(box.left(), box.top(), box.width() * 0.65, box.height() * 0.65));
        p.drawLine(QPointF(box.left() + box.width() * 0.58, box.top() + box.height() * 0.58), box.bottomRight());
        break;
    case TToolGlyph::Cascade:
        p.drawRect(QRectF(box.left(), box.top(), box.width() * 0.6, box.height() * 0.5));
        p.drawRect(QRectF(box.left() + box.width() * 0.2, box.top() + box.height() * 0.25, box.width() * 0.6,
                          box.height() * 0.5));
        p.drawRect(QRectF(box.left() + box.width() * 0.4, box.top() + box.height() * 0.5, box.width() * 0.6,
                          box.height() * 0.5));
        break;
    case TToolGlyph::ShowPanel:
    case TToolGlyph::HidePanel: {
        const bool down = glyph == TToolGlyph::ShowPanel;
        const double y1 = down ? box.top() + box.height() * 0.3 : box.bottom() - box.height() * 0.3;
        const double y2 = down ? box.bottom() - box.height() * 0.3 : box.top() + box.height() * 0.3;
        p.drawLine(QPointF(box.left(), y1), QPointF(s / 2.0, y2));
        p.drawLine(QPointF(s / 2.0, y2), QPointF(box.right(), y1));
        break;
    }
    }
}

} // namespace

QList<QPixmap> ToolGlyphImages(TToolGlyph glyph, int size)
{
    QList<QPixmap> out;
    // The order is the contract with the button: offset 0 normal, 1 disabled, 2 pressed.
    for (const QColor &colour : {QColor(Qt::white), kSilver, QColor(Qt::black)}) {
        QPixmap image(size, size);
        // A new pixmap's content is undefined until it is filled, and the panel colour has to show
        // through around the lines.
        image.fill(Qt::transparent);
        QPainter p(&image);
        DrawGlyph(p, glyph, size, colour);
        out << image;
    }
    return out;
}

TImageButton::TImageButton(const QList<QPixmap> &images, int tag, const QString &hint, QWidget *parent)
    : QFrame(parent), images_(images), tag_(tag), picture_(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(picture_, 0, Qt::AlignCenter);
    // Without this the label covering the middle would receive the presses instead of the frame.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    setToolTip(hint);
    // Works on the tool tip, so it has to follow setToolTip.
    PadControlHint(this);
    paintResting();
}

QColor TImageButton::PanelColor() const { return palette().color(QPalette::Window); }

void TImageButton::paintAs(const QColor &panel, const QColor &text, int image)
{
    // A plain frame does not fill its background, so the Window colour would otherwise stay
    // invisible.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, panel);
    pal.setColor(QPalette::WindowText, text);
    setPalette(pal);
    LoadImageFromList(picture_, images_, image);
    shown_ = image;
    update();
}

void TImageButton::paintResting()
{
    // The standard state: dark grey, the normal picture or, disabled, the disabled one.
    SetImageButtonState(isEnabled(), picture_, this, images_, tag_);
    // This path bypasses paintAs, so the index is recorded here: with tag 3 it is 3 when enabled
    // and 4 when disabled.
    shown_ = isEnabled() ? tag_ : tag_ + 1;
}

void TImageButton::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    if (isEnabled())
        paintAs(kHoverGrey, Qt::white, tag_);
}

void TImageButton::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    // Forgetting the press here means that a release after the mouse has left cannot click.
    pressed_ = false;
    paintResting();
}

void TImageButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        pressed_ = true;
        paintAs(kSilver, Qt::black, tag_ + 2);
    }
    event->accept();
}

void TImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Evaluated before the flag is cleared. A press inside that is released at x = -5 falls
    // outside rect() and is dropped.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    paintResting();
    event->accept();
    // Emitted last, after the resting look is back, because a slot may open a modal window or
    // disable the button.
    if (click && isEnabled())
        emit clicked();
}

void TImageButton::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Repainting sets the palette, which can send another change event here; reacting to
    // EnabledChange alone prevents endless recursion.
    if (event->type() == QEvent::EnabledChange) {
        pressed_ = false;
        paintResting();
    }
}

} // namespace vx::client
