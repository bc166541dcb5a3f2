// The administration windows off screen on an SQLite client installation: the processing
// servers with their details window, the job managers and the engine parameters, opened by
// class name as the main window opens them. Pictures in <build>/test-output/client_admin_windows.
#include "ScriptedPrompter.h"
#include "ShellTestInstallation.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/shell/widgets/AdministrationWindows.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/shell/widgets/fcEngineConfig.h"
#include "client/shell/widgets/fcJobManagers.h"
#include "client/shell/widgets/fcServerDtl.h"
#include "client/shell/widgets/fcServers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace shelltest;
using namespace vx::client;

namespace {

// Drives the administration windows through their own buttons and checks the outcome in the
// Sys_Proc_Svr, Sys_Proc_Broker and SYS_ENG_CFG tables as well as on screen. SetUp connects a data
// module, registers the window classes and seeds two servers and two brokers with opposite states,
// so one row offers what the other refuses. A test opens a window by class name and moves to a row
// with Locate. It then queues answers in the prompter or arms a handler for the next modal window,
// and this must happen before the click, because questions and modal windows are dealt with while
// the click is still running.
class AdministrationWindows : public testing::Test {
protected:
    AdministrationWindows() : inst(Backend::Sqlite) {}
    void SetUp() override
    {
        state.sUserID = "ADMIN";
        dm = inst.startDataModule(state);
        ASSERT_TRUE(dm->bConnected);
        // The thread list in the details window takes its length from this limit, so 8 here gives
        // the 8 entries checked in the edit test.
        dm->iMaxThreads = 8;
        context.state = &state;
        context.dm = dm.get();
        RegisterAdministrationWindows(registry);
        // Both tables are emptied first, so that the two rows inserted below are the whole list
        // and each starts from a known state.
        exec("delete from Sys_Proc_Broker");
        exec("delete from Sys_Proc_Svr");
        exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr, sStatus, sLocked, iThreads, iFmPriority, iToPriority, "
             "iPollEvery, sThreadsPriority) values (1, 'ALPHA', 'Idle', 'No', 4, 1, 10, 10, 'Normal')");
        exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr, sStatus, sLocked, iThreads, iFmPriority, iToPriority, "
             "iPollEvery, sThreadsPriority) values (2, 'BRAVO', 'Processing', 'Yes', 2, 3, 7, 30, 'High')");
        exec("insert into Sys_Proc_Broker (sProcSvr, sBrokerType, sLocked, sStatus, iOrder, iPollEvery) "
             "values ('ALPHA', 'Master', 'No', 'Processing', 1, 10)");
        exec("insert into Sys_Proc_Broker (sProcSvr, sBrokerType, sLocked, sStatus, iOrder, iPollEvery) "
             "values ('BRAVO', 'Slave2', 'Yes', 'Idle', 2, 10)");
    }
    void exec(const QString &sql) { dm->dbMain->exec(sql); }
    // Reads the first column of the first row straight from the database, bypassing the window's
    // dataset, so a check proves that a change was really written. A missing row gives an empty
    // string, which cannot be told from an empty column.
    QString text(const QString &sql)
    {
        vx::SqlStatement q(*dm->dbMain);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0).toString() : QString();
    }
    // Creates the window through the registry, shows it and waits until it is exposed, so that
    // grabs and key strokes reach a window that is really there. The caller owns the result.
    template <class TWindow>
    std::unique_ptr<TWindow> open(const QString &className)
    {
        auto *w = qobject_cast<TWindow *>(registry.create(className, context));
        EXPECT_NE(w, nullptr);
        // The unique_ptr owns the window. With delete-on-close left on, a window that closes
        // itself, as the engine parameters do on OK, would be deleted by Qt and then a second time
        // by the pointer.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return std::unique_ptr<TWindow>(w);
    }

    ShellInstallation inst;
    vxtest::ScriptedPrompter prompter;
    TMainState state;
    // Started from inst with state, and therefore declared after both: members are destroyed in
    // reverse order, so the data module goes before them.
    std::unique_ptr<Tdm_main> dm;
    TShellContext context;
    TWindowRegistry registry;
};

TEST_F(AdministrationWindows, ServersListEditAndLock)
{
    EXPECT_EQ(registry.registeredClasses(), QStringList({"Tfc_EngineConfig", "Tfc_JobManagers", "Tfc_Servers"}));
    auto servers = open<Tfc_Servers>("Tfc_Servers");
    TQueryDataSet &list = servers->Servers().List();
    // Columns are addressed through FieldIndex, so these checks hold whatever order the query
    // returns its fields in.
    EXPECT_EQ(servers->dbgServers->ColumnTitle(list.FieldIndex("sProcSvr")), "Server Name");
    EXPECT_TRUE(servers->dbgServers->isColumnHidden(list.FieldIndex("iServerCode")));
    EXPECT_FALSE(servers->dbgServers->isColumnHidden(list.FieldIndex("iPollEvery")));
    vxtest::SaveGrab(servers.get(), "servers");

    // BRAVO is seeded as Processing and locked, ALPHA as Idle and unlocked. The button states must
    // follow the current row, so moving between the two has to switch them both ways.
    ASSERT_TRUE(servers->Servers().Locate("BRAVO"));
    EXPECT_FALSE(servers->btnEdit->isEnabled());
    EXPECT_FALSE(servers->btnDelete->isEnabled());
    EXPECT_EQ(servers->btnLock->text(), "Unlock");
    ASSERT_TRUE(servers->Servers().Locate("ALPHA"));
    EXPECT_TRUE(servers->btnEdit->isEnabled());
    EXPECT_EQ(servers->btnLock->text(), "Lock");

    prompter.answerNextQuestion(mrYes);
    servers->btnLock->click();
    EXPECT_EQ(servers->btnLock->text(), "Unlock");
    EXPECT_EQ(text("select sLocked from Sys_Proc_Svr where iServerCode = 1"), "Yes");

    // The details window on ALPHA: an interval under 5 is refused, 20 is saved and closes it.
    vxtest::AnswerNextModal([&](QWidget *w) {
        // An ASSERT inside the handler leaves just the handler, not the test, so the checks after
        // the click still run.
        auto *details = qobject_cast<Tfc_ServerDtl *>(w);
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->windowTitle(), "Server Maintenance");
        EXPECT_EQ(details->dbeServerName->text(), "ALPHA");
        EXPECT_TRUE(details->dbeServerName->isReadOnly());
        // Eight entries come from iMaxThreads, while the selected 4 comes from ALPHA's own
        // iThreads.
        EXPECT_EQ(details->dbcThreads->count(), 8);
        EXPECT_EQ(details->dbcThreads->currentText(), "4");
        EXPECT_EQ(details->dbePollEvery->text(), "10");
        vxtest::SaveGrab(details, "server_details");
        details->dbePollEvery->clear();
        QTest::keyClicks(details->dbePollEvery, "4");
        // The value 4 is below the minimum of 5, so the window must stay open and let the same
        // edit go on with 20.
        details->btnSave->click();
        EXPECT_TRUE(details->isVisible());
        details->dbePollEvery->clear();
        QTest::keyClicks(details->dbePollEvery, "20");
        details->dbcPriority->setCurrentText("Highest");
        details->btnSave->click();
    });
    // ALPHA was locked just above and its details still open, so it is not the lock that disables
    // Edit on BRAVO. The call returns after the handler has saved and closed the window.
    servers->btnEdit->click();
    // The expected text is fetched from the data module by number, so rewording the message does
    // not break the test.
    EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(82));
    EXPECT_EQ(text("select iPollEvery from Sys_Proc_Svr where iServerCode = 1"), "20");
    EXPECT_EQ(text("select sThreadsPriority from Sys_Proc_Svr where iServerCode = 1"), "Highest");
    // Back in Browse, the list holds no half-finished edit. The column checks that follow make
    // sure that titles and hidden columns outlast the save.
    EXPECT_EQ(list.State(), TDataSetState::Browse);
    EXPECT_EQ(servers->dbgServers->ColumnTitle(list.FieldIndex("sProcSvr")), "Server Name");
    EXPECT_TRUE(servers->dbgServers->isColumnHidden(list.FieldIndex("iServerCode")));
    vxtest::SaveGrab(servers.get(), "servers_after_edit");
}

TEST_F(AdministrationWindows, EscapeOnServerDetailsAsksAsAnyOtherClose)
{
    auto servers = open<Tfc_Servers>("Tfc_Servers");
    TQueryDataSet &list = servers->Servers().List();
    ASSERT_TRUE(servers->Servers().Locate("ALPHA"));
    // Escape after a change: Cancel keeps the window, No gives the change back and closes it.
    prompter.answerNextQuestion(mrCancel);
    // Answers are used in the order they were queued: the first Escape gets Cancel, the second
    // gets No.
    prompter.answerNextQuestion(mrNo);
    bool stayed = false;
    vxtest::AnswerNextModal([&](QWidget *w) {
        auto *details = qobject_cast<Tfc_ServerDtl *>(w);
        ASSERT_NE(details, nullptr);
        details->dbePollEvery->clear();
        QTest::keyClicks(details->dbePollEvery, "42");
        QTest::keyClick(details->dbePollEvery, Qt::Key_Escape);
        stayed = details->isVisible();
        // The second Escape is sent just when the first one left the window open. Had it closed at
        // once, the No would stay unused and the scriptDone check would report it.
        if (stayed)
            QTest::keyClick(details->dbePollEvery, Qt::Key_Escape);
    });
    servers->btnEdit->click();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(prompter.scriptDone());
    EXPECT_EQ(list.State(), TDataSetState::Browse);
    // The row in memory must show 10 again and not the typed 42, since the next write of the row
    // starts from it.
    EXPECT_EQ(list.Text("iPollEvery"), "10");
    // The abandoned change does not ride along with the next write of the row.
    prompter.answerNextQuestion(mrYes);
    servers->btnLock->click();
    EXPECT_EQ(text("select sLocked from Sys_Proc_Svr where iServerCode = 1"), "Yes");
    EXPECT_EQ(text("select iPollEvery from Sys_Proc_Svr where iServerCode = 1"), "10");

    // The window's own close asks once as well.
    prompter.answerNextQuestion(mrNo);
    vxtest::AnswerNextModal([&](QWidget *w) {
        auto *details = qobject_cast<Tfc_ServerDtl *>(w);
        ASSERT_NE(details, nullptr);
        // The field is not cleared first, because any change is enough to raise the question and
        // the resulting text is thrown away.
        QTest::keyClicks(details->dbePollEvery, "5");
        details->close();
        EXPECT_FALSE(details->isVisible());
    });
    servers->btnEdit->click();
    // The single queued answer must have been used up, which shows that close() did ask.
    EXPECT_TRUE(prompter.scriptDone());
    EXPECT_EQ(list.State(), TDataSetState::Browse);
    EXPECT_EQ(text("select iPollEvery from Sys_Proc_Svr where iServerCode = 1"), "10");
}

TEST_F(AdministrationWindows, JobManagersPromote)
{
    auto managers = open<Tfc_JobManagers>("Tfc_JobManagers");
    TQueryDataSet &list = managers->Managers().List();
    EXPECT_EQ(managers->dbgManagers->ColumnTitle(list.FieldIndex("dtLastPoll")), "Last Polling Time");
    EXPECT_TRUE(managers->dbgManagers->isColumnHidden(list.FieldIndex("iClientCnt")));
    // The window opens on ALPHA, which is already the Master, so there is nothing to promote.
    // BRAVO, a Slave2, offers the reverse pair: Promote enabled and Lock disabled.
    EXPECT_FALSE(managers->btnPromote->isEnabled());
    EXPECT_TRUE(managers->btnLock->isEnabled());
    vxtest::SaveGrab(managers.get(), "job_managers");

    ASSERT_TRUE(managers->Managers().Locate("BRAVO"));
    EXPECT_TRUE(managers->btnPromote->isEnabled());
    EXPECT_FALSE(managers->btnLock->isEnabled());
    prompter.answerNextQuestion(mrYes);
    managers->btnPromote->click();
    // Promotion swaps the roles: BRAVO goes from Slave2 to Master and ALPHA takes over Slave2, so
    // there is still exactly one Master.
    EXPECT_EQ(text("select sBrokerType from Sys_Proc_Broker where sProcSvr = 'BRAVO'"), "Master");
    EXPECT_EQ(text("select sBrokerType from Sys_Proc_Broker where sProcSvr = 'ALPHA'"), "Slave2");
    // The list is read again after the promotion and must come back to the promoted row. BRAVO was
    // seeded as locked, yet its button now offers Lock.
    EXPECT_EQ(list.Text("sProcSvr"), "BRAVO");
    EXPECT_EQ(managers->btnLock->text(), "Lock");
    // The list read again keeps its columns.
    EXPECT_EQ(managers->dbgManagers->ColumnTitle(list.FieldIndex("sProcSvr")), "Server Name");
    EXPECT_TRUE(managers->dbgManagers->isColumnHidden(list.FieldIndex("iClientCnt")));
    vxtest::SaveGrab(managers.get(), "job_managers_promoted");
}

TEST_F(AdministrationWindows, EngineParametersShowAndSave)
{
    // With its row gone, the 50 shown for the flush interval has to come from the window's
    // default, and the last check shows that saving creates the missing row.
    exec("delete from SYS_ENG_CFG where sParamName = 'FILE_FLUSH_EVERY'");
    auto params = open<Tfc_EngineConfig>("Tfc_EngineConfig");
    EXPECT_EQ(params->windowTitle(), "  Global Processing Parameters");
    EXPECT_EQ(params->pbtnCloseBase->text(), "Cancel");
    EXPECT_EQ(params->cmbLogStatus->currentText(), "OFF");
    EXPECT_EQ(params->cmbFlush->currentText(), "50");
    EXPECT_EQ(params->cmbRefresh->currentText(), "50000");
    vxtest::SaveGrab(params.get(), "engine_parameters");
    // Two values are changed and the flush interval is left alone, so the save is tested both for
    // edited parameters and for one that was merely displayed.
    params->cmbMaxLength->setCurrentText("3");
    params->cmbRefresh->setCurrentText("1000");
    params->btnOK->click();
    EXPECT_FALSE(params->isVisible());
    EXPECT_EQ(text("select sParamValue from SYS_ENG_CFG where sParamName = 'SEARCH_WORD_COUNT'"), "3");
    EXPECT_EQ(text("select sParamValue from SYS_ENG_CFG where sParamName = 'FILE_REFRESH_EVERY'"), "1000");
    EXPECT_EQ(text("select sParamValue from SYS_ENG_CFG where sParamName = 'FILE_FLUSH_EVERY'"), "50");
}

} // namespace
