#pragma once
// The chart of linked jobs as cell texts: each main job with its parallel members below it in
// the next column and its serial follow-ups to its right, every job as a job cell
// ("1207 [ 12 : 3 ]") under a status cell, connector markers ("|", "|-", "|_", "+", "-|", "_|",
// "-") beside them; groups whose main job has left the queue are read from the journal and
// drawn below. The schedule view's chart and the job queue window's chart differ only in the
// options below.
#include <QColor>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace vx {
class DbConnection;
class TRowSet;
}

namespace vx::client {

class TStringGridModel;

struct TJobChartOptions {
    // The queue rows charted: 1 the scheduled jobs, 0 the immediate jobs.
    int iJobType = 1;
    // Parallel members read from the queue and the journal (else the queue only).
    bool membersFromJournal = false;
    // A member already placed is left out (else every member is drawn).
    bool skipPlacedMembers = true;
    // The closing bracket after a group of members also needs a template that names a serial
    // successor (else the parallel-wait rows alone decide).
    bool closingNeedsSuccessor = false;
    // A group's band counts its members plus one, 0 without members (else the members).
    bool bandCountsMainRow = false;
    // Titles "Serial  [ k ]" and " Parallel  [ k ]" with two blanks (else one).
    bool doubleSpacedTitles = true;
    int columns = 202;
};

// The job queue window's chart: immediate jobs; parallel members from the queue and the
// journal, every member drawn; the closing bracket only before a template's serial successor;
// a group's band counts its main row; titles with one blank.
TJobChartOptions JobQueueChartOptions();

// The chart's cells by (column, row); row 0 holds the column titles.
struct TJobChartCells {
    QHash<QPoint, QString> cells;
    int rowCount = 0;
    int columnCount = 0;
    QString cell(int column, int row) const { return cells.value(QPoint(column, row)); }
};

class JobChartBuilder {
public:
    // classLevel and caveats are the user's filter values of the visible main jobs.
    JobChartBuilder(DbConnection &db, QString classLevel, QString caveats, TJobChartOptions options = {});

    // Rebuilds the chart from the repository.
    TJobChartCells Build();
    // The codes of the jobs placed by the last build, and the journal main jobs it drew.
    const QStringList &lstJobsChart() const { return placed_; }
    const QStringList &lstCompletedMainJobsChart() const { return completed_; }

    // The chart into a string grid: its columns, row count and texts.
    static void ApplyTo(const TJobChartCells &chart, TStringGridModel &grid);
    // The job number of a cell text: the trimmed text before the first "[", empty without one.
    static QString GetJobNumber(const QString &text);
    // True when the cell is a job cell (its job number is an integer).
    static bool IsJobCell(const QString &text, qint64 *code = nullptr);
    // The legend colour of a status: the status cell above a job cell.
    static QColor GetJobColor(const QString &status);
    static QString JobCellText(const TRowSet &job);

private:
    void writeTitles();
    void put(int column, int row, const QString &text) { chart_.cells.insert(QPoint(column, row), text); }
    void append(int column, int row, const QString &text) { chart_.cells[QPoint(column, row)] += text; }
    bool placed(qint64 code) const { return placed_.contains(QString::number(code)); }
    void place(qint64 code);
    int DrawNode(int X, int c, bool wait, const TRowSet &job);
    bool HasWaitRows(qint64 mainCode);
    QString filtered(const QString &sql) const;
    void SetJobChartWithCompletedJobs();
    int SetJobChartPartial(int X);

    DbConnection &db_;
    QString classLevel_, caveats_;
    TJobChartOptions options_;
    TJobChartCells chart_;
    QStringList placed_;
    QStringList completed_;
};

} // namespace vx::client
