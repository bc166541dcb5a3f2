// The system windows opened by class name on an SQLite client installation, drawn off screen:
// what each shows from the hand-over values and the repository, what OK writes, and a picture
// of each under <build>/test-output/client_system_windows.
#include "ScriptedPrompter.h"
#include "ShellTestInstallation.h"
#include "WidgetTestSupport.h"
#include "client/shell/widgets/SystemWindows.h"
#include "client/shell/widgets/fcAbout.h"
#include "client/shell/widgets/fcJobCntMgr.h"
#include "client/shell/widgets/fcSchJobAffinity.h"
#include "client/shell/widgets/fcServerEmail.h"
#include "client/shell/widgets/fcSysParams.h"
#include "platform/vxDesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

using namespace vx::client;
using namespace shelltest;

namespace {

// Opens the system windows through the window registry, by class name and with a map of hand-over
// values, as the shell's callers do. The tests then set fields, call the click handlers or send
// mouse clicks, and read the result back from the database, the scripted prompter's messages or a
// reopened window. SetUp starts the data module and registers the window classes before a test
// opens anything. open() returns a guarded pointer and closed() waits for it to become null, which
// shows that the window was not just hidden but freed.
class SystemWindowsTest : public testing::Test {
protected:
    SystemWindowsTest() : inst(Backend::Sqlite) {}

    void SetUp() override
    {
        dm = inst.startDataModule(state);
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no window is opened
        // without a connection.
        ASSERT_TRUE(dm->bConnected);
        context.state = &state;
        context.dm = dm.get();
        RegisterSystemWindows(registry);
    }

    // Creates the window, checks that it has the expected type and waits until it is active. The
    // wait matters for the tests that read QApplication::focusWidget(), which needs an active
    // window. The QPointer becomes null when the window is deleted.
    template <class TForm>
    QPointer<TForm> open(const QString &className, const QVariantMap &handOver = {})
    {
        QWidget *w = registry.create(className, context, handOver);
        EXPECT_NE(w, nullptr) << className.toStdString();
        auto *form = qobject_cast<TForm *>(w);
        EXPECT_NE(form, nullptr) << className.toStdString();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }

    // Whether the window was closed and freed.
    template <class TForm>
    static bool closed(QPointer<TForm> &form)
    {
        // A window freed through deleteLater waits for a DeferredDelete event, which
        // processEvents() leaves queued when no event loop is running. Handing these events out
        // explicitly lets the pointer become null.
        return QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return form.isNull();
        });
    }

    QVariant scalar(const QString &sql) { return vxtest::scalar(*dm->dbMain, sql); }
    void exec(const QString &sql) { dm->dbMain->exec(sql); }
    // The texts pile up over a test, so later checks look at the last one.
    QStringList messages() const { return prompter.shownTexts(); }

    // Declared first and so destroyed last, after the data module that was started from it.
    ShellInstallation inst;
    vxtest::ScriptedPrompter prompter;
    TMainState state;
    std::unique_ptr<Tdm_main> dm;
    TShellContext context;
    TWindowRegistry registry;
};

TEST_F(SystemWindowsTest, RegistersEveryWindowByItsClassName)
{
    // The whole list is compared, order included, so a newly registered window has to be added
    // here too.
    EXPECT_EQ(registry.registeredClasses(), QStringList({"Tfc_About", "Tfc_JobCntMgr", "Tfc_SchJobAffinity",
                                                         "Tfc_ServerEmail", "Tfc_SysParams"}));
}

TEST_F(SystemWindowsTest, ServerEmailWindowChecksThenStoresTheNewRow)
{
    // Server 5 has no row yet, so the window shows its defaults: active, anonymous and without
    // SSL. The name and password boxes are off while anonymous is checked.
    auto w = open<Tfc_ServerEmail>("Tfc_ServerEmail", {{"iServerCode", 5.0}});
    w->setWindowTitle("NODE7 Email Configuration");
    EXPECT_TRUE(w->chActive->isChecked());
    EXPECT_TRUE(w->chAnonymousAuth->isChecked());
    EXPECT_FALSE(w->chSSL->isChecked());
    EXPECT_EQ(w->cbTLS->currentText(), "NoTLSSupport");
    EXPECT_FALSE(w->edUserName->isEnabled());
    EXPECT_FALSE(w->edPassword->isEnabled());
    vxtest::SaveGrab(w, "Tfc_ServerEmail_new");

    // SSL picks the TLS mode; unchecking anonymous opens the credentials.
    // Clicked on the box itself: the captions are shorter than the rows.
    const auto clickBox = [](QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); };
    clickBox(w->chSSL);
    EXPECT_EQ(w->cbTLS->currentText(), "UseRequireTLS");
    clickBox(w->chAnonymousAuth);
    EXPECT_TRUE(w->edUserName->isEnabled());
    EXPECT_EQ(w->edPassword->echoMode(), QLineEdit::Password);

    // With the server name empty, OK stops at the first check: it shows the message, puts the
    // cursor in the field and keeps the window open.
    w->btnOKClick();
    EXPECT_EQ(messages(), QStringList{"SMTP Server must be entered!"});
    EXPECT_EQ(QApplication::focusWidget(), w->edSMTP);
    w->edSMTP->setText("mail.example.org");
    w->edPort->setText("587");
    w->edSucEmail->setText("ops@example.org");
    w->edUserName->setText("relay");
    // With a user name but no password, the next check stops it. The row count of 0 below shows
    // that nothing is written until the checks have passed.
    w->btnOKClick();
    EXPECT_EQ(messages().last(), "Password must be entered!");
    EXPECT_EQ(QApplication::focusWidget(), w->edPassword);
    EXPECT_EQ(scalar("select count(*) from Sys_Proc_Svr_Email").toInt(), 0);
    w->edPassword->setText("s3cret-pw");
    vxtest::SaveGrab(w, "Tfc_ServerEmail_filled");
    w->btnOKClick();
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(scalar("select sSMTP from Sys_Proc_Svr_Email where iServerCode = 5").toString(), "mail.example.org");
    EXPECT_EQ(scalar("select sTLS from Sys_Proc_Svr_Email where iServerCode = 5").toString(), "UseRequireTLS");
    // The stored password differs from the typed text, yet the reopened window below shows the
    // typed text again, so storing and loading must stay a matching pair.
    EXPECT_NE(scalar("select sPassword from Sys_Proc_Svr_Email where iServerCode = 5").toString(), "s3cret-pw");

    // Reopened, it shows what was stored; Close changes nothing.
    auto again = open<Tfc_ServerEmail>("Tfc_ServerEmail", {{"iServerCode", 5.0}});
    EXPECT_EQ(again->edPassword->text(), "s3cret-pw");
    EXPECT_FALSE(again->chAnonymousAuth->isChecked());
    again->edSMTP->setText("other.example.org");
    // The changed server name is dropped, because closing this way does not go through OK.
    again->pbtnCloseBase->click();
    EXPECT_TRUE(closed(again));
    EXPECT_EQ(scalar("select sSMTP from Sys_Proc_Svr_Email where iServerCode = 5").toString(), "mail.example.org");
}

TEST_F(SystemWindowsTest, ServerEmailTestMailReportsTheMailRoutinesError)
{
    auto w = open<Tfc_ServerEmail>("Tfc_ServerEmail", {{"iServerCode", 6.0}});
    w->edSMTP->setText("127.0.0.1");
    // A port that was just found free has no listener, so sending fails on this machine without
    // reaching a mail server.
    w->edPort->setText(QString::number(vxtest::freeLoopbackPort()));
    w->edFailEmail->setText("oncall@example.org");
    w->BitBtn1Click();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith("Error: ")) << messages().first().toStdString();
    // A null pointer means no override cursor is left, so a wait cursor must be taken back on the
    // failing path as well.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The test mail stores nothing.
    EXPECT_EQ(scalar("select count(*) from Sys_Proc_Svr_Email").toInt(), 0);
    w->close();
}

TEST_F(SystemWindowsTest, UpdateFolderWindowPicksChecksAndStores)
{
    vxtest::TempDir dir;
    const QString folder = dir.path() + "/Updates";
    QDir().mkpath(folder);
    auto w = open<Tfc_SysParams>("Tfc_SysParams");
    EXPECT_EQ(w->windowTitle(), "Software Upgrade Folder");
    EXPECT_EQ(w->edPath->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), w->edPath);

    w->edPath->setText("   ");
    w->BitBtn1Click();
    // The message is the path as typed followed by " does not exist": three blanks and one more
    // give the four at the start.
    EXPECT_EQ(messages(), QStringList{"    does not exist"});

    // Set up before the click, because btnFolderClick does not return until the modal picker is
    // closed.
    vxtest::AnswerNextModal([&](QWidget *modal) {
        auto *picker = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(picker, nullptr);
        vxtest::SaveGrab(picker, "Tfc_SysParams_picker");
        picker->setDirectory(folder);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the picker's own version still runs.
        static_cast<QDialog *>(picker)->accept();
    });
    w->btnFolderClick();
    // Both sides are compared in clean form, so a different spelling of the same path, such as a
    // trailing slash, does not matter.
    EXPECT_EQ(QDir::cleanPath(w->edPath->text()), folder);
    EXPECT_TRUE(w->bDataChanged);
    vxtest::SaveGrab(w, "Tfc_SysParams");
    w->BitBtn1Click();
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(QDir::cleanPath(scalar("select SPARAM_VAL from SYS_PARAMS where SPARAM_NAME = 'SW_UPDATE_PATH'").toString()),
              folder);
}

TEST_F(SystemWindowsTest, AffinityWindowEditsOnlyTheOfferedProcessors)
{
    // The queue row must exist first: OK stores the new affinity in the row of job 44.
    exec("insert into Sys_Jobs_Que (iJobCode, iMainCode, iVerNum, sJobType, sSubmitedBy, iJobType, sStatus, iLocked) "
         "values (44, 1, 1, 'Scheduled', 'ADMIN', 1, 'Standby', 0)");
    // Masks have 32 characters and the rightmost is CPU 0. The server's ends in 1111 and so offers
    // CPUs 0 to 3; the job's has CPUs 31, 1 and 0 set.
    const QString server = QString(28, '0') + "1111";
    const QString job = "1" + QString(29, '0') + "11";
    auto w = open<Tfc_SchJobAffinity>("Tfc_SchJobAffinity",
                                      {{"iJobCode", 44.0}, {"SvrAffinity", server}, {"JobAffinity", job}});
    ASSERT_EQ(w->cpuBoxes.size(), 32);
    EXPECT_EQ(w->cpuBoxes[31]->text(), "CPU 31");
    EXPECT_TRUE(w->cpuBoxes[0]->isChecked());
    EXPECT_TRUE(w->cpuBoxes[1]->isChecked());
    EXPECT_FALSE(w->cpuBoxes[2]->isChecked());
    // CPU 31 is set for the job but not offered by the server, so its box is checked and disabled.
    EXPECT_TRUE(w->cpuBoxes[31]->isChecked());
    EXPECT_FALSE(w->cpuBoxes[31]->isEnabled());
    EXPECT_TRUE(w->cpuBoxes[3]->isEnabled());
    EXPECT_EQ(w->pbtnCloseBase->text(), "Cancel");
    vxtest::SaveGrab(w, "Tfc_SchJobAffinity");
    QTest::mouseClick(w->cpuBoxes[1], Qt::LeftButton);
    QTest::mouseClick(w->cpuBoxes[31], Qt::LeftButton);  // disabled: no change
    w->BitBtn1Click();
    // CPU 1 was unchecked and CPU 0 stays. CPU 31 is kept although its box is disabled: saving
    // must not lose processors that cannot be edited here.
    const QString stored = "1" + QString(30, '0') + "1";
    EXPECT_EQ(scalar("select sJobAffinity from Sys_Jobs_Que where iJobCode = 44").toString(), stored);
    EXPECT_TRUE(closed(w));
}

TEST_F(SystemWindowsTest, SuspensionWindowInsertsThenShowsTheStoredTimes)
{
    auto w = open<Tfc_JobCntMgr>("Tfc_JobCntMgr", {{"iJobCode", 88.0}});
    EXPECT_EQ(w->windowTitle(), "Job Suspend/Resume");
    EXPECT_TRUE(w->chSuspend->isChecked());
    EXPECT_FALSE(w->chResume->isChecked());
    // No row exists for job 88, so the window is not in edit mode and OK inserts one.
    EXPECT_FALSE(w->bEdit);
    EXPECT_EQ(w->dtSuspendDate->displayFormat(), "dd/MM/yyyy");
    EXPECT_EQ(w->dtSuspendTime->displayFormat(), "HH:mm:ss");
    // Date and time are entered in separate boxes. The suspension runs past midnight, so a date
    // lost in storing would show when the window is opened again.
    w->dtSuspendDate->setDate(QDate(2026, 5, 2));
    w->dtSuspendTime->setTime(QTime(23, 15, 30));
    w->dtResumeDate->setDate(QDate(2026, 5, 3));
    w->dtResumeTime->setTime(QTime(5, 0, 0));
    w->chResume->setChecked(true);
    vxtest::SaveGrab(w, "Tfc_JobCntMgr");
    w->btnOKClick();
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(scalar("select count(*) from Sys_Jobs_Que_Mgt where iJobCode = 88").toInt(), 1);

    auto again = open<Tfc_JobCntMgr>("Tfc_JobCntMgr", {{"iJobCode", 88.0}});
    // The stored row switches the window to edit mode, and Cancel then leaves the count at 1.
    EXPECT_TRUE(again->bEdit);
    EXPECT_EQ(again->dtSuspendDate->date(), QDate(2026, 5, 2));
    EXPECT_EQ(again->dtSuspendTime->time(), QTime(23, 15, 30));
    EXPECT_EQ(again->dtResumeTime->time(), QTime(5, 0, 0));
    EXPECT_TRUE(again->chResume->isChecked());
    again->btnCancel->click();
    EXPECT_TRUE(closed(again));
    EXPECT_EQ(scalar("select count(*) from Sys_Jobs_Que_Mgt where iJobCode = 88").toInt(), 1);
}

TEST_F(SystemWindowsTest, AboutBoxShowsProductVersionAndComputer)
{
    state.sMachineName = "NODE7";
    QString opened;
    // The opener is replaced so that the click on the link records its target instead of starting
    // a browser. The lambda writes to a local variable, so the previous opener is put back before
    // the test ends.
    const auto previous = vx::platform::SetDesktopOpener([&](const QString &target) { opened = target; });
    auto w = open<Tfc_About>("Tfc_About", {{"sDatabaseType", "SQLite"}, {"sApplicationName", "Other"}});
    EXPECT_EQ(w->size(), QSize(587, 388));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    // The application name handed over above has no effect on this label, while the database type
    // does reach its own.
    EXPECT_EQ(w->lblProductName->text(), "Verantix");
    EXPECT_EQ(w->lblVersion->text(), "Version: 12.0.0");
    EXPECT_EQ(w->lblComputerName->text(), "NODE7");
    EXPECT_EQ(w->lblDatabaseType->text(), "SQLite");
    vxtest::SaveGrab(w, "Tfc_About");
    QTest::mouseClick(w->lblWebLink, Qt::LeftButton);
    EXPECT_EQ(opened, w->lblWebLink->text());
    EXPECT_TRUE(opened.startsWith("https://"));
    vx::platform::SetDesktopOpener(previous);
    w->btnOk->click();
    EXPECT_TRUE(closed(w));

    // Without a database text the label keeps its initial one.
    auto plain = open<Tfc_About>("Tfc_About");
    EXPECT_EQ(plain->lblDatabaseType->text(), "Database: ");
    plain->close();
}

} // namespace
