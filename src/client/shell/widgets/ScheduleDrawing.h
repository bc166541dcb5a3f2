#pragma once
// The drawing of the job views, shared by the schedule view and the job queue window: job-list
// cells coloured by status with the lock and job-kind glyphs, and the job chart's cells (job
// boxes in their status colour, connector strokes for the markers).
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

namespace vx::client {

class TMyDBGrid;
class TMyStringGrid;

// The text colour of a job-list row by its status.
QColor JobStatusTextColor(const QString &status);

// The glyphs of the job list: the arrow (60) and the lock (61) of the first column, and the
// job kinds main (31), serial follow-up (32) and parallel member (33), 16 x 16 at `topLeft`.
enum class TJobGlyph { Arrow = 60, Lock = 61, Main = 31, Serial = 32, Parallel = 33 };
void DrawJobGlyph(QPainter &p, QPoint topLeft, TJobGlyph glyph);

// What one job-list cell shows.
enum class TJobListColumn { Lock, JobId, Other };
struct TJobListCell {
    TJobListColumn column = TJobListColumn::Other;
    QString text;
    QString status;
    int iLocked = 0;
    double iCallerJobCode = 0;
    bool selected = false;  // the cell is selected
    bool current = false;   // the grid's current row or the focused cell
};
void DrawJobListCell(QPainter &p, const QRect &rect, const TJobListCell &cell, const QFont &font);

// A chart cell: a job cell ("code [ template : version ]") filled with `boxColour` and its text
// centred on the column's middle 2 pixels below the top; any other text goes to DrawToParallel.
// `columnWidth` is the grid's default column width.
void DrawJobChartCell(QPainter &p, const QRect &rect, const QString &text, const QColor &boxColour, int columnWidth);
// The connector strokes of a marker text ("|", "+", "-", "|_", "|-", "-|", "_|", "+|" and the
// two-halves forms "-||_", "-||-", "_||_", "_||-"); any other text draws nothing.
void DrawToParallel(QPainter &p, const QString &text, const QRect &rect, int columnWidth);

// Makes the grid paint its rows as a job list (DrawJobListCell over its dataset's sStatus,
// iLocked and iCallerJobCode).
void InstallJobListPainter(TMyDBGrid *grid);
// Makes the grid paint its cells as a job chart (DrawJobChartCell, the status in the cell
// above giving a job cell's colour).
void InstallJobChartPainter(TMyStringGrid *grid);

} // namespace vx::client
