// The job queue window's chart on SQLite and PostgreSQL, as a table of queue and journal
// contents with the cells they must give: three parallel members and the next block twelve rows
// on, a serial follower beside its main job, the closing bracket only with both a successor
// template and wait rows, a journaled main job drawn below the queued ones in its journal
// status, an empty chart, and caller codes that loop back; and the zoom bar's widths.
#include "ScheduleFixture.h"
#include "client/jobs/ucJobQueueChart.h"

#include <functional>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

struct Cell {
    int col, row;
    const char *text;
};

class JobQueueChartTest : public ScheduleFixture {
protected:
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        addTemplate(1, 1, "Load customers", "Ready");
        addTemplate(2, 1, "Load orders", "Ready");
        exec("update Imp_Main set iNextiImpCode = 5 where iMainCode = 2");
    }

public:
    void job(int code, int caller = 0, int mainCode = 1, const char *status = "Submitted")
    {
        addJob({.code = code, .mainCode = mainCode, .status = status, .caller = caller, .jobType = 0});
    }
    void journal(int code, int caller = 0, int runSeq = 1)
    {
        addJournal({.code = code, .status = "Completed", .caller = caller, .jobType = 0, .runSeq = runSeq});
    }
    void wait(int main, int parallel) { addWait(main, 0, parallel); }
};

struct ChartCase {
    const char *name;
    std::function<void(JobQueueChartTest &)> setup;
    std::vector<Cell> cells;
    int rowCount;
};

} // namespace

TEST_P(JobQueueChartTest, CellsAndRowCountPerCase)
{
    const std::vector<ChartCase> cases = {
        {"empty", [](JobQueueChartTest &) {},
         {{0, 0, "Main "}, {1, 0, " Parallel [ 1 ]"}, {2, 0, "Serial [ 1 ]"}, {199, 0, " Parallel [ 100 ]"},
          {200, 0, "Serial [ 100 ]"}, {201, 0, ""}, {0, 3, ""}},
         53},
        {"three members, then the next main job twelve rows on",
         [](JobQueueChartTest &t) {
             t.job(50);
             t.job(51, -50, 1, "In Progress");
             t.job(52, -50);
             t.job(53, -50);
             t.job(60);
         },
         {{0, 3, "50 [ 1 : 1 ]"}, {0, 2, "Submitted"}, {1, 5, "51 [ 1 : 1 ]"}, {1, 4, "In Progress"},
          {1, 7, "52 [ 1 : 1 ]"}, {1, 9, "53 [ 1 : 1 ]"}, {0, 4, "|"}, {0, 5, "|-"}, {0, 6, "|"}, {0, 7, "|-"},
          {0, 8, "|"}, {0, 9, "|_"}, {2, 4, ""}, {2, 9, ""}, {0, 15, "60 [ 1 : 1 ]"}},
         15 + 4 + 50},
        {"a serial follower beside its main job, the next main job four rows on",
         [](JobQueueChartTest &t) {
             t.job(70);
             t.job(71, 70, 2);
             t.job(80);
         },
         {{0, 3, "70 [ 1 : 1 ]"}, {1, 3, "-"}, {2, 3, "71 [ 2 : 1 ]"}, {2, 2, "Submitted"}, {0, 7, "80 [ 1 : 1 ]"}},
         7 + 4 + 50},
        {"the bracket needs a successor template and wait rows",
         [](JobQueueChartTest &t) {
             t.job(90, 0, 2);  // successor and wait rows: bracket
             t.job(91, -90);
             t.wait(90, 91);
             t.job(100, 0, 2);  // successor, no wait rows
             t.job(101, -100);
             t.job(110, 0, 1);  // wait rows, no successor
             t.job(111, -110);
             t.wait(110, 111);
         },
         {{2, 4, "+"}, {2, 5, "_|"}, {0, 11, "100 [ 2 : 1 ]"}, {1, 13, "101 [ 1 : 1 ]"}, {2, 12, ""}, {2, 13, ""},
          {0, 19, "110 [ 1 : 1 ]"}, {1, 21, "111 [ 1 : 1 ]"}, {2, 20, ""}, {2, 21, ""}},
         19 + 2 * 2 + 4 + 50},
        {"a journaled main job with a queued member, below the queued ones",
         [](JobQueueChartTest &t) {
             t.job(130);
             t.journal(120);
             t.job(121, -120);
         },
         {{0, 3, "130 [ 1 : 1 ]"}, {0, 7, "120 [ 1 : 1 ]"}, {0, 6, "Completed"}, {1, 9, "121 [ 1 : 1 ]"},
          {1, 8, "Submitted"}, {0, 9, "|_"}},
         7 + 2 * 2 + 4 + 50},
        {"caller codes that loop back",
         [](JobQueueChartTest &t) {
             t.journal(140);
             t.journal(141, 140);
             t.journal(140, 141, 2);  // a later run of the main job names its follower as caller
             t.job(142, -140);
             // Followers whose callers climb in a circle through the journal.
             t.journal(93, 94);
             t.journal(94, 93);
             t.job(95, 93);
         },
         {{0, 3, "140 [ 1 : 1 ]"}, {2, 3, "141 [ 1 : 1 ]"}, {4, 3, ""}, {1, 5, "142 [ 1 : 1 ]"}},
         3 + 2 * 2 + 4 + 50},
    };
    for (const ChartCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *table : {"Sys_Jobs_Que", "Sys_Jobs_Jnl", "SYS_JOBS_QUE_PRL"})
            exec(QStringLiteral("delete from %1").arg(table));
        c.setup(*this);
        JobChartBuilder builder(*dm->dbMain, dm->_iclass_level, dm->_icaveat_id, JobQueueChartOptions());
        const TJobChartCells chart = builder.Build();
        for (const Cell &cell : c.cells)
            EXPECT_EQ(chart.cell(cell.col, cell.row), QString::fromUtf8(cell.text)) << cell.col << "," << cell.row;
        EXPECT_EQ(chart.rowCount, c.rowCount);
    }
}

TEST(JobQueueChartZoom, WidthPerPosition)
{
    const int widths[] = {10, 20, 35, 45, 55, 65, 75, 85, 95, 110, 120};
    for (int position = 0; position <= 10; ++position)
        EXPECT_EQ(JobChartZoomWidth(position), widths[position]) << position;
    EXPECT_EQ(JobChartZoomWidth(-1), 120);
    EXPECT_EQ(JobChartZoomWidth(11), 120);
}

INSTANTIATE_TEST_SUITE_P(Backends, JobQueueChartTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
