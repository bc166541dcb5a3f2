/*
 * Paints the client's cells, items, tabs and titles straight onto a QPainter, with no state kept
 * between calls. Data cells choose a brush, pen and font from their state and hand them to
 * FillAndText; combo and list items do the same through DrawItem; title and indicator cells start
 * from GradientFill. Routines that change the pen, font, brush or opacity save the painter and
 * restore it before returning, so a caller can draw on with its own settings. Offsets are whole
 * pixels, and QRect's right() and bottom() are the last pixels inside, which explains many of the
 * ones added or subtracted.
 */
#include "GridDrawing.h"

#include "client/common/ucGridServices.h"

#include <QPolygon>

namespace vx::client {

namespace {

// a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits so it cannot overflow. Half the divisor is added away from
    // zero: 1 * 255 / 2 gives 128, and 1 * -255 / 2 gives -128. `c` must be positive.
    const qint64 num = qint64(a) * b;
    const qint64 half = c / 2;
    return int(num >= 0 ? (num + half) / c : (num - half) / c);
}

QColor Blend(const QColor &from, const QColor &to, int i, int steps)
{
    // Step 0 gives `from` and step `steps` gives `to` exactly. Differences may be negative, which
    // MulDiv rounds symmetrically. Alpha is not carried over: the result is opaque.
    return QColor(from.red() + MulDiv(i, to.red() - from.red(), steps),
                  from.green() + MulDiv(i, to.green() - from.green(), steps),
                  from.blue() + MulDiv(i, to.blue() - from.blue(), steps));
}

// The platform's cell text: 2 pixels in from the left (right-aligned text ends 3 pixels before
// the right edge) and 2 down, on one line.
void DrawCellText(QPainter &p, const QRect &rect, const QString &text, int alignment)
{
    QRect r = rect.adjusted(2, 2, -3, 0);
    // Just the horizontal part of the alignment counts. The vertical centring in TCellState's
    // default has no effect here, since the text is always set at the top.
    const int horizontal = alignment & Qt::AlignHorizontal_Mask;
    p.drawText(r, (horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine, text);
}

void FillAndText(QPainter &p, const QRect &rect, const QColor &brush, const QColor &pen, const QFont &font,
                 const QString &text, int alignment, int down = 1)
{
    p.save();
    p.fillRect(rect, brush);
    p.setFont(font);
    p.setPen(pen);
    // The background fills the cell itself and the text alone moves down: with the default of 1 it
    // starts 3 pixels below the top, 2 of them from DrawCellText.
    DrawCellText(p, rect.translated(0, down), text, alignment);
    p.restore();
}

// Takes the font by value, so the caller's font stays as it was. Italic and underline are cleared
// whatever `bold` is.
QFont WithStyle(QFont font, bool bold)
{
    font.setBold(bold);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

} // namespace

QFont CellFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    return f;
}

QFont TitleFont()
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    return f;
}

void GradientFill(QPainter &p, const QRect &rect, const QColor &begin, int bands, int direction, const QColor &end)
{
    if (rect.isEmpty())
        return;
    // A single band would make the divisor n - 1 in Blend zero, so it is a plain fill in `begin`,
    // whatever the direction.
    if (bands < 2) {
        p.fillRect(rect, begin);
        return;
    }
    const bool vertical = direction == 0 || direction == 1;
    const QColor &start = direction == 0 || direction == 2 ? begin : end;
    const QColor &finish = direction == 0 || direction == 2 ? end : begin;
    const int extent = vertical ? rect.height() : rect.width();
    // At most one band per pixel, but at least two for Blend's divisor. A height of 120 with 50
    // bands gives 50 bands of 2 pixels and 20 pixels over; a height of 20 gives 20 bands of 1.
    const int n = qMax(2, qMin(bands, extent));
    const int size = extent / n;
    auto band = [&](int offset, int length) {
        return vertical ? QRect(rect.left(), rect.top() + offset, rect.width(), length)
                        : QRect(rect.left() + offset, rect.top(), length, rect.height());
    };
    // With an extent of 1 there are still two bands, so the size is 0 and no band is drawn; the
    // remainder below then paints that pixel in the finishing colour.
    if (size > 0)
        for (int i = 0; i < n; ++i)
            p.fillRect(band(i * size, size), Blend(start, finish, i, n - 1));
    const int rest = extent - (size > 0 ? n * size : 0);
    if (rest > 0)
        p.fillRect(band(extent - rest, rest), finish);
}

void DrawDBGridCell(QPainter &p, const QRect &rect, const QString &text, const TCellState &state, const QFont &font)
{
    const bool highlighted = state.CurrentRow || state.Focused || state.Selected;
    // A selected cell keeps the font's own style, while one that is merely focused or in the
    // current row is drawn plain. A null field makes no difference here.
    if (highlighted)
        FillAndText(p, rect, palette::RowBlue, Qt::black, state.Selected ? font : WithStyle(font, false), text,
                    state.Alignment);
    else
        FillAndText(p, rect, Qt::white, palette::TextGrey, font, text, state.Alignment);
}

void DrawDBGridCellNull(QPainter &p, const QRect &rect, const QString &text, const TCellState &state,
                        const QColor &background, const QFont &font)
{
    // The order of the tests sets the precedence: focus first, then current row or selection, then
    // null. Focus on a null cell still shows as bold text, although its background is the same
    // grey as for other highlighted nulls.
    if (state.Focused)
        FillAndText(p, rect, state.Null ? palette::NullSelectedGrey : palette::FocusBlue, Qt::black,
                    WithStyle(font, true), text, state.Alignment);
    else if (state.CurrentRow || state.Selected)
        FillAndText(p, rect, state.Null ? palette::NullSelectedGrey : palette::RowBlue, Qt::black,
                    WithStyle(font, false), text, state.Alignment);
    else if (state.Null)
        FillAndText(p, rect, palette::NullGrey, Qt::black, font, text, state.Alignment);
    else
        FillAndText(p, rect, background, palette::TextGrey, font, text, state.Alignment);
}

void DrawDBGridImageCell(QPainter &p, const QRect &rect, int dataColumn, int topOffset, const QPixmap &differentImage,
                         const QPixmap &equalImage, const QString &cellValue, const QString &compareValue,
                         const QString &text, const TCellState &state, const QColor &background, const QFont &font)
{
    QColor brush = background;
    QColor pen = palette::TextGrey;
    // Selection outranks the current row and focus, so a selected cell in the current row gets the
    // selection colour.
    if (state.Selected) {
        brush = palette::SelectionBlue;
        pen = Qt::black;
    } else if (state.CurrentRow || state.Focused) {
        brush = palette::RowBlue;
        pen = Qt::black;
    }
    // Text columns end here; column 0 shows a picture in place of `text`.
    if (dataColumn != 0) {
        FillAndText(p, rect, brush, pen, font, text, state.Alignment, topOffset);
        return;
    }
    p.fillRect(rect, brush);
    const QPixmap &image = cellValue == compareValue ? equalImage : differentImage;
    // Centres a 16-pixel image: a 40-pixel cell puts it 12 pixels in. A cell narrower than 16
    // starts it at the left edge instead of outside the cell.
    const int x = rect.left() + qMax(0, (rect.width() - 16) / 2);
    if (!image.isNull())
        p.drawPixmap(x, rect.top() + topOffset + 1, image);
}

void DrawStringGridCell(QPainter &p, const QRect &rect, const QString &text, bool fixed, bool selected,
                        const QFont &font)
{
    p.save();
    // Fixed is tested first, so a fixed cell looks the same whether or not it is selected.
    if (fixed) {
        p.fillRect(rect, palette::DarkGrey);
        p.setPen(Qt::white);
    } else {
        p.fillRect(rect, selected ? palette::RowBlue : Qt::white);
        p.setPen(selected ? QColor(Qt::black) : palette::TextGrey);
    }
    p.setFont(WithStyle(font, false));
    const QFontMetrics fm(p.font());
    // This drawText overload takes the baseline, so the ascent is added to turn a top offset into
    // one. The metrics come from the font just set, without bold, and the text is neither aligned
    // nor cut to the cell.
    p.drawText(rect.left() + 4, rect.top() + (fixed ? 5 : 4) + fm.ascent(), text);
    p.restore();
}

void DrawArrowHead(QPainter &p, QPoint tip, int length, int style, double angle)
{
    const auto base = ArrowHeadBasePoints(tip, length, angle);
    p.save();
    // The triangle is filled with the pen's colour, so outline and inside match. A style other
    // than 0 or 1 draws nothing.
    if (style == 0) {
        p.setBrush(p.pen().color());
        p.drawPolygon(QPolygon({base[0], tip, base[1]}));
    } else if (style == 1) {
        p.drawLine(base[0], tip);
        p.drawLine(base[1], tip);
    }
    p.restore();
}

namespace {

// Shared by the combo and list items: `dy` is the distance from the top of the rectangle to the
// top of the text, turned into a baseline by the ascent.
void DrawItem(QPainter &p, const QRect &rect, const QString &text, const QColor &brush, const QColor &pen,
              const QFont &font, int dy)
{
    p.save();
    p.fillRect(rect, brush);
    p.setPen(pen);
    p.setFont(font);
    const QFontMetrics fm(font);
    p.drawText(rect.left() + 3, rect.top() + dy + fm.ascent(), text);
    p.restore();
}

} // namespace

void DrawComboBoxItem(QPainter &p, const QRect &rect, const QString &text, bool selected, const QFont &font)
{
    // The selected item keeps the font's style, and the others lose bold, italic and underline.
    if (selected)
        DrawItem(p, rect, text, palette::DarkGrey, Qt::white, font, 0);
    else
        DrawItem(p, rect, text, Qt::white, Qt::black, WithStyle(font, false), 0);
}

void DrawComboBoxItemInverse(QPainter &p, const QRect &rect, const QString &text, bool selected, const QFont &font)
{
    if (selected)
        DrawItem(p, rect, text, Qt::white, Qt::black, font, 2);
    else
        DrawItem(p, rect, text, palette::DarkGrey, Qt::white, WithStyle(font, false), 2);
}

void DrawComboBoxItemSeparated(QPainter &p, const QRect &rect, const QString &text, bool selected, const QFont &font)
{
    // Blank text or text with three hyphens anywhere, such as "--- Tables ---", counts as a
    // separator and is drawn as unselected even when it is the current item.
    const bool separator = text.trimmed().isEmpty() || text.contains(QStringLiteral("---"));
    if (selected && !separator)
        DrawItem(p, rect, text, palette::DarkGrey, Qt::white, font, 1);
    else
        DrawItem(p, rect, text, Qt::white, Qt::black, WithStyle(font, false), 1);
}

void DrawListBoxItem(QPainter &p, const QRect &rect, const QString &text, bool selected, const QFont &font)
{
    DrawItem(p, rect, text, selected ? palette::SelectionBlue : QColor(Qt::white), palette::TextGrey, font, 1);
}

void DrawListBoxItemBlack(QPainter &p, const QRect &rect, const QString &text, bool selected, const QFont &font)
{
    DrawItem(p, rect, text, selected ? palette::SelectionBlue : QColor(Qt::white), Qt::black, font, 0);
}

void DrawMenuItem(QPainter &p, const QRect &rect, const QString &caption, const QPixmap &image, bool selected,
                  bool enabled)
{
    p.save();
    if (caption == u"-") {
        p.fillRect(rect, Qt::white);
        p.fillRect(QRect(QPoint(rect.left() + 15, rect.top() + 3), QPoint(rect.width() - 15 - 1, rect.bottom() - 2)),
                   palette::SeparatorGrey);
        p.restore();
        return;
    }
    // A disabled item is never highlighted. The highlight reaches one row below the rectangle, so
    // painting the next item afterwards covers that row.
    const QColor back = selected && enabled ? palette::MenuHighlight : QColor(Qt::white);
    p.fillRect(rect.adjusted(0, 0, 0, selected && enabled ? 1 : 0), back);
    p.setPen(enabled ? QColor(Qt::black) : QColor(Qt::gray));
    p.setFont(TitleFont());
    // Moving both top and bottom up by 2 keeps the height, so the centred caption sits 2 pixels
    // higher.
    const QRect textArea = rect.adjusted(35, -2, 0, -2);
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    if (!image.isNull()) {
        if (enabled) {
            p.drawPixmap(rect.left() + 7, rect.top() + 2, image);
        } else {
            // A disabled item's image is faded rather than swapped for a grey one; the restore at
            // the end resets the opacity.
            p.setOpacity(0.4);
            p.drawPixmap(rect.left() + 7, rect.top() + 2, image);
        }
    }
    p.restore();
}

QSize MeasureMenuItem(int width)
{
    return {qMax(width, 200), 25};
}

void DrawPageTab(QPainter &p, const QRect &rect, const QString &caption, bool active, bool marked, QFont font)
{
    p.save();
    // Measured with the font as passed in, before it becomes 11 point bold. The caption's start,
    // the underline and the marked block all rest on this width, so moving the line below the font
    // changes would shift them.
    const int width = QFontMetrics(font).horizontalAdvance(caption);
    font.setPointSize(11);
    font.setBold(true);
    p.setFont(font);
    p.fillRect(rect, palette::DarkGrey);
    const QFontMetrics fm(font);
    const int x = rect.left() + (rect.width() - width) / 2;
    int top = rect.top() + (rect.height() - fm.height()) / 2 + 1;
    // Active wins over marked. The active caption rises by one pixel, and its 2-pixel underline
    // leaves 2 rows free beneath it: with a last row of 29 it fills rows 26 and 27.
    if (active) {
        --top;
        p.fillRect(QRect(x, rect.bottom() + 1 - 2 - 2, width, 2), palette::TabOrange);
    } else if (marked) {
        p.fillRect(QRect(x, top, width, fm.height()), Qt::gray);
    }
    p.setPen(Qt::white);
    p.drawText(x, top + fm.ascent(), caption);
    p.restore();
}

void DrawPageTabWithImage(QPainter &p, const QRect &rect, int controlTop, int tabHeight, const QString &caption,
                          const QPixmap &image, bool active, const QFont &font)
{
    p.save();
    const QFontMetrics fm(font);
    const int x0 = rect.left() + (active ? 6 : 3);
    // The differing constants cancel out, so caption and image keep their horizontal place when a
    // tab becomes active. For a 100-pixel tab and a 40-pixel caption, the active text starts at 6
    // + 36 - 3 = 39 and the inactive at 3 + 37 - 1 = 39; both images start at 17. Vertically the
    // active ones sit one pixel lower.
    const int d = rect.width() - fm.horizontalAdvance(caption) + (active ? 12 : 14);
    p.setFont(font);
    p.setPen(Qt::black);
    if (active) {
        // White goes down first, from the control's top to one row below the tab, and the orange
        // band is painted over its upper part.
        p.fillRect(QRect(QPoint(rect.left(), controlTop), QPoint(rect.right(), rect.bottom() + 1)), Qt::white);
        // The band takes what lies above the last `tabHeight` rows of the tab: with a control top
        // of 0, a last row of 29 and a tab height of 26, rows 0 to 3 are orange. Without room
        // above there is no band.
        const int band = rect.bottom() + 1 - tabHeight;
        if (band > controlTop)
            p.fillRect(QRect(rect.left(), controlTop, rect.width(), band - controlTop), palette::TabOrange);
        p.drawText(x0 + d / 2 - 3, rect.top() + 8 + fm.ascent(), caption);
        if (!image.isNull())
            p.drawPixmap(x0 + d / 2 - 25, rect.top() + 7, image);
    } else {
        // The fill goes 2 pixels past each side and 3 below, so it also paints over the edges of
        // neighbouring tabs if those are drawn earlier.
        p.fillRect(rect.adjusted(-2, 0, 2, 3), palette::LightPanel);
        p.drawText(x0 + d / 2 - 1, rect.top() + 7 + fm.ascent(), caption);
        if (!image.isNull())
            p.drawPixmap(x0 + d / 2 - 23, rect.top() + 6, image);
    }
    p.restore();
}

void DrawTitleCell(QPainter &p, const QRect &rect, const QString &caption, int alignment, const QColor &top,
                   const QColor &bottom, const QFont &font, const QColor &fontColor, bool bothLines)
{
    // Up to a height of 50 the gradient changes shade on every row. It comes before the save
    // because it leaves the painter's settings alone.
    GradientFill(p, rect, top, 50, 0, bottom);
    p.save();
    p.setFont(font);
    p.setPen(fontColor);
    const int in = bothLines ? 1 : 2;
    // An alignment without a horizontal part falls back to left; the caption is centred vertically
    // in any case.
    const int horizontal = alignment & Qt::AlignHorizontal_Mask;
    p.drawText(rect.adjusted(in, in, -in, 0), (horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter |
                                                  Qt::TextSingleLine,
               caption);
    p.restore();
}

void DrawIndicatorCell(QPainter &p, const QRect &rect, const QColor &top, const QColor &bottom, const QPixmap &glyph,
                       bool bothLines)
{
    GradientFill(p, rect, top, 50, 0, bottom);
    // The gradient is already painted, so a cell without a glyph still gets its background.
    if (glyph.isNull())
        return;
    const int right = bothLines ? 1 : 2;
    p.drawPixmap(rect.left() + rect.width() - right - glyph.width(),
                 rect.top() + (rect.height() - glyph.height()) / 2, glyph);
}

void DrawCellEdges(QPainter &p, const QRect &rect, TCellStyle style)
{
    if (style == TCellStyle::None)
        return;
    const QColor light = Qt::white;
    const QColor shadow(0xA0, 0xA0, 0xA0);
    const QColor &topLeft = style == TCellStyle::Raised ? light : shadow;
    const QColor &bottomRight = style == TCellStyle::Raised ? shadow : light;
    p.save();
    p.setPen(topLeft);
    p.drawLine(rect.topLeft(), rect.topRight());
    p.drawLine(rect.topLeft(), rect.bottomLeft());
    p.setPen(bottomRight);
    // A raised cell has its shadow one row above the last, a lowered one has its light line on the
    // last row itself. The right edge is drawn last, so it decides the colour of the top right
    // corner.
    const int bottom = style == TCellStyle::Raised ? rect.bottom() - 1 : rect.bottom();
    p.drawLine(QPoint(rect.left(), bottom), QPoint(rect.right(), bottom));
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.restore();
}

void DrawTitleFrame(QPainter &p, const QRect &rect)
{
    p.save();
    p.setPen(palette::TitleFrame);
    // With a brush set, drawRect would paint over the title cell inside the frame.
    p.setBrush(Qt::NoBrush);
    // From one pixel above and left of the cell to its last row and column.
    const QRect frame(QPoint(rect.left() - 1, rect.top() - 1), rect.bottomRight());
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
    // reduced by one. For a 10 by 10 cell at 0,0 the frame runs from -1 to 9 in both directions.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.restore();
}

} // namespace vx::client
