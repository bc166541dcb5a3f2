#pragma once
// The half-hour schedule grid of the schedule view and the calendar's rules. Tuc_Scheduler fills
// a string grid (its model: one time column "fTimeCol" and one column "fldCol<i>" per selected
// day, 48 half-hour rows) from the scheduled jobs ordered by next run, keeps each cell's job
// entries in a TMatrix, answers the date-time of a cell and the bold days of a month.
#include "client/foundation/ucStringGridModel.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

namespace vx {
class TRowSet;
}

namespace vx::client {

// The calendar: at most 7 selected days, dates from 1 January 2015 to 1 December 2050.
struct TScheduleCalendarRules {
    static constexpr int kMaxSelectedDays = 7;
    static QDate MinDate() { return QDate(2015, 1, 1); }
    static QDate MaxDate() { return QDate(2050, 12, 1); }
    // The end of a selection made from `start` to `end`, kept within the rules.
    static QDate LimitSelectionEnd(QDate start, QDate end);
    // The selection first shown: today and the two days after it.
    static QDate FirstSelectionEnd(QDate today) { return today.addDays(2); }
};

// The job entries of the grid's cells by day column (1..columns) and row (0..rows-1). Each
// occupied cell has one entry in its row's list: a key (column and row as decimal text padded
// on the right with "-" to six characters), the name-value separator and the column number, and
// the cell's job list, owned by the matrix.
class TMatrix {
public:
    TMatrix(int columns, int rows, QChar nameValueSeparator = u'=');

    // Adds the cell's entry; false when the cell is out of range or already has one.
    bool AddItem(int column, int row, std::unique_ptr<QStringList> jobs, const QString &text);
    // Replaces the cell's entry and job list (the old list is freed); false out of range or when
    // the cell has none.
    bool ReplaceItem(int column, int row, std::unique_ptr<QStringList> jobs, const QString &text);
    // The cell's job list; null when the cell is empty or out of range.
    QStringList *GetStringList(int column, int row) const;
    // The entry text of the cell ("316---=3"), empty when the cell has none.
    QString GetItem(int column, int row) const;
    bool IsInRange(int column, int row) const;
    bool ItemExists(int column, int row) const;

    int Columns() const { return iCols; }
    int Rows() const { return iObjectRows; }
    static QString Key(int column, int row);

private:
    struct TEntry {
        QString key;
        QString value;
        std::unique_ptr<QStringList> jobs;
    };
    const TEntry *find(int column, int row) const;

    std::vector<std::vector<TEntry>> lstCols;
    int iCols;
    int iObjectRows;
    static constexpr int iMaxRows = 6;  // key width
    QChar sNameValSep;
};

class Tuc_Scheduler {
public:
    static constexpr int iRowCount = 48;
    static constexpr int kTimeColumnWidth = 55;

    explicit Tuc_Scheduler(TStringGridModel &grid);

    // Rebuilds the columns: the time column (55 wide, or wider where its font needs it) and one
    // column per day from selStart to selEnd (at least one), each (gridWidth - time column -
    // scrollBarExtent - 5) / days - 1 wide. Answers the number of day columns.
    int SetHeaderSizes(QDate selStart, QDate selEnd, int gridWidth, int scrollBarExtent,
                       int timeColumnWidth = kTimeColumnWidth);
    // The 48 row labels in the time column.
    void SetTimeCol();
    // Rebuilds the matrix and the day cells from the jobs (ordered by next run).
    void SetData(TRowSet &jobs);
    void FillDayColumn(int column, TRowSet &jobs, QDate day);
    void SetCellValue(const QString &columnName, int row, const QString &text);

    // The row of a time: hour * 2, plus 1 from minute 30 (seconds ignored).
    static int GetTimeRow(const QTime &time, bool *halfHour = nullptr);
    // "12:00 am", "12:30 am", " 1:00 am", ... "11:30 pm".
    static QStringList TimeLabels();
    // One line of a cell's job list: "1207:(12:3) Load customers [ Standby ]".
    static QString JobEntry(const TRowSet &job);
    // The mark of one job in a cell: U+FFFD for "Error", "■" otherwise.
    static QChar JobMark(const QString &status);
    // The job code an entry names (its text before the first ":").
    static QString EntryJobCode(const QString &entry);

    // The days of `month` on which jobs run next, in next-run order: the first 31 dates whose
    // month number matches, of any year; 0 in the slots left.
    static std::array<unsigned, 31> getBoldDays(int month, TRowSet &jobs, const QDateTime &now);
    // The date of the day column's caption plus the row's half hour; invalid for the time
    // column or a cell outside the grid.
    QDateTime GetCellDateTime(int column, int row) const;
    // The job entries of a cell, in next-run order.
    QStringList CellJobs(int column, int row) const;

    int DayColumns() const { return dayColumns_; }
    const TMatrix *Matrix() const { return OCellsMatrix.get(); }

private:
    TStringGridModel &OmySGrid;
    std::unique_ptr<TMatrix> OCellsMatrix;
    int dayColumns_ = 0;
};

} // namespace vx::client
