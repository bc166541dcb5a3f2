// The job queue window's list on SQLite and PostgreSQL: the user's security filter, the "Delete"
// rule over real caller rows, the removal of a chain into the journal (a member a server holds
// is refused and named), the journal's zero dates, "No" writing nothing, a removal that waits
// for a server's uncommitted claim and then refuses, and a failing log row undoing the job's
// move.
#include "ScheduleFixture.h"
#include "client/jobs/ucJobQueue.h"
#include "common/ucAppConstants.h"

#include <QThread>
#include <future>
#include <thread>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

class JobQueueTest : public ScheduleFixture {
protected:
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        addTemplate(1, 1, "Load customers", "Ready");
        queue = std::make_unique<TJobQueue>(*dm);
    }
    // An immediate job.
    void job(int code, const QString &status = "Submitted", int caller = 0, int locked = 0, const QString &list = {})
    {
        addJob({.code = code, .status = status, .caller = caller, .jobsList = list.isNull() ? QString::number(code) : list,
                .locked = locked, .jobType = 0, .runSeq = 2});
    }
    void select(int code)
    {
        queue->Open();
        ASSERT_TRUE(queue->LocateJob(code)) << code;
    }
    QStringList listed()
    {
        QStringList out;
        TQueryDataSet &ds = queue->DataSet();
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.Text("iJobCode");
        ds.First();
        return out;
    }
    QStringList journalCodes() { return column("select iJobCode from Sys_Jobs_Jnl order by iJobCode"); }
    QStringList logRows()
    {
        return column("select iJobCode || ' ' || sActivity || ' ' || sProcSvr || ' ' || sUser || ' ' || iJobRunSeq "
                      "from Sys_Imp_Log order by iJobCode");
    }
    QStringList column(const QString &sql)
    {
        QStringList out;
        TRowSet r = row(sql);
        for (r.First(); !r.Eof(); r.Next())
            out << r.Text(r.FieldNames().first());
        return out;
    }
    std::unique_ptr<TJobQueue> queue;
};

} // namespace

TEST_P(JobQueueTest, ListsTheImmediateJobsTheUserMaySee)
{
    queue->Open();
    TJobQueueButtons b = queue->Buttons();
    EXPECT_FALSE(b.view || b.exportList || b.remove);
    EXPECT_EQ(b.jobCount, "Job Count: 0");

    const int level = dm->_iclass_level.toInt();
    addTemplate(2, 1, "Secret orders", "Ready");
    exec(QStringLiteral("update Imp_Main set iclass_level = %1 where iMainCode = 2").arg(level + 1));
    addTemplate(3, 1, "Caveat orders", "Ready");
    exec("update Imp_Main set icaveat_id = 977 where iMainCode = 3");
    job(10);
    addJob({.code = 11, .mainCode = 2, .jobType = 0});
    addJob({.code = 12, .mainCode = 3, .jobType = 0});
    addJob({.code = 13, .jobType = 1});  // scheduled
    job(14, "Error");
    queue->Refresh();
    EXPECT_EQ(listed(), (QStringList{"10", "14"}));
    b = queue->Buttons();
    EXPECT_TRUE(b.view && b.exportList);
    EXPECT_EQ(b.jobCount, "Job Count: 2");

    // The refresh keeps the current job; when it has gone the list stands on its first row.
    ASSERT_TRUE(queue->LocateJob(14));
    EXPECT_TRUE(queue->Refresh());
    EXPECT_EQ(queue->DataSet().Integer("iJobCode"), 14);
    exec("delete from Sys_Jobs_Que where iJobCode = 14");
    EXPECT_FALSE(queue->Refresh());
    EXPECT_EQ(queue->DataSet().Integer("iJobCode"), 10);
}

TEST_P(JobQueueTest, DeleteFollowsStatusLockAndTheCallersRow)
{
    struct Case {
        const char *status;
        int locked;
        int caller;       // the job's iCallerJobCode
        bool callerQueued;  // a queue row with the caller's code (its absolute value)
        bool remove;
    };
    const Case cases[] = {
        {"Submitted", 0, 0, false, true},
        {"Submitted", 0, 5, true, true},
        {"Submitted", 1, 5, true, false},   // a serial follower waiting for its queued caller
        {"Submitted", 1, 5, false, true},   // ... whose caller has left
        {"Submitted", 1, 0, false, true},   // a main job a server has claimed
        {"Error", 1, -5, true, false},      // a parallel member whose main job is queued
        {"Error", 1, -5, false, true},
        {"Suspended", 1, 5, false, true},
        {"Error", 0, 0, false, false},
        {"Suspended", 0, 0, false, false},
        {"In Progress", 1, 0, false, false},
        {"Waiting", 1, 0, false, false},
        {"Completed", 1, 0, false, false},
        {"Submitted", 2, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 locked %2 caller %3 queued %4")
                         .arg(c.status)
                         .arg(c.locked)
                         .arg(c.caller)
                         .arg(c.callerQueued)
                         .toStdString());
        exec("delete from Sys_Jobs_Que");
        if (c.callerQueued)
            job(5, "In Progress");
        job(50, c.status, c.caller, c.locked);
        select(50);
        EXPECT_EQ(queue->Buttons().remove, c.remove);
        EXPECT_EQ(TJobQueue::CanRemove(c.status, c.locked, !c.callerQueued), c.remove);
    }
}

TEST_P(JobQueueTest, AChainMovesToTheJournalExceptTheJobAServerHolds)
{
    const QString machine = GetComputerNameUpper();
    for (const QString held : {"In Progress", "Waiting"}) {
        SCOPED_TRACE(held.toStdString());
        for (const char *table : {"Sys_Jobs_Que", "Sys_Jobs_Jnl", "Sys_Imp_Log"})
            exec(QStringLiteral("delete from %1").arg(table));
        job(1, "Submitted", 0, 0, "1>2>3");
        job(2, held, 1, 1, "1>2>3");
        job(3, "Submitted", 2, 1, "1>2>3");
        select(1);
        prompter.answerNextQuestion(mrYes);
        prompter.closeNextMessage(TMessageBoxClose::Button);
        EXPECT_TRUE(queue->RemoveChain());
        EXPECT_EQ(journalCodes(), (QStringList{"1", "3"}));
        EXPECT_EQ(listed(), QStringList{"2"});
        EXPECT_EQ(logRows(), (QStringList{"1 Remove " + machine + " ADMIN 2", "3 Remove " + machine + " ADMIN 2"}));
        EXPECT_EQ(errorTexts().first(), "Job(s) [ 1>2>3 ] will be moved to the job journal, are you sure?");
        EXPECT_EQ(errorTexts().last(), "Job [2] " + held);
        EXPECT_TRUE(prompter.scriptDone());
    }
}

TEST_P(JobQueueTest, NoWritesNothingAndANeverStartedJobGetsZeroDates)
{
    job(7);
    select(7);
    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(queue->RemoveChain());
    EXPECT_TRUE(queued(7));
    EXPECT_TRUE(journalCodes().isEmpty());
    EXPECT_TRUE(logRows().isEmpty());

    // A client whose other logs go to files only still records the removal.
    dm->bDBLog = false;
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(queue->RemoveChain());
    EXPECT_FALSE(queued(7));
    EXPECT_EQ(logRows().size(), 1);
    SqlStatement q(*dm->dbMain);
    q.setSql("select dtProcStarted, dtProcCompleted, dtSubmited, sStatus, iLocked, sJobsList, iJobRunSeq "
             "from Sys_Jobs_Jnl where iJobCode = 7");
    q.exec();
    ASSERT_TRUE(q.next());
    const WallClock zero{QDate(1899, 12, 30), QTime(0, 0)};
    for (int c : {0, 1}) {
        EXPECT_EQ(q.wallClockValue(c).date, zero.date) << c;
        EXPECT_EQ(q.wallClockValue(c).time, zero.time) << c;
    }
    EXPECT_EQ(q.value(3).toString(), "Submitted");
    EXPECT_EQ(q.value(5).toString(), "7");
    EXPECT_EQ(q.value(6).toInt(), 2);
}

TEST_P(JobQueueTest, RemovalWaitsForAServersUncommittedClaimThenRefuses)
{
    if (GetParam() != Backend::Postgres)
        GTEST_SKIP() << "row locks that make a reader wait are PostgreSQL's; SQLite has one writer at a time";
    job(9);
    std::promise<void> claimed;
    std::promise<void> waitSeen;
    std::thread server([&] {
        std::unique_ptr<DbConnection> svr = inst.repo.open();
        std::unique_ptr<DbConnection> watch = inst.repo.open();
        svr->beginTransaction();
        svr->exec("update Sys_Jobs_Que set sStatus = 'In Progress' where iJobCode = 9");
        claimed.set_value();
        // Commits once the removal waits for the row (a lock not granted), as a server would
        // finish its claim while the client is reading.
        for (int i = 0; i < 6000; ++i) {
            SqlStatement q(*watch);
            q.setSql("select count(*) from pg_locks where not granted");
            q.exec();
            if (q.next() && q.value(0).toInt() > 0) {
                waitSeen.set_value();
                break;
            }
            QThread::msleep(10);
        }
        svr->commit();
    });
    claimed.get_future().wait();
    const TJobQueue::TRemoveResult r = queue->RemoveJob(9);
    server.join();
    auto seen = waitSeen.get_future();
    EXPECT_EQ(seen.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the removal did not wait";
    EXPECT_EQ(int(r.outcome), int(TJobQueue::TRemoval::Refused));
    EXPECT_EQ(r.status, "In Progress");
    EXPECT_TRUE(queued(9));
    EXPECT_TRUE(journalCodes().isEmpty());
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_P(JobQueueTest, AFailingLogRowLeavesTheJobQueuedAndUnjournaled)
{
    job(4);
    job(6);
    exec("drop table Sys_Imp_Log");
    EXPECT_ANY_THROW(queue->RemoveJob(4));
    EXPECT_TRUE(queued(4));
    EXPECT_TRUE(journalCodes().isEmpty());
    // The connection is usable again: a job without one is gone.
    EXPECT_EQ(int(queue->RemoveJob(99).outcome), int(TJobQueue::TRemoval::Gone));
}

TEST_P(JobQueueTest, AJobCodeThatIsNoNumberStopsTheChain)
{
    job(1, "Submitted", 0, 0, "1>x>3");
    job(3, "Submitted", 0, 0, "3");
    select(1);
    prompter.answerNextQuestion(mrYes);
    EXPECT_ANY_THROW(queue->RemoveChain());
    EXPECT_EQ(journalCodes(), QStringList{"1"});
    EXPECT_TRUE(queued(3));
}

INSTANTIATE_TEST_SUITE_P(Backends, JobQueueTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
