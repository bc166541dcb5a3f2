// The job managers' logic on SQLite and the PostgreSQL test server: promotion swaps two rows'
// types, Lock and Unlock act on the master only, the polling interval's limits, and every change
// refused while a template is open for editing.
#include "AdministrationFixture.h"
#include "client/shell/ucJobManagers.h"

using namespace shelltest;
using namespace vx::client;

namespace {

// Three job managers, one master and two slaves, with a list that has already been read. Tests
// that change the table by SQL afterwards work against a list that is out of date.
class JobManagers : public AdministrationFixture {
protected:
    void SetUp() override
    {
        AdministrationFixture::SetUp();
        struct Row {
            const char *name, *type, *locked, *status;
            // The master is unlocked and Processing, the slaves are locked and Idle. Promotion has
            // to move these two columns together with the type.
            int order;
        } rowsToAdd[] = {
            {"M1", "Master", "No", "Processing", 1},
            {"S2", "Slave2", "Yes", "Idle", 2},
            {"S3", "Slave3", "Yes", "Idle", 3},
        };
        for (const Row &r : rowsToAdd)
            exec(QString("insert into Sys_Proc_Broker (sProcSvr, sBrokerType, sLocked, sStatus, iOrder, iPollEvery) "
                         "values ('%1', '%2', '%3', '%4', %5, 10)")
                     .arg(r.name, r.type, r.locked, r.status)
                     .arg(r.order));
        // Created only after the base set-up, which provides dm, and refreshed after the inserts
        // so that the list holds the three rows.
        managers = std::make_unique<TJobManagers>(*dm);
        managers->Refresh();
    }
    // Reads the table and not the managers' list, and joins type, lock and status so that one
    // comparison covers what promotion and locking change.
    QString row(const QString &name)
    {
        vx::TRowSet r = rows("select * from Sys_Proc_Broker where sProcSvr = '" + name + "'");
        return r.Text("sBrokerType") + "/" + r.Text("sLocked") + "/" + r.Text("sStatus");
    }
    std::unique_ptr<TJobManagers> managers;
};

TEST_P(JobManagers, PromotionSwapsTheTypesOfTheMasterAndThePromotedRow)
{
    EXPECT_EQ(managers->List().Text("sProcSvr"), "M1");  // "Master" sorts first
    // Locate chooses the row that the buttons and the actions below refer to.
    ASSERT_TRUE(managers->Locate("S3"));
    const TJobManagerButtons b = managers->UpdateButtons();
    EXPECT_TRUE(b.promote);
    EXPECT_FALSE(b.lock);
    // Refused because S3 is not the master. No answer has been prepared, as the refusal must come
    // before the question.
    EXPECT_FALSE(managers->LockMaster());

    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(managers->Promote());
    EXPECT_EQ(row("S3"), "Slave3/Yes/Idle");
    prompter.answerNextQuestion(mrYes);
    ASSERT_TRUE(managers->Promote());
    EXPECT_EQ(prompter.shown().back().text, message(76));
    EXPECT_EQ(row("S3"), "Master/No/Processing");
    // The old master takes over the promoted row's type and becomes locked and Idle, while S2
    // keeps its own values.
    EXPECT_EQ(row("M1"), "Slave3/Yes/Idle");
    EXPECT_EQ(row("S2"), "Slave2/Yes/Idle");
    // The list has been read again: S3 now sorts first as "Master", and the lock button is enabled
    // for it.
    EXPECT_EQ(managers->List().Text("sProcSvr"), "S3");
    EXPECT_TRUE(managers->UpdateButtons().lock);
    // The action names the type S3 had before the promotion.
    EXPECT_EQ(actions(), QStringList({"Promote|Job Manager \"S3\" [Slave3] to master "}));
}

TEST_P(JobManagers, PromotionAfterAnotherWindowPromotedLeavesOneMaster)
{
    ASSERT_TRUE(managers->Locate("S2"));
    // Another administrator promotes S3 after this list was read.
    exec("update Sys_Proc_Broker set sBrokerType = 'Master', sLocked = 'No', sStatus = 'Processing' "
         "where sProcSvr = 'S3'");
    exec("update Sys_Proc_Broker set sBrokerType = 'Slave3', sLocked = 'Yes', sStatus = 'Idle' where sProcSvr = 'M1'");
    prompter.answerNextQuestion(mrYes);
    // The list still shows M1 as master, so Promote has to look up the present master in the
    // table. S2 then swaps with S3, which becomes Slave2, and M1 keeps Slave3. Swapping with M1 as
    // listed would leave both S2 and S3 as masters.
    ASSERT_TRUE(managers->Promote());
    EXPECT_EQ(text("select count(*) from Sys_Proc_Broker where sBrokerType = 'Master'"), "1");
    EXPECT_EQ(row("S2"), "Master/No/Processing");
    EXPECT_EQ(row("S3"), "Slave2/Yes/Idle");
    EXPECT_EQ(row("M1"), "Slave3/Yes/Idle");
}

TEST_P(JobManagers, LockAndUnlockTheMasterKeepOtherColumns)
{
    ASSERT_TRUE(managers->Locate("M1"));
    EXPECT_EQ(managers->UpdateButtons().lockCaption, "Lock");
    EXPECT_FALSE(managers->UpdateButtons().promote);
    // The master cannot be promoted, which is refused without a question.
    EXPECT_FALSE(managers->Promote());
    // The job manager stamps its poll after the list was read.
    exec("update Sys_Proc_Broker set iClientCnt = 7 where sProcSvr = 'M1'");
    prompter.answerNextQuestion(mrYes);
    ASSERT_TRUE(managers->LockMaster());
    // The stored message marks its line breaks with #CRLF, and the prompt shows real ones.
    EXPECT_EQ(prompter.shown().back().text, message(74).replace(" #CRLF ", "\r\n"));
    EXPECT_EQ(row("M1"), "Master/Yes/Idle");
    // The list was read before the count became 7. Locking may write only its own columns, because
    // writing back the whole listed row would undo the change.
    EXPECT_EQ(text("select iClientCnt from Sys_Proc_Broker where sProcSvr = 'M1'"), "7");
    EXPECT_EQ(managers->UpdateButtons().lockCaption, "Unlock");
    prompter.answerNextQuestion(mrYes);
    // The same call now unlocks, since the master is locked: it turns the state round and puts
    // Processing back.
    ASSERT_TRUE(managers->LockMaster());
    EXPECT_EQ(prompter.shown().back().text, message(75).replace(" #CRLF ", "\r\n"));
    EXPECT_EQ(row("M1"), "Master/No/Processing");
    EXPECT_EQ(actions(), QStringList({"Lock|Locked Job Manager M1", "Unlock|Unlocked Job Manager M1"}));
}

TEST_P(JobManagers, PollingIntervalLimits)
{
    ASSERT_TRUE(managers->Locate("S2"));
    struct Case {
        const char *typed;
        int message;  // 0: written
    } cases[] = {{"4", 82}, {"301", 83}, {"5", 0}, {"300", 0}};
    // Both limits belong to the range: 5 and 300 are written, 4 and 301 are refused with a message
    // for the lower and the upper limit.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        boxes();
        prompter.answerNextInput(mrOk, c.typed);
        EXPECT_EQ(managers->ChangePollingInterval(), c.message == 0);
        if (c.message)
            EXPECT_EQ(boxes().last(), message(c.message));
        else
            EXPECT_EQ(text("select iPollEvery from Sys_Proc_Broker where sProcSvr = 'S2'"), c.typed);
    }
    EXPECT_EQ(prompter.shown().back().caption, " Job Manager On S2");  // shown after one blank
    EXPECT_EQ(prompter.shown().back().text, "New Polling Interval (Sec)");
    prompter.answerNextInput(mrOk, "ten");
    // Text that is not a number raises an error, unlike a number out of range, which gives a
    // message and false.
    EXPECT_THROW(managers->ChangePollingInterval(), vx::EVxError);
    prompter.answerNextInput(mrCancel);
    EXPECT_FALSE(managers->ChangePollingInterval());
    EXPECT_EQ(text("select iPollEvery from Sys_Proc_Broker where sProcSvr = 'S2'"), "300");
    // One action each for the 5 and the 300. Refused, unreadable and cancelled entries leave none.
    EXPECT_EQ(actions().size(), 2);
}

TEST_P(JobManagers, EveryChangeIsRefusedWhileATemplateIsOpenForEditing)
{
    dm->bEditTransaction = true;
    // Each action is tried on a row that would otherwise allow it, the lock on the master and the
    // promotion on a slave, so only the open template can be the reason for refusing.
    ASSERT_TRUE(managers->Locate("M1"));
    EXPECT_FALSE(managers->LockMaster());
    ASSERT_TRUE(managers->Locate("S2"));
    EXPECT_FALSE(managers->Promote());
    EXPECT_FALSE(managers->ChangePollingInterval());
    // One message per attempt and no question: the check comes before the user is asked anything.
    EXPECT_EQ(boxes(), QStringList({message(70), message(70), message(70)}));
    EXPECT_EQ(row("M1"), "Master/No/Processing");
    EXPECT_EQ(row("S2"), "Slave2/Yes/Idle");
    EXPECT_TRUE(actions().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Repositories, JobManagers, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace

// VerantixMgr on the SQLite repository: while the master row is locked the job manager assigns
// nothing, over more than two of its polls; unlocked, it assigns the queued job.
#include "common/ucSysConfig.h"
#include "common/vxSqlStatement.h"

#include <QDir>
#include <QProcess>
#include <optional>

namespace {

// Runs the real job manager program against the test's repository while the inherited managers
// object plays the administrator. Both sides meet only in the tables: the lock and the queue go
// one way, the poll stamp and the assigned server the other.
class JobManagerService : public JobManagers {
protected:
    QString lastPoll() { return text("select dtLastPoll from Sys_Proc_Broker where sProcSvr = 'MGRADM'"); }
    // Waits for the job manager to finish `polls` more cycles.
    bool waitForPolls(int polls)
    {
        for (int i = 0; i < polls; ++i) {
            // A cycle is recognised by a changed dtLastPoll. The wait also ends when the program
            // stops, and the second state check turns that into a failure.
            const QString before = lastPoll();
            if (!vxtest::waitUntil([&] { return lastPoll() != before || mgr.state() != QProcess::Running; }, 60, 100)
                || mgr.state() != QProcess::Running)
                return false;
        }
        return true;
    }
    QString assignedTo() { return text("select sProcSvr from Sys_Jobs_Que where iJobCode = 1"); }

    // Declared before mgr and so destroyed after it: the process is gone before its folder is
    // removed.
    vxtest::TempDir mgrRoot;
    QProcess mgr;
};

TEST_P(JobManagerService, LockingTheMasterStopsAssignmentUntilUnlocked)
{
    // The fixture's three rows must go, so that MGRADM is the only master. It polls every second
    // to keep the test short.
    exec("delete from Sys_Proc_Broker");
    exec("insert into Sys_Proc_Broker (sProcSvr, sBrokerType, sLocked, sStatus, iOrder, iPollEvery) "
         "values ('MGRADM', 'Master', 'No', 'Processing', 1, 1)");
    // An idle, unlocked server whose priorities 1 to 10 include the job's 3, so that only the
    // locked master can hold the job back.
    exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iFmPriority, iToPriority, sStatus, iThreads, sLocked) "
         "values (1, 'SVR_A', 1, 10, 'Idle', 2, 'No')");
    // The list still holds the fixture's rows, and Locate could not find MGRADM in it.
    managers->Refresh();

    // The job manager's installation: its configuration names the client's repository file.
    const QString cfgRoot = mgrRoot.path() + "/cfg";
    const QString logDir = mgrRoot.path() + "/log";
    QDir().mkpath(logDir);
    vxtest::writeFile(mgrRoot.path() + "/etc/Verantix/VerantixiniCfg.cfg", "[Main]\r\nPath=" + cfgRoot.toUtf8() + "\r\n");
    vxtest::writeFile(cfgRoot + "/Verantix/Server/VerantixCfg.cfg", "[Main]\r\nPollEvery=5\r\nLog_Path=" + logDir.toUtf8() + "\r\n");
    {
        // The variable points the configuration at the job manager's root just for this block, so
        // SaveDBInfo writes the connection where the program started below will read it.
        vxtest::ScopedEnv underRoot("VERANTIX_ROOT", mgrRoot.path());
        vx::TSysConfig installer(false, QString());
        ASSERT_TRUE(installer.SaveDBInfo("", inst.repo.fields().sDatabase, "", "QSQLITE", "", 6));
    }
    vxtest::startProgram(mgr, VX_VERANTIXMGR, {"ADM"}, mgrRoot.path(), "MGRADM");
    ASSERT_EQ(mgr.state(), QProcess::Running);
    // The inserted row has no poll time, so the first value shows that the program has read its
    // configuration and reached the repository.
    ASSERT_TRUE(vxtest::waitUntil([&] { return !lastPoll().isEmpty() || mgr.state() != QProcess::Running; }, 60, 100));

    ASSERT_TRUE(managers->Locate("MGRADM"));
    prompter.answerNextQuestion(mrYes);
    ASSERT_TRUE(managers->LockMaster());
    // A cycle that began before the lock ends first; the queued job comes after it.
    ASSERT_TRUE(waitForPolls(1));
    exec("insert into Sys_Jobs_Que (iJobCode, iMainCode, iVerNum, sJobType, sSubmitedBy, iPriority, sStatus, iJobType) "
         "values (1, 1000, 1, 'ETL', 'u', 3, 'Submitted', 0)");
    // The first of these stamps may belong to a cycle that began before the insert, which leaves
    // at least two full cycles that could have taken the job.
    ASSERT_TRUE(waitForPolls(3));
    EXPECT_EQ(assignedTo(), "");

    prompter.answerNextQuestion(mrYes);
    ASSERT_TRUE(managers->LockMaster());
    // This wait also succeeds when the program stops, so the comparison that follows decides
    // whether the job was assigned.
    EXPECT_TRUE(vxtest::waitUntil([&] { return !assignedTo().isEmpty() || mgr.state() != QProcess::Running; }, 60, 100));
    EXPECT_EQ(assignedTo(), "SVR_A");
    EXPECT_TRUE(vxtest::stopsOnSigterm(mgr, 30000));
}

// SQLite only, because the configuration written above names the repository as a QSQLITE file.
INSTANTIATE_TEST_SUITE_P(Repositories, JobManagerService, testing::Values(Backend::Sqlite), vxtest::BackendName);

} // namespace
