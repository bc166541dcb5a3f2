// The job histories, the views of one run and the processing log drawn off screen on SQLite and
// PostgreSQL client installations: the history list newest first with its buttons, a selection
// deleted behind the wait form, a failing deletion shown, the export read back by Python's csv
// module; the views' captions and export button; the parameters grid; the record log and its
// export; the processing log in both modes. Pictures in <build>/test-output/client_job_queue_window.
#include "DocxPython.h"
#include "PythonCsv.h"
#include "ScheduleFixture.h"
#include "WidgetTestSupport.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/widgets/fcPleaseWait.h"
#include "client/jobs/widgets/fcInternalLog.h"
#include "client/jobs/widgets/fcJobJnl.h"
#include "client/jobs/widgets/fcJobSrcParams.h"
#include "client/jobs/widgets/fcRunViews.h"
#include "client/jobs/widgets/fcSystem_log.h"
#include "client/jobs/widgets/fc_Progress.h"
#include "platform/vxDesktop.h"
#include "client/shell/ucUserRights.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "common/vxSqlStatement.h"

#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// Seeds three runs of template 1, version 1, journaled as jobs 101, 102 and 103, each with one
// activity row in Sys_Imp_Log, plus one Sys_Log message for job 101. The counts expected in the
// tests come from these rows, so a change here moves them. The tests call the click handlers
// directly, which means an answer for the scripted prompter has to be queued before the call that
// asks the question.
class JobHistoryWindowsTest : public ScheduleFixture {
protected:
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        addTemplate(1, 1, "Load customers", "Ready");
        context.state = &state;
        context.dm = dm.get();
        // The security object is lent to the shell state for the length of a test. The fixture's
        // own member must not be used until TearDown moves it back.
        state.OSecurity = std::move(security);
        for (int job : {101, 102, 103}) {
            addJournal({.code = job, .status = job == 102 ? "Error" : "Completed", .jobType = 0, .runSeq = 1});
            exec(QString("insert into Sys_Imp_Log (iMainCode, iVerNum, iJobCode, iJobRunSeq, sUser, sProcSvr, "
                         "sActivity) values (1, 1, %1, 1, 'ADMIN', 'SRV', '%2')")
                     .arg(job)
                     .arg(job == 102 ? "Error" : "Completed"));
        }
        // This text is what the last error box shows for run 101, and it is the third message
        // counted in ProcessingMessagesExportAsStored.
        exec("insert into Sys_Log (iJobCode, iJobRunSeq, sUser, sMsg) values (101, 1, 'SVC', 'Job 101 done')");
    }
    void TearDown() override
    {
        // The windows go first, while the state, the data module and the security object they were
        // built on still exist. Only then is the security object handed back, so that the base
        // class finds it where its own SetUp left it.
        windows.clear();
        security = std::move(state.OSecurity);
        ScheduleFixture::TearDown();
    }
    template <class T>
    T *show(T *w, const QVariantMap &handOver = {})
    {
        // Ownership is taken before anything can fail, so the window is freed in TearDown whatever
        // the test does. Callers keep only a plain pointer.
        windows.emplace_back(w);
        // A window that deleted itself on closing would be freed a second time by the vector.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // The hand-over has to be on the window before it is shown; without a second argument the
        // map is empty and the window opens without a run.
        ApplyHandOver(w, handOver);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    QString backend() const { return GetParam() == Backend::Sqlite ? "sqlite" : "postgres"; }
    QVariantMap run(int job) const
    {
        return TJobRunReference::ForCaller(kJobHistoryCaller, job, 1, 1, 1).ToHandOver();
    }
    // The numbers are positions in the list as it stands now, not job codes. With the newest run
    // first, rows 0 and 2 are jobs 103 and 101; once those are deleted, row 0 is job 102. The old
    // selection is cleared because each select() call adds to what is there.
    void selectRows(TMyDBGrid *grid, std::initializer_list<int> rows)
    {
        grid->selectionModel()->clearSelection();
        for (int r : rows)
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    TShellContext context;
    TWindowRegistry registry;
    std::vector<std::unique_ptr<QWidget>> windows;
};

} // namespace

TEST_P(JobHistoryWindowsTest, HistoryListsDeletesAndExports)
{
    auto *w = show(new Tfc_JobJnl(context, nullptr, &registry));
    TQueryDataSet &ds = w->History().DataSet();
    // Nothing has moved the data set yet, so its current record is the first of the list: the
    // highest job code, although 101 was inserted first.
    EXPECT_EQ(ds.Integer("iJobCode"), 103);
    EXPECT_EQ(w->lblRecord->text(), "Job Count: 3");
    EXPECT_TRUE(w->btnDelete->isVisible());
    EXPECT_FALSE(w->btnDeleteAll->isVisible());
    vxtest::SaveGrab(w, "job_history_" + backend());

    QTemporaryDir dir;
    w->btnExportClick(dir.filePath("history.csv"));
    const QList<QStringList> rows = vxtest::PythonCsvRows(dir.filePath("history.csv"), "cp1252");
    // The caption row and three runs. This is an assertion rather than an expectation because the
    // lines below index into the rows.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].mid(0, 5), (QStringList{"Job ID", "Caller Job ID", "Template ID", "Version", "Template Name"}));
    EXPECT_EQ(rows[1].mid(0, 5), (QStringList{"103", "0", "1", "1", "Load customers"}));

    // Two rows selected: the question for several, then both go behind the wait form.
    selectRows(w->dbgrdSource, {0, 2});
    prompter.answerNextQuestion(mrYes);
    w->btnDeleteClick();
    // The question is still the last box shown, so a deletion that succeeds adds no message of its
    // own.
    EXPECT_EQ(prompter.shown().back().text, "Delete selected jobs?");
    EXPECT_EQ(count("select count(*) from Sys_Jobs_Jnl"), 1);
    EXPECT_EQ(w->lblRecord->text(), "Job Count: 1");
    // One entry per deleted run, not one for the whole selection: two runs went, two entries are
    // written.
    EXPECT_EQ(count("select count(*) from Sys_Act_Log where sActionType = 'Delete Job'"), 2);

    // A deletion that fails is shown and leaves its run.
    exec("create table QV_T1_V1 (sOther varchar(10))");
    selectRows(w->dbgrdSource, {0});
    prompter.answerNextQuestion(mrYes);
    // Counted from here because the earlier question is still in the prompter's list. Two more
    // boxes must follow, and the journal must still hold its one row.
    const size_t before = prompter.shown().size();
    w->btnDeleteClick();
    ASSERT_EQ(prompter.shown().size(), before + 2) << "the question and the error";
    EXPECT_EQ(count("select count(*) from Sys_Jobs_Jnl"), 1);
}

TEST_P(JobHistoryWindowsTest, OneTemplateHistoryOffersDeleteAll)
{
    // The active template and version are set before the window is constructed; they turn the
    // general history into that of one template, which is where the button for deleting all
    // appears.
    state.iActive_MainCode = 1;
    state.i_Active_VerNum = 1;
    auto *w = show(new Tfc_JobJnl(context, nullptr, &registry));
    EXPECT_TRUE(w->btnDeleteAll->isVisible());
    vxtest::SaveGrab(w, "job_history_one_template_" + backend());
    prompter.answerNextQuestion(mrYes);
    w->btnDeleteAllClick();
    EXPECT_EQ(count("select count(*) from Sys_Jobs_Jnl"), 0);
    // With the list empty there is nothing left to delete, so the button goes grey, while the
    // window itself must accept input again once the deletion is over.
    EXPECT_FALSE(w->btnDeleteAll->isEnabled());
    EXPECT_TRUE(w->isEnabled());
    // Back to no active template, so the schedule history below opens in its general form and
    // hides the button for deleting all.
    state.iActive_MainCode = state.i_Active_VerNum = 0;

    // The runs from SetUp are gone by now, which leaves job 200, of job type 1 where the others
    // have 0, as the only journal row.
    addJournal({.code = 200, .status = "Completed", .jobType = 1, .runSeq = 3});
    auto *s = show(new Tfc_SchJobJnl(context, nullptr, &registry));
    EXPECT_EQ(s->lblRecord->text(), "Job Count: 1");
    EXPECT_FALSE(s->btnDeleteAll->isVisible());
    vxtest::SaveGrab(s, "schedule_history_" + backend());
}

TEST_P(JobHistoryWindowsTest, RunViewsCaptionsAndExport)
{
    auto *rejected = show(new Tfc_Rejected(context), run(101));
    EXPECT_EQ(rejected->windowTitle(), "Source Rejected Records : 0");
    // For the same run without rows, this view disables its export while the outbound errors keep
    // theirs enabled. The button's state therefore belongs to the view and can't be derived from
    // the row count alone.
    EXPECT_FALSE(rejected->btnExport->isEnabled());
    auto *outbound = show(new Tfc_OutboundErr(context), run(101));
    EXPECT_TRUE(outbound->btnExport->isEnabled());
    EXPECT_EQ(outbound->btnExport->text(), "Export");

    // The comma and the quotes in the message force the CSV writer to quote the field and double
    // the inner quotes. Python's reader must give back the plain text in the sixth column.
    exec("insert into Sys_DB_Rejected (iJobCode, iJobRunSeq, sTableName, sAction, sKey1_Val, sError) "
         "values (101, 1, 'DST', 'Insert', '7', 'duplicate key, \"quoted\"')");
    auto *errors = show(new Tfc_DestDBEcept(context), run(101));
    EXPECT_EQ(errors->windowTitle(), "Destination DB Errors : 1");
    EXPECT_TRUE(errors->btnExport->isEnabled());
    vxtest::SaveGrab(errors, "run_db_errors_" + backend());
    QTemporaryDir dir;
    errors->btnExportClick(dir.filePath("errors.csv"));
    const QList<QStringList> rows = vxtest::PythonCsvRows(dir.filePath("errors.csv"), "cp1252");
    ASSERT_EQ(rows.size(), 2);
    // The blanks at the end of the three key captions are part of the expected text.
    EXPECT_EQ(rows[0], (QStringList{"Table Name", "Action", "First Key ", "Second Key ", "Third Key ", "DB Insert Error"}));
    EXPECT_EQ(rows[1][5], "duplicate key, \"quoted\"");

    auto *dest = show(new Tfc_DestRejected(context), run(101));
    EXPECT_FALSE(dest->btnOutbound->isVisible());
    // The outbound button depends on the destination's type. The view above was opened before this
    // row existed, so a new one is opened to see the change.
    exec("insert into IMP_DEST (iMainCode, iVerNum, sDBType) values (1, 1, 'Plug-in')");
    auto *plugin = show(new Tfc_DestRejected(context), run(101));
    EXPECT_TRUE(plugin->btnOutbound->isVisible());
    vxtest::SaveGrab(plugin, "run_dest_rejected_" + backend());
}

TEST_P(JobHistoryWindowsTest, ParametersAndRecordLog)
{
    // Names are separated by commas and values by bars. B_FROM,B_TO with 2026-01-01| gives row 0
    // the name FROM, its B_ prefix dropped, and row 1 an empty value, because nothing follows the
    // bar.
    exec("insert into IMP_CFG (iCfgCode, iMainCode, iVerNum, iCfgSeq, sParamListName) values (1, 1, 1, 1, 'B_FROM,B_TO')");
    exec("insert into Sys_Cfg_Jnl (iJobCode, iCfgCode, sParamListValue) values (101, 1, '2026-01-01|')");
    exec("insert into Sys_Proc_Jnl (iJobCode, sSrcBeforeValue) values (101, 'A|B')");
    auto *params = show(new Tfc_JobSrcParams(context), run(101));
    EXPECT_EQ(params->edtSrcBefore->text(), "A|B");
    EXPECT_EQ(params->strGrdparams->item(0, 1)->text(), "FROM");
    EXPECT_EQ(params->strGrdparams->item(1, 2)->text(), "");
    // The grid has a fixed look here: 49 rows although only two parameters are filled.
    EXPECT_EQ(params->strGrdparams->rowCount(), 49);
    vxtest::SaveGrab(params, "run_parameters_" + backend());

    exec("insert into IMP_DEST_TBL (iTblCode, iCfgCode, iMainCode, iVerNum, iTblSeq, sTblName, sMethod) "
         "values (1, 1, 1, 1, 1, 'DST', 'Insert')");
    exec("create table QV_T1_V1 (iJobCode numeric(19,0), iJobRunSeq numeric(19,0), iCfgCode numeric(19,0), "
         "iTblCode numeric(19,0), iCount numeric(19,0), sSrcKey1Value varchar(40), sSrcKey2Value varchar(40), "
         "sSrcKey3Value varchar(40), sDestKey1Value varchar(40), sDestKey2Value varchar(40), sDestKey3Value varchar(40))");
    // Only the first source and destination keys are given. The second and third stay null and
    // must come out of the export as empty fields, followed by the table name DST from
    // IMP_DEST_TBL.
    exec("insert into QV_T1_V1 (iJobCode, iJobRunSeq, iCfgCode, iTblCode, iCount, sSrcKey1Value, sDestKey1Value) "
         "values (101, 1, 1, 1, 1, 'K1', 'D1')");
    auto *log = new Tfc_InternalLog(context);
    // This window takes its run through Open() rather than through the hand-over map, so the call
    // has to come before show().
    log->Open(TJobRunReference::ForCaller(kJobHistoryCaller, 101, 1, 1, 1), 1, "1");
    show(log);
    EXPECT_EQ(log->windowTitle(), "Internal Sequence Log");
    EXPECT_EQ(log->dbgrdSource->ColumnTitle(0), "Source_Key1");
    EXPECT_EQ(log->dbgrdSource->columnWidth(0), 110);
    vxtest::SaveGrab(log, "run_internal_log_" + backend());
    QTemporaryDir dir;
    log->ExportInternalLog(dir.filePath("log.csv"));
    EXPECT_EQ(prompter.shown().back().text, "Export completed successfully\r(1) Records");
    const QList<QStringList> rows = vxtest::PythonCsvRows(dir.filePath("log.csv"), "cp1252");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].mid(0, 4), (QStringList{"K1", "", "", "DST"}));

    // Exported again over that file: the replace question and the writing come while the wait
    // form shows.
    {
        // The watch receives the boxes of this block in place of the fixture's prompter. At each
        // question it notes whether the wait form is up, checking the global pointer first because
        // there may be no form, and then lets the scripted answer through.
        struct WaitFormWatch : vxtest::ScriptedPrompter {
            QList<bool> waitShown;
            int showQuestionBox(const TQuestionBoxRequest &request) override
            {
                waitShown << (fc_PleaseWait && fc_PleaseWait->isVisible());
                return ScriptedPrompter::showQuestionBox(request);
            }
        } watch;
        auto *again = new Tfc_InternalLog(context);
        again->Open(TJobRunReference::ForCaller(kJobHistoryCaller, 101, 1, 1, 1), 0, "");
        show(again);
        watch.answerNextQuestion(mrYes);
        again->ExportInternalLog(dir.filePath("log.csv"));
        EXPECT_EQ(watch.shownTexts(), (QStringList{dm->Get_Message(13, dir.filePath("log.csv")),
                                                   "Export completed successfully\r(1) Records"}));
        // One entry, since only question boxes are noted; the closing message passes through
        // without adding to the list.
        EXPECT_EQ(watch.waitShown, QList<bool>{true});
        // Still the captions and one record: the second export replaced the file and did not
        // append to it.
        EXPECT_EQ(vxtest::PythonCsvRows(dir.filePath("log.csv"), "cp1252").size(), 2);
    }
    // The watch lived only inside the block, so the fixture's prompter has to be put back for
    // whatever is asked later.
    SetPrompter(&prompter);
}

TEST_P(JobHistoryWindowsTest, ProcessingLogInBothModes)
{
    auto *all = show(new Tfc_System_log(context));
    EXPECT_TRUE(all->btnPurge->isVisible());
    EXPECT_FALSE(all->gbLastErr->isVisible());
    // Without a hand-over the log covers every run, one activity for each of the three; with run
    // 101 handed over, only its own is counted.
    EXPECT_EQ(all->Log().Activity().TotalRecordCount(), 3);
    vxtest::SaveGrab(all, "processing_log_" + backend());

    auto *one = show(new Tfc_System_log(context), run(101));
    EXPECT_FALSE(one->btnPurge->isVisible());
    EXPECT_TRUE(one->gbLastErr->isVisible());
    EXPECT_EQ(one->mo_LastError->toPlainText(), "Job 101 done");
    EXPECT_EQ(one->Log().Activity().TotalRecordCount(), 1);
    // Two lists, two "Export List" buttons: each stands with the list it writes.
    EXPECT_TRUE(one->btnZivErrs->isVisible());
    EXPECT_TRUE(one->gbAllErrs->isAncestorOf(one->btnZivErrs));
    EXPECT_FALSE(one->gbAllErrs->isAncestorOf(one->btnExport));
    vxtest::SaveGrab(one, "processing_log_run_" + backend());
}

// The messages' "Export List" writes the run's messages as stored: Python's csv reads back the
// captions and each message whole, commas, quotes and line breaks included, in the list's order.
TEST_P(JobHistoryWindowsTest, ProcessingMessagesExportAsStored)
{
    for (const QString &message : {QStringLiteral("Column \"EOL\", record 2: no date"),
                                   QStringLiteral("first line\nsecond line")}) {
        SqlStatement insert(*dm->dbMain);
        insert.setSql("insert into Sys_Log (dtDateTime, iJobCode, iJobRunSeq, sUser, sMsg) values "
                      "(:at, 101, 1, 'SVC', :msg)");
        // The length of the message serves as the seconds, which gives the two rows different
        // times and so a defined order. The first text has 31 characters and the second 22, so the
        // second one, at 10:00:22, comes before the first, at 10:00:31.
        insert.setValue(u"at", QDateTime(QDate(2020, 1, 2), QTime(10, 0, message.size() % 60)));
        insert.setValue(u"msg", message);
        insert.exec();
    }
    auto *one = show(new Tfc_System_log(context), run(101));
    QTemporaryDir dir;
    one->btnZivErrsClick(dir.filePath("messages.csv"));
    const QList<QStringList> rows = vxtest::PythonCsvRows(dir.filePath("messages.csv"), "cp1252");
    // The expected texts are read from the table in time order instead of being repeated here, so
    // the comparison covers the content and the order together.
    SqlStatement q(*dm->dbMain);
    q.setSql("select sMsg from Sys_Log where iJobCode = 101 and iJobRunSeq = 1 order by dtDateTime");
    q.exec();
    QStringList stored;
    while (q.next())
        stored << q.value(0).toString();
    ASSERT_EQ(stored.size(), 3);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"Date Time", "Message"}));
    // Row 0 holds the captions, hence the shift by one. value(1) yields an empty string for a row
    // that is too short, so the test fails there instead of stopping.
    for (int i = 0; i < stored.size(); ++i)
        EXPECT_EQ(rows[i + 1].value(1), stored[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Backends, JobHistoryWindowsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

namespace {

// The progress window of the summary report, run for a journaled run with the shipped files:
// the document lands in the user's documents folder and goes to the desktop's opener.
class SummaryProgressTest : public JobHistoryWindowsTest {};

} // namespace

TEST_P(SummaryProgressTest, WritesTheRunsDocumentAndOpensIt)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // The documents folder is looked up under HOME, so the report lands in the temporary directory
    // and not in the real one. The directory must outlive the reading of the document at the end.
    qputenv("HOME", home.path().toUtf8());
    QStringList opened;
    const platform::DesktopOpener previous = platform::SetDesktopOpener([&](const QString &t) { opened << t; });
    state.sReportingPath = QStringLiteral(VX_REPORTS_DIR "/");

    auto *idle = new TfcProgress(context);
    // Set before show(), because showing the window is what starts a report, as the second window
    // below does.
    idle->bPrinting = true;  // shown only for its picture
    show(idle);
    vxtest::SaveGrab(idle, "summary_progress_" + backend());
    idle->close();

    auto *w = new TfcProgress(context);
    // Done by hand instead of through show(), which expects the window to become exposed; this one
    // closes itself when its report is done and may be gone by then.
    windows.emplace_back(w);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    ApplyHandOver(w, {{"iJobCode", 101}, {"iJobRunSeq", 1}});
    w->show();
    // The macro keeps the event loop turning for up to two minutes until the window has closed
    // itself. Reading isVisible() afterwards works only because closing does not delete the
    // window.
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 120000);
    // The opener refers to the local list and HOME to a directory about to be removed, so both are
    // restored before the assertions, which may leave the test early.
    platform::SetDesktopOpener(previous);
    qputenv("HOME", oldHome);
    ASSERT_EQ(opened.size(), 1);
    // The file name carries the job code and the run number: job 101, run 1.
    EXPECT_TRUE(opened[0].endsWith("Job_Summary_101_1.docx")) << opened[0].toStdString();
    const vxtest::DocxText text = vxtest::ReadDocx(opened[0]);
    EXPECT_EQ(text.paragraphs.value(0), "Job Summary: Load customers");
}

INSTANTIATE_TEST_SUITE_P(Backends, SummaryProgressTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
