// The schedule view drawn off screen on SQLite and PostgreSQL: the half-hour grid, the job
// list and the chart over real queue rows (pictures schedule_view*.png and job_chart*.png in
// <build>/test-output/client_schedule_window), the cell drop-down and the chart's selection
// moving the job list, template rows dropped on cells, and the export read back by Python.
#include "PythonCsv.h"
#include "ScheduleFixture.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/widgets/MyStringGrid.h"
#include "client/shell/ucTemplateDrag.h"
#include "client/shell/widgets/SchedulePane.h"
#include "common/ucDateRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QFile>
#include <QFrame>
#include <QFileInfo>
#include <QListWidget>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// Runs the schedule view against a real job queue, once per database backend. The fixture adds two
// templates, fills a shell context with pointers to the base fixture's state, data module and
// editor registry, and builds the pane from it. A test usually queues jobs first and then calls
// ShowView, which reads them. It then drives the pane through its own methods or through synthetic
// Qt events, and compares the grid, job list, chart and shared state with values worked out from
// the queued rows.
class SchedulePaneTest : public ScheduleFixture {
protected:
    // Template 1 is "Ready" and template 2 is "Edit", both at version 1; the drop cases rely on
    // this difference. The context is filled in before the pane is built because the constructor
    // receives it.
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        addTemplate(1, 1, "Load customers", "Ready");
        addTemplate(2, 1, "Load orders", "Edit");
        tomorrow = QDate::currentDate().addDays(1);
        context.state = &state;
        context.dm = dm.get();
        context.editors = editors.get();
        pane = std::make_unique<TSchedulePane>(context);
        // The width of 1400 is used again in DayColumnsFollowTheGridsWidth, where the two splitter
        // sizes add up to it, so change both together.
        pane->resize(1400, 820);
        pane->show();
    }
    // Frees the pane while the objects that the context points to still exist, since the fixture's
    // members outlive this call.
    void TearDown() override { pane.reset(); }

    // Suffix for picture names, so that the run on one backend does not overwrite the pictures of
    // the other.
    QString backend() const { return GetParam() == Backend::Sqlite ? "sqlite" : "postgres"; }

    // Drops a template row on a cell of the schedule grid as a drag ends there: entered, then
    // dropped (a drop reaches only a widget that took the drag's entry).
    void drop(int code, const QString &status, int column, int row)
    {
        // The version is fixed at 1, the one SetUp gives both templates. The events below take a
        // plain pointer and do not own the data, so it has to live until both have been sent.
        std::unique_ptr<QMimeData> data(EncodeTemplateRowDrag({double(code), 1, status}));
        TMyStringGrid *grid = pane->ScheduleGrid();
        // visualRect answers in viewport coordinates, which is why both events go to the viewport
        // and not to the grid itself.
        const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &enter);
        QDropEvent event(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &event);
    }

    // Falls in grid column 2 of the default view: column 0 holds the times and column 1 is today.
    QDate tomorrow;
    TShellContext context;
    std::unique_ptr<TSchedulePane> pane;
};

} // namespace

TEST_P(SchedulePaneTest, ScheduleViewShowsGridListAndChart)
{
    // Rows are half hours counted from midnight, so 10:05 falls in row 10 * 2 = 20. Jobs 11, 12
    // and 13, at 10:05, 10:06 and 10:07, therefore share one cell.
    const QDateTime ten(tomorrow, QTime(10, 5));
    addJob({.code = 11, .jobsList = "11>12", .nextRun = ten});
    addJob({.code = 12, .mainCode = 2, .caller = 11, .jobsList = "11>12", .nextRun = ten.addSecs(60)});
    addJob({.code = 13, .status = "Error", .locked = 1, .nextRun = ten.addSecs(120)});
    // 23:30 is row 23 * 2 + 1 = 47, the last of the day, and the date is one day after tomorrow,
    // so this job lands in column 3.
    addJob({.code = 14, .caller = -11, .nextRun = QDateTime(tomorrow.addDays(1), QTime(23, 30))});
    addJob({.code = 15, .status = "In Progress", .caller = -11, .nextRun = QDateTime(tomorrow, QTime(1, 0))});
    addWait(11, 12, 14);
    addWait(11, 12, 15);
    pane->ShowView();
    EXPECT_TRUE(pane->RefreshTimer().isActive());
    EXPECT_EQ(pane->RefreshTimer().interval(), 60000);

    // Today and the two days after it; tomorrow is the second day column.
    TStringGridModel &grid = pane->ScheduleGrid()->Model();
    ASSERT_EQ(grid.Columns().Count(), 4);
    EXPECT_EQ(grid.GetCell(0, 20), "10:00 am");
    // The cell carries one mark per job, in the order 11, 12, 13. The two standby jobs give a
    // square, and job 13, which is both locked and in error, gives the different third mark.
    EXPECT_EQ(grid.GetCell(2, 20), QString(QChar(0x25A0)) + QChar(0x25A0) + QChar(0xFFFD));
    EXPECT_EQ(grid.GetCell(3, 47), QString(QChar(0x25A0)));
    EXPECT_EQ(pane->Jobs().DataSet().RecordCount(), 5);
    vxtest::SaveGrab(pane.get(), "schedule_view_" + backend());

    pane->ShowCellJobs(2, 20);
    ASSERT_TRUE(pane->JobDropDown()->isVisible());
    ASSERT_EQ(pane->JobDropDown()->count(), 3);
    // An entry reads code, then main code and version in brackets, then template name and status.
    // Job 12 was queued without a status, so "Standby" is what addJob gives by default.
    EXPECT_EQ(pane->JobDropDown()->item(1)->text(), "12:(2:1) Load orders [ Standby ]");
    vxtest::SaveGrab(pane.get(), "schedule_view_dropdown_" + backend());
    // ChooseEntry gets the text of the entry, not its position; the job list then has to stand on
    // job 13, the third job of the cell.
    pane->ChooseEntry(pane->JobDropDown()->item(2)->text());
    EXPECT_EQ(pane->Jobs().DataSet().Integer("iJobCode"), 13);
    // Column 1 is today and the five jobs are on later days, so this cell has nothing to list.
    pane->ShowCellJobs(1, 20);  // an empty cell
    EXPECT_FALSE(pane->JobDropDown()->isVisible());

    // The locked job in error offers "Unlock"; the chain's main job "Lock Job".
    pane->UpdateCommandStates();
    // The commands follow the current row of the job list, which is still job 13: showing the
    // empty cell has not moved it.
    EXPECT_EQ(pane->LockAction()->text(), "Unlock");
    EXPECT_TRUE(pane->DeleteAction()->isEnabled());

    // The chart shows the chain of job 11 although job 13 is current. Cells are addressed by
    // column, then row: 11 and 12 stand in row 3, and the jobs tied to them by the wait rows stand
    // in column 1 below.
    pane->Pages()->setCurrentIndex(1);
    const TJobChartCells &chart = pane->Chart();
    EXPECT_EQ(chart.cell(0, 3), "11 [ 1 : 1 ]");
    EXPECT_EQ(chart.cell(2, 3), "12 [ 2 : 1 ]");
    EXPECT_EQ(chart.cell(1, 5), "14 [ 1 : 1 ]");
    EXPECT_EQ(pane->ChartGrid()->Model().GetCell(1, 7), "15 [ 1 : 1 ]");
    EXPECT_EQ(pane->ChartGrid()->Model().RowCount(), chart.rowCount);
    // Selecting a job's cell in the chart moves the job list to that job and sets the hint to its
    // template name, padded with two blanks on both sides.
    pane->SelectChartCell(2, 3);
    EXPECT_EQ(pane->Jobs().DataSet().Integer("iJobCode"), 12);
    EXPECT_EQ(pane->ChartHint(), "  Load orders  ");
    // This cell lies directly above job 12's. It clears the hint but must leave the job list where
    // it was.
    pane->SelectChartCell(2, 2);  // a status cell
    EXPECT_EQ(pane->ChartHint(), "");
    EXPECT_EQ(pane->Jobs().DataSet().Integer("iJobCode"), 12);
    vxtest::SaveGrab(pane.get(), "job_chart_" + backend());

    // Hiding the view has to stop the one-minute timer that ShowView started.
    pane->HideView();
    EXPECT_FALSE(pane->RefreshTimer().isActive());
}

TEST_P(SchedulePaneTest, DayColumnsShowTheirDatesWholeInANarrowView)
{
    pane->resize(900, 600);
    pane->ShowView();
    QTest::qWait(50);  // the grid's side grows and its resize builds the columns again
    TMyStringGrid *grid = pane->ScheduleGrid();
    ASSERT_EQ(grid->Model().Columns().Count(), 4);
    for (int c = 1; c <= 3; ++c) {
        // Row -1 asks for the header cell's own properties, so the caption is measured in the font
        // it is drawn with rather than in the grid's general font.
        const QFont font = grid->CellProperties(TGridCellKind::Header, c, -1, false).Font.Font;
        const QString caption = grid->Model().Columns().GetColumn(c)->Caption();
        EXPECT_EQ(caption, QDate::currentDate().addDays(c - 1).toString("dd/MM/yyyy"));
        EXPECT_GE(grid->columnWidth(c), QFontMetrics(font).horizontalAdvance(caption)) << "column " << c;
    }
    vxtest::SaveGrab(pane.get(), "schedule_view_narrow_" + backend());
}

TEST_P(SchedulePaneTest, DroppedReadyTemplateOnAFutureCellOpensItsEditor)
{
    pane->ShowView();
    struct Case {
        const char *name;
        int code;
        const char *status;
        int column, row;
        bool opens;
    };
    // The first three cases each break one condition: the template is not "Ready", the slot is
    // over, or the column has no date. Row 0 of column 1 is today's midnight, which is past at
    // whatever hour the test runs.
    const Case cases[] = {
        {"edit template", 2, "Edit", 2, 21, false},
        {"past cell", 1, "Ready", 1, 0, false},
        {"time column", 1, "Ready", 0, 21, false},
        {"future cell", 1, "Ready", 2, 21, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are cleared for each case, so that what a successful drop leaves behind
        // cannot satisfy the next case.
        state.bSubmit = false;
        state.dtSlot = 0;
        const size_t before = made.size();
        drop(c.code, c.status, c.column, c.row);
        // Asserted rather than expected, because made.back() below needs the new editor to exist.
        ASSERT_EQ(made.size(), before + (c.opens ? 1 : 0));
        EXPECT_EQ(state.bSubmit, c.opens);
        if (c.opens) {
            EXPECT_EQ(made.back()->openType(), mytView);
            EXPECT_EQ(made.back()->iMainCode(), 1);
            // Row 21 starts 21 * 30 = 630 minutes after midnight, so the slot handed on is
            // tomorrow at 10:30.
            EXPECT_EQ(state.dtSlot, QDateTimeToDateTime(QDateTime(tomorrow, QTime(10, 30))));
        } else {
            EXPECT_EQ(state.dtSlot, 0);
        }
    }
}

TEST_P(SchedulePaneTest, DropInTheHourClocksSkipOpensItsEditorAtThatHour)
{
    // In Europe/Berlin the local clock skips 02:00 to 02:59 on the last Sunday of March; the
    // grid shows jobs stored for 02:30 that day, so the cell takes a template too.
    const QByteArray oldTz = qgetenv("TZ");
    // qgetenv returns an empty array both for an unset and for an empty variable, so whether TZ
    // was set is remembered separately for the restore.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    setenv("TZ", "Europe/Berlin", 1);
    // The C library reads TZ again when tzset is called; setting the variable is not enough by
    // itself.
    tzset();
    // A guard rather than code at the end, because a failing ASSERT returns from the test early
    // and the changed zone would reach the tests that follow.
    const auto restore = qScopeGuard([&] {
        if (hadTz)
            setenv("TZ", oldTz.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    });
    QDate day;
    // The default date is invalid, which forces the first pass. The loop ends at the first last
    // Sunday of March that lies after today, so that its slots are in the future.
    for (int year = QDate::currentDate().year(); !day.isValid() || day <= QDate::currentDate(); ++year) {
        day = QDate(year, 3, 31);
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, and the remainder turns Sunday into 0.
        // If 31 March is a Tuesday, the step is 2 days back, to the 29th; if it is a Sunday, there
        // is no step.
        day = day.addDays(-(day.dayOfWeek() % 7));
    }
    ASSERT_FALSE(QDateTime(day, QTime(2, 30)).isValid()) << "TZ=Europe/Berlin did not take effect";
    pane->ShowView();
    // A selection of one day puts that day in column 1, the column used for both drops below.
    pane->Calendar()->SetSelection(day, day);
    ASSERT_EQ(pane->Scheduler().GetCellDateTime(1, 0).date(), day);
    vxtest::SaveGrab(pane.get(), "schedule_view_spring_forward_" + backend());
    for (const QTime at : {QTime(2, 30), QTime(3, 0)}) {
        SCOPED_TRACE(at.toString().toStdString());
        state.bSubmit = false;
        state.dtSlot = 0;
        // The first drop opens the template's window; the second finds it open and shows it.
        drop(1, "Ready", 1, Tuc_Scheduler::GetTimeRow(at));
        ASSERT_EQ(made.size(), size_t(1));
        EXPECT_TRUE(state.bSubmit);
        // Compared as text because 02:30 does not exist as a local time on this day. The slot must
        // keep the wall-clock time of its row, 02:30 for row 5 and 03:00 for row 6, with no shift
        // by the skipped hour. In the first format "nn" stands for minutes, in Qt's it is "mm".
        EXPECT_EQ(FormatDateTimeText("yyyy-mm-dd hh:nn", state.dtSlot),
                  day.toString("yyyy-MM-dd") + at.toString(" HH:mm"));
    }
}

TEST_P(SchedulePaneTest, ExportedListReadsBackWithPython)
{
    addJob({.code = 31, .jobsList = "31", .nextRun = QDateTime(tomorrow, QTime(8, 0))});
    addJob({.code = 32, .status = "Error", .nextRun = QDateTime(tomorrow, QTime(9, 0))});
    // The name holds both characters that CSV has to quote, a comma and double quotes. It is
    // changed before ShowView so that the list reads the new name.
    exec("update Imp_Main set sName = 'Load \"quoted\", with comma' where iMainCode = 2");
    addJob({.code = 33, .mainCode = 2, .nextRun = QDateTime(tomorrow, QTime(9, 0))});
    pane->ShowView();
    QTemporaryDir dir;
    const QString file = dir.filePath("jobs.csv");
    pane->ExportJobs(file);
    const QList<QStringList> rows = vxtest::PythonCsvRows(file, "cp1252");
    // One title row and three jobs.
    ASSERT_EQ(rows.size(), 4);
    // Columns are found by their titles. indexOf gives -1 for a missing title, so the three checks
    // below must pass before the numbers are used as indexes.
    const int id = rows[0].indexOf("Job ID"), name = rows[0].indexOf("Template Name"), status = rows[0].indexOf("Status");
    ASSERT_GE(id, 0);
    ASSERT_GE(name, 0);
    ASSERT_GE(status, 0);
    EXPECT_LT(id, name);  // the list's order, not the statement's
    EXPECT_EQ(rows[1][id], "31");
    EXPECT_EQ(rows[2][status], "Error");
    EXPECT_EQ(rows[3][name], "Load \"quoted\", with comma");
    EXPECT_FALSE(TScheduledJobs::ExportStartFolder().isEmpty());

    // An existing file is replaced only after question 13.
    QFile::resize(file, 0);
    prompter.answerNextQuestion(mrNo);
    pane->ExportJobs(file);
    EXPECT_EQ(QFileInfo(file).size(), 0);
    prompter.answerNextQuestion(mrYes);
    pane->ExportJobs(file);
    EXPECT_EQ(vxtest::PythonCsvRows(file, "cp1252").size(), 4);
}

TEST_P(SchedulePaneTest, DayColumnsFollowTheGridsWidth)
{
    pane->ShowView();
    TMyStringGrid *grid = pane->ScheduleGrid();
    // What is left beside the time column, the scroll bar and 5 pixels is shared among the days in
    // whole pixels, less 1 each. With a grid of 1000, a time column of 70 and a scroll bar of 15,
    // three days get 910 / 3 - 1 = 302. It is a function because the grid's width differs at each
    // splitter position.
    auto expectedWidth = [&] {
        const int time = grid->Model().Columns().ColumnByName("fTimeCol")->Width();
        const int days = pane->Scheduler().DayColumns();
        return (grid->width() - time - pane->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 5) / days - 1;
    };
    auto *splitter = pane->findChild<QSplitter *>();
    ASSERT_NE(splitter, nullptr);
    for (int left : {520, 300}) {
        SCOPED_TRACE(left);
        splitter->setSizes({left, 1400 - left});
        // Lets the layout and the grid's resize handling run before the widths are read.
        QCoreApplication::processEvents();
        // Still four columns: the rebuild after a resize replaces the day columns and does not add
        // to them.
        ASSERT_EQ(grid->Model().Columns().Count(), 4);
        EXPECT_EQ(grid->Model().Columns().ColumnByName("fldCol3")->Width(), expectedWidth());
        // Row 19 is 9 * 2 + 1, so 9:30; the leading blank gives it the length of "10:00 am". The
        // time texts must survive the rebuild.
        EXPECT_EQ(grid->Model().GetCell(0, 19), " 9:30 am");
    }
}

TEST_P(SchedulePaneTest, DeletingAJobTakesItsDayOutOfTheBoldDays)
{
    const QDate today = QDate::currentDate();
    // The only job queued by this test, so nothing else keeps today bold once it is deleted.
    addJob({.code = 41, .jobsList = "41", .nextRun = QDateTime(today, QTime(23, 45))});
    pane->ShowView();
    auto bold = [&] { return pane->Calendar()->dateTextFormat(today).fontWeight() == QFont::Bold; };
    ASSERT_TRUE(bold());
    // DeleteJob acts on the current row, so the job is located first, and the answer to its
    // question is queued before the call.
    ASSERT_TRUE(pane->Jobs().LocateJob(41));
    prompter.answerNextQuestion(mrYes);
    pane->DeleteJob();
    EXPECT_FALSE(queued(41));
    EXPECT_FALSE(bold());
}

TEST_P(SchedulePaneTest, EnteringTheGridHidesTheJobDropDown)
{
    addJob({.code = 51, .nextRun = QDateTime(tomorrow, QTime(8, 0))});
    pane->ShowView();
    // 8:00 is row 16, and tomorrow is column 2.
    pane->ShowCellJobs(2, 16);
    ASSERT_TRUE(pane->JobDropDown()->isVisible());
    // The focus event is sent straight to the grid, so the test does not depend on the window
    // system making the window active.
    QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(pane->ScheduleGrid(), &enter);
    EXPECT_FALSE(pane->JobDropDown()->isVisible());
}

TEST_P(SchedulePaneTest, SearchRowFindsTheNextRowByContainedOrEqualText)
{
    // The four jobs share one time and alternate between the templates: 21 and 23 are "Load
    // customers", 22 and 24 are "Load orders".
    const QDateTime at(tomorrow, QTime(8, 0));
    addJob({.code = 21, .nextRun = at});
    addJob({.code = 22, .mainCode = 2, .nextRun = at});
    addJob({.code = 23, .nextRun = at});
    addJob({.code = 24, .mainCode = 2, .status = "Error", .nextRun = at});
    pane->ShowView();
    // The list's titled, shown columns in its order: the arrow and hidden columns left out.
    QComboBox *columns = pane->SearchColumns();
    ASSERT_EQ(columns->count(), 29);
    EXPECT_EQ(columns->itemText(0), "Job ID");
    columns->setCurrentIndex(columns->findText("Template Name"));
    ASSERT_GE(columns->currentIndex(), 0);

    // Counts over the whole test, so the expected numbers in the steps add up instead of starting
    // again at 0.
    const auto finished = [&] {
        int n = 0;
        for (const auto &shown : prompter.shown())
            n += shown.text == "Finished searching." ? 1 : 0;
        return n;
    };
    struct Step {
        const char *text;
        bool exact;
        int current;   // the job current afterwards
        int finished;  // "Finished searching." shown so far
    };
    // From job 21, "orders" finds 22, then passes 23 and finds 24. The third search meets the end,
    // reports it and leaves the first job, 21, current. Exact "load" equals no whole name, so the
    // list stays on 21 and a second message appears.
    const Step steps[] = {
        {"orders", false, 22, 0}, {"orders", false, 24, 0}, {"orders", false, 21, 1},  // from the row after
        {"load", true, 21, 2},                                                         // nothing equals
        {"  load Orders ", true, 22, 2},                                               // trimmed, any case
        {"   ", false, 22, 2},                                                         // empty: nothing happens
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.text);
        pane->ExactMatch()->setChecked(step.exact);
        pane->SearchText()->setText(step.text);
        QTest::keyClick(pane->SearchText(), Qt::Key_Return);
        EXPECT_EQ(pane->Jobs().DataSet().Integer("iJobCode"), step.current);
        EXPECT_EQ(finished(), step.finished);
    }
}

TEST_P(SchedulePaneTest, DetailPanelFollowsTheCurrentRow)
{
    addJob({.code = 41, .caller = 0, .nextRun = QDateTime(tomorrow, QTime(7, 45)), .runSeq = 3});
    addJob({.code = 42, .caller = -41, .nextRun = QDateTime(tomorrow, QTime(9, 0)), .runSeq = 8});
    // The run settings are written straight into the queue rows before ShowView, with different
    // values for the two jobs, so a panel that failed to follow the row would show.
    exec("update Sys_Jobs_Que set sRunType = 'Daily', iRecurrence = 1, iRunHour = 7, iRunMin = 45, "
         "sRunWeekDay = 'Mon', iRunMonthDay = 0, iRunEveryHr = 0, iRunEveryMin = 0 where iJobCode = 41");
    exec("update Sys_Jobs_Que set sRunType = 'Hourly', iRecurrence = 4, iRunHour = 9, iRunMin = 0, "
         "iRunEveryHr = 2, iRunEveryMin = 30 where iJobCode = 42");
    pane->ShowView();
    struct Expect {
        const char *field;
        const char *job41, *job42;
    };
    // The caller's code is shown as stored, sign included. Job 42 is given no week day, and its
    // text is empty.
    const Expect values[] = {
        {"sRunType", "Daily", "Hourly"}, {"iJobRunSeq", "3", "8"},   {"iCallerJobCode", "0", "-41"},
        {"iRecurrence", "1", "4"},       {"iRunHour", "7", "9"},     {"iRunMin", "45", "0"},
        {"sRunWeekDay", "Mon", ""},      {"iRunEveryHr", "0", "2"},  {"iRunEveryMin", "0", "30"},
    };
    const auto expectRow = [&](bool first) {
        for (const Expect &v : values)
            EXPECT_EQ(pane->DetailText(v.field), first ? v.job41 : v.job42) << v.field;
    };
    expectRow(true);
    // A click on the second row of the list, then back by the schedule grid's drop-down.
    TMyDBGrid *grid = pane->JobGrid();
    // Row 1 is job 42. The cell's column is looked up by field name, so the order of the fields
    // does not matter here.
    grid->setCurrentIndex(grid->model()->index(1, pane->Jobs().DataSet().FieldIndex("sStatus")));
    expectRow(false);
    vxtest::SaveGrab(pane.get(), "schedule_view_detail_" + backend());
    // The main window at its smallest (1200 wide) holds the view with every caption and value of
    // the detail panel whole.
    EXPECT_LE(pane->minimumSizeHint().width(), 1200);
    pane->resize(1200, 600);
    QTest::qWait(50);
    auto *panel = pane->findChild<QFrame *>("pnlJobDetail");
    ASSERT_NE(panel, nullptr);
    // A label narrower than its text would cut it off, so each label in the panel is measured in
    // its own font.
    for (QLabel *label : panel->findChildren<QLabel *>())
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
    vxtest::SaveGrab(pane.get(), "schedule_view_detail_narrow_" + backend());
    pane->ChooseEntry("41:(1:1) Load customers [ Standby ]");
    expectRow(true);
    QStringList labels;
    for (const QLabel *label : pane->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Run Counter:"));
    EXPECT_TRUE(labels.contains("Caller Job ID:"));

    // With no row left, the panel must become empty and not keep the values of the last job.
    exec("delete from Sys_Jobs_Que");
    pane->Refresh();
    EXPECT_EQ(pane->DetailText("sRunType"), "");
}

TEST_P(SchedulePaneTest, FirstColumnStaysAndTitleClicksSortWithArrows)
{
    const QDateTime at(tomorrow, QTime(8, 0));
    addJob({.code = 51, .status = "Standby", .nextRun = at});
    addJob({.code = 52, .status = "Error", .nextRun = at});
    addJob({.code = 53, .status = "Waiting", .nextRun = at});
    addJob({.code = 54, .status = "Completed", .nextRun = at});
    pane->ShowView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));  // the titles laid out for the clicks
    TQueryDataSet &ds = pane->Jobs().DataSet();
    QHeaderView *header = pane->JobGrid()->horizontalHeader();
    // Logical indexes stay with their field when a header section moves, so they remain usable
    // after the moves below.
    const int arrow = ds.FieldIndex("iLocked"), jobId = ds.FieldIndex("iJobCode"), status = ds.FieldIndex("sStatus");
    ASSERT_EQ(header->logicalIndex(0), arrow);

    // Moves as a drag ends them.
    struct Move {
        const char *name;
        int from, to;
        bool kept;
    };
    // Positions are visual ones. A move that takes the arrow column from the front, or puts
    // another column before it, has to be undone; moving the fifth column to third place is kept.
    const Move moves[] = {{"from the first", 0, 3, false}, {"to the first", 4, 0, false}, {"elsewhere", 4, 2, true}};
    for (const Move &m : moves) {
        SCOPED_TRACE(m.name);
        const int moved = header->logicalIndex(m.from);
        header->moveSection(m.from, m.to);
        EXPECT_EQ(header->logicalIndex(0), arrow);
        EXPECT_EQ(header->visualIndex(moved), m.kept ? m.to : m.from);
    }

    // The direction is the template list's: after its ascending sort the first click descends.
    QString listOrder = "ASC", listField = "sName";
    // The pane works through these two pointers: it reads "ASC" as the last direction, so the
    // first click gives "DESC", and it writes the new order and field back into the variables.
    pane->SetSortState(&listOrder, &listField);
    const auto codes = [&] {
        QList<qint64> out;
        for (int row = 0; row < ds.RecordCount(); ++row)
            out << ds.RowValue(row, jobId).toLongLong();
        return out;
    };
    struct Click {
        const char *order;
        QString marker;
        QList<qint64> codes;
    };
    // By status, descending is Waiting, Standby, Error, Completed, hence 53, 51, 52, 54; ascending
    // is the reverse.
    const Click clicks[] = {{"DESC", kSortDownMarker, {53, 51, 52, 54}}, {"ASC", kSortUpMarker, {54, 52, 51, 53}}};
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.order);
        const QPoint title(header->sectionViewportPosition(status) + header->sectionSize(status) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
        QCoreApplication::processEvents();  // the click is reported once the header is done
        // The sort is done by the database: the statement itself ends with the new order.
        EXPECT_TRUE(ds.SQL().endsWith(QString("order by A.sStatus ") + c.order)) << ds.SQL().toStdString();
        EXPECT_EQ(listOrder, c.order);
        EXPECT_EQ(listField, "sStatus");
        EXPECT_EQ(codes(), c.codes);
        // The reopened list keeps its columns, titles and the arrow.
        EXPECT_EQ(header->logicalIndex(0), arrow);
        EXPECT_EQ(pane->JobGrid()->ColumnTitle(jobId), "Job ID");
        EXPECT_EQ(pane->JobGrid()->ColumnTitle(status), "Status" + c.marker);
    }
    // A refresh keeps the last sort, so "Completed", job 54, stays on top.
    pane->Refresh();
    EXPECT_EQ(header->logicalIndex(0), arrow);
    EXPECT_EQ(pane->JobGrid()->ColumnTitle(status), "Status" + kSortUpMarker);
    EXPECT_EQ(codes().first(), 54);
}

// backend() names anything other than SQLite "postgres", so a further value here would need its
// own name there.
INSTANTIATE_TEST_SUITE_P(Backends, SchedulePaneTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
