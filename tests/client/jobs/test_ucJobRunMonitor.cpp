// One run followed by the Job Details logic on SQLite and the PostgreSQL fixture: a run of the
// built engine in-process that fails, is resumed and completes; a run removed by another user;
// the commands for each state and caller; suspension requests; the elapsed time.
#include "JobRunTestTemplate.h"
#include "client/jobs/ucJobRunMonitor.h"
#include "common/ucJobRows.h"

#include <gtest/gtest.h>

using namespace vxtest;
using vx::client::TJobRunMonitor;
using vx::client::TJobRunReference;

namespace {

// Runs the queued job to its end in the test's own process, so the table rows can be checked as
// soon as the call returns.
void runJob(ServerRepo &repo) { repo.runEngineJob(Job, 1, 1, "DETAILS"); }

// USER1 and CLIENTPC come back as sUser and sProcSvr in the Sys_Imp_Log rows that Resume and
// Suspend are expected to write. Run sequence 0 is the default because a job that has not started
// yet is queued with run 0; tests that look at a known run pass 1.
TJobRunMonitor monitor(ServerRepo &repo, const QString &caller = vx::client::kJobQueueCaller, int runSeq = 0)
{
    return TJobRunMonitor(repo.dm->Main(), TJobRunReference::ForCaller(caller, Job, runSeq, 1, 1), "USER1",
                          "CLIENTPC");
}

class JobRunMonitorTest : public ::testing::TestWithParam<Backend> {};

// One monitor is kept through both engine runs, so the test also covers what it carries from one
// refresh to the next: the run it points at, the commands and the text shown once the job has
// gone.
TEST_P(JobRunMonitorTest, FollowsAnEngineRunFromRunZeroThroughResumeToCompletion)
{
    ServerRepo repo(GetParam());
    addTemplate(repo, "OLE DB", "OLE DB", true);
    queueJob(repo, "Submitted", 1);
    TJobRunMonitor m = monitor(repo);
    ASSERT_EQ(m.Open(), TJobRunMonitor::TRefresh::Shown);
    EXPECT_EQ(m.Reference().iJobRunSeq, 0);
    EXPECT_EQ(m.sStatus(), "Submitted");
    EXPECT_FALSE(m.Commands().suspend);
    EXPECT_TRUE(m.HidesActivePeriod());
    EXPECT_FALSE(m.Commands().runMenus) << "no source counts yet";

    runJob(repo);
    // A failed run keeps its queue row: status Error, still locked, run sequence now 1. That
    // locked error row is the state from which Resume becomes available below.
    ASSERT_EQ(repo.rows(QString("select sStatus, iLocked, iJobRunSeq from Sys_Jobs_Que where iJobCode=%1").arg(Job)),
              QStringList{"Error|1|1"});
    ASSERT_EQ(m.RefreshDetails(), TJobRunMonitor::TRefresh::Shown);
    EXPECT_EQ(m.Reference().iJobRunSeq, 1) << "the poll follows run 0 into run 1";
    // The two status values part here. sStatus still reads Submitted after the refresh while
    // sJobStatus reports Error, and the commands agree with the latter: resume is on and suspend
    // is off.
    EXPECT_EQ(m.sStatus(), "Submitted");
    EXPECT_EQ(m.sJobStatus(), "Error");
    EXPECT_TRUE(m.Commands().resume);
    EXPECT_FALSE(m.Commands().suspend);
    EXPECT_TRUE(m.Commands().configuration);
    EXPECT_FALSE(m.Commands().outputFiles) << "a database destination has no output files";
    ASSERT_EQ(m.SourceCounts().RecordCount(), 1);
    EXPECT_EQ(m.SourceCounts().Text("SDESCRIPTION"), "Load DST");
    EXPECT_EQ(m.DestinationCounts().RecordCount(), 1);
    EXPECT_EQ(m.DestinationCounts().Text("STBLNAME"), "DST");
    EXPECT_GE(m.ResumeInformation().RecordCount(), 1);
    // The run was timed by the real clock, so only the presence of a text can be checked; the
    // exact wording is covered by the JobRunMonitorElapsed test with fixed times.
    EXPECT_FALSE(m.ElapsedTime(QDateTime::currentDateTime()).isEmpty());

    // Resume does not run the job itself. It releases the queue row, iLocked going from 1 to 0,
    // and notes an UnLock row for run 1 under the monitor's user and machine. Its own resume
    // command goes off at once, without a refresh in between.
    m.Resume();
    EXPECT_FALSE(m.Commands().resume);
    EXPECT_EQ(repo.rows(QString("select iLocked from Sys_Jobs_Que where iJobCode=%1").arg(Job)), QStringList{"0"});
    EXPECT_EQ(repo.rows("select iJobCode, iJobRunSeq, sUser, sProcSvr from Sys_Imp_Log where sActivity='UnLock'"),
              QStringList{"700|1|USER1|CLIENTPC"});

    // With row 1000 out of DST the second run is expected to complete, where the first one ended
    // in Error.
    repo.exec("delete from DST where ID = 1000");
    repo.exec(QString("update Sys_Jobs_Que set iLocked = 1 where iJobCode=%1").arg(Job));  // the broker's claim
    runJob(repo);
    // A completed job has no queue row any more. The next poll therefore answers LeftQueue instead
    // of Shown, and the text for the user has to be worked out from what the job left behind.
    ASSERT_EQ(repo.count("Sys_Jobs_Que"), 0);
    ASSERT_EQ(m.RefreshDetails(), TJobRunMonitor::TRefresh::LeftQueue);
    EXPECT_EQ(m.LeftQueueText(), "Job was completed successfully");
}

// A missing queue row alone must not be reported as success. The status in the text comes from the
// journal, so with a journal row in Error it is named, and without a journal row the sentence ends
// after "queue".
TEST_P(JobRunMonitorTest, RemovedJobIsNotCompleted)
{
    struct Case {
        const char *what;
        bool journaled;
        QString text;
    } cases[] = {{"moved to the journal by another user", true,
                  "Job [700] has left the job queue with the status \"Error\""},
                 {"gone without a journal row", false, "Job [700] has left the job queue"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own repository, so a journal row written by the first case cannot
        // supply a status to the second.
        ServerRepo repo(GetParam());
        addTemplate(repo, "OLE DB", "File", false);
        queueJob(repo, "Error", 1, 1);
        TJobRunMonitor m = monitor(repo);
        ASSERT_EQ(m.Open(), TJobRunMonitor::TRefresh::Shown);
        // The copy has to happen while the queue row still exists; the delete that follows takes
        // away the row it is made from. Both happen after Open, as they would with a window
        // already showing the job.
        if (c.journaled)
            vx::CopyJobToJournal(repo.dm->Main(), Job);
        repo.exec("delete from Sys_Jobs_Que");
        ASSERT_EQ(m.RefreshDetails(), TJobRunMonitor::TRefresh::LeftQueue);
        EXPECT_EQ(m.LeftQueueText(), c.text);
    }
}

TEST_P(JobRunMonitorTest, CommandsFollowTheRunAndTheCaller)
{
    using namespace vx::client;
    // The four flags at the end are the expected commands in the order suspend, resume,
    // configuration, outputFiles. In this table, suspend goes with In Progress, and resume with a
    // locked Error or Suspended run unless the caller is the job history. Configuration is off for
    // a locked running job and for both history callers. Output files need a File destination or a
    // history caller: Oracle gives false from the queue but true from the history.
    struct Case {
        const char *what;
        QString caller;
        QString status;
        int locked;
        bool pendingRequest;
        QString destType;
        bool suspend, resume, configuration, outputFiles;
    } cases[] = {
        {"locked in error", kJobQueueCaller, "Error", 1, false, "Oracle", false, true, true, false},
        {"locked suspended, file destination", kJobQueueCaller, "Suspended", 1, false, "File", false, true, true, true},
        {"running locked", kJobQueueCaller, "In Progress", 1, false, "File", true, false, false, true},
        {"running unlocked", kJobQueueCaller, "In Progress", 0, false, "File", true, false, true, true},
        {"running, request pending: the poll enables it again", kJobQueueCaller, "In Progress", 1, true, "File", true,
         false, false, true},
        {"submitted", kJobQueueCaller, "Submitted", 0, false, "Oracle", false, false, true, false},
        {"main window's details", kMainWindowCaller, "Error", 1, false, "Oracle", false, true, true, false},
        {"job history: never resumed", kJobHistoryCaller, "Error", 1, false, "Oracle", false, false, false, true},
        {"scheduled job history: resumable", kScheduleHistoryCaller, "Error", 1, false, "Oracle", false, true, false,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ServerRepo repo(GetParam());
        addTemplate(repo, "Delimited", c.destType, false);
        queueJob(repo, c.status, c.locked, 1, 1);
        // Every case has the job both in the queue and in the journal, so it is the caller, not
        // the presence of a row, that decides which of the two the monitor reads. IsJournal is
        // checked for that below.
        vx::CopyJobToJournal(repo.dm->Main(), Job);
        // This single count row is what turns runMenus on for all cases; the first test shows the
        // flag off while a run has no source counts.
        repo.insert("Sys_Jobs_SrcCnt", {{"iJobCode", Job}, {"iJobRunSeq", 1}, {"iCfgCode", 1}, {"iSourceCnt", 10},
                                        {"iRejcted", 0}});
        if (c.pendingRequest)
            vx::RequestJobSuspension(repo.dm->Main(), Job, "OTHER", {QDate::currentDate(), QTime(1, 0)});
        TJobRunMonitor m = monitor(repo, c.caller, 1);
        ASSERT_EQ(m.Open(), TJobRunMonitor::TRefresh::Shown);
        EXPECT_EQ(m.IsJournal(), c.caller == kJobHistoryCaller || c.caller == kScheduleHistoryCaller);
        EXPECT_EQ(m.Commands().suspend, c.suspend);
        EXPECT_EQ(m.Commands().resume, c.resume);
        EXPECT_EQ(m.Commands().configuration, c.configuration);
        EXPECT_EQ(m.Commands().outputFiles, c.outputFiles);
        EXPECT_TRUE(m.Commands().runMenus);
        EXPECT_FALSE(m.HidesActivePeriod()) << "a scheduled job shows its active period";
    }
}

// Suspending must leave exactly one row in Sys_Suspend_Job whatever was there before, while the
// log records the user's action in each case, even when the request table does not change.
TEST_P(JobRunMonitorTest, SuspendWritesOneRequestAndAlwaysALogRow)
{
    // requestAfter is sSubmitedBy and iExecuted joined by a bar. A pending OTHER|0 stays as it is,
    // so the first requester is kept; a carried-out OTHER|1 becomes USER1|0, which makes the old
    // row a fresh request instead of adding a second one.
    struct Case {
        const char *what;
        int existing;  // -1 none, else iExecuted of the row there
        QString requestAfter;
    } cases[] = {{"new request", -1, "USER1|0"}, {"pending request stays", 0, "OTHER|0"},
                 {"carried-out request renewed", 1, "USER1|0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ServerRepo repo(GetParam());
        addTemplate(repo, "OLE DB", "OLE DB", false);
        queueJob(repo, "In Progress", 1, 1);
        // With -1 the insert is skipped and Suspend has to create the row itself.
        if (c.existing >= 0)
            repo.insert("Sys_Suspend_Job", {{"iJobCode", Job}, {"sSubmitedBy", "OTHER"}, {"iExecuted", c.existing}});
        TJobRunMonitor m = monitor(repo);
        ASSERT_EQ(m.Open(), TJobRunMonitor::TRefresh::Shown);
        m.Suspend(QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
        // The command goes off straight after the request, without a refresh. It is not off for
        // good: the command table above expects a newly opened monitor to offer suspend again
        // although a request is pending.
        EXPECT_FALSE(m.Commands().suspend);
        EXPECT_EQ(repo.rows("select sSubmitedBy, iExecuted from Sys_Suspend_Job"), QStringList{c.requestAfter});
        EXPECT_EQ(repo.rows("select iMainCode, iVerNum, iJobCode, iJobRunSeq, sUser, sProcSvr from Sys_Imp_Log "
                            "where sActivity='Suspend'"),
                  QStringList{"1|1|700|1|USER1|CLIENTPC"});
    }
}

// Post only changes the rows held by the monitor. Nothing reaches the tables until
// SaveConnectionRows, which writes source and destination in one call, so leaving the settings
// without saving leaves the template unchanged.
TEST_P(JobRunMonitorTest, ConnectionRowsPostedInTheSettingsAreSavedTogether)
{
    ServerRepo repo(GetParam());
    addTemplate(repo, "OLE DB", "OLE DB", false);
    queueJob(repo, "Error", 1, 1);
    TJobRunMonitor m = monitor(repo, vx::client::kJobQueueCaller, 1);
    ASSERT_EQ(m.Open(), TJobRunMonitor::TRefresh::Shown);
    // True selects the source rows, stored in IMP_SRC, and false the destination rows, stored in
    // IMP_DEST.
    for (bool source : {true, false}) {
        vx::client::TQueryDataSet &rows = m.ConnectionRows(source);
        ASSERT_EQ(rows.RecordCount(), 1);
        rows.Edit();
        rows.SetFieldValue(rows.FieldIndex("sDBUserName"), source ? "SRCUSER" : "DSTUSER");
        rows.Post();
    }
    EXPECT_EQ(repo.rows("select sDBUserName from IMP_SRC"), QStringList{""}) << "nothing written before the save";
    m.SaveConnectionRows();
    EXPECT_EQ(repo.rows("select sDBUserName from IMP_SRC union all select sDBUserName from IMP_DEST"),
              (QStringList{"SRCUSER", "DSTUSER"}));
}

TEST_P(JobRunMonitorTest, CountGridsFollowEachOtherBySequence)
{
    ServerRepo repo(GetParam());
    addTemplate(repo, "OLE DB", "OLE DB", false);
    // The count rows inserted below carry just iCfgCode. The sequence number by which the two
    // grids find each other needs this configuration row, with iCfgSeq 2 for code 2.
    repo.insert("IMP_CFG", {{"iCfgCode", 2}, {"iMainCode", 1}, {"iVerNum", 1}, {"iCfgSeq", 2}, {"sDescription", "Second"}});
    queueJob(repo, "Error", 1, 1);
    for (int cfg : {1, 2})
        repo.insert("Sys_Jobs_SrcCnt", {{"iJobCode", Job}, {"iJobRunSeq", 1}, {"iCfgCode", cfg}, {"iSourceCnt", 10}});
    // Sequence 1 has two destination tables and sequence 2 has one. Without the second table for
    // sequence 1 there would be no other row to choose, and the last part of the test could not
    // tell a kept row from a reset one.
    for (auto [cfg, table] : {std::pair{1, "A"}, std::pair{1, "B"}, std::pair{2, "C"}})
        repo.insert("Sys_Jobs_DstCnt", {{"iJobCode", Job}, {"iJobRunSeq", 1}, {"iCfgCode", cfg}, {"sTblName", table}});
    TJobRunMonitor m = monitor(repo, vx::client::kJobQueueCaller, 1);
    ASSERT_EQ(m.Open(), TJobRunMonitor::TRefresh::Shown);
    vx::client::TQueryDataSet &src = m.SourceCounts(), &dst = m.DestinationCounts();
    ASSERT_EQ(src.RecordCount(), 2);
    ASSERT_EQ(dst.RecordCount(), 3);
    // The window links them so: every move of the source counts (a click or the keyboard).
    QObject::connect(&src, &vx::client::TQueryDataSet::CurrentChanged, [&m] { m.FollowSourceSequence(); });

    // Positions count from zero, so this is the second source row, sequence 2, whose only
    // destination table is C.
    src.MoveTo(1);
    EXPECT_EQ(dst.Text("STBLNAME"), "C") << "the destination follows the source's scroll";
    src.First();
    EXPECT_EQ(dst.Text("ICFGSEQ"), "1");
    // The destination row of sequence 1 that is not the first one: the source moves to
    // sequence 1 and the destination keeps the row chosen.
    const QString firstOfSeq1 = dst.Text("STBLNAME");
    // Takes the source back to sequence 2, and through the link the destination to C, so that
    // following the destination later really has to move the source.
    src.MoveTo(1);
    // Looks for the other table of sequence 1 by name, so it does not matter whether A or B comes
    // first. Moving the destination here leaves the source alone, since only the source's signal
    // is connected.
    for (dst.First(); !dst.Eof() && (dst.Text("ICFGSEQ") != "1" || dst.Text("STBLNAME") == firstOfSeq1);)
        dst.Next();
    ASSERT_FALSE(dst.Eof());
    const QString chosen = dst.Text("STBLNAME");
    // This moves the source to sequence 1, which fires CurrentChanged and with it
    // FollowSourceSequence. That nested call must not pull the destination off the row the user
    // chose.
    m.FollowDestinationSequence();
    EXPECT_EQ(src.Text("ICFGSEQ"), "1");
    EXPECT_EQ(dst.Text("STBLNAME"), chosen);
}

TEST_P(JobRunMonitorTest, PollLeavesTheOpenersListOnTheRun)
{
    ServerRepo repo(GetParam());
    addTemplate(repo, "OLE DB", "OLE DB", false);
    queueJob(repo, "Submitted", 0);
    auto other = [&repo](int code) {
        repo.insert("Sys_Jobs_Que", {{"iJobCode", code}, {"iMainCode", 1}, {"iVerNum", 1}, {"sJobType", "Immediate"},
                                     {"sSubmitedBy", "T"}, {"sStatus", "Submitted"}, {"iLocked", 0}, {"iJobType", 0},
                                     {"iCallerJobCode", 0}, {"iJobRunSeq", 0}, {"iStage", 1}});
    };
    // Neighbours on both sides place job 700 between 699 and 701, so neither the first nor the
    // last row of the list is the right one by accident.
    other(Job - 1);
    other(Job + 1);
    vx::client::TQueryDataSet list(repo.dm->Main());
    list.SetSQL("select * from Sys_Jobs_Que order by iJobCode");
    list.Open();
    ASSERT_EQ(list.Integer("iJobCode"), Job - 1);

    TJobRunMonitor m = monitor(repo);
    ASSERT_EQ(m.Open(), TJobRunMonitor::TRefresh::Shown);
    // The server starts run 1 and another job arrives meanwhile.
    repo.exec(QString("update Sys_Jobs_Que set iJobRunSeq = 1, sStatus = 'In Progress', iLocked = 1 where iJobCode = %1").arg(Job));
    // Job 698 sorts to the front and pushes job 700 from position 1 to position 2. A list put back
    // on its old position would now stand on 699; it has to find the run by its job code.
    other(Job - 2);
    ASSERT_EQ(m.RefreshDetails(), TJobRunMonitor::TRefresh::Shown);
    m.MoveQueueList(list);
    EXPECT_EQ(list.RecordCount(), 4) << "the list is read again";
    EXPECT_EQ(list.Integer("iJobCode"), Job);
    EXPECT_EQ(list.Integer("iJobRunSeq"), 1);
    EXPECT_EQ(list.Text("sStatus"), "In Progress");

    vx::client::TQueryDataSet closed(repo.dm->Main());
    closed.SetSQL("select * from Sys_Jobs_Que");
    m.MoveQueueList(closed);
    EXPECT_EQ(closed.State(), vx::client::TDataSetState::Inactive) << "a list nobody opened stays closed";
}

INSTANTIATE_TEST_SUITE_P(Backends, JobRunMonitorTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

TEST(JobRunMonitorElapsed, DaysHoursMinutesSeconds)
{
    // The cases tell elapsed time from a difference of dates. 23:00 to 01:00 crosses midnight but
    // is 0 days and 2 hours; 30 January 22:00 to 2 February 01:00 spans three dates but is 51
    // hours, so 2 days and 3 hours. The last case falls in the night when much of Europe moves its
    // clocks forward and expects the plain difference of the clock times, 3:11:58.
    struct Case {
        QDateTime started, completed;
        QString text;
    } cases[] = {
        {{QDate(2026, 1, 5), QTime(23, 0)}, {QDate(2026, 1, 6), QTime(1, 0)}, " Days: 0  |  Hours: 2  |  Minutes: 0  |  Seconds: 0"},
        {{QDate(2026, 1, 5), QTime(8, 0)}, {QDate(2026, 1, 6), QTime(10, 0)}, " Days: 1  |  Hours: 2  |  Minutes: 0  |  Seconds: 0"},
        {{QDate(2026, 1, 30), QTime(22, 0)}, {QDate(2026, 2, 2), QTime(1, 0)}, " Days: 2  |  Hours: 3  |  Minutes: 0  |  Seconds: 0"},
        {{QDate(2026, 3, 28), QTime(23, 58, 1)}, {QDate(2026, 3, 29), QTime(3, 9, 59)}, " Days: 0  |  Hours: 3  |  Minutes: 11  |  Seconds: 58"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TJobRunMonitor::ElapsedTimeText(c.started, c.completed), c.text);
}

} // namespace
