// The scheduled jobs list on SQLite and PostgreSQL: the refresh keeps the current job, the
// command states per status and lock, lock and unlock with their log rows, delete of a job and
// of a chain (a member a server took after the refresh is kept and named), the edit-mode
// refusal, and the server mask the affinity window gets.
#include "ScheduleFixture.h"
#include "client/shell/ucScheduledJobs.h"
#include "common/ucAppConstants.h"

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

class ScheduledJobsTest : public ScheduleFixture {
protected:
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        addTemplate(1, 1, "Load customers", "Ready");
        jobs = std::make_unique<TScheduledJobs>(state, *dm);
    }
    void selectJob(int code)
    {
        jobs->Refresh();
        ASSERT_TRUE(jobs->LocateJob(code)) << code;
    }
    QStringList logRows()
    {
        QStringList out;
        vx::TRowSet r = row("select iJobCode, sActivity, sProcSvr, sUser from Sys_Imp_Log");
        for (r.First(); !r.Eof(); r.Next())
            out << r.Text("iJobCode") + " " + r.Text("sActivity") + " " + r.Text("sProcSvr") + " " + r.Text("sUser");
        out.sort();  // rows of one second have no order
        return out;
    }
    std::unique_ptr<TScheduledJobs> jobs;
};

} // namespace

TEST_P(ScheduledJobsTest, RefreshKeepsTheCurrentJobByItsCode)
{
    addJob({.code = 10});
    addJob({.code = 20});
    addJob({.code = 30});
    selectJob(20);
    addJob({.code = 5});  // a row before it: the position moves, the job stays current
    jobs->Refresh();
    EXPECT_EQ(jobs->DataSet().Integer("iJobCode"), 20);
    exec("delete from Sys_Jobs_Que where iJobCode = 20");
    jobs->Refresh();
    EXPECT_EQ(jobs->DataSet().Integer("iJobCode"), 5);
    // Immediate jobs are not listed.
    addJob({.code = 40, .jobType = 0});
    EXPECT_FALSE(jobs->LocateJob(40));
    // A job that is not listed (a journal box of the chart) leaves the current job as it was.
    ASSERT_TRUE(jobs->LocateJob(30));
    EXPECT_FALSE(jobs->LocateJob(40));
    EXPECT_EQ(jobs->DataSet().Integer("iJobCode"), 30);
}

TEST_P(ScheduledJobsTest, CommandStatesFollowStatusAndLock)
{
    struct Case {
        const char *status;
        int locked;
        bool lock;
        const char *caption;
        int tag, image;
        bool remove, affinity;
    };
    const Case cases[] = {
        {"Standby", 0, true, "Lock Job", 1, 88, true, true},
        {"Standby", 1, true, "Unlock", 0, 82, true, true},
        {"Error", 1, true, "Unlock", 0, 82, true, true},
        {"Suspended", 1, true, "Unlock", 0, 82, true, true},
        {"Expired", 0, false, "", -1, -1, true, false},
        {"Error", 0, false, "", -1, -1, true, false},
        {"In Progress", 0, false, "", -1, -1, false, false},
        {"Waiting", 1, false, "", -1, -1, false, false},
    };
    int code = 100;
    for (const Case &c : cases) {
        addJob({.code = ++code, .status = c.status, .locked = c.locked});
        selectJob(code);
        const TJobCommandStates s = jobs->CommandStates();
        SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.locked));
        EXPECT_TRUE(s.details);
        EXPECT_TRUE(s.exportList);
        EXPECT_EQ(s.lock, c.lock);
        EXPECT_EQ(s.lockCaption, c.caption);
        EXPECT_EQ(s.lockTag, c.tag);
        EXPECT_EQ(s.lockImage, c.image);
        EXPECT_EQ(s.remove, c.remove);
        EXPECT_EQ(s.affinity, c.affinity);
    }
    exec("delete from Sys_Jobs_Que");
    jobs->Refresh();
    EXPECT_FALSE(jobs->CommandStates().details);
}

TEST_P(ScheduledJobsTest, LockAndUnlockLogTheMachineName)
{
    addJob({.code = 7, .runSeq = 3});
    selectJob(7);
    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(jobs->SetJobLock(1));
    EXPECT_EQ(count("select iLocked from Sys_Jobs_Que where iJobCode = 7"), 0);

    prompter.answerNextQuestion(mrYes);
    ASSERT_TRUE(jobs->SetJobLock(1));
    EXPECT_EQ(count("select iLocked from Sys_Jobs_Que where iJobCode = 7"), 1);
    EXPECT_TRUE(errorTexts().last().contains("disabled")) << errorTexts().last().toStdString();
    EXPECT_EQ(jobs->CommandStates().lockCaption, "Unlock");
    prompter.answerNextQuestion(mrCancel);  // any answer but "No" goes on
    ASSERT_TRUE(jobs->SetJobLock(0));
    EXPECT_EQ(count("select iLocked from Sys_Jobs_Que where iJobCode = 7"), 0);

    const QString machine = GetComputerNameUpper();
    EXPECT_FALSE(machine.isEmpty());
    EXPECT_EQ(logRows(), (QStringList{"7 Disable " + machine + " ADMIN", "7 Enable " + machine + " ADMIN"}));
    EXPECT_EQ(count("select iJobRunSeq from Sys_Imp_Log where sActivity = 'Disable'"), 3);
}

TEST_P(ScheduledJobsTest, LockLandsOnlyOnTheRowAsListed)
{
    // The row changes after the list was read: a server takes the job (its end of run would
    // reset the lock), or another client locks or removes it. Nothing is written and the
    // person is told why.
    struct Case {
        const char *what;
        const char *change;
        int tag;
        const char *message;
        int lockAfter;
    } cases[] = {
        {"taken by a server", "update Sys_Jobs_Que set sStatus = 'In Progress' where iJobCode = 7", 1,
         "Job In Progress", 0},
        {"locked meanwhile", "update Sys_Jobs_Que set iLocked = 1 where iJobCode = 7", 1, "Job already locked", 1},
        {"unlocked meanwhile", "update Sys_Jobs_Que set iLocked = 0 where iJobCode = 7", 0, "Job already unlocked",
         0},
        {"removed", "delete from Sys_Jobs_Que where iJobCode = 7", 1, "Job no longer queued", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec("delete from Sys_Jobs_Que");
        addJob({.code = 7, .locked = c.tag == 1 ? 0 : 1});
        selectJob(7);
        inst.repo.open()->exec(c.change);
        prompter.answerNextQuestion(mrYes);
        EXPECT_FALSE(jobs->SetJobLock(c.tag));
        EXPECT_EQ(errorTexts().last(), c.message);
        if (c.lockAfter >= 0)
            EXPECT_EQ(count("select iLocked from Sys_Jobs_Que where iJobCode = 7"), c.lockAfter);
        EXPECT_EQ(logRows(), QStringList());
    }
}

TEST_P(ScheduledJobsTest, DeleteRemovesAJobWithItsWaitRowsUnlessAServerHasIt)
{
    addJob({.code = 7, .jobsList = "7"});
    addWait(1, 0, 7);
    selectJob(7);
    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(jobs->DeleteJob());
    EXPECT_TRUE(queued(7));

    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(jobs->DeleteJob());
    EXPECT_FALSE(queued(7));
    EXPECT_EQ(count("select count(*) from SYS_JOBS_QUE_PRL where IPRLJOBCODE = 7"), 0);
    EXPECT_EQ(logRows().size(), 1);
    EXPECT_TRUE(logRows().first().startsWith("7 Delete "));
    // Deleted scheduled jobs are not journaled.
    EXPECT_EQ(count("select count(*) from Sys_Jobs_Jnl"), 0);

    // A row with an empty job list is deleted alone.
    addJob({.code = 8});
    addJob({.code = 9});
    selectJob(8);
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(jobs->DeleteJob());
    EXPECT_FALSE(queued(8));
    EXPECT_TRUE(queued(9));

    // A server takes the job after the list was read: the delete keeps it and names the status.
    selectJob(9);
    inst.repo.open()->exec("update Sys_Jobs_Que set sStatus = 'Waiting' where iJobCode = 9");
    prompter.answerNextQuestion(mrYes);
    EXPECT_FALSE(jobs->DeleteJob());
    EXPECT_TRUE(queued(9));
    EXPECT_EQ(errorTexts().last(), "Job Waiting");
    EXPECT_EQ(logRows().size(), 2);  // no log row for the job kept
}

TEST_P(ScheduledJobsTest, ChainDeleteKeepsAMemberTakenAfterTheRefresh)
{
    for (int code : {21, 22, 23})
        addJob({.code = code, .caller = code == 21 ? 0 : code - 1, .jobsList = "21>22>23"});
    addJob({.code = 24, .caller = -21, .jobsList = "21>22>23"});  // not listed: kept
    addWait(21, 23, 24);
    addWait(21, 22, 22);
    selectJob(22);
    auto other = inst.repo.open();
    other->exec("update Sys_Jobs_Que set sStatus = 'In Progress' where iJobCode = 23");

    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(jobs->DeleteJob());
    EXPECT_TRUE(queued(21));
    EXPECT_TRUE(errorTexts().last().contains("linked to other jobs")) << errorTexts().last().toStdString();

    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(jobs->DeleteJob());
    EXPECT_FALSE(queued(21));
    EXPECT_FALSE(queued(22));
    EXPECT_TRUE(queued(23));
    EXPECT_TRUE(queued(24));
    EXPECT_EQ(errorTexts().last(), "Job [23] In Progress");
    EXPECT_EQ(count("select count(*) from SYS_JOBS_QUE_PRL where IPRLJOBCODE = 22"), 0);
    EXPECT_EQ(count("select count(*) from SYS_JOBS_QUE_PRL where IPRLJOBCODE = 24"), 1);
    EXPECT_EQ(logRows().size(), 2);
}

TEST_P(ScheduledJobsTest, DeleteIsRefusedWhileATemplateIsEdited)
{
    addJob({.code = 7, .status = "Expired", .jobsList = "7"});
    selectJob(7);
    dm->bEditTransaction = true;
    EXPECT_FALSE(jobs->DeleteJob());
    dm->bEditTransaction = false;
    EXPECT_TRUE(queued(7));
    EXPECT_EQ(errorTexts().last(), dm->Get_Message(70));
    // An expired job can be deleted although it cannot be locked.
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(jobs->DeleteJob());
    EXPECT_FALSE(queued(7));
}

TEST_P(ScheduledJobsTest, TitleClicksSortBothWaysAndShareTheTemplateListsDirection)
{
    addJob({.code = 1, .status = "Standby"});
    addJob({.code = 2, .status = "Error"});
    addJob({.code = 3, .status = "Expired"});
    jobs->Refresh();
    jobs->RememberStatement();
    auto statuses = [this] {
        QStringList out;
        TQueryDataSet &ds = jobs->DataSet();
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.Text("sStatus");
        return out;
    };
    QString order, field;
    ASSERT_TRUE(jobs->Sort("sStatus", order, field));
    EXPECT_EQ(statuses(), (QStringList{"Error", "Expired", "Standby"}));
    EXPECT_TRUE(jobs->DataSet().SQL().contains("order by A.sStatus ASC")) << jobs->DataSet().SQL().toStdString();
    EXPECT_EQ(field, "sStatus");
    ASSERT_TRUE(jobs->Sort("sStatus", order, field));
    EXPECT_EQ(statuses(), (QStringList{"Standby", "Expired", "Error"}));
    EXPECT_EQ(order, "DESC");
    // After an ascending sort of the template list the first click sorts descending.
    order = "ASC";
    ASSERT_TRUE(jobs->Sort("iJobCode", order, field));
    EXPECT_EQ(jobs->DataSet().Integer("iJobCode"), 3);
    EXPECT_EQ(TScheduledJobs::SortField("iLocked"), "A.iLocked");
    EXPECT_EQ(TScheduledJobs::SortField("sName"), "sName");
    EXPECT_FALSE(jobs->Sort("sName desc; delete from Sys_Jobs_Que", order, field));
}

TEST_P(ScheduledJobsTest, ServerMaskIsTheLowestOverAllServers)
{
    const QString zeros(32, u'0');
    exec("delete from Sys_Proc_Svr");
    EXPECT_EQ(TScheduledJobs::GetServerAffinity(*dm->dbMain, "NONE"), zeros);
    struct Server {
        int code;
        const char *mask;
    };
    for (const Server &s : {Server{1, "00000000000000000000000000001111"}, Server{2, "0110"},
                            Server{3, "11111111111111111111111111111111"}})
        exec(QStringLiteral("insert into Sys_Proc_Svr (iServerCode, sProcSvr, sProcessAffinity) values (%1, 'S%1', '%2')")
                 .arg(s.code)
                 .arg(s.mask));
    // The name does not narrow the rows.
    EXPECT_EQ(TScheduledJobs::GetServerAffinity(*dm->dbMain, "S3"), QString(29, u'0') + "110");

    struct Pad {
        const char *stored, *shown;
    };
    for (const Pad &p : {Pad{"", "00000000000000000000000000000000"}, Pad{"101", "00000000000000000000000000000101"},
                         Pad{"1111111111111111111111111111111101", "11111111111111111111111111111101"}})
        EXPECT_EQ(TScheduledJobs::AffinityText(p.stored), p.shown) << p.stored;
    EXPECT_EQ(TScheduledJobs::SplitJobsList(" 1> 2>>3 "), (QStringList{"1", "2", "3"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, ScheduledJobsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
