// The job queue window drawn off screen on SQLite and PostgreSQL over real queue and journal
// rows: the timer's intervals per page, the first column kept in place, the export read back by
// Python's csv module, the chart printed to PDF on two landscape pages, the chart's colours and
// zoom, a chart cell moving the list and opening Job Details with the run's reference, and the
// main window's schedule pages hidden while the window lives. Pictures job_queue_*.png in
// <build>/test-output/client_job_queue_window.
#include "PythonCsv.h"
#include "ScheduleFixture.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/fcbase.h"
#include "client/foundation/widgets/MyStringGrid.h"
#include "client/jobs/widgets/fcJobQue.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// Stands in for Job Details: records what it was opened with and closes itself.
struct TOpened {
    QVariantMap handOver;
    QString caption;
    QWidget *caller = nullptr;
    // Starts as true so that a check for a stopped timer cannot pass when no window was opened.
    bool timerActive = true;
};

// Holds one queue window over six queued jobs and one journaled job. Jobs 11, 12 and 13 carry the
// caller -10 and job 21 the caller 20; job 13 is only in the journal, so it appears in the chart
// but not in the list. The rows, the main window and the registry must be ready before the queue
// window is constructed, since it reads them from then on.
class JobQueueWindowTest : public ScheduleFixture {
protected:
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        addTemplate(1, 1, "Load customers", "Ready");
        addTemplate(2, 1, "Load orders", "Ready");
        // Gives template 2, which jobs 10 and 21 run, a successor, so the chart has a bracket to
        // draw after job 10's group.
        exec("update Imp_Main set iNextiImpCode = 5 where iMainCode = 2");
        job(10, "In Progress", 0, 2);
        job(11, "Submitted", -10);
        job(12, "Error", -10);
        addWait(10, 0, 11);
        addJournal({.code = 13, .status = "Completed", .caller = -10, .jobType = 0});
        job(20, "Submitted", 0, 1);
        job(21, "Waiting", 20, 2);
        job(30, "Suspended", 0, 1, 1);

        mainWindow = std::make_unique<QWidget>();
        schedulePages = new QTabWidget(mainWindow.get());
        // The queue window gets at these pages only through the main window in its context; they
        // have to exist, under this name, before it is constructed.
        schedulePages->setObjectName("pgcntSchJobs");
        context.state = &state;
        context.dm = dm.get();
        context.mainWindow = mainWindow.get();
        registry.registerWindow("Tfc_SystemMonitor", [this](const TShellContext &, QWidget *) -> QWidget * {
            auto *w = new Tfc_base;
            QTimer::singleShot(0, w, [this, w] {
                opened.handOver.clear();
                for (const QByteArray &name : w->dynamicPropertyNames())
                    opened.handOver.insert(QString::fromLatin1(name), w->property(name));
                opened.caption = w->windowTitle();
                opened.caller = w->OCaller;
                opened.timerActive = window->tmrRefreshJobList.isActive();
                ++openedCount;
                w->accept();
            });
            return w;
        });
        window = new Tfc_JobQue(context, nullptr, &registry);
        // TearDown deletes the window itself, so closing it must not.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1300, 620);
        window->show();
        // A failed assertion in SetUp keeps GoogleTest from running the test body, so no test
        // works on a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        // The queue window goes before the main window because its destruction shows the schedule
        // pages again, and those belong to the main window. The pointer may be null when a test
        // has already deleted the window.
        delete window;
        mainWindow.reset();
    }
    // Mind the order of the arguments: the caller comes before the template code. A job given only
    // a code and a status belongs to template 1 and has no caller.
    void job(int code, const QString &status, int caller = 0, int mainCode = 1, int locked = 0)
    {
        addJob({.code = code, .mainCode = mainCode, .status = status, .caller = caller, .locked = locked, .jobType = 0});
    }
    QString backend() const { return GetParam() == Backend::Sqlite ? "sqlite" : "postgres"; }
    void showChart()
    {
        window->pgcntJobs->setCurrentIndex(1);
        // Lets the events caused by the page change run, so the chart is in place before cells are
        // looked up or a picture is taken.
        QCoreApplication::processEvents();
    }
    // The chart's cell holding the job.
    QPoint jobCell(int code)
    {
        const TJobChartCells &chart = window->Chart();
        for (auto it = chart.cells.cbegin(); it != chart.cells.cend(); ++it)
            if (it.value().startsWith(QString::number(code) + " ["))
                return it.key();
        ADD_FAILURE() << "job " << code << " not charted";
        return {};
    }

    TShellContext context;
    TWindowRegistry registry;
    std::unique_ptr<QWidget> mainWindow;
    QTabWidget *schedulePages = nullptr;
    Tfc_JobQue *window = nullptr;
    TOpened opened;
    int openedCount = 0;
};

} // namespace

TEST_P(JobQueueWindowTest, TimerIntervalsFollowThePages)
{
    EXPECT_TRUE(window->tmrRefreshJobList.isActive());
    // The eight seconds hold only until the first page change. The chart page then sets sixty
    // seconds, and going back to the list sets ten, not eight.
    EXPECT_EQ(window->tmrRefreshJobList.interval(), 8000);
    EXPECT_EQ(window->lblRecord->text(), "Job Count: 6");
    EXPECT_FALSE(window->TrackBar->isVisible());
    EXPECT_FALSE(window->btnWord->isVisible());
    EXPECT_FALSE(window->BitBtn1->isVisible());
    vxtest::SaveGrab(window, "job_queue_list_" + backend());

    showChart();
    EXPECT_EQ(window->tmrRefreshJobList.interval(), 60000);
    EXPECT_TRUE(window->tmrRefreshJobList.isActive());
    EXPECT_TRUE(window->TrackBar->isVisible());
    vxtest::SaveGrab(window, "job_queue_chart_" + backend());

    window->pgcntJobs->setCurrentIndex(0);
    EXPECT_EQ(window->tmrRefreshJobList.interval(), 10000);
    EXPECT_TRUE(window->tmrRefreshJobList.isActive());
    EXPECT_FALSE(window->TrackBar->isVisible());

    // A tick reads the queue again.
    job(40, "Submitted");
    // Called directly instead of waiting ten seconds for the timer. The new job 40 raises the
    // count from six to seven.
    window->btnRefreshClick();
    EXPECT_EQ(window->lblRecord->text(), "Job Count: 7");
}

TEST_P(JobQueueWindowTest, HiddenReportReportsTheSelectedRow)
{
    QVariantMap handOver;
    registry.registerWindow("TfcProgress", [&handOver](const TShellContext &, QWidget *) -> QWidget * {
        auto *w = new Tfc_base;
        QTimer::singleShot(0, w, [w, &handOver] {
            handOver = {{"iJobCode", w->property("iJobCode")}, {"iJobRunSeq", w->property("iJobRunSeq")}};
            w->accept();
        });
        return w;
    });
    addJob({.code = 50, .status = "Completed", .jobType = 0, .runSeq = 4});
    window->btnRefreshClick();
    // Makes job 50 the current record, which is the one the report is asked for. Its run number 4
    // shows that the number comes from the row.
    ASSERT_TRUE(window->Queue().LocateJob(50));
    window->btnWordClick();
    EXPECT_EQ(handOver.value("iJobCode").toInt(), 50);
    EXPECT_EQ(handOver.value("iJobRunSeq").toInt(), 4);
}

TEST_P(JobQueueWindowTest, TheFirstColumnStaysFirst)
{
    QHeaderView *header = window->dbgrdSource->horizontalHeader();
    TQueryDataSet &ds = window->Queue().DataSet();
    // These are the fields' fixed positions in the data set. The header's visualIndex() turns them
    // into places on the screen, which change as columns are dragged.
    const int lock = ds.FieldIndex("iLocked");
    const int jobId = ds.FieldIndex("iJobCode");
    const int name = ds.FieldIndex("sName");
    ASSERT_EQ(header->visualIndex(lock), 0);
    EXPECT_EQ(window->dbgrdSource->ColumnTitle(lock), QString::fromUtf8("\u2192"));
    EXPECT_EQ(window->dbgrdSource->columnWidth(name), 300);
    EXPECT_TRUE(window->dbgrdSource->isColumnHidden(ds.FieldIndex("iSrcRejCnt")));
    // Dropping another column in front and dragging the first one away are separate cases, and the
    // lock column must end up at place 0 after both.
    header->moveSection(header->visualIndex(name), 0);
    EXPECT_EQ(header->visualIndex(lock), 0);
    header->moveSection(0, 5);
    EXPECT_EQ(header->visualIndex(lock), 0);
    // Other columns move freely.
    header->moveSection(header->visualIndex(name), header->visualIndex(jobId));
    // This also shows that the refused moves were undone in full. Had only the lock column been
    // put back, the name would already stand at 1 and the job ID at 2, and this move would have
    // ended at 2.
    EXPECT_EQ(header->visualIndex(name), 1);
}

TEST_P(JobQueueWindowTest, ExportIsReadBackByPythonsCsv)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("queue.csv");
    window->btnExportClick(file);
    const QList<QStringList> rows = vxtest::PythonCsvRows(file, "cp1252");
    // The caption row and the six queued jobs; the journaled job 13 is not exported.
    ASSERT_EQ(rows.size(), 7);
    // The comparison starts at the second column, leaving out the lock column with its arrow.
    EXPECT_EQ(rows[0].mid(1, 4), (QStringList{"Job ID", "Caller Job ID", "Template Name", "Template ID"}));
    // The column hidden in the grid is missing from the file as well.
    EXPECT_FALSE(rows[0].contains("Source Rejected"));
    EXPECT_EQ(rows[1].mid(1, 4), (QStringList{"10", "0", "Load orders", "2"}));
    EXPECT_EQ(rows[2].mid(1, 3), (QStringList{"11", "-10", "Load customers"}));

    // An existing file is replaced only after "Yes".
    prompter.answerNextQuestion(mrNo);
    job(41, "Submitted");
    window->btnRefreshClick();
    window->btnExportClick(file);
    // The queue now has seven jobs, but after "No" the file keeps its old seven lines, captions
    // included. After "Yes" it has eight.
    EXPECT_EQ(vxtest::PythonCsvRows(file, "cp1252").size(), 7);
    prompter.answerNextQuestion(mrYes);
    window->btnExportClick(file);
    EXPECT_EQ(vxtest::PythonCsvRows(file, "cp1252").size(), 8);
}

TEST_P(JobQueueWindowTest, SearchMovesToTheNextMatchingRow)
{
    window->cboFieldSearch->setCurrentIndex(window->cboFieldSearch->findText("Template Name"));
    ASSERT_GE(window->cboFieldSearch->currentIndex(), 0);
    // The capitals show that case does not matter. Job 10 matches too, but the search begins after
    // the current row and so stops at job 21.
    window->edcboFieldSearch->setText("ORDERS");
    window->btnSearchClick();
    EXPECT_EQ(window->Queue().DataSet().Integer("iJobCode"), 21);  // the next one after job 10
    // With the exact search on, "Load" has to equal a whole template name, and none does. The
    // search ends with a message and the list stands on job 10, its first row.
    window->chExactSearch->setChecked(true);
    window->edcboFieldSearch->setText("Load");
    prompter.closeNextMessage(TMessageBoxClose::Button);  // "Finished searching."
    window->btnSearchClick();
    EXPECT_EQ(window->Queue().DataSet().Integer("iJobCode"), 10);
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_P(JobQueueWindowTest, PrintGivesTwoLandscapePages)
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // Without a default printer "Print" says so and prints nothing.
        prompter.closeNextMessage(TMessageBoxClose::Button);
        window->BitBtn1Click();
        EXPECT_EQ(errorTexts().last(), "There is no default printer.");
    }
    showChart();
    QTemporaryDir dir;
    const QString file = dir.filePath("chart.pdf");
    {
        // The printer lives in its own block because the PDF is complete only once it has been
        // destroyed, and the file is read right after.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        window->BitBtn1Click(&printer);
    }
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(pdf.readAll());
    // The last part of the pattern leaves out the /Pages node of the document's page tree, which
    // would otherwise be counted as a page.
    EXPECT_EQ(text.count(QRegularExpression("/Type\\s*/Page[^s]")), 2);
    const QRegularExpressionMatch box = QRegularExpression("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)").match(text);
    ASSERT_TRUE(box.hasMatch());
    // Width before height: a page wider than it is high is landscape.
    EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble());
}

TEST_P(JobQueueWindowTest, ChartColoursZoomSelectionAndDetails)
{
    showChart();
    TMyStringGrid *chart = window->strJobSchChart;
    struct Probe {
        int code;
        QRgb rgb;
    };
    // In Progress, Submitted, Error, Completed (a journal member), Waiting, Suspended.
    for (const Probe &p : {Probe{10, 0x5EFFAE}, Probe{11, 0xBCCCEB}, Probe{12, 0xFF6C6C}, Probe{13, 0xD8D8B1},
                           Probe{21, 0xFFC184}, Probe{30, 0xC0C0C0}}) {
        const QPoint cell = jobCell(p.code);
        // The picture covers only the visible part of the chart, so the cell is scrolled into view
        // first, and its rectangle is asked for only after that.
        chart->scrollTo(chart->model()->index(cell.y(), cell.x()));
        const QImage shot = chart->viewport()->grab().toImage();
        const QRect rect = chart->CellRect(cell.x(), cell.y());
        // The point lies close to the lower left corner of the cell. The mask drops the alpha
        // byte, so a pixel 0xFF5EFFAE compares equal to 0x5EFFAE.
        EXPECT_EQ(shot.pixel(rect.left() + 2, rect.bottom() - 1) & 0xFFFFFF, p.rgb) << p.code;
    }
    // The bracket before the successor of job 10's template closes its group.
    EXPECT_EQ(window->Chart().cell(2, 5), "-|");

    window->TrackBar->setValue(0);
    // At the slider's zero the columns stay 10 pixels wide instead of disappearing.
    EXPECT_EQ(chart->columnWidth(3), 10);
    vxtest::SaveGrab(window, "job_queue_chart_zoom0_" + backend());
    window->TrackBar->setValue(10);
    EXPECT_EQ(chart->columnWidth(3), 120);

    // Selecting a job's cell moves the list and the buttons; another cell leaves no hint.
    const QPoint waiting = jobCell(21);
    window->strJobSchChartSelectCell(waiting.x(), waiting.y());
    EXPECT_EQ(window->Queue().DataSet().Integer("iJobCode"), 21);
    EXPECT_EQ(chart->toolTip(), "  Load orders  ");
    // The button follows the row the list has moved to: a waiting job can't be removed here, a
    // submitted one can.
    EXPECT_FALSE(window->btnRemoveJob->isEnabled());
    const QPoint submitted = jobCell(11);
    window->strJobSchChartSelectCell(submitted.x(), submitted.y());
    EXPECT_EQ(window->Queue().DataSet().Integer("iJobCode"), 11);
    EXPECT_TRUE(window->btnRemoveJob->isEnabled());
    window->strJobSchChartSelectCell(0, 0);
    EXPECT_TRUE(chart->toolTip().isEmpty());
    // A journal job is not in the list: the list stays where it was.
    const QPoint journal = jobCell(13);
    window->strJobSchChartSelectCell(journal.x(), journal.y());
    EXPECT_EQ(window->Queue().DataSet().Integer("iJobCode"), 11);

    // A double click opens Job Details for the queued job with the timer stopped meanwhile.
    const QPoint main = jobCell(10);
    window->strJobSchChartDblClick(main.x(), main.y());
    ASSERT_EQ(openedCount, 1);
    EXPECT_FALSE(opened.timerActive);
    EXPECT_TRUE(window->tmrRefreshJobList.isActive());
    EXPECT_EQ(opened.caller, window);
    EXPECT_EQ(opened.handOver.value("iJobCode").toDouble(), 10);
    EXPECT_EQ(opened.handOver.value("iMainCode").toDouble(), 2);
    EXPECT_EQ(opened.handOver.value("sCaller").toString(), "Tfc_JobQue");
    EXPECT_FALSE(opened.handOver.value("bJournal").toBool());
    EXPECT_EQ(opened.caption,
              "Job Details: [ job ID: 10 ]  [ Template ID: 2  Version #: 1 ]  [ Job Type: " +
                  window->Queue().DataSet().Text("sSrcDest") + " ]");
    // The journaled job has a cell but no row in the queue, so a double click on it opens nothing
    // and the count stays at one.
    window->strJobSchChartDblClick(journal.x(), journal.y());
    EXPECT_EQ(openedCount, 1);
}

// "Delete" on the chart page: the chart follows the removal at once.
TEST_P(JobQueueWindowTest, DeleteFromTheChartRedrawsIt)
{
    // Written straight into the table behind the window's back, so the refresh below is needed
    // before the window knows of it.
    exec("update Sys_Jobs_Que set sJobsList = '30' where iJobCode = 30");
    showChart();
    window->btnRefreshClick();
    const QPoint suspended = jobCell(30);
    window->strJobSchChartSelectCell(suspended.x(), suspended.y());
    ASSERT_TRUE(window->btnRemoveJob->isEnabled());
    prompter.answerNextQuestion(mrYes);
    window->btnRemoveJobClick();
    EXPECT_FALSE(queued(30));
    // Goes through the cells by hand because jobCell() would report the missing job as a failure.
    for (const QString &text : window->Chart().cells)
        EXPECT_FALSE(text.startsWith("30 [")) << text.toStdString();
    EXPECT_EQ(window->lblRecord->text(), "Job Count: 5");
    EXPECT_TRUE(window->tmrRefreshJobList.isActive());
}

TEST_P(JobQueueWindowTest, TheMainWindowsSchedulePagesComeBackAfterwards)
{
    // isHidden() and not isVisible(): the main window is never shown, so its pages would count as
    // invisible in either case.
    EXPECT_TRUE(schedulePages->isHidden());
    delete window;
    // Keeps TearDown from deleting the window a second time.
    window = nullptr;
    EXPECT_FALSE(schedulePages->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Backends, JobQueueWindowTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
