/*
 * Paints the cells of the job list and the job chart. The two Install functions hang a callback on
 * a grid; for a cell it gathers text, status and codes from the dataset or the grid model and
 * passes them to DrawJobListCell or DrawJobChartCell. The list path picks colours and a glyph,
 * while the chart path fills a job box or hands a marker to DrawToParallel. The functions that
 * take a painter save it on entry and restore it before returning, so a pen or brush set for one
 * cell does not reach the next.
 */
#include "ScheduleDrawing.h"

#include "client/common/widgets/GridDrawing.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/widgets/MyStringGrid.h"
#include "client/shell/ucJobChartBuilder.h"

#include <QPainterPath>

namespace vx::client {

namespace {

const QColor kStroke{0x3B, 0x3B, 0x3B};

} // namespace

// The status is matched exactly, case included; one that is not listed, such as Standby or
// Completed, gets the blue at the end.
QColor JobStatusTextColor(const QString &status)
{
    if (status == u"Error")
        return QColor(0xFF, 0x2D, 0x2D);
    if (status == u"In Progress")
        return QColor(0x00, 0x80, 0x00);
    if (status == u"Suspended")
        return QColor(0x80, 0x80, 0x80);
    if (status == u"Waiting")
        return QColor(0xFF, 0x9D, 0x3C);
    return QColor(0x00, 0x80, 0xC0);
}

void DrawJobGlyph(QPainter &p, QPoint o, TJobGlyph glyph)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case TJobGlyph::Arrow: {
        QPainterPath path;
        path.moveTo(o + QPointF(5, 3));
        path.lineTo(o + QPointF(11, 8));
        path.lineTo(o + QPointF(5, 13));
        path.closeSubpath();
        p.fillPath(path, QColor(0x80, 0x80, 0x80));
        break;
    }
    case TJobGlyph::Lock:
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.6));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 0
        // to 180 * 16 is the upper half: the shackle.
        p.drawArc(QRectF(o.x() + 4.5, o.y() + 1.5, 7, 8), 0, 180 * 16);
        p.drawLine(QPointF(o.x() + 4.5, o.y() + 5.5), QPointF(o.x() + 4.5, o.y() + 7.5));
        p.drawLine(QPointF(o.x() + 11.5, o.y() + 5.5), QPointF(o.x() + 11.5, o.y() + 7.5));
        // Filled last: the body starts at y + 7 and covers the ends of the side lines, which run
        // to y + 7.5.
        p.fillRect(QRectF(o.x() + 3, o.y() + 7, 10, 8), QColor(0xE0, 0xA8, 0x00));
        break;
    case TJobGlyph::Main:
        p.fillRect(QRect(o + QPoint(3, 3), QSize(10, 10)), QColor(0x33, 0x66, 0xCC));
        break;
    case TJobGlyph::Serial:
        p.setPen(QPen(QColor(0x33, 0x99, 0x33), 2));
        p.drawLine(o + QPoint(2, 8), o + QPoint(12, 8));
        p.drawLine(o + QPoint(9, 4), o + QPoint(13, 8));
        p.drawLine(o + QPoint(9, 12), o + QPoint(13, 8));
        break;
    case TJobGlyph::Parallel:
        p.setPen(QPen(QColor(0xCC, 0x77, 0x00), 2));
        p.drawLine(o + QPoint(3, 5), o + QPoint(13, 5));
        p.drawLine(o + QPoint(3, 11), o + QPoint(13, 11));
        break;
    }
    p.restore();
}

void DrawJobListCell(QPainter &p, const QRect &rect, const TJobListCell &cell, const QFont &font)
{
    p.save();
    const QColor statusColour = JobStatusTextColor(cell.status);
    // Selected wins over current when both are set. Only a selected cell loses its status colour;
    // the current row keeps it on a light blue ground.
    QColor background = Qt::white, text = statusColour;
    if (cell.selected) {
        background = QColor(0xD2, 0xE9, 0xFF);
        text = Qt::black;
    } else if (cell.current) {
        background = QColor(0xDD, 0xED, 0xFF);
    }
    p.fillRect(rect, background);
    p.setFont(font);
    p.setPen(text);
    const QRect textRect = rect.adjusted(2, 2, -2, 0);
    switch (cell.column) {
    case TJobListColumn::Lock:
        // The lock needs iLocked to be 1 and the job not to be running; a locked job in progress
        // still gets the arrow.
        DrawJobGlyph(p, rect.topLeft() + QPoint(10 - 5, 2),
                     cell.iLocked == 1 && cell.status != u"In Progress" ? TJobGlyph::Lock : TJobGlyph::Arrow);
        break;
    case TJobListColumn::JobId: {
        const int side = rect.height();
        // The glyph gets a square as wide as the row is high, and the text moves right by that
        // much: in a 22-pixel row it starts 24 pixels in.
        p.drawText(textRect.adjusted(side, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, cell.text);
        const QRect square(rect.topLeft(), QSize(side, side));
        p.fillRect(square, background);
        // The sign of the caller code chooses the kind: 0 is a main job, a positive code a serial
        // one, a negative code a parallel one.
        const TJobGlyph kind = cell.iCallerJobCode == 0 ? TJobGlyph::Main
            : cell.iCallerJobCode > 0                   ? TJobGlyph::Serial
                                                        : TJobGlyph::Parallel;
        DrawJobGlyph(p, square.topLeft() + QPoint(2, 2), kind);
        break;
    }
    case TJobListColumn::Other:
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, cell.text);
        break;
    }
    p.restore();
}

void DrawJobChartCell(QPainter &p, const QRect &rect, const QString &text, const QColor &boxColour, int columnWidth)
{
    p.save();
    p.fillRect(rect, Qt::white);
    // A job cell has a whole number before its first bracket. "1234 [ Sales : 2 ]" yields 1234 and
    // becomes a box; "|_" has no bracket and goes to the strokes.
    const int bracket = text.indexOf(u'[');
    bool isJob = false;
    if (bracket >= 0)
        text.left(bracket).trimmed().toLongLong(&isJob);
    if (isJob) {
        p.fillRect(rect, boxColour);
        p.setPen(Qt::black);
        const int middle = rect.left() + rect.width() / 2;
        const int width = p.fontMetrics().horizontalAdvance(text);
        // drawText places the baseline at the point, so the ascent is added to put the top of the
        // text 2 pixels down. A 60-pixel text in a 110-pixel cell starts at 55 - 30 = 25.
        p.drawText(QPoint(middle - width / 2, rect.top() + 2 + p.fontMetrics().ascent()), text);
    } else {
        DrawToParallel(p, text, rect, columnWidth);
    }
    p.restore();
}

void DrawToParallel(QPainter &p, const QString &text, const QRect &rect, int columnWidth)
{
    const int w = columnWidth / 2;
    const int h = rect.height() / 2;
    // With a column width of 110, w is 55 and the two verticals lie 35 and 75 pixels from the
    // cell's left edge.
    const int left = rect.left() + w - 20, right = rect.left() + w + 20, middle = rect.top() + h;
    // QRect's right and bottom name the last pixel inside, hence the + 1 to reach the cell's edge.
    const int top = rect.top(), bottom = rect.bottom() + 1, cellRight = rect.right() + 1;
    p.save();
    p.setPen(QPen(kStroke, 1));
    auto rightFull = [&] { p.drawLine(right, top, right, bottom); };
    auto leftFull = [&] { p.drawLine(left, top, left, bottom); };
    // The halves of the two-part markers and the single markers share these strokes.
    auto stroke = [&](const QString &m) {
        if (m == u"|") {
            rightFull();
        } else if (m == u"+") {
            leftFull();
        } else if (m == u"-") {
            p.drawLine(rect.left(), middle, cellRight, middle);
            p.setBrush(kStroke);
            DrawArrowHead(p, QPoint(cellRight - w + 5, middle), 12, 0, 0);
        } else if (m == u"|_") {
            p.drawLine(right, top, right, middle);
            p.drawLine(right, middle, cellRight + 20, middle);
        } else if (m == u"|-") {
            rightFull();
            p.drawLine(right, middle, cellRight + 20, middle);
        } else if (m == u"-|") {
            leftFull();
            p.drawLine(rect.left(), middle, left, middle);
        } else if (m == u"_|") {
            p.drawLine(left, top, left, middle);
            p.drawLine(rect.left(), middle, left, middle);
        } else if (m == u"+|") {
            leftFull();
            rightFull();
        }
    };
    // A two-part marker is cut in the middle and each half drawn by itself: "-||_" becomes "-|"
    // and "|_".
    if (text.size() == 4 && (text.startsWith(u"-|") || text.startsWith(u"_|"))
        && (text.endsWith(u"|_") || text.endsWith(u"|-"))) {
        stroke(text.left(2));
        stroke(text.right(2));
    } else {
        stroke(text);
    }
    p.restore();
}

void InstallJobListPainter(TMyDBGrid *grid)
{
    grid->OnDrawColumnCell = [grid](QPainter &p, const QRect &rect, int row, int column, const TCellState &state) {
        TQueryDataSet *ds = grid->DataSet();
        if (!ds || row >= ds->RecordCount())
            return;
        // A field the dataset lacks gives an empty QVariant, which reads as 0 or no text; without
        // iCallerJobCode each job would be drawn as a main job.
        auto value = [&](const char *field) {
            const int c = ds->FieldIndex(QString::fromLatin1(field));
            return c < 0 ? QVariant() : ds->RowValue(row, c);
        };
        TJobListCell cell;
        const QString field = grid->ColumnFieldName(column);
        cell.column = field.compare(u"iLocked", Qt::CaseInsensitive) == 0    ? TJobListColumn::Lock
            : field.compare(u"iJobCode", Qt::CaseInsensitive) == 0           ? TJobListColumn::JobId
                                                                             : TJobListColumn::Other;
        cell.text = ds->RowDisplayText(row, column);
        cell.status = value("sStatus").toString();
        cell.iLocked = value("iLocked").toInt();
        cell.iCallerJobCode = value("iCallerJobCode").toDouble();
        // The current row counts as current and not as selected, so that its text keeps the status
        // colour.
        cell.selected = state.Selected && !state.CurrentRow;
        cell.current = state.CurrentRow || state.Focused;
        DrawJobListCell(p, rect, cell, grid->font());
    };
}

void InstallJobChartPainter(TMyStringGrid *grid)
{
    grid->OnDrawCell = [](TMyStringGrid *g, QPainter &p, int col, int row, const QRect &rect) {
        const QString text = g->Model().GetCell(col, row);
        // The chart model holds a job's status in the row above its box; row 0 has none above it.
        const QString status = row > 0 ? g->Model().GetCell(col, row - 1) : QString();
        DrawJobChartCell(p, rect, text, JobChartBuilder::GetJobColor(status), g->Model().DefaultColWidth());
    };
}

} // namespace vx::client
