// The job's queue row, chains and parallel groups, journals and logs; the rejection caps; run
// statistics and resume information; the per-template run log. On SQLite and PostgreSQL.
#include "ServerTestRepo.h"
#include "common/ucJobRows.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Calls the job's bookkeeping methods directly, without an engine thread, and checks the rows they
// leave in the repository. Each test gets a fresh repository with template 1 version 1 and a
// JobRun for job 100, whose application, resume, expression and sequence objects work on the same
// run. Tests put rows in the queue, set counts on the resume object or the tables, call the
// application object and read the result back with SQL. A second JobRun for the same job plays the
// part of the next run and must find what the first one saved.
class JobStatusTest : public ::testing::TestWithParam<Backend> {
protected:
    // The order matters: the template must exist before its tables are opened, and JobRun takes
    // the data module that the repository owns.
    void SetUp() override
    {
        repo = std::make_unique<ServerRepo>(GetParam());
        repo->addTemplate("OLE DB", repo->backend.connectString());
        repo->dm->Open_tables(1, 1);
        job = std::make_unique<JobRun>(*repo->dm, 100);
    }
    // Inserts a queue row from defaults; a value in extra replaces the default of the same column
    // or adds a new one. The activation date is null unless a test sets it.
    void queue(qint64 code, const QVariantMap &extra = {})
    {
        QVariantMap v{{"iJobCode", code},     {"iMainCode", 1},        {"iVerNum", 1}, {"sJobType", "Immediate"},
                      {"sSubmitedBy", "TEST"}, {"sStatus", "Submitted"}, {"iLocked", 0}, {"iJobType", 0},
                      {"iCallerJobCode", 0}, {"dtActivateDate", QVariant()}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            v.insert(it.key(), it.value());
        repo->insert("Sys_Jobs_Que", v);
    }
    QString field(qint64 code, const QString &column)
    {
        return TRowSet::VariantText(repo->scalar(QString("select %1 from Sys_Jobs_Que where iJobCode=%2").arg(column).arg(code)));
    }
    // Declared before job, so it is destroyed after it: job works on the data module of this
    // repository.
    std::unique_ptr<ServerRepo> repo;
    std::unique_ptr<JobRun> job;
};

// A claim from Submitted or Standby begins a new run and adds one (Standby 4 becomes 5), while
// Error and Suspended continue the old run under its number.
TEST_P(JobStatusTest, RunSequenceByStatus)
{
    struct Case {
        const char *status;
        int storedSeq;
        int expected;
    } cases[] = {{"Submitted", 0, 1}, {"Standby", 4, 5}, {"Error", 4, 4}, {"Suspended", 2, 2}};
    qint64 code = 200;
    for (const Case &c : cases) {
        queue(++code, {{"sStatus", c.status}, {"iJobRunSeq", c.storedSeq}});
        EXPECT_TRUE(job->app.Update_Jobs_Que_Waiting(double(code)));
        EXPECT_EQ(job->app.iJobRunSeq, c.expected) << c.status;
        // The number must reach the resume and expression objects too, not just the application
        // object.
        EXPECT_EQ(job->resume.iJobRunSeq, c.expected);
        EXPECT_EQ(job->expr.iJobRunSeq, c.expected);
        EXPECT_EQ(field(code, "sStatus"), "Waiting");
        EXPECT_EQ(field(code, "iJobRunSeq"), QString::number(c.expected));
    }
    // A job removed from the queue after its claim is not marked: the caller learns it is gone.
    EXPECT_FALSE(job->app.Update_Jobs_Que_Waiting(double(++code)));
    // The failed claim of job 205 leaves the number of the last good claim, 2, and the next check
    // shows that it adds no queue row.
    EXPECT_EQ(job->app.iJobRunSeq, cases[3].expected);
    EXPECT_EQ(repo->count("Sys_Jobs_Que", QString("iJobCode=%1").arg(code)), 0);
}

// Only a scheduled job that repeats keeps its queue row after completion; an immediate job (type
// 0) and a scheduled one that runs once lose theirs.
TEST_P(JobStatusTest, CompletionJournalsAndRemovesOrStandsBy)
{
    struct Case {
        int jobType;
        const char *runType;
        bool rowRemains;
    } cases[] = {{0, "", false}, {1, "Once", false}, {1, "Daily", true}};
    qint64 code = 300;
    for (const Case &c : cases) {
        queue(++code, {{"iJobType", c.jobType}, {"sRunType", c.runType}, {"iJobRunSeq", 1}});
        // One JobRun serves all three jobs, so its resume object is pointed at the current one.
        // The journal takes its counts, 7 and 2, from that object.
        job->resume.iJobCode = double(code);
        job->resume.iSrcAccCnt = 7;
        job->resume.iDestRejCnt = 2;
        job->app.Update_Jobs_Que_InProgress(double(code));
        EXPECT_EQ(field(code, "sStatus"), "In Progress");
        job->app.SetJobStage(double(code), 4);
        EXPECT_EQ(job->app.GetJobStage(double(code)), 4);
        job->app.Update_Jobs_Que_Complete(c.jobType, double(code));
        EXPECT_EQ(repo->count("Sys_Jobs_Jnl", QString("iJobCode=%1").arg(code)), 1);
        EXPECT_EQ(repo->rows(QString("select sStatus, iSrcAccCnt, iDestRejCnt from Sys_Jobs_Jnl where iJobCode=%1").arg(code)),
                  QStringList{"Completed|7|2"});
        // An empty date of the queue row is journaled as the zero date.
        SqlStatement q(repo->dm->Main());
        q.setSql(QString("select dtActivateDate from Sys_Jobs_Jnl where iJobCode=%1").arg(code));
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.wallClockValue(0).date, QDate(1899, 12, 30));
        EXPECT_EQ(repo->count("Sys_Jobs_Que", QString("iJobCode=%1").arg(code)), c.rowRemains ? 1 : 0);
        if (c.rowRemains) {
            EXPECT_EQ(field(code, "sStatus"), "Standby");
            // The row that stays is locked again, although it was queued unlocked.
            EXPECT_EQ(field(code, "iLocked"), "1");
            EXPECT_EQ(field(code, "iCalculated"), "0");
        }
    }
}

TEST_P(JobStatusTest, ParallelJobsHoldTheMainJob)
{
    queue(400, {{"iJobType", 1}});
    // A negative caller code marks a parallel job of main job 400; a positive one, as in the chain
    // test, names the previous job.
    queue(401, {{"iCallerJobCode", -400}, {"sStatus", "Error"}, {"iLocked", 1}});
    SqlStatement u(repo->dm->Main());
    u.setSql("update Sys_Jobs_Que set dtNextRunAt=:d, sProcSvr='SRV' where iJobCode=400");
    u.setWallClock(u"d", WallClock{QDate(2026, 1, 2), QTime(10, 0)});
    u.exec();
    // While 401 is in Error the main job is put off: its next run moves five minutes on, from
    // 10:00 to 10:05, and its server name is cleared.
    EXPECT_FALSE(job->app.CanMainJobRun(400, true));
    SqlStatement q(repo->dm->Main());
    q.setSql("select dtNextRunAt, sProcSvr from Sys_Jobs_Que where iJobCode=400");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.wallClockValue(0).time, QTime(10, 5));
    EXPECT_EQ(TRowSet::VariantText(q.value(1)), "");
    // Once 401 is no longer in Error, the same call lets the main job run and also unlocks 401.
    repo->exec("update Sys_Jobs_Que set sStatus='Submitted' where iJobCode=401");
    EXPECT_TRUE(job->app.CanMainJobRun(400, true));
    EXPECT_EQ(field(401, "iLocked"), "0");

    // Wait links: none armed passes at once; an armed link with no time left fails at once.
    EXPECT_TRUE(job->app.CheckIFHastoWait(400));
    // The armed link makes job 400 wait for 401. With a maximum of 0 the wait is over at once and
    // returns false.
    repo->insert("Sys_Jobs_Que_Prl", {{"iMainJobCode", 400}, {"iInvokedJobCode", 400}, {"iPrlJobCode", 401},
                                      {"iWaitforPrlJobs", 1}, {"iMaxWaittime", 0}});
    EXPECT_FALSE(job->app.CheckIFHastoWait(400));
    // A stopping service ends the wait within a second.
    repo->exec("update Sys_Jobs_Que_Prl set iMaxWaittime=10");
    // The flag is a local that the application object holds by pointer, so it has to live as long
    // as waits are made in this test.
    std::atomic<bool> stop{true};
    job->app.pStopRequested = &stop;
    // A stop request raises an exception, unlike a wait that runs out of time, which returns
    // false.
    EXPECT_THROW(job->app.CheckIFHastoWait(400), EVxError);
    // The parallel job, when done, clears the flags that name it; the waiting job goes on.
    job->app.UpdateJobHastoWaitToZero(401);
    EXPECT_EQ(repo->count("Sys_Jobs_Que_Prl", "iWaitforPrlJobs=0"), 1);
    // The stop flag is still set here, yet the call passes: with no armed link left there is no
    // wait to break off.
    EXPECT_TRUE(job->app.CheckIFHastoWait(400));
}

// Each job names its predecessor as caller, 502 to 501 and 501 to 500, and all three carry the
// whole chain in sJobsList.
TEST_P(JobStatusTest, ChainsAreReleased)
{
    queue(500, {{"iLocked", 0}, {"sJobsList", "500>501>502>"}});
    queue(501, {{"iLocked", 1}, {"iCallerJobCode", 500}, {"sJobsList", "500>501>502>"}});
    queue(502, {{"iLocked", 1}, {"iCallerJobCode", 501}, {"sJobsList", "500>501>502>"}});
    // Releases just the direct successor; 502 has to stay locked until 501 is done.
    job->app.UnlockNextJob(0, 0, 500);
    EXPECT_EQ(field(501, "iLocked"), "0");
    EXPECT_EQ(field(502, "iLocked"), "1");
    // Locks the head of the chain first, so that the unlock by the next call can be seen.
    repo->exec("update Sys_Jobs_Que set iLocked=1 where iJobCode=500");
    // Called for the last job with its caller 501, this must still reach 500, the head of the
    // chain, two steps up.
    job->app.UnlockMainJob(502, 501);
    EXPECT_EQ(field(500, "iLocked"), "0");
}

TEST_P(JobStatusTest, LogsAndErrorStatus)
{
    queue(600);
    // The engine's name is cut out of the message. The space that followed it stays, which is why
    // the expected text has two spaces after the prefix. The same call also sets the job's status
    // and locks its row.
    job->app.Log_ErrMsg("[Process]: ", EVxError("The Microsoft Jet database engine cannot open the file"), 600, "Error");
    EXPECT_EQ(repo->rows("select sMsgType, sMsg, sUser, sModule from Sys_Log where iJobCode=600"),
              QStringList{"Error|[Process]:  cannot open the file|Service|Service"});
    EXPECT_EQ(field(600, "sStatus"), "Error");
    EXPECT_EQ(field(600, "iLocked"), "1");
    // The message is cut to 1000 characters, prefix included, and the status passed in replaces
    // the earlier Error.
    job->app.Log_ErrMsg("[Process]: ", EVxError(QString(2000, 'x')), 600, "Suspended");
    EXPECT_EQ(repo->scalar("select max(length(sMsg)) from Sys_Log").toInt(), 1000);
    EXPECT_EQ(field(600, "sStatus"), "Suspended");
    job->app.Log_Msg(600, "note");
    EXPECT_EQ(repo->count("Sys_Log", "sMsgType='Log'"), 1);
    job->app.Insert_Imp_Log("Start", 1, 1, 600);
    EXPECT_EQ(repo->rows("select sActivity, sUser from Sys_Imp_Log"), QStringList{"Start|Service"});
    // The row is unlocked first, so that the lock checked below can only come from
    // Update_Jobs_Que_Error.
    repo->exec("update Sys_Jobs_Que set iLocked=0 where iJobCode=600");
    job->app.Update_Jobs_Que_Error(600);
    EXPECT_EQ(field(600, "sStatus"), "Error");
    EXPECT_EQ(field(600, "iLocked"), "1");
}

// The error is raised when the count reaches the cap: 1 counted against 1 raises, 0 against 0
// raises even uncounted, 1 against 2 does not.
TEST_P(JobStatusTest, RejectionCaps)
{
    struct Case {
        int cap;
        bool counted;
        bool raises;
    } cases[] = {{1, true, true}, {0, false, true}, {2, true, false}};
    for (const Case &c : cases) {
        // Each run counts from zero. If the rows already stored for job 700 were counted, the
        // third case would reach its cap of 2 and raise.
        JobRun run(*repo->dm, 700);
        run.app.iMaxLogErrors = c.cap;
        TdcRejected r;
        r.iJobCode = 700;
        r.iRuleCode = 9;
        r.sParam2 = QString(60, 'v');
        bool raised = false;
        try {
            run.app.Log_Bus_Err(&r, c.counted);
        } catch (const EVxError &e) {
            raised = true;
            EXPECT_EQ(e.message(), "[Business-Rules]:Maximum number of business validation rules has been reached");
        }
        EXPECT_EQ(raised, c.raises) << c.cap;
    }
    // All three rejections are stored, including the two that raised: the row is written although
    // the job is stopped.
    EXPECT_EQ(repo->count("Sys_Rejected"), 3);
    EXPECT_EQ(repo->scalar("select max(length(sParam2)) from Sys_Rejected").toInt(), 50);

    JobRun run(*repo->dm, 700);
    run.app.iMaxLogErrors = 2;
    run.app.Insert_On_DB_Error("T", "Insert", "ID", "", "", "1", "", "", QString(1200, 'e'));
    EXPECT_EQ(repo->scalar("select length(sError) from Sys_DB_Rejected").toInt(), 1000);
    // An error text that begins with the business-rule mark is passed on as an exception and not
    // stored as a database error, so the count stays at 1.
    EXPECT_THROW(run.app.Insert_On_DB_Error("T", "Insert", "ID", "", "", "1", "", "", "[Business-Rules]:x"), EVxError);
    EXPECT_EQ(repo->count("Sys_DB_Rejected"), 1);
    try {
        // The second stored error reaches the cap of 2. Its row is kept, and then the exception
        // ends the job.
        run.app.Insert_On_DB_Error("T", "Insert", "ID", "", "", "2", "", "", "dup");
        ADD_FAILURE();
    } catch (const EVxError &e) {
        EXPECT_EQ(e.message(), "Maximum number of database errors has been reached");
    }
    EXPECT_EQ(repo->count("Sys_DB_Rejected"), 2);
}

TEST_P(JobStatusTest, StatisticsAndResumeInformation)
{
    repo->exec("create table T_DEST (ID integer)");
    repo->addDestTable(1, "T_DEST", "Insert");
    repo->addDestField(1, 1, "ID", "INTEGER", "ID");
    auto tables = repo->buildTables(100);
    // The list holds plain pointers into tables, which must therefore outlive it.
    TDestTableList list{tables[0].get()};
    TucApplication &app = job->app;
    EXPECT_FALSE(app.isResume());
    // With no check-point the source position starts at 1, not 0.
    EXPECT_EQ(job->resume.iResumeSrcCnt, 1);
    // Creates the check-point row that Update_Resume_Job fills in at the commit point.
    app.Insert_Resume_Job(100, 0, 0);
    repo->insert("User_Sequences", {{"SEQUENCE_NAME", "CUST"}, {"SEQUENCE_ID", 10}});
    job->sequences.Add("CUST", std::make_unique<TSequence>("CUST", 100, 10, repo->dm->Admin(), false));
    // Two draws take the counter from 10 to 12, the value the check-point has to save.
    job->sequences.Find("CUST")->GetNextSeq();
    job->sequences.Find("CUST")->GetNextSeq();

    // A commit point: counts, check-point and counters go in after the destination commit.
    repo->dm->BeginBatch();
    tables[0]->iInserted = 3;
    job->resume.iCfgSeq = 1;
    job->resume.iSrcAccCnt = 3;
    job->resume.iResumeSrcCnt = 4;
    // Longer than the check-point keeps: 80 characters come back as 50 on resume.
    job->resume.sKey1 = QString(80, 'k');
    app.Insert_Jobs_Stats(100, 1, 3, 1, list);
    app.Update_Resume_Job();
    app.Update_Insert_Resume_Job_Seq();
    EXPECT_EQ(repo->count("Sys_Jobs_SrcCnt"), 0);  // queued until the commit point
    repo->dm->CommitBatch();
    tables[0]->iInserted = 5;
    // The second call passes running totals, not increments. The stored row is replaced, so it
    // reads 5 and 1, not the sum of both calls.
    app.Insert_Jobs_Stats(100, 1, 5, 1, list);
    app.Update_Insert_Resume_Job_Seq();
    repo->dm->CommitBatch();
    repo->dm->EndBatch();
    EXPECT_EQ(repo->rows("select iSourceCnt, iRejcted from Sys_Jobs_SrcCnt"), QStringList{"5|1"});
    EXPECT_EQ(repo->rows("select sTblName, iInserted from Sys_Jobs_DstCnt"), QStringList{"T_DEST|5"});
    EXPECT_EQ(repo->rows("select sSequenceName, iSequence from SysResumeJobsSeq"), QStringList{"CUST|12"});

    // The next run of the job finds the check-point and the counter.
    JobRun resumed(*repo->dm, 100);
    EXPECT_TRUE(resumed.app.isResume());
    EXPECT_EQ(resumed.resume.iCfgSeq, 1);
    EXPECT_EQ(resumed.resume.iResumeSrcCnt, 4);
    EXPECT_EQ(resumed.resume.sKey1, QString(50, 'k'));
    ASSERT_NE(resumed.sequences.Find("CUST"), nullptr);
    EXPECT_EQ(resumed.sequences.Find("CUST")->GetCurrentSeq(), "12");
    repo->dm->OpenJobCounts(100, 1, 1);
    auto again = repo->buildTables(100);
    // Fills fresh table objects from the stored statistics, after OpenJobCounts has opened them.
    // The accepted count becomes 5, the last total, and not the 3 set at the first commit point.
    resumed.app.Load_Jobs_Stats(100, {again[0].get()});
    EXPECT_EQ(again[0]->iInserted, 5);
    EXPECT_TRUE(again[0]->bFound);
    EXPECT_EQ(resumed.resume.iSrcAccCnt, 5);
    // The check-point and its counters lie in separate tables, so both deletes are needed to leave
    // nothing for a later run to resume.
    resumed.app.Delete_Resume_Job_info(100);
    resumed.app.Delete_Resume_Job_Seq(100);
    EXPECT_EQ(repo->count("Sys_Resume_Jobs"), 0);
    EXPECT_EQ(repo->count("SysResumeJobsSeq"), 0);
}

// Counter names of up to 100 characters (as User_Sequences holds them) go into the check-point
// whole and come back on resume.
TEST_P(JobStatusTest, CheckPointKeepsCounterNamesOfAHundredCharacters)
{
    // One name of 50 characters, one just over that and one at the full 100. The different letters
    // keep the sorted order fixed and would show names mixed up.
    const QStringList names{QString(50, 'A'), QString(51, 'B'), QString(100, 'C')};
    job->app.Insert_Resume_Job(100, 0, 0);
    for (const QString &name : names) {
        job->sequences.Add(name, std::make_unique<TSequence>(name, 100, 5, repo->dm->Admin(), false));
        job->sequences.Find(name)->GetNextSeq();
    }
    job->resume.iCfgSeq = 1;
    job->app.Update_Resume_Job();
    job->app.Update_Insert_Resume_Job_Seq();
    // No batch is open in this test, so the rows can be read without a CommitBatch. Each counter
    // started at 5 and was drawn once.
    EXPECT_EQ(repo->rows("select sSequenceName, iSequence from SysResumeJobsSeq order by sSequenceName"),
              (QStringList{names[0] + "|6", names[1] + "|6", names[2] + "|6"}));
    JobRun resumed(*repo->dm, 100);
    EXPECT_TRUE(resumed.app.isResume());
    for (const QString &name : names) {
        ASSERT_NE(resumed.sequences.Find(name), nullptr) << name.size();
        EXPECT_EQ(resumed.sequences.Find(name)->GetCurrentSeq(), "6");
    }
}

TEST_P(JobStatusTest, RunLogTable)
{
    EXPECT_EQ(JobLogTableName(7, 12), "QV_T7_V12");
    const QString table = JobLogTableName(1, 1);
    EXPECT_FALSE(repo->dm->TableExist(table));
    ASSERT_TRUE(repo->dm->CreateJobLog(table));
    EXPECT_TRUE(repo->dm->TableExist(table));
    // With the last argument false the object accepts the call but writes no row.
    TdcJobLog off(repo->dm.get(), 1, 1, false);
    off.InsertQVJobLog();
    EXPECT_EQ(repo->count(table), 0);
    TdcJobLog log(repo->dm.get(), 1, 1, true);
    // A run number of 0 is logged as 1, as the check on iJobRunSeq below shows.
    log.SetJobRunSeq(0);
    log.iJobCode = 100;
    log.sSrcKey1Value = QString(100, 'a');
    // One key fits the column exactly and the other is 50 characters too long. SQLite does not
    // enforce declared lengths, so the cut is checked on PostgreSQL alone.
    log.sDestKey1Value = QString(150, 'b');
    log.iCount = 1;
    log.InsertQVJobLog();
    EXPECT_EQ(repo->rows("select iJobRunSeq, length(sSrcKey1Value), length(sDestKey1Value) from " + table).size(), 1);
    EXPECT_EQ(repo->scalar("select iJobRunSeq from " + table).toInt(), 1);
    EXPECT_EQ(repo->scalar("select length(sSrcKey1Value) from " + table).toInt(), 100);
    // Where the column length holds, a long key is cut on the second attempt.
    if (GetParam() == Backend::Postgres)
        EXPECT_EQ(repo->scalar("select length(sDestKey1Value) from " + table).toInt(), 100);
}

// Runs every test above once on each database, with the backend as part of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, JobStatusTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
