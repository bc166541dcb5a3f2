/*
 * Lays scheduled jobs out on a grid of days and half hours. SetHeaderSizes builds the columns and
 * records how many days there are, SetTimeCol labels the rows, and SetData clears the day cells
 * and refills them through FillDayColumn, which puts job entries in the matrix and marks in the
 * grid. SetHeaderSizes must run before SetData, because the matrix takes its width from the
 * recorded number. The day captions serve as data too: SetData and GetCellDateTime parse their
 * dates back out of them.
 */
#include "ucSchduler.h"

#include "client/common/ucQueryDataSet.h"
#include "common/ucRowSet.h"

namespace vx::client {

namespace {

const QString kTimeCol = QStringLiteral("fTimeCol");
const QString kDayCol = QStringLiteral("fldCol");
// Captions are parsed back into dates, so the format must keep the whole date, four-digit year
// included: QDate reads a two-digit year as 19xx.
const QString kCaptionFormat = QStringLiteral("dd/MM/yyyy");

QDateTime NextRun(const TRowSet &jobs)
{
    QDateTime t;
    // An unreadable value becomes an invalid date-time, which the callers skip.
    if (!ReadDateTime(jobs.Value(QStringLiteral("dtNextRunAt")), t))
        return {};
    return t;
}

} // namespace

// ---- calendar -------------------------------------------------------------------------------

QDate TScheduleCalendarRules::LimitSelectionEnd(QDate start, QDate end)
{
    if (end < start)
        end = start;
    // daysTo gives the gap, one less than the number of days selected. From 1 June to 8 June the
    // gap is 7, so the end moves back to 7 June, which makes seven days.
    if (start.daysTo(end) >= kMaxSelectedDays)
        end = start.addDays(kMaxSelectedDays - 1);
    return end > MaxDate() ? MaxDate() : end;
}

// ---- TMatrix --------------------------------------------------------------------------------

TMatrix::TMatrix(int columns, int rows, QChar nameValueSeparator)
    : lstCols(size_t(qMax(rows, 0))), iCols(columns), iObjectRows(rows), sNameValSep(nameValueSeparator)
{
}

QString TMatrix::Key(int column, int row)
{
    // Column and row digits are joined without a separator, so column 1, row 23 and column 12, row
    // 3 both give "123---". That does no harm because find searches only the list of the wanted
    // row, where the row digits are the same and different columns give different keys, as long as
    // the digits fit the key width.
    const QString key = QString::number(column) + QString::number(row);
    return key.size() >= iMaxRows ? key.left(iMaxRows) : key + QString(iMaxRows - key.size(), u'-');
}

bool TMatrix::IsInRange(int column, int row) const
{
    // Columns count from 1, since the time column comes before them; rows count from 0 and index
    // lstCols directly, so this test must precede that access.
    return column >= 1 && column <= iCols && row >= 0 && row < iObjectRows;
}

const TMatrix::TEntry *TMatrix::find(int column, int row) const
{
    if (!IsInRange(column, row))
        return nullptr;
    const QString key = Key(column, row);
    for (const TEntry &e : lstCols[size_t(row)])
        if (e.key == key)
            return &e;
    return nullptr;
}

bool TMatrix::ItemExists(int column, int row) const
{
    return find(column, row) != nullptr;
}

bool TMatrix::AddItem(int column, int row, std::unique_ptr<QStringList> jobs, const QString &text)
{
    // The list is handed over by value, so on a refusal it is destroyed here and not given back.
    if (!IsInRange(column, row) || ItemExists(column, row))
        return false;
    lstCols[size_t(row)].push_back(TEntry{Key(column, row), text, std::move(jobs)});
    return true;
}

bool TMatrix::ReplaceItem(int column, int row, std::unique_ptr<QStringList> jobs, const QString &text)
{
    auto *e = const_cast<TEntry *>(find(column, row));
    if (!e)
        return false;
    e->value = text;
    e->jobs = std::move(jobs);
    return true;
}

QStringList *TMatrix::GetStringList(int column, int row) const
{
    const TEntry *e = find(column, row);
    // The pointer is borrowed. It survives growth of the row's vector, since the list itself lives
    // on the heap, but not ReplaceItem on this cell or the end of the matrix.
    return e ? e->jobs.get() : nullptr;
}

QString TMatrix::GetItem(int column, int row) const
{
    const TEntry *e = find(column, row);
    return e ? e->key + sNameValSep + e->value : QString();
}

// ---- Tuc_Scheduler --------------------------------------------------------------------------

Tuc_Scheduler::Tuc_Scheduler(TStringGridModel &grid) : OmySGrid(grid) {}

int Tuc_Scheduler::GetTimeRow(const QTime &time, bool *halfHour)
{
    // For example, 14:45 gives 14 * 2 + 1 = 29.
    const bool half = time.minute() >= 30;
    if (halfHour)
        *halfHour = half;
    return time.hour() * 2 + (half ? 1 : 0);
}

QStringList Tuc_Scheduler::TimeLabels()
{
    QStringList labels;
    for (int r = 0; r < iRowCount; ++r) {
        const int hour = r / 2;
        // Midnight and noon leave a remainder of 0 and are shown as 12: row 25 is hour 12 and odd,
        // so its label is "12:30 pm".
        const int shown = hour % 12 == 0 ? 12 : hour % 12;
        labels << QStringLiteral("%1:%2 %3")
                      .arg(shown, 2, 10, QChar(u' '))
                      .arg(r % 2 ? QStringLiteral("30") : QStringLiteral("00"),
                           hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
    }
    return labels;
}

QString Tuc_Scheduler::JobEntry(const TRowSet &job)
{
    return job.Text(QStringLiteral("iJobCode")) + ":(" + job.Text(QStringLiteral("iMainCode")) + ":"
        + job.Text(QStringLiteral("iVerNum")) + ") " + job.Text(QStringLiteral("sName")) + " [ "
        + job.Text(QStringLiteral("sStatus")) + " ]";
}

QChar Tuc_Scheduler::JobMark(const QString &status)
{
    return status == u"Error" ? QChar(0xFFFD) : QChar(0x25A0);
}

QString Tuc_Scheduler::EntryJobCode(const QString &entry)
{
    return entry.section(u':', 0, 0).trimmed();
}

int Tuc_Scheduler::SetHeaderSizes(QDate selStart, QDate selEnd, int gridWidth, int scrollBarExtent,
                                  int timeColumnWidth)
{
    OmySGrid.BeginUpdate();
    OmySGrid.Columns().Clear();
    TKGridColumn *time = OmySGrid.Columns().Add();
    time->SetName(kTimeCol);
    time->SetAlignment(Qt::AlignCenter);
    time->SetWidth(timeColumnWidth);
    OmySGrid.SetRowCount(iRowCount);
    // Both end dates count, so 1 June to 3 June gives 2 + 1 = 3; a reversed range still gets one
    // column.
    const int days = qMax(1, int(selStart.daysTo(selEnd)) + 1);
    // With a grid of 800, a time column of 55, a scroll bar of 17 and 3 days: 723 / 3 - 1 = 240. A
    // narrow grid can bring this to 0 or below, hence the minimum of 1 where it is used.
    const int width = (gridWidth - timeColumnWidth - scrollBarExtent - 5) / days - 1;
    for (int i = 1; i <= days; ++i) {
        TKGridColumn *c = OmySGrid.Columns().Add();
        c->SetName(kDayCol + QString::number(i));
        c->SetCaption(selStart.addDays(i - 1).toString(kCaptionFormat));
        c->SetAlignment(Qt::AlignCenter);
        c->SetWidth(qMax(width, 1));
    }
    OmySGrid.SetFixedCols(1);
    OmySGrid.EndUpdate();
    dayColumns_ = days;
    return days;
}

void Tuc_Scheduler::SetCellValue(const QString &columnName, int row, const QString &text)
{
    // An unknown column name or a row outside the grid is passed over silently.
    if (TKGridColumn *c = OmySGrid.Columns().ColumnByName(columnName); c && row >= 0 && row < OmySGrid.RowCount())
        c->SetValue(row, text);
}

void Tuc_Scheduler::SetTimeCol()
{
    const QStringList labels = TimeLabels();
    for (int i = 0; i < labels.size(); ++i)
        SetCellValue(kTimeCol, i, labels[i]);
}

void Tuc_Scheduler::SetData(TRowSet &jobs)
{
    // Replacing the matrix frees all earlier job lists. It has to exist before the fill, as
    // FillDayColumn returns at once without one.
    OCellsMatrix = std::make_unique<TMatrix>(dayColumns_, iRowCount, u'=');
    // A refill starts from empty cells: a job that moved or left must not keep its old mark.
    for (int i = 1; i <= dayColumns_; ++i)
        for (int r = 0; r < iRowCount; ++r)
            SetCellValue(kDayCol + QString::number(i), r, QString());
    for (int i = 1; i <= dayColumns_; ++i) {
        const QDate day = QDate::fromString(OmySGrid.Columns().ColumnByName(kDayCol + QString::number(i))->Caption(),
                                            kCaptionFormat);
        FillDayColumn(i, jobs, day);
    }
}

void Tuc_Scheduler::FillDayColumn(int column, TRowSet &jobs, QDate day)
{
    if (!jobs.Active() || !OCellsMatrix)
        return;
    // Each day column walks the whole job set again from the start and keeps the jobs of its own
    // day, which moves the caller's cursor.
    for (jobs.First(); !jobs.Eof(); jobs.Next()) {
        const QDateTime next = NextRun(jobs);
        if (!next.isValid() || next.date() != day)
            continue;
        const int row = GetTimeRow(next.time());
        QStringList *list = OCellsMatrix->GetStringList(column, row);
        if (list) {
            list->append(JobEntry(jobs));
        } else {
            auto fresh = std::make_unique<QStringList>(QStringList{JobEntry(jobs)});
            // Taken before the move: the list keeps its address when the matrix becomes its owner,
            // so it can still be read below.
            list = fresh.get();
            OCellsMatrix->AddItem(column, row, std::move(fresh), QString::number(column));
        }
        QString marks;
        // The cell text is rebuilt from the whole list, one mark per job. The status is what
        // follows the last " [ ", less its closing two characters: "Error ]" becomes "Error".
        // Counting from the end keeps a job name containing " [ " from being taken for the status.
        for (const QString &entry : *list)
            marks += JobMark(entry.section(QStringLiteral(" [ "), -1).chopped(2));
        SetCellValue(kDayCol + QString::number(column), row, marks);
    }
}

std::array<unsigned, 31> Tuc_Scheduler::getBoldDays(int month, TRowSet &jobs, const QDateTime &now)
{
    std::array<unsigned, 31> days{};
    size_t next = 0;
    // Starting 10000 days back, about 27 years, lets overdue jobs count as well.
    QDate last = now.date().addDays(-10000);
    if (!jobs.Active())
        return days;
    for (jobs.First(); !jobs.Eof(); jobs.Next()) {
        const QDateTime run = NextRun(jobs);
        // A date no later than the last one taken is skipped, so the jobs must come in next-run
        // order: runs on 3, 3 and 5 June give 3 and 5.
        if (!run.isValid() || run.date() <= last)
            continue;
        last = run.date();
        // The year is not compared; past 31 dates the rest are left out.
        if (last.month() == month && next < days.size())
            days[next++] = unsigned(last.day());
    }
    return days;
}

QDateTime Tuc_Scheduler::GetCellDateTime(int column, int row) const
{
    if (column < 1 || column > dayColumns_ || row < 0 || row >= iRowCount)
        return {};
    const TKGridColumn *c = OmySGrid.Columns().ColumnByName(kDayCol + QString::number(column));
    const QDate day = c ? QDate::fromString(c->Caption(), kCaptionFormat) : QDate();
    if (!day.isValid())
        return {};
    // The reverse of GetTimeRow: row 29 gives hour 14 and minute 30.
    return QDateTime(day, QTime(row / 2, row % 2 ? 30 : 0, 0));
}

QStringList Tuc_Scheduler::CellJobs(int column, int row) const
{
    // Before the first SetData there is no matrix and the answer is empty. The caller gets a copy,
    // which a later refill does not affect.
    const QStringList *list = OCellsMatrix ? OCellsMatrix->GetStringList(column, row) : nullptr;
    return list ? *list : QStringList();
}

} // namespace vx::client
