// The job histories and the deletion of runs on SQLite and PostgreSQL client installations: the
// user's filter and newest-first order, the one-template view, the buttons without PROCESS, the
// rows one run owns against the job-level rows (gone for a finished job, kept while it is
// queued), the action-log text, the reverse order of a selection, a template without run-log
// table, and a failing deletion that leaves its run whole.
#include "ScheduleFixture.h"
#include "client/jobs/ucJobHistory.h"
#include "client/jobs/ucRunDeleter.h"
#include "client/shell/ucUserRights.h"

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// Holds one history at a time over the base fixture's dm and state. The helpers build whole runs
// and turn rows into short texts for comparison. Template 1 version 1 is in place before each
// test, and finishedRun's defaults refer to it.
class JobHistoryTest : public ScheduleFixture {
protected:
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        addTemplate(1, 1, "Load customers", "Ready");
    }
    void TearDown() override
    {
        // The history was built on *dm and state, so it is destroyed before the base fixture takes
        // its own parts down.
        history.reset();
        ScheduleFixture::TearDown();
    }
    TJobHistory &open(THistoryKind kind = THistoryKind::Immediate)
    {
        // The assignment below constructs the new history while the old one still exists. Closing
        // the old one first puts the shared statement back, so the new one starts from the
        // original SQL and not from the other kind's.
        if (history)
            history->Close();
        history = std::make_unique<TJobHistory>(*dm, state, kind);
        history->Open();
        return *history;
    }
    // A finished run with a row in each table a run owns; the job's journals and link.
    void finishedRun(int job, int seq, int jobType = 0, int mainCode = 1)
    {
        addJournal({.code = job, .mainCode = mainCode, .status = "Completed", .jobType = jobType, .runSeq = seq});
        // Both key values as one piece of SQL text: job 105, run 2 gives "105, 2", which fills the
        // first two columns in the inserts below; in Sys_Imp_Log it follows the template and
        // version.
        const QString keys = QString("%1, %2").arg(job).arg(seq);
        exec("insert into Sys_Jobs_SrcCnt (iJobCode, iJobRunSeq, iCfgCode) values (" + keys + ", 1)");
        exec("insert into Sys_Jobs_DstCnt (iJobCode, iJobRunSeq, iCfgCode) values (" + keys + ", 1)");
        exec(QString("insert into Sys_Imp_Log (iMainCode, iVerNum, iJobCode, iJobRunSeq, sUser, sActivity) "
                     "values (%1, 1, %2, 'ADMIN', 'Completed')").arg(mainCode).arg(keys));
        exec("insert into Sys_Rejected (iJobCode, iJobRunSeq, iRuleCode, iFrom) values (" + keys + ", 0, 0)");
        exec("insert into Sys_DestTbl_Jnl (iJobCode, iJobRunSeq, iCfgCode, iTblCode, iHeaderRecCount, iBodyRecCount, "
             "iFooterRecCount) values (" + keys + ", 1, 1, 0, 5, 0)");
        exec("insert into Sys_DB_Rejected (iJobCode, iJobRunSeq, sTableName) values (" + keys + ", 'DST')");
        // The table exists only after makeRunLogTable, and this insert would fail without it.
        if (runLogTable)
            exec("insert into QV_T1_V1 (iJobCode, iJobRunSeq) values (" + keys + ")");
        // Job-level rows are written with the job's first run only. Runs 1, 2 and 3 of job 105
        // therefore share one row in each of three tables, which rowsOf reports as job:3.
        if (count(QString("select count(*) from Sys_Cfg_Jnl where iJobCode = %1").arg(job)) == 0) {
            exec(QString("insert into Sys_Cfg_Jnl (iJobCode, iCfgCode) values (%1, 1)").arg(job));
            exec(QString("insert into Sys_Proc_Jnl (iJobCode) values (%1)").arg(job));
            addWait(1, 1, job);
        }
    }
    void makeRunLogTable()
    {
        exec("create table QV_T1_V1 (iJobCode numeric(19,0), iJobRunSeq numeric(19,0), sSrcKey1Value varchar(20))");
        runLogTable = true;
    }
    // The rows each table holds of the job, per run (or for the job).
    QString rowsOf(int job)
    {
        // Counts come out in the order of the table list, then the run-log table if there is one,
        // then the three job-level tables as one sum. A job with two runs left and no job rows
        // reads "2 2 2 2 2 2 2 2 job:0" with the run-log table, and has one figure fewer without
        // it.
        QStringList out;
        for (const char *t : {"Sys_Jobs_Jnl", "Sys_Jobs_SrcCnt", "Sys_Jobs_DstCnt", "Sys_Imp_Log", "Sys_Rejected",
                              "Sys_DestTbl_Jnl", "Sys_DB_Rejected"})
            out << QString::number(count(QString("select count(*) from %1 where iJobCode = %2").arg(t).arg(job)));
        if (runLogTable)
            out << QString::number(count(QString("select count(*) from QV_T1_V1 where iJobCode = %1").arg(job)));
        out << "job:" +
                   QString::number(count(QString("select count(*) from Sys_Cfg_Jnl where iJobCode = %1").arg(job)) +
                                   count(QString("select count(*) from Sys_Proc_Jnl where iJobCode = %1").arg(job)) +
                                   count(QString("select count(*) from Sys_Jobs_Que_Prl where iPrlJobCode = %1").arg(job)));
        return out.join(' ');
    }
    // Leaves the data set on its first row, which the caption and current-run checks after a call
    // rely on.
    QStringList listed()
    {
        QStringList out;
        TQueryDataSet &ds = history->DataSet();
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.Text("iJobCode") + "/" + ds.Text("iJobRunSeq");
        ds.First();
        return out;
    }
    // The action log is written through the connection the deleter hands to the callback. The
    // callback captures this, so the deleter must not outlive the fixture.
    TRunDeleter deleter()
    {
        return TRunDeleter(*dm->dbMain, [this](DbConnection &db, const QString &type, const QString &text) {
            dm->InsertActionLog(db, type, text);
        });
    }
    std::unique_ptr<TJobHistory> history;
    // May be true only while QV_T1_V1 has the run's two key columns, since finishedRun and rowsOf
    // name them.
    bool runLogTable = false;
};

} // namespace

TEST_P(JobHistoryTest, ListsTheUsersFinishedRunsNewestFirst)
{
    const QString shared = dm->qry_Sys_Jobs_Jnl->SQL();
    const int level = dm->_iclass_level.toInt();
    addTemplate(2, 1, "Secret orders", "Ready");
    exec(QString("update Imp_Main set iclass_level = %1 where iMainCode = 2").arg(level + 1));
    addTemplate(3, 1, "Caveat orders", "Ready");
    exec("update Imp_Main set icaveat_id = 977 where iMainCode = 3");
    // Added as 10, 30, 20, so the expected 30, 20, 10 is neither the insertion order nor its
    // reverse.
    finishedRun(10, 1);
    finishedRun(30, 1);
    finishedRun(20, 1);
    finishedRun(40, 1, 0, 2);  // above the user's level
    finishedRun(50, 1, 0, 3);  // a caveat the user lacks
    finishedRun(60, 4, 1);     // scheduled
    open();
    EXPECT_EQ(listed(), (QStringList{"30/1", "20/1", "10/1"}));
    EXPECT_EQ(history->DataSet().Text("sName"), "Load customers");
    THistoryButtons b = history->Buttons();
    EXPECT_EQ(b.jobCount, "Job Count: 3");
    EXPECT_TRUE(b.view && b.exportList && b.deleteShown && b.deleteEnabled);
    EXPECT_FALSE(b.deleteAllShown) << "only for one template";
    EXPECT_EQ(history->DetailsCaption(),
              "Job Details: [ job #: 30 ]  [ Template ID: 1  Version #: 1 ]  [ Job Type: " +
                  history->DataSet().Text("sSrcDest") + " ]");
    const TJobRunReference ref = history->CurrentRun();
    EXPECT_TRUE(ref.IsJournal());
    EXPECT_EQ(ref.iJobCode, 30);

    // Sorting alternates, the first click ascending; Refresh keeps the current run.
    history->SortBy("iJobCode");
    EXPECT_EQ(listed(), (QStringList{"10/1", "20/1", "30/1"}));
    // The three rows tie on status and on template, so these sorts fix no order among them and no
    // list is compared.
    history->SortBy("sStatus");
    history->SortBy("iMainCode");
    history->DataSet().MoveTo(1);
    history->Refresh();
    EXPECT_EQ(history->DataSet().Integer("iJobCode"), history->CurrentKey().iJobCode);

    open(THistoryKind::Scheduled);
    EXPECT_EQ(listed(), QStringList{"60/4"});
    EXPECT_EQ(history->DetailsCaption(), "Job Details: job ID [60]Run # [4]");
    EXPECT_FALSE(history->Buttons().deleteAllShown);
    EXPECT_EQ(history->StatusColour("Error"), "#FF5B5B");
    history->Close();
    EXPECT_EQ(dm->qry_Sys_Jobs_Jnl->SQL(), shared) << "the shared statement back as it was";
}

TEST_P(JobHistoryTest, OneTemplateViewAndTheRightToDelete)
{
    addTemplate(2, 1, "Other", "Ready");
    finishedRun(10, 1);
    finishedRun(11, 1, 0, 2);
    // Both codes are set before open, which then picks the one-template statement; job 11 belongs
    // to template 2 and drops out.
    state.iActive_MainCode = 1;
    state.i_Active_VerNum = 1;
    open();
    EXPECT_EQ(listed(), QStringList{"10/1"});
    EXPECT_LT(history->DataSet().FieldIndex("sName"), 0) << "the one-template statement has no name";
    THistoryButtons b = history->Buttons();
    EXPECT_TRUE(b.deleteAllShown && b.deleteAllEnabled);

    state.ASecFunctions[frProcess] = false;
    b = history->Buttons();
    EXPECT_FALSE(b.deleteShown || b.deleteEnabled || b.deleteAllShown);
    EXPECT_TRUE(b.view);

    // With no rows left, the right alone decides which delete buttons are shown, while their
    // enabling also needs a row.
    exec("delete from Sys_Jobs_Jnl");
    state.ASecFunctions[frProcess] = true;
    history->Refresh();
    b = history->Buttons();
    EXPECT_FALSE(b.view || b.exportList || b.deleteEnabled || b.deleteAllEnabled);
    EXPECT_TRUE(b.deleteShown && b.deleteAllShown);
    state.iActive_MainCode = state.i_Active_VerNum = 0;
}

TEST_P(JobHistoryTest, DeletingARunTakesItsRowsAndTheJobRowsOnlyOnceTheJobHasLeftTheQueue)
{
    makeRunLogTable();
    for (int seq : {1, 2, 3})
        finishedRun(105, seq, 1);
    finishedRun(106, 1, 1);
    // Job 106 is a scheduled job still queued for its next run.
    addJob({.code = 106, .status = "Standby", .jobType = 1, .runSeq = 1});
    const QString other = rowsOf(106);

    // The key reads template, version, job, run. Job 105 has no queue row, so deleting one run
    // takes the job-level rows too, although runs 1 and 3 remain.
    deleter().DeleteJobRun({1, 1, 105, 2});
    EXPECT_EQ(rowsOf(105), "2 2 2 2 2 2 2 2 job:0") << "run 2 gone, runs 1 and 3 stay; job rows gone";
    // The counts above show how many runs are left, not which; this proves that run 2 went.
    EXPECT_EQ(count("select count(*) from Sys_Jobs_Jnl where iJobCode = 105 and iJobRunSeq = 2"), 0);
    EXPECT_EQ(rowsOf(106), other);

    deleter().DeleteJobRun({1, 1, 106, 1});
    EXPECT_EQ(rowsOf(106), "0 0 0 0 0 0 0 0 job:3") << "a queued job keeps its job-level rows";

    vx::TRowSet log = row("select sActionType, sAction from Sys_Act_Log where sActionType = 'Delete Job' "
                          "order by sAction");
    ASSERT_EQ(log.RecordCount(), 2);
    EXPECT_EQ(log.Text("sAction"), "Job #:105, Template ID: 1 Version #: 1");
    // The text leaves the run number out, so two runs of one job give the same line.
    EXPECT_EQ(TRunDeleter::ActionText({12, 3, 105, 1}), "Job #:105, Template ID: 12 Version #: 3");
}

TEST_P(JobHistoryTest, SelectionIsDeletedFromTheLastSelectedToTheFirst)
{
    for (int job : {1, 2, 3})
        finishedRun(job, 1);
    open();
    ASSERT_EQ(listed(), (QStringList{"3/1", "2/1", "1/1"}));
    history->DataSet().MoveTo(1);
    // Row indexes into the list 3, 2, 1, given in the order they were selected. Read backwards
    // they are rows 1, 0, 2, which hold jobs 2, 3, 1.
    const std::vector<TRunKey> runs = history->SelectedRuns({2, 0, 1});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].iJobCode, 2);
    EXPECT_EQ(runs[1].iJobCode, 3);
    EXPECT_EQ(runs[2].iJobCode, 1);
    EXPECT_EQ(history->DataSet().RecNo(), 1) << "the current row stays";
    EXPECT_EQ(history->SelectedRuns({}).front().iJobCode, 2) << "no selection: the current row";
    EXPECT_EQ(history->DeleteQuestion(3), "Delete selected jobs?");
    // The count picks the wording; a single job is named from the current row, still job 2.
    EXPECT_EQ(history->DeleteQuestion(1), dm->Get_Message(14, "Job ID [2]"));

    deleter().DeleteRuns(runs);
    history->Refresh();
    EXPECT_FALSE(history->HasRows());
    EXPECT_EQ(history->AllRuns().size(), 0u);
}

TEST_P(JobHistoryTest, WithoutRunLogTableItsStatementIsSkippedAndAFailureKeepsTheRun)
{
    finishedRun(7, 1);
    finishedRun(8, 1);
    EXPECT_NO_THROW(deleter().DeleteJobRun({1, 1, 7, 1}));
    EXPECT_EQ(rowsOf(7), "0 0 0 0 0 0 0 job:0");

    // A run-log table without the run's columns: its statement fails and nothing of run 8 goes.
    exec("create table QV_T1_V1 (sOther varchar(10))");
    // runLogTable stays false, so rowsOf does not ask the new table for a job code it has no
    // column for.
    const QString before = rowsOf(8);
    EXPECT_THROW(deleter().DeleteRuns({{1, 1, 8, 1}}), EVxError);
    EXPECT_EQ(rowsOf(8), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, JobHistoryTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
