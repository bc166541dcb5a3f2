// The half-hour schedule grid and the calendar's rules, on rows made in memory: the row of a
// time, the labels, the marks and entries of a cell in next-run order, the columns per selected
// day, the date-time of a cell, the bold days, and the matrix's keys.
#include "client/shell/ucSchduler.h"
#include "common/ucRowSet.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;

namespace {

// Only code and next have to be given; status and name fall back to their defaults, so {1,
// At(2030, 3, 5, 1, 0)} is a whole job.
struct Job {
    int code;
    QDateTime next;
    const char *status = "Standby";
    const char *name = "Load";
};

// Every row gets main code 12 and version 3, which is why the entries of a cell read "(12:3)" in
// the tests below.
TRowSet Jobs(const std::vector<Job> &jobs)
{
    TRowSet rows;
    // AppendRow passes its values by position, so this order and the order in AppendRow have to
    // change together.
    rows.SetColumns({"iJobCode", "iMainCode", "iVerNum", "sName", "sStatus", "dtNextRunAt"});
    for (const Job &j : jobs)
        rows.AppendRow({j.code, 12, 3, QString::fromLatin1(j.name), QString::fromLatin1(j.status), j.next});
    return rows;
}

QDateTime At(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

TEST(ScheduleGrid, RowsLabelsAndCellTimes)
{
    struct Case {
        QTime time;
        int row;
        bool half;
    };
    // The row is twice the hour, plus one from minute 30 on: 9:29:59 gives 18, 9:30:00 gives 19,
    // and 23:59:59 gives 47, the last row. Seconds never round a time up into the next row.
    for (const Case &c : {Case{QTime(9, 29, 59), 18, false}, Case{QTime(9, 30, 0), 19, true}, Case{QTime(0, 0), 0, false},
                          Case{QTime(23, 59, 59), 47, true}, Case{QTime(12, 0), 24, false}}) {
        // Starts as the opposite of the expected value, so a GetTimeRow that leaves the flag
        // untouched fails the check.
        bool half = !c.half;
        EXPECT_EQ(Tuc_Scheduler::GetTimeRow(c.time, &half), c.row) << c.time.toString().toStdString();
        EXPECT_EQ(half, c.half);
    }
    const QStringList labels = Tuc_Scheduler::TimeLabels();
    ASSERT_EQ(labels.size(), 48);
    EXPECT_EQ(labels[0], "12:00 am");
    EXPECT_EQ(labels[1], "12:30 am");
    // Hours of one digit carry a leading space; a comparison without it fails.
    EXPECT_EQ(labels[2], " 1:00 am");
    EXPECT_EQ(labels[18], " 9:00 am");
    EXPECT_EQ(labels[19], " 9:30 am");
    EXPECT_EQ(labels[24], "12:00 pm");
    EXPECT_EQ(labels[47], "11:30 pm");

    TStringGridModel grid;
    Tuc_Scheduler scheduler(grid);
    // The result counts the day columns alone; the grid has one more for the time labels, hence 2
    // columns for one day and 8 for seven.
    EXPECT_EQ(scheduler.SetHeaderSizes(QDate(2030, 3, 4), QDate(2030, 3, 4), 600, 17), 1);
    EXPECT_EQ(grid.Columns().Count(), 2);
    // The day columns share what the time column (55), the 17 passed in and a further 5 leave of
    // 600, which is 523. One day gets 523 - 1 = 522; seven days get 523 / 7 = 74 by integer
    // division, less 1, so 73.
    EXPECT_EQ(grid.Columns().ColumnByName("fldCol1")->Width(), (600 - 55 - 17 - 5) / 1 - 1);
    EXPECT_EQ(scheduler.SetHeaderSizes(QDate(2030, 3, 4), QDate(2030, 3, 10), 600, 17), 7);
    EXPECT_EQ(grid.Columns().Count(), 8);
    EXPECT_EQ(grid.Columns().ColumnByName("fldCol7")->Caption(), "10/03/2030");
    EXPECT_EQ(grid.Columns().ColumnByName("fldCol7")->Width(), (600 - 55 - 17 - 5) / 7 - 1);
    EXPECT_EQ(grid.Columns().ColumnByName("fTimeCol")->Width(), 55);
    EXPECT_EQ(grid.RowCount(), 48);
    scheduler.SetTimeCol();
    EXPECT_EQ(grid.GetCell(0, 19), " 9:30 am");
    // Column 1 is the start day, so column 3 is 4 March plus two days, and row 19 is 9:30. Column
    // 0 holds the labels and column 8 lies past the seventh day, so both give an invalid
    // date-time.
    EXPECT_EQ(scheduler.GetCellDateTime(3, 19), At(2030, 3, 6, 9, 30));
    EXPECT_EQ(scheduler.GetCellDateTime(1, 0), At(2030, 3, 4, 0, 0));
    EXPECT_FALSE(scheduler.GetCellDateTime(0, 3).isValid());
    EXPECT_FALSE(scheduler.GetCellDateTime(8, 3).isValid());
    // An end before the start still gives one day.
    EXPECT_EQ(scheduler.SetHeaderSizes(QDate(2030, 3, 4), QDate(2030, 3, 1), 600, 17), 1);
}

TEST(ScheduleGrid, CellsShowOneMarkPerJobInNextRunOrder)
{
    TStringGridModel grid;
    Tuc_Scheduler scheduler(grid);
    scheduler.SetHeaderSizes(QDate(2030, 3, 4), QDate(2030, 3, 5), 600, 17);
    // With 4 and 5 March selected, job 1 falls in row 18 of column 1, jobs 2 to 4 in row 19, and
    // job 5 in row 47 of column 2. Job 6 is due on 6 March, outside the selection, and must not
    // show up under another day.
    TRowSet jobs = Jobs({{1, At(2030, 3, 4, 9, 29, 59)}, {2, At(2030, 3, 4, 9, 30)}, {3, At(2030, 3, 4, 9, 40), "Error"},
                         {4, At(2030, 3, 4, 9, 59, 59), "Standby", "Load customers"}, {5, At(2030, 3, 5, 23, 45)},
                         {6, At(2030, 3, 6, 9, 30)}});
    scheduler.SetData(jobs);
    EXPECT_EQ(grid.GetCell(1, 18), QString(QChar(0x25A0)));
    // One character per job, in the order 9:30, 9:40, 9:59:59. The job in status Error gets a mark
    // of its own, so the middle character differs.
    EXPECT_EQ(grid.GetCell(1, 19), QString(QChar(0x25A0)) + QChar(0xFFFD) + QChar(0x25A0));
    EXPECT_EQ(scheduler.CellJobs(1, 19), (QStringList{"2:(12:3) Load [ Standby ]", "3:(12:3) Load [ Error ]",
                                                      "4:(12:3) Load customers [ Standby ]"}));
    EXPECT_EQ(grid.GetCell(2, 47), QString(QChar(0x25A0)));
    EXPECT_TRUE(scheduler.CellJobs(2, 19).isEmpty());  // the job of another day
    EXPECT_TRUE(scheduler.CellJobs(1, 20).isEmpty());
    // The code is the text before the first colon; the entry has a second colon inside "(12:3)".
    EXPECT_EQ(Tuc_Scheduler::EntryJobCode("1207:(12:3) Load [ Standby ]"), "1207");

    // A refill drops the marks of jobs that moved.
    TRowSet moved = Jobs({{1, At(2030, 3, 5, 1, 0)}});
    // SetHeaderSizes is not called again: the columns still stand for 4 and 5 March, and SetData
    // alone has to empty the old cells. Job 1 now belongs to column 2, row 2 (1:00).
    scheduler.SetData(moved);
    EXPECT_EQ(grid.GetCell(1, 18), "");
    EXPECT_EQ(grid.GetCell(1, 19), "");
    EXPECT_EQ(grid.GetCell(2, 2), QString(QChar(0x25A0)));
    ASSERT_NE(scheduler.Matrix(), nullptr);
    // An item reads as its six-character key, here column 2 and row 2 filled up with dashes, then
    // "=" and the value stored with it.
    EXPECT_EQ(scheduler.Matrix()->GetItem(2, 2), "22----=2");
}

TEST(ScheduleGrid, BoldDaysIgnoreTheYearAndKeepTheFirst31Dates)
{
    const QDateTime now = At(2030, 1, 1, 0, 0);
    // Jobs 1 and 2 share one date and give one entry. Job 4 has the same day and month a year
    // later, which is another date, so day 5 appears twice.
    TRowSet jobs = Jobs({{1, At(2030, 3, 5, 1, 0)}, {2, At(2030, 3, 5, 8, 0)}, {3, At(2030, 4, 9, 1, 0)},
                         {4, At(2031, 3, 5, 1, 0)}, {5, At(2031, 3, 17, 1, 0)}});
    const auto march = Tuc_Scheduler::getBoldDays(3, jobs, now);
    EXPECT_EQ(march[0], 5u);
    EXPECT_EQ(march[1], 5u);  // the same day of another year
    EXPECT_EQ(march[2], 17u);
    // Slots without a date hold 0, so a month without jobs starts with 0.
    EXPECT_EQ(march[3], 0u);
    EXPECT_EQ(Tuc_Scheduler::getBoldDays(4, jobs, now)[0], 9u);
    EXPECT_EQ(Tuc_Scheduler::getBoldDays(5, jobs, now)[0], 0u);

    std::vector<Job> many;
    // Forty different dates: 1 to 28 February 2030, then 1 to 12 February 2031. Going only to 28
    // keeps every date valid in both years. Slots 0 to 27 take the first year, slots 28 to 30 take
    // days 1 to 3 of the second, and nine dates find no slot.
    for (int i = 0; i < 40; ++i)
        many.push_back({i, At(2030 + i / 28, 2, 1 + i % 28, 1, 0)});
    TRowSet all = Jobs(many);
    const auto february = Tuc_Scheduler::getBoldDays(2, all, now);
    EXPECT_EQ(february[27], 28u);
    EXPECT_EQ(february[28], 1u);
    EXPECT_EQ(february[30], 3u);  // the 31st date; the rest are left out
}

TEST(ScheduleGrid, CalendarAndMatrixRules)
{
    struct Case {
        QDate start, end, limited;
    };
    // A selection spans at most seven days with both ends counted, so 1 to 20 March is cut to 7
    // March. The last case covers only six days; it is not the week that cuts it, and its end
    // still comes back as 1 December 2050.
    for (const Case &c : {Case{QDate(2030, 3, 1), QDate(2030, 3, 1), QDate(2030, 3, 1)},
                          Case{QDate(2030, 3, 1), QDate(2030, 3, 7), QDate(2030, 3, 7)},
                          Case{QDate(2030, 3, 1), QDate(2030, 3, 20), QDate(2030, 3, 7)},
                          Case{QDate(2050, 11, 30), QDate(2050, 12, 5), QDate(2050, 12, 1)}})
        EXPECT_EQ(TScheduleCalendarRules::LimitSelectionEnd(c.start, c.end), c.limited) << c.end.toString().toStdString();
    // The end lies two days after the start, here across the end of the month.
    EXPECT_EQ(TScheduleCalendarRules::FirstSelectionEnd(QDate(2030, 3, 30)), QDate(2030, 4, 1));

    TMatrix m(3, 48);
    // Column and row digits are joined, then filled with dashes or cut to six characters: 123 and
    // 4711 join to 1234711 and lose the last digit.
    EXPECT_EQ(TMatrix::Key(3, 16), "316---");
    EXPECT_EQ(TMatrix::Key(12, 4711), "124711");
    EXPECT_EQ(TMatrix::Key(123, 4711), "123471");
    // The matrix takes over the list through the unique_ptr. An occupied cell refuses a second
    // AddItem, and so do column 4 of 3 and row 48, since rows count from 0.
    EXPECT_TRUE(m.AddItem(3, 16, std::make_unique<QStringList>(QStringList{"a"}), "3"));
    EXPECT_FALSE(m.AddItem(3, 16, std::make_unique<QStringList>(), "3"));
    EXPECT_FALSE(m.AddItem(4, 16, std::make_unique<QStringList>(), "4"));
    EXPECT_FALSE(m.AddItem(1, 48, std::make_unique<QStringList>(), "1"));
    EXPECT_EQ(m.GetItem(3, 16), "316---=3");
    EXPECT_TRUE(m.ReplaceItem(3, 16, std::make_unique<QStringList>(QStringList{"b"}), "3"));
    EXPECT_EQ(*m.GetStringList(3, 16), QStringList{"b"});
    EXPECT_EQ(m.GetStringList(2, 16), nullptr);
    // ReplaceItem does not add: cell (2, 16) is empty, as the null list above shows, and the call
    // returns false.
    EXPECT_FALSE(m.ReplaceItem(2, 16, nullptr, "2"));
}
