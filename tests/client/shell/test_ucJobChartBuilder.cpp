// The job chart's cells on SQLite and PostgreSQL, as a table of queue and journal contents with
// the cells they must give: titles, parallel members with their connectors and closing bracket,
// serial follow-ups with arrows, a group whose main job is journaled, a journal chain whose
// codes loop back, and the job queue window's variant (members from the journal too, bracket
// only before a successor, bands counting the main row).
#include "ScheduleFixture.h"
#include "client/shell/ucJobChartBuilder.h"

#include <functional>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// One expected cell, column before row. An empty text demands that the cell is blank.
struct Cell {
    int col, row;
    const char *text;
};

// One chart: setup fills the emptied tables, and cells and rowCount are what Build must give. The
// options come last with a default, so only the job queue window's case has to name them.
struct ChartCase {
    const char *name;
    std::function<void(ScheduleFixture &)> setup;
    std::vector<Cell> cells;
    // Made up of 3 title rows, the rows of the groups and 50 spare rows. A group takes 2 rows for
    // each parallel member plus 4, so three members give 3 + 2 * 3 + 4 + 50 = 63 and an empty
    // chart 53.
    int rowCount;
    TJobChartOptions options = {};
};

class JobChartTest : public ScheduleFixture {
protected:
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        addTemplate(1, 1, "Load customers", "Ready");
        addTemplate(2, 1, "Load orders", "Ready");
        // Gives template 2 a successor. In the job queue window's case group 120 runs template 2
        // and gets the closing bracket, while group 110 on template 1 gets none, although both
        // have wait rows.
        exec("update Imp_Main set iNextiImpCode = 5 where iMainCode = 2");
    }

public:
    // The setup functions receive a ScheduleFixture and reach these three after a cast to
    // JobChartTest, which holds because the test passes itself.
    void job(const TJobRow &j) { addJob(j); }
    void journal(const TJobRow &j) { addJournal(j); }
    void wait(int main, int invoked, int parallel) { addWait(main, invoked, parallel); }
};

} // namespace

TEST_P(JobChartTest, CellsAndRowCountPerCase)
{
    const std::vector<ChartCase> cases = {
        {"empty", [](ScheduleFixture &) {},
         {{0, 0, "Main "}, {1, 0, " Parallel [ 1 ]"}, {2, 0, "Serial  [ 1 ]"}, {3, 0, " Parallel  [ 2 ]"},
          {199, 0, " Parallel  [ 100 ]"}, {200, 0, "Serial  [ 100 ]"}, {201, 0, ""}, {0, 3, ""}},
         53},
        {"three parallel members waited for",
         [](ScheduleFixture &f) {
             auto &t = static_cast<JobChartTest &>(f);
             t.job({.code = 50});
             for (int m : {51, 52, 53}) {
                 // A negative caller makes the job a parallel member of job 50, drawn in column 1
                 // at rows 5, 7 and 9. A positive caller makes it a serial follow-up.
                 t.job({.code = m, .status = m == 52 ? "In Progress" : "Standby", .caller = -50});
                 // The wait rows bring the closing bracket in column 2, from "+" beside the first
                 // status down to "_|" at the last member.
                 t.wait(50, 0, m);
             }
         },
         {{0, 3, "50 [ 1 : 1 ]"}, {0, 2, "Standby"}, {1, 5, "51 [ 1 : 1 ]"}, {1, 6, "In Progress"},
          {1, 7, "52 [ 1 : 1 ]"}, {1, 9, "53 [ 1 : 1 ]"}, {0, 4, "|"}, {0, 5, "|-"}, {0, 6, "|"}, {0, 7, "|-"},
          {0, 8, "|"}, {0, 9, "|_"}, {2, 4, "+"}, {2, 5, "-|"}, {2, 7, "-|"}, {2, 9, "_|"}, {1, 3, ""}},
         3 + 2 * 3 + 4 + 50},
        {"two serial follow-ups",
         [](ScheduleFixture &f) {
             auto &t = static_cast<JobChartTest &>(f);
             t.job({.code = 60});
             // Follow-ups stay on the main job's row and move two columns right, with "-" between:
             // 60, 61 and 62 stand in columns 0, 2 and 4. They add no rows to the count.
             t.job({.code = 61, .mainCode = 2, .caller = 60});
             t.job({.code = 62, .caller = 61});
         },
         {{0, 3, "60 [ 1 : 1 ]"}, {1, 3, "-"}, {2, 3, "61 [ 2 : 1 ]"}, {3, 3, "-"}, {4, 3, "62 [ 1 : 1 ]"},
          {2, 2, "Standby"}, {5, 3, ""}},
         3 + 4 + 50},
        {"main job journaled, follow-up queued",
         [](ScheduleFixture &f) {
             auto &t = static_cast<JobChartTest &>(f);
             t.job({.code = 80});
             t.journal({.code = 70, .status = "Completed"});
             // Job 71 is queued but its caller is in the journal, so the group is found by
             // climbing from 71 to 70. It is placed at row 7, below the group of the queued job
             // 80, although 70 is the lower code.
             t.job({.code = 71, .caller = 70});
         },
         {{0, 3, "80 [ 1 : 1 ]"}, {0, 7, "70 [ 1 : 1 ]"}, {0, 6, "Completed"}, {1, 7, "-"}, {2, 7, "71 [ 1 : 1 ]"}},
         7 + 4 + 50},
        {"journal chain looping back",
         [](ScheduleFixture &f) {
             auto &t = static_cast<JobChartTest &>(f);
             t.journal({.code = 100, .status = "Completed"});
             t.journal({.code = 101, .status = "Completed", .caller = 100});
             // This row names its own code as caller. Looking for what follows 101 finds 101
             // again, so the chain must end there and leave column 4 blank.
             t.journal({.code = 101, .status = "Completed", .caller = 101});
             t.job({.code = 102, .caller = -100});
             // Callers that climb in a circle add nothing.
             t.journal({.code = 93, .caller = 94});
             t.journal({.code = 94, .caller = 93});
             // The climb from 95 goes to 93, 94 and back to 93 without reaching a main job. The
             // row count below therefore covers the group of 100 alone.
             t.job({.code = 95, .caller = 93});
         },
         {{0, 3, "100 [ 1 : 1 ]"}, {2, 3, "101 [ 1 : 1 ]"}, {1, 5, "102 [ 1 : 1 ]"}, {0, 5, "|_"}, {4, 3, ""}},
         3 + 2 * 1 + 4 + 50},
        {"job queue window",
         [](ScheduleFixture &f) {
             auto &t = static_cast<JobChartTest &>(f);
             t.job({.code = 110, .status = "Submitted", .jobType = 0});
             t.job({.code = 111, .caller = -110, .jobType = 0});
             t.job({.code = 112, .caller = -110, .jobType = 0});
             // A journaled member is drawn beside the queued ones here. The band counts the main
             // row too, so three members take 2 * (3 + 1) + 4 = 12 rows and the next group starts
             // at row 15.
             t.journal({.code = 113, .status = "Completed", .caller = -110, .jobType = 0});
             t.wait(110, 0, 111);
             t.job({.code = 120, .mainCode = 2, .jobType = 0});
             t.job({.code = 121, .caller = -120, .jobType = 0});
             t.wait(120, 0, 121);
             t.job({.code = 130});  // a scheduled job: not in this chart
         },
         {{2, 0, "Serial [ 1 ]"}, {3, 0, " Parallel [ 2 ]"}, {0, 3, "110 [ 1 : 1 ]"}, {1, 5, "111 [ 1 : 1 ]"},
          {1, 7, "112 [ 1 : 1 ]"}, {1, 9, "113 [ 1 : 1 ]"}, {1, 8, "Completed"}, {0, 9, "|_"}, {2, 4, ""},
          {2, 9, ""}, {0, 15, "120 [ 2 : 1 ]"}, {1, 17, "121 [ 1 : 1 ]"}, {2, 16, "+"}, {2, 17, "_|"}},
         15 + 2 * 2 + 4 + 50, JobQueueChartOptions()},
    };
    for (const ChartCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one repository, so rows left by the previous case would appear as extra
        // groups.
        for (const char *table : {"Sys_Jobs_Que", "Sys_Jobs_Jnl", "SYS_JOBS_QUE_PRL"})
            exec(QStringLiteral("delete from %1").arg(table));
        c.setup(*this);
        JobChartBuilder builder(*dm->dbMain, dm->_iclass_level, dm->_icaveat_id, c.options);
        const TJobChartCells chart = builder.Build();
        // Cells that a case does not list are not checked, so blanks that matter have to be listed
        // with an empty text.
        for (const Cell &cell : c.cells)
            EXPECT_EQ(chart.cell(cell.col, cell.row), QString::fromUtf8(cell.text)) << cell.col << "," << cell.row;
        EXPECT_EQ(chart.rowCount, c.rowCount);
        // Column 0 for the main job, 100 pairs of a parallel and a serial column, and a last
        // column without a title.
        EXPECT_EQ(chart.columnCount, 202);
    }
}

TEST(JobChartCells, JobNumbersAndColours)
{
    struct Case {
        const char *text, *number;
        bool job;
    };
    // The number is the trimmed text before the bracket, and empty without a bracket. A title such
    // as " Parallel [ 1 ]" therefore yields "Parallel", and IsJobCell has to reject it for not
    // being a number.
    for (const Case &c : {Case{"1207 [ 12 : 3 ]", "1207", true}, Case{"Standby", "", false}, Case{"-||_", "", false},
                          Case{" Parallel [ 1 ]", "Parallel", false}, Case{"", "", false}}) {
        EXPECT_EQ(JobChartBuilder::GetJobNumber(c.text), c.number) << c.text;
        EXPECT_EQ(JobChartBuilder::IsJobCell(c.text), c.job) << c.text;
    }
    struct Colour {
        const char *status;
        QRgb rgb;
    };
    // The mask drops the alpha byte that QColor::rgb() sets, leaving the plain red, green and blue
    // of the table.
    for (const Colour &c : {Colour{"Error", 0xFF6C6C}, Colour{"In Progress", 0x5EFFAE}, Colour{"Completed", 0xD8D8B1},
                            Colour{"Waiting", 0xFFC184}, Colour{"Suspended", 0xC0C0C0}, Colour{"Standby", 0xBCCCEB},
                            Colour{"Submitted", 0xBCCCEB}})
        EXPECT_EQ(JobChartBuilder::GetJobColor(c.status).rgb() & 0xFFFFFF, c.rgb) << c.status;
}

INSTANTIATE_TEST_SUITE_P(Backends, JobChartTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
