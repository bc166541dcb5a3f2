// The processing servers' logic on SQLite and the PostgreSQL test server: new servers and their
// job-manager rows (two added at once give one Master), the buttons, the details' validation
// and save, locking beside a running server, deleting and pinning.
#include "AdministrationFixture.h"
#include "client/shell/ucProcessingServers.h"
#include "client/shell/ucServerDetails.h"
#include "common/ucRepositoryRows.h"
#include "common/ucServerLiveness.h"

#include <QThread>
#include <atomic>

using namespace shelltest;
using namespace vx::client;

namespace {

class ProcessingServers : public AdministrationFixture {
protected:
    void SetUp() override
    {
        AdministrationFixture::SetUp();
        servers = std::make_unique<TProcessingServers>(*dm);
    }
    // The three texts go into one arg call, so a "%3" inside a name would not be taken for a
    // placeholder. Threads and polling are fixed at 2 and 10.
    void addServer(int code, const QString &name, const QString &status, const QString &locked = "No")
    {
        exec(QString("insert into Sys_Proc_Svr (iServerCode, sProcSvr, sStatus, sLocked, iThreads, iPollEvery) "
                     "values (%1, '%2', '%3', '%4', 2, 10)")
                 .arg(code)
                 .arg(name, status, locked));
    }
    // The row is locked and idle even for a Master, unlike the unlocked, processing Master that
    // adding a server writes. A test can tell the two apart by this.
    void addBroker(const QString &name, const QString &type, int order)
    {
        exec(QString("insert into Sys_Proc_Broker (sProcSvr, sBrokerType, sLocked, sStatus, iOrder) "
                     "values ('%1', '%2', 'Yes', 'Idle', %3)")
                 .arg(name, type)
                 .arg(order));
    }
    // Gives type, locked, status and order as one text, for example "Slave2/Yes/Idle/2", or "none"
    // if the server has no job-manager row. Only the first row is read.
    QString broker(const QString &name)
    {
        vx::TRowSet r = rows("select * from Sys_Proc_Broker where sProcSvr = '" + name + "'");
        if (r.Eof())
            return "none";
        return r.Text("sBrokerType") + "/" + r.Text("sLocked") + "/" + r.Text("sStatus") + "/" + r.Text("iOrder");
    }
    std::unique_ptr<TProcessingServers> servers;
};

TEST_P(ProcessingServers, NewServersAreLockedAndOnlyTheFirstJobManagerIsMaster)
{
    // The list must be open before servers are added or located, as in the other tests here.
    servers->Open();
    // A cancelled prompt adds nothing.
    prompter.answerNextInput(mrCancel);
    EXPECT_FALSE(servers->NewServer());
    prompter.answerNextInput(mrOk, "ALPHA");
    ASSERT_TRUE(servers->NewServer());
    prompter.answerNextInput(mrOk, "BETA");
    ASSERT_TRUE(servers->NewServer());
    EXPECT_EQ(prompter.shown().front().caption, " Add New Processing Server");  // shown after one blank
    EXPECT_EQ(prompter.shown().front().text, "Processing Server Name");

    // The first job manager becomes Master, unlocked and processing. The next is a locked, idle
    // slave whose number is its order, here 2.
    EXPECT_EQ(broker("ALPHA"), "Master/No/Processing/1");
    EXPECT_EQ(broker("BETA"), "Slave2/Yes/Idle/2");
    vx::TRowSet svr = rows("select * from Sys_Proc_Svr where sProcSvr = 'BETA'");
    ASSERT_FALSE(svr.Eof());
    // The server row starts locked and idle with default threads, priorities and polling; the name
    // is the only thing the prompt asked for.
    EXPECT_EQ(svr.Text("sLocked"), "Yes");
    EXPECT_EQ(svr.Text("sStatus"), "Idle");
    EXPECT_EQ(svr.Integer("iThreads"), 8);
    EXPECT_EQ(svr.Integer("iFmPriority"), 1);
    EXPECT_EQ(svr.Integer("iToPriority"), 10);
    EXPECT_EQ(svr.Integer("iPollEvery"), 10);
    EXPECT_EQ(svr.Text("sThreadsPriority"), "Normal");
    EXPECT_NE(svr.Integer("iServerCode"), rows("select * from Sys_Proc_Svr where sProcSvr = 'ALPHA'").Integer("iServerCode"));
    // The list shows the new rows.
    EXPECT_EQ(servers->List().RecordCount(), 2);

    // A name that exists is refused before anything is written.
    prompter.answerNextInput(mrOk, "ALPHA");
    EXPECT_FALSE(servers->NewServer());
    EXPECT_EQ(boxes().last(), "Processing Server already exist!");
    EXPECT_EQ(text("select count(*) from Sys_Proc_Svr"), "2");
    // The cancelled prompt and the refused duplicate leave no entry in the action log.
    EXPECT_EQ(actions(), QStringList({"Add Processing Server|ALPHA", "Add Processing Server|BETA"}));
}

TEST_P(ProcessingServers, AFailedJobManagerRowKeepsTheServerRowAndShowsItsError)
{
    // A job-manager row with this name already stands, so the step that adds one for the new
    // server fails.
    addBroker("GAMMA", "Master", 1);
    servers->Open();
    // The call still reports success, because the server row was stored before the second step
    // failed. The failure appears only as the one box checked below.
    EXPECT_TRUE(servers->AddProcessingServer("GAMMA"));
    EXPECT_EQ(text("select count(*) from Sys_Proc_Svr where sProcSvr = 'GAMMA'"), "1");
    EXPECT_EQ(boxes().size(), 1u);
    // Locked and idle, as the helper wrote it: the failed step changed nothing in the existing
    // row.
    EXPECT_EQ(broker("GAMMA"), "Master/Yes/Idle/1");
}

TEST_P(ProcessingServers, TwoServersAddedAtOnceFromTwoConnectionsGiveOneMaster)
{
    // The other client's job-manager step holds its transaction open a moment: this client's
    // step must wait for it and then see its row.
    std::atomic<bool> holding{false};
    QString otherError;
    std::unique_ptr<QThread> other(QThread::create([&] {
        try {
            // The connection is opened inside the thread, since Qt allows a database connection to
            // be used only in the thread that created it.
            auto db = inst.repo.open();
            db->beginTransaction();
            vx::AddBrokerRow(*db, "ONE");
            // Set after the row is written but before the commit, so this client's step starts
            // while the other transaction is still open.
            holding = true;
            QThread::msleep(500);
            db->commit();
        } catch (const std::exception &e) {
            // An exception must not leave the thread's function, so its text is kept for the check
            // below. The flag is set here too, or the main thread would wait for a signal that
            // never comes.
            otherError = QString::fromUtf8(e.what());
            holding = true;
        }
    }));
    other->start();
    ASSERT_TRUE(vxtest::waitUntil([&] { return holding.load(); }, 60));
    servers->Open();
    EXPECT_TRUE(servers->AddProcessingServer("TWO"));
    // otherError is a plain string without a lock, so it is read only after the thread has ended.
    other->wait();
    EXPECT_EQ(otherError, "");
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_EQ(broker("ONE"), "Master/No/Processing/1");
    // Had this step looked before the other commit, it would have found no job manager and made a
    // second Master.
    EXPECT_EQ(broker("TWO"), "Slave2/Yes/Idle/2");
}

// Edit and delete depend on the status, while the lock button stays enabled for every server and
// only its caption follows the locked column.
TEST_P(ProcessingServers, ButtonsFollowTheCurrentServer)
{
    struct Case {
        const char *status;
        const char *locked;
        bool editDelete;
        const char *lockCaption;
    } cases[] = {
        {"Idle", "No", true, "Lock"},
        {"Unregistered", "Yes", true, "Unlock"},
        // what a server that stopped cleanly leaves in its row
        {"Stopped", "No", true, "Lock"},
        {"Processing", "No", false, "Lock"},
    };
    // Ties the text used in the table to the constant, so a changed constant fails here and not
    // only in a real repository.
    EXPECT_EQ(vx::TServerLiveness::Stopped, QString("Stopped"));
    int code = 1;
    for (const Case &c : cases)
        addServer(code++, QString("S_") + c.status, c.status, c.locked);
    servers->Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(servers->Locate(QString("S_") + c.status));
        const TServerButtons b = servers->ButtonState();
        EXPECT_EQ(b.edit, c.editDelete);
        EXPECT_EQ(b.del, c.editDelete);
        EXPECT_TRUE(b.lock);
        EXPECT_EQ(b.lockCaption, c.lockCaption);
        // BeginEdit applies the same rule as the buttons, so a processing server cannot be edited
        // by calling it directly either.
        EXPECT_EQ(servers->BeginEdit(), c.editDelete);
        // Where the edit began it is cancelled, so that the next server is located from browse
        // state.
        if (c.editDelete)
            servers->List().Cancel();
    }
    // With no current server even the lock button is off.
    exec("delete from Sys_Proc_Svr");
    servers->Open();
    const TServerButtons none = servers->ButtonState();
    EXPECT_FALSE(none.edit || none.del || none.lock);
}

TEST_P(ProcessingServers, DetailsValidateSaveChangedColumnsAndRefuseDuplicates)
{
    addServer(1, "ALPHA", "Idle");
    addServer(2, "BETA", "Idle");
    dm->iMaxThreads = 4;
    servers->Open();
    TServerDetails details(*dm, *servers);
    // The choices run from 1 to iMaxThreads, here 4.
    EXPECT_EQ(details.MaxThreadsItems(), QStringList({"1", "2", "3", "4"}));

    // The details save the same data set that the list shows, so values set through this reference
    // are what Save checks and writes.
    TQueryDataSet &row = servers->List();
    auto set = [&](const char *field, const QVariant &v) { row.SetFieldValue(row.FieldIndex(field), v); };
    // The cases sit on both edges of the range: 4 gives message 82 and 301 gives 83, while 5 and
    // 300 are saved. A missing value gives message 11 with the field's caption.
    struct Case {
        QVariant poll;
        int message;  // 0: saved
        const char *param;
    } cases[] = {
        {QVariant(), 11, "Poll every"}, {4, 82, ""}, {301, 83, ""}, {5, 0, ""}, {300, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.poll.toString().toStdString());
        ASSERT_TRUE(servers->Locate("ALPHA"));
        ASSERT_TRUE(servers->BeginEdit());
        set("iPollEvery", c.poll);
        const bool saved = details.Save();
        EXPECT_EQ(saved, c.message == 0);
        // A refused save leaves the row in edit state, so it has to be cancelled before the next
        // case can begin its own edit.
        if (c.message) {
            EXPECT_EQ(boxes(), QStringList({dm->Get_Message(c.message, c.param)}));
            row.Cancel();
        } else {
            EXPECT_EQ(text("select iPollEvery from Sys_Proc_Svr where sProcSvr = 'ALPHA'"), c.poll.toString());
        }
    }
    // An empty name is refused first.
    ASSERT_TRUE(servers->Locate("ALPHA"));
    ASSERT_TRUE(servers->BeginEdit());
    set("sProcSvr", " ");
    set("iPollEvery", 4);
    // Both the name and the polling value are wrong here and only the name is reported. A single
    // blank counts as empty.
    const TServerCheck check = details.ValidateServer();
    EXPECT_EQ(check.message, dm->Get_Message(11, "Server name"));
    EXPECT_EQ(check.field, "SPROCSVR");

    // A name another server has: message 45, the window stays with the row in edit state.
    set("sProcSvr", "BETA");
    set("iPollEvery", 20);
    EXPECT_FALSE(details.Save());
    EXPECT_EQ(boxes(), QStringList({message(45)}));
    // The entry is kept after the refusal, so the user can correct the name; the test gives the
    // edit up itself.
    EXPECT_EQ(row.State(), TDataSetState::Edit);
    row.Cancel();

    // While a template is open for editing nothing is saved.
    ASSERT_TRUE(servers->BeginEdit());
    set("iThreads", 3);
    dm->bEditTransaction = true;
    // The refusal does not end the edit: the thread count set above is still pending and is saved
    // once the flag is cleared.
    EXPECT_FALSE(details.Save());
    EXPECT_EQ(boxes(), QStringList({message(70)}));
    dm->bEditTransaction = false;

    // The server's own columns written meanwhile stay: only the changed column is written.
    exec("update Sys_Proc_Svr set sStatus = 'Processing', iActiveThreads = 2 where sProcSvr = 'ALPHA'");
    EXPECT_TRUE(details.Save());
    vx::TRowSet stored = rows("select * from Sys_Proc_Svr where sProcSvr = 'ALPHA'");
    EXPECT_EQ(stored.Integer("iThreads"), 3);
    // Writing the whole row would have put back the "Idle" that the list had read earlier.
    EXPECT_EQ(stored.Text("sStatus"), "Processing");
    EXPECT_EQ(stored.Integer("iActiveThreads"), 2);
    EXPECT_TRUE(actions().contains("Change Processing Server|ALPHA"));
}

TEST_P(ProcessingServers, ClosingAsksAboutChanges)
{
    addServer(1, "ALPHA", "Idle");
    servers->Open();
    TServerDetails details(*dm, *servers);
    TQueryDataSet &row = servers->List();

    // No changes count as No: no question, the edit is cancelled and closing goes on.
    ASSERT_TRUE(servers->BeginEdit());
    EXPECT_TRUE(details.CloseButton());
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_EQ(row.State(), TDataSetState::Browse);

    // Changed, Yes: saved.
    ASSERT_TRUE(servers->BeginEdit());
    row.SetFieldValue(row.FieldIndex("iPollEvery"), 42);
    // No window is attached to note the change, so the test sets the flag itself.
    details.bDataChanged = true;
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(details.CloseButton());
    EXPECT_EQ(text("select iPollEvery from Sys_Proc_Svr"), "42");

    // Changed, Cancel on the last question: the window stays.
    ASSERT_TRUE(servers->BeginEdit());
    row.SetFieldValue(row.FieldIndex("iPollEvery"), 43);
    details.bDataChanged = true;
    prompter.answerNextQuestion(mrNo);
    // No lets the window close but drops the edit: 43 is discarded and 42 stays stored.
    EXPECT_TRUE(details.CloseButton());
    EXPECT_EQ(text("select iPollEvery from Sys_Proc_Svr"), "42");
    ASSERT_TRUE(servers->BeginEdit());
    prompter.answerNextQuestion(mrCancel);
    EXPECT_FALSE(details.CanClose());
    // The scripted Cancel was used up, so the question really was asked.
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_P(ProcessingServers, LockingKeepsWhatTheRunningServerWrote)
{
    addServer(1, "ALPHA", "Idle");
    servers->Open();
    EXPECT_EQ(servers->ButtonState().lockCaption, "Lock");
    // The server starts a job after the list was read.
    exec("update Sys_Proc_Svr set sStatus = 'Processing', iActiveThreads = 1 where iServerCode = 1");
    prompter.answerNextQuestion(mrYes);
    ASSERT_TRUE(servers->LockServer());
    // The stored message holds the marker " #CRLF ", which the box shows as a line break.
    EXPECT_EQ(prompter.shown().back().text, message(72).replace(" #CRLF ", "\r\n"));
    vx::TRowSet r = rows("select * from Sys_Proc_Svr where iServerCode = 1");
    EXPECT_EQ(r.Text("sLocked"), "Yes");
    // The list still held "Idle" when the lock was written. The newer status and thread count
    // survive because locking leaves those columns alone.
    EXPECT_EQ(r.Text("sStatus"), "Processing");
    EXPECT_EQ(r.Integer("iActiveThreads"), 1);
    EXPECT_EQ(servers->ButtonState().lockCaption, "Unlock");

    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(servers->LockServer());
    prompter.answerNextQuestion(mrYes);
    // The same call unlocks a server that is locked; the No before it changed nothing.
    ASSERT_TRUE(servers->LockServer());
    EXPECT_EQ(text("select sLocked from Sys_Proc_Svr"), "No");

    dm->bEditTransaction = true;
    // Reading the boxes also clears them, so the next check sees only what the refused call shows.
    boxes();
    // Refused with message 70 before any question, so no answer is scripted.
    EXPECT_FALSE(servers->LockServer());
    EXPECT_EQ(boxes(), QStringList({message(70)}));
    dm->bEditTransaction = false;
    EXPECT_EQ(actions(), QStringList({"Lock|Locked Processing Server ALPHA", "Unlock|Unlocked Processing Server ALPHA"}));
}

TEST_P(ProcessingServers, DeleteRefusesPinnedAndMasterServersAndKeepsOnesWithoutJobManager)
{
    addServer(1, "MASTER", "Idle");
    addBroker("MASTER", "Master", 1);
    addServer(2, "PINNED", "Idle");
    addBroker("PINNED", "Slave2", 2);
    addServer(3, "LONE", "Unregistered");
    addServer(4, "SLAVE", "Idle");
    addBroker("SLAVE", "Slave4", 4);
    // A template is pinned to a server by the server's name in SCUSTFLD3.
    exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, SCUSTFLD3) "
         "values (1, 1, 'T', 'ADMIN', 0, 'Edit', 'PINNED')");
    servers->Open();
    // LONE has no job-manager row and is kept without an error box, so the false result is the
    // only sign. SLAVE has a row, is not the Master and is pinned nowhere, so it goes.
    struct Case {
        const char *name;
        const char *error;  // empty: no box
        bool deleted;
    } cases[] = {
        {"MASTER", "Job Manager linked to Processing Server is the master job manage", false},
        {"PINNED", "Processing Server is linked to templates", false},
        {"LONE", "", false},
        {"SLAVE", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(servers->Locate(c.name));
        boxes();
        prompter.answerNextQuestion(mrYes);
        EXPECT_EQ(servers->DeleteServer(), c.deleted);
        // The confirmation is itself a box and comes first; an error, if there is one, follows it.
        QStringList expected{dm->Get_Message(14, QString("Processing Server : ") + c.name)};
        if (*c.error)
            expected << c.error;
        EXPECT_EQ(boxes(), expected);
        EXPECT_EQ(text("select count(*) from Sys_Proc_Svr where sProcSvr = '" + QString(c.name) + "'"),
                  c.deleted ? "0" : "1");
    }
    // Three job managers were added and SLAVE's was deleted together with its server, which leaves
    // two.
    EXPECT_EQ(text("select count(*) from Sys_Proc_Broker"), "2");
    EXPECT_EQ(servers->List().RecordCount(), 3);
    // No is no.
    ASSERT_TRUE(servers->Locate("LONE"));
    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(servers->DeleteServer());
    // A processing server cannot be deleted.
    exec("update Sys_Proc_Svr set sStatus = 'Processing' where sProcSvr = 'PINNED'");
    // The list is opened again so that it holds the new status.
    servers->Open();
    ASSERT_TRUE(servers->Locate("PINNED"));
    EXPECT_FALSE(servers->DeleteServer());
    EXPECT_EQ(actions(), QStringList({"Delete Processing Server|SLAVE"}));
}

// Assigning replaces whatever stands there: a folder or template pinned to another server moves to
// the current one as well.
TEST_P(ProcessingServers, PinningOnFoldersAndTemplates)
{
    addServer(1, "ALPHA", "Idle");
    exec("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, SPROCSVR) values (901, 'D1', '/a', '/a', 'OTHER')");
    exec("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, SPROCSVR) values (902, 'D2', '/b', '/b', 'ALPHA')");
    // Template 1 gets null, template 2 an empty text and template 3 another server. The values
    // bring their own quotes so that null can stay unquoted.
    for (int i = 1; i <= 3; ++i)
        exec(QString("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, SCUSTFLD3) "
                     "values (%1, 1, 'T%1', 'ADMIN', 0, 'Edit', %2)")
                 .arg(i)
                 .arg(i == 1 ? "null" : i == 2 ? "''" : "'OTHER'"));
    servers->Open();
    // Answering No leaves the folders as they are and returns false.
    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(servers->AssignToAllFolders());
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(servers->AssignToAllFolders());
    EXPECT_EQ(text("select SPROCSVR from Sys_Dir where iDirCode = 901"), "ALPHA");
    EXPECT_EQ(text("select SPROCSVR from Sys_Dir where iDirCode = 902"), "ALPHA");
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(servers->AssignToAllTemplates());
    // All three count, so the update reaches null and empty pins as well as those naming another
    // server.
    EXPECT_EQ(text("select count(*) from Imp_Main where SCUSTFLD3 = 'ALPHA'"), "3");
    // The templates come first although the folders were assigned first, so this list does not
    // follow the order of the calls.
    EXPECT_EQ(actions(), QStringList({"Assign server to templates|ALPHA", "Assign server tod data folders|ALPHA"}));
}

INSTANTIATE_TEST_SUITE_P(Repositories, ProcessingServers, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
