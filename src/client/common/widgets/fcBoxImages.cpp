/*
 * Paints the box pictures at run time onto small transparent pixmaps. Both entry points create a
 * fresh pixmap on every call, pick the strokes by enum value and share the cross and tick helpers,
 * which fit themselves to the rectangle and pen width they are given. The other coordinates are
 * fixed for the canvas size, so changing a size means changing those numbers too.
 */
#include "fcBoxImages.h"

#include <QPainter>
#include <QPainterPath>

namespace vx::client {

namespace {

const QColor kRed(0xD3, 0x2F, 0x2F);
const QColor kBlue(0x1E, 0x6F, 0xD9);

// The round caps reach half the pen width beyond the corners, so the rectangle needs that much
// room around it.
void drawCross(QPainter &p, const QRectF &r, const QColor &colour, qreal width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// For the 10 x 11 mark at (11.5, 10.5) the points are (11.5, 16), (15.5, 21.5) and (21.5, 10.5).
// drawPath also fills with the current brush; on the page that is white on white, so only the
// stroke shows.
void drawTick(QPainter &p, const QRectF &r, const QColor &colour, qreal width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path(QPointF(r.left(), r.center().y()));
    path.lineTo(r.left() + r.width() * 0.4, r.bottom());
    path.lineTo(r.right(), r.top());
    p.drawPath(path);
}

} // namespace

QPixmap BoxImagePixmap(TBoxImage image)
{
    QPixmap pixmap(33, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The page: white with a folded top-right corner.
    QPainterPath page;
    // Half-pixel coordinates centre the 1-pixel pen on whole pixels, which keeps the straight
    // edges sharp under antialiasing.
    page.moveTo(7.5, 2.5);
    page.lineTo(20.5, 2.5);
    page.lineTo(25.5, 7.5);
    page.lineTo(25.5, 25.5);
    page.lineTo(7.5, 25.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(20.5, 2.5), QPointF(20.5, 7.5));
    p.drawLine(QPointF(20.5, 7.5), QPointF(25.5, 7.5));
    const QRectF mark(11.5, 10.5, 10, 11);
    switch (image) {
    case TBoxImage::Error:
        // Inset to 8 x 9, since the round caps add 1.25 pixels at each end.
        drawCross(p, mark.adjusted(1, 1, -1, -1), kRed, 2.5);
        break;
    case TBoxImage::Success:
        drawTick(p, mark, kBlue, 2.5);
        break;
    case TBoxImage::Information: {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(mark.center().x(), mark.top() + 1), 1.6, 1.6);
        p.drawRoundedRect(QRectF(mark.center().x() - 1.4, mark.top() + 4, 2.8, 7), 1, 1);
        break;
    }
    // The "i" turned over: the bar runs from y 10.5 to 18 and the dot is centred at 21, with the
    // same 1.4-pixel gap between them.
    case TBoxImage::Warning:
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(mark.center().x() - 1.4, mark.top(), 2.8, 7.5), 1, 1);
        p.drawEllipse(QPointF(mark.center().x(), mark.bottom() - 0.5), 1.6, 1.6);
        break;
    }
    return pixmap;
}

QIcon ButtonGlyphIcon(TButtonGlyph glyph)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(3.5, 3.5, 9, 9);
    switch (glyph) {
    case TButtonGlyph::Close:
        drawCross(p, r, QColor(0x6B, 0x6B, 0x6B), 2);
        break;
    case TButtonGlyph::Refuse:
        drawCross(p, r, kRed, 2);
        break;
    case TButtonGlyph::Accept:
        drawTick(p, r, QColor(0x2E, 0x8B, 0x3E), 2);
        break;
    case TButtonGlyph::Cancel:
        p.setPen(QPen(kRed, 1.8));
        p.drawEllipse(r);
        // The bar runs from (5, 11) to (11, 5), just far enough for its ends to meet the ring.
        p.drawLine(QPointF(r.left() + 1.5, r.bottom() - 1.5), QPointF(r.right() - 1.5, r.top() + 1.5));
        break;
    }
    return QIcon(pixmap);
}

} // namespace vx::client
