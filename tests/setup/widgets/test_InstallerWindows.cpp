// The installer's windows as an administrator meets them on a new machine: the repository
// created through the wizard on SQLite, the client and the server installed, and a second run
// that offers only the upgrades. Every window and mode is saved as a picture under test-output.
#include "ScriptedPrompter.h"
#include "SetupTestDatabases.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/fcBoxFrame.h"
#include "setup/ucInstallSteps.h"
#include "setup/ucSetConfigRules.h"
#include "setup/widgets/InstallerWindows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::setup;
using vx::client::mrNo;
using vx::client::mrYes;
using vxtest::AnswerNextModal;
using vxtest::SaveGrab;
using vxtest::scalar;
using vxtest::ScopedMachine;

namespace {

// Only the type and the file are filled in. Type 6 is the SQLite type, and the same 6 goes to
// DbConnection beside this string in the checks below.
QString sqliteConnection(const QString &file)
{
    TDatabaseFields f;
    f.iDBType = 6;
    f.sDatabase = file;
    return ConnectStringFor(f);
}

// A small setup medium: no pauses between steps, the rights library, a few program files and
// one sample file.
QString makeMedium(const QString &root)
{
    const QString medium = root + "/medium";
    // The file's presence is enough to turn the pauses off, so it is left empty.
    vxtest::writeFile(medium + "/dontcheck.cfg", "");
    for (const char *side : {"Client", "Server"})
        vxtest::writeMediumSide(medium, side);
    // QFile::copy refuses to overwrite, so a library already written for the client side has to go
    // first; otherwise the copy would fail unnoticed and the old file would stay.
    QFile::remove(medium + "/Client/Lib/permgate.so");
    QFile::copy(QString(VX_PERMGATE_DIR) + "/permgate.so", medium + "/Client/Lib/permgate.so");
    vxtest::writeFile(medium + "/Client/Guide.pdf", "pdf");
    vxtest::writeFile(medium + "/Server/Samples/Source/Comma_Delimited/customers.csv", "id,name\n");
    // Every folder the steps copy from, so that none is reported missing.
    QStringList folders{"Client/Reports", "Client/Template_Plug_Ins", "Client/Doc", "Client/Utils", "Server/Lib",
                        "Server/Utils", "Server/Template_Plug_Ins"};
    // The languages come from the installer's own list, so a language added there gets its Inbound
    // and Outbound folders here without a change.
    for (const QString &language : TInstallSteps::kPluginSampleLanguages)
        for (const char *way : {"Inbound", "Outbound"})
            folders << "Client/Plug_In_Samples/" + language + "/" + way;
    for (const char *sub : {"Comma_Delimited", "Fixed_length", "Inbound_Plug_in", "Outbound_Plug_in", "Tab_Delimited",
                            "XML_ADO_RecordSet", "XML_RecordSet"})
        folders << QString("Server/Samples/Source/") + sub;
    for (const char *sub : {"Text_Files", "XML_ADO_RecordSet", "XML_RecordSet"})
        folders << QString("Server/Samples/Destination/") + sub;
    // mkpath creates missing parents and accepts a folder that already exists, so the order of the
    // list does not matter.
    for (const QString &folder : folders)
        QDir().mkpath(medium + "/" + folder);
    return medium;
}

// Clicks a choice as a person does: on its round indicator.
void clickChoice(QWidget *choice)
{
    // A radio button reacts only within its own click area, which can end before the widget does.
    // A click in the middle of a wide one could miss, so the point is 12 pixels from the left at
    // half height.
    QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(12, choice->height() / 2));
}

// Fills the system or the security tab for SQLite. The type button is clicked, not just checked,
// so that the wizard's own reaction to a chosen type runs before the file name is entered.
void fillSqlite(Tfc_SetConfig *w, bool security, const QString &file)
{
    (security ? w->secTypeButtons : w->typeButtons)->button(6)->click();
    (security ? w->edSecDatabase : w->edDatabase)->setText(file);
}

// Grabs the wizard's pages that the mode shows.
void grabWizard(Tfc_SetConfig *w, const QString &name)
{
    // The pictures start at the system tab and end there again, so a caller goes on from the same
    // page whatever the mode shows. For "client_install" this saves wizard_client_install_system
    // and wizard_client_install_security; a server mode hides the second tab and gets one picture.
    w->pgcMain->setCurrentIndex(0);
    SaveGrab(w, "wizard_" + name + "_system");
    if (w->pgcMain->isTabVisible(1)) {
        w->pgcMain->setCurrentIndex(1);
        SaveGrab(w, "wizard_" + name + "_security");
        w->pgcMain->setCurrentIndex(0);
    }
}

// Holds what both installer runs share: the root they install into, the medium they copy from and
// the prompter that answers their boxes. The test builds the windows itself, so the second run
// meets what the first one left behind.
class InstallerWindowsTest : public testing::Test {
protected:
    // medium_ is built from root_.path(), which works because root_ is declared before it; members
    // are initialized in the order of their declaration.
    InstallerWindowsTest() : medium_(makeMedium(root_.path())) {}

    // The texts of the boxes shown since the last call.
    QStringList newBoxes()
    {
        // The prompter keeps every box since the start, and seen_ marks where the last call
        // stopped. After two declined questions the first call returns boxes 0 and 1 and sets
        // seen_ to 2, so the next call starts with the creation's question.
        QStringList texts;
        for (size_t i = seen_; i < prompter_.shown().size(); ++i)
            texts << prompter_.shown()[i].text;
        seen_ = prompter_.shown().size();
        return texts;
    }

    // Answers the choice's question "Yes" and lets `inWizard` handle the wizard it opens.
    void choose(QWidget *choice, const std::function<void(Tfc_SetConfig *)> &inWizard)
    {
        // Answer and wizard handler must both be in place before the click, because the click
        // returns only after the question and the modal wizard are over.
        prompter_.answerNextQuestion(mrYes);
        bool opened = false;
        AnswerNextModal([&](QWidget *w) {
            // Tells a wizard that came up from a click that led nowhere; without it the checks
            // inside inWizard could be skipped and the test still pass.
            opened = true;
            inWizard(static_cast<Tfc_SetConfig *>(w));
            // A wizard still open here would keep its modal loop running and hang the test, so it
            // is reported and then cancelled.
            if (w->isVisible()) {
                ADD_FAILURE() << "the wizard stayed open";
                static_cast<Tfc_SetConfig *>(w)->btnCancel->click();
            }
        });
        // The installation choices are radio buttons and need the click on their indicator; the
        // upgrade buttons take a plain click in the middle.
        if (choice->inherits("QRadioButton"))
            clickChoice(choice);
        else
            QTest::mouseClick(choice, Qt::LeftButton);
        EXPECT_TRUE(opened);
    }

    // Declared first and so destroyed last: the root outlives the other members that work with it.
    vxtest::ScopedRoot root_;
    // The name the server installation is expected to register in Sys_Proc_Svr and
    // Sys_Proc_Broker.
    ScopedMachine machine_{"ALPHA"};
    QString medium_;
    vxtest::ScriptedPrompter prompter_;
    // Index of the first box that newBoxes has not returned yet.
    size_t seen_ = 0;
};

} // namespace

// Both runs are played in one test because the second depends on everything the first installed.
// The inner block destroys the first run's windows, so the second run starts with new ones and has
// to find out for itself what is installed.
TEST_F(InstallerWindowsTest, NewMachineThenUpgrades)
{
    if (QStandardPaths::findExecutable("systemctl").isEmpty())
        GTEST_SKIP() << "systemctl is not installed";
    // Two different files, because the wizard refuses one file for both databases, which the first
    // connection test below provokes.
    const QString repoFile = root_.path() + "/dbs/repo.db";
    const QString secFile = root_.path() + "/dbs/security.db";
    {
        TInstallerWindows windows(medium_);
        Tfc_Main &m = windows.fc_Main;
        m.show();
        // The visibility checks and the pictures need a window that is really shown, so the test
        // stops here if it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));

        // Start: only the repository is offered.
        EXPECT_EQ(m.size(), QSize(780, 458));
        EXPECT_TRUE(m.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(m.windowTitle(), "Verantix Installer");
        EXPECT_EQ(m.lblTitle->text(), "Verantix Database & Application Installer");
        EXPECT_TRUE(m.lblVersion->text().startsWith("Version: "));
        EXPECT_EQ(m.pnlStatus->text(), "Choose one of the installation options");
        EXPECT_TRUE(m.rgInstDB->isEnabled());
        EXPECT_FALSE(m.rgInstClient->isEnabled());
        EXPECT_FALSE(m.rgInstServer->isEnabled());
        for (QWidget *hidden : std::initializer_list<QWidget *>{m.imgDB, m.imgClient, m.imgServer, m.btnUpgradeClient,
                                                                m.btnUpgradeServer, m.edConfigPlath})
            EXPECT_FALSE(hidden->isVisible());
        // The folder edit is hidden at this point but already holds the default configuration
        // folder.
        EXPECT_EQ(m.edConfigPlath->text(), DefaultConfigurationFolder());
        SaveGrab(&m, "main_start");

        // "No" changes nothing, and the next click asks again.
        for (int i = 0; i < 2; ++i) {
            prompter_.answerNextQuestion(mrNo);
            clickChoice(m.rgInstDB);
        }
        // Two boxes for two clicks: had the declined choice stayed selected and ignored the second
        // click, there would be only one.
        const QStringList asked = newBoxes();
        ASSERT_EQ(asked.size(), 2);
        EXPECT_TRUE(asked[0].startsWith("Prerequisites to create the system tables :"));
        EXPECT_FALSE(windows.fc_SetConfig.isVisible());
        EXPECT_EQ(m.pnlStatus->text(), "Choose one of the installation options");
        EXPECT_FALSE(m.rgInstClient->isEnabled());

        // Yes: the wizard creates the repository.
        int peak = 0;
        QProgressBar *bar = windows.fc_Options.ProgressBar1;
        // The progress window is closed and its bar back at 0 by the time the wizard returns, so
        // the full bar has to be caught while it happens. The picture is taken when the value
        // first reaches the maximum, before peak is raised to it; peak then survives the reset.
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            if (value > peak && value == bar->maximum())
                SaveGrab(&windows.fc_Options, "progress_creation");
            peak = std::max(peak, value);
        });
        int barMaximum = 0;
        choose(m.rgInstDB, [&](Tfc_SetConfig *w) {
            EXPECT_EQ(w->btnSetonfig->text(), "Create Tables");
            grabWizard(w, "creation_empty");
            fillSqlite(w, false, repoFile);
            // The repository's file is entered on the security tab on purpose: the first test
            // click must refuse it, the second one, with the security file, must connect.
            fillSqlite(w, true, repoFile);
            w->btntest->click();
            fillSqlite(w, true, secFile);
            w->btntest->click();
            w->edAdminPassword->setText("Adm1n-Passw0rd!");
            w->edAdminConfirm->setText("Adm1n-Passw0rd!");
            grabWizard(w, "creation_filled");
            w->btnSetonfig->click();
            // Read straight after the creation, before a later step can give the bar another
            // range.
            barMaximum = bar->maximum();
        });
        const QStringList creation = newBoxes();
        // Checked before the boxes are indexed. Box 0 is the question, 1 and 2 come from the two
        // test clicks; the exact count further down shows that a successful creation adds no box
        // of its own.
        ASSERT_GE(creation.size(), 3) << creation.join('\n').toStdString();
        EXPECT_EQ(creation[1], " \"Security DB Name\" and \"System DB Name\" must be different!\n"
                               "  Security Database and System Database must be in separate databases or schemas.");
        EXPECT_EQ(creation[2], "Connected Successfully");
        EXPECT_EQ(creation.size(), 3) << creation.join('\n').toStdString();
        // Without a lower limit the next check would prove little: a bar with maximum 0 would
        // match a peak of 0 without a single step.
        EXPECT_GT(barMaximum, 40);
        EXPECT_EQ(peak, barMaximum) << "the bar ends at its maximum";
        EXPECT_FALSE(windows.fc_Options.isVisible());
        {
            // The connection lives in its own block, so it is closed before the client and the
            // server are installed on the same file.
            DbConnection db(6, sqliteConnection(repoFile));
            // The PostgreSQL creation test in test_fcSetConfig.cpp expects the same 86 messages
            // and 2000 errors; a change to the initial rows touches both.
            EXPECT_EQ(scalar(db, "select count(*) from Sys_msg").toInt(), 86);
            EXPECT_EQ(scalar(db, "select iMaxErrors from Sys_ErrorsSet where sErrorSet = 'Default'").toInt(), 2000);
        }
        EXPECT_TRUE(m.imgDB->isVisible());
        EXPECT_FALSE(m.rgInstDB->isEnabled());
        EXPECT_FALSE(m.edConfigPlath->isEnabled());
        EXPECT_TRUE(m.rgInstClient->isEnabled());
        EXPECT_TRUE(m.rgInstServer->isEnabled());
        EXPECT_EQ(m.pnlStatus->text(), "Choose one of the installation options");
        SaveGrab(&m, "main_repository_created");

        // The client: installed from the medium, its choice disabled and ticked.
        choose(m.rgInstClient, [&](Tfc_SetConfig *w) {
            EXPECT_EQ(w->btnSetonfig->text(), "Install");
            // The client's wizard opens with both files the creation was given, so this step types
            // nothing.
            EXPECT_EQ(w->edDatabase->text(), repoFile);
            EXPECT_EQ(w->edSecDatabase->text(), secFile);
            EXPECT_EQ(w->edAppPlath->text(), root_.path() + "/opt/Quorvale/Verantix/Client");
            grabWizard(w, "client_install");
            w->btnSetonfig->click();
        });
        // Then the group of the client's people is named (on a VERANTIX_ROOT: how to make it).
        const QStringList installed = newBoxes();
        // mid and value accept a list that is too short, so a missing box fails the comparison
        // instead of stopping the program on a bad index.
        EXPECT_EQ(installed.mid(0, 2), (QStringList{"Install \"Client Application\" ?", "Verantix was installed successfully"}));
        EXPECT_TRUE(installed.value(2).contains("must be members of the group verantix-users")) << installed.value(2).toStdString();
        EXPECT_TRUE(QFileInfo(root_.path() + "/opt/Quorvale/Verantix/Client/Verantix").isFile());
        // After a fresh installation the choice stays visible but disabled, and the upgrade button
        // stays hidden; they change places only in the next run.
        EXPECT_TRUE(m.rgInstClient->isVisible());
        EXPECT_FALSE(m.rgInstClient->isEnabled());
        EXPECT_TRUE(m.imgClient->isVisible());
        EXPECT_FALSE(m.btnUpgradeClient->isVisible());
        EXPECT_EQ(m.pnlStatus->text(), "Choose one of the installation options");
        SaveGrab(&m, "main_client_installed");

        // The server: registered, installed; the installation is complete.
        choose(m.rgInstServer, [&](Tfc_SetConfig *w) {
            EXPECT_EQ(w->btnSetonfig->text(), "Install");
            EXPECT_TRUE(w->chbCreateFldrs->isVisible());
            EXPECT_EQ(w->edAppPlath->text(), root_.path() + "/opt/Quorvale/Verantix/Server");
            EXPECT_FALSE(w->btnSetonfig->isEnabled()) << "a new server machine knows no repository yet";
            // The system side is enough: the server modes hide the security tab.
            fillSqlite(w, false, repoFile);
            grabWizard(w, "server_install");
            w->btnSetonfig->click();
        });
        // Advice on what is left to do follows the success; the last box names the machine as
        // the repository knows it.
        const QStringList serverBoxes = newBoxes();
        EXPECT_EQ(serverBoxes.mid(0, 2), (QStringList{"Install \"Server Application\" ?",
                                              "Verantix Application Processing Server was installed successfully"}));
        // Only the first two boxes and the last are fixed, as the advice between them may vary.
        // The line break in the expected text pins the whole first line, so nothing may follow the
        // table's name there.
        EXPECT_TRUE(serverBoxes.last().startsWith("This machine is registered as ALPHA (Sys_Proc_Svr)\n"))
            << serverBoxes.join(" | ").toStdString();
        {
            DbConnection db(6, sqliteConnection(repoFile));
            // Exactly one row: the machine is registered, and not twice.
            EXPECT_EQ(scalar(db, "select count(*) from Sys_Proc_Svr where sProcSvr = 'ALPHA'").toInt(), 1);
            EXPECT_EQ(scalar(db, "select sBrokerType from Sys_Proc_Broker where sProcSvr = 'ALPHA'").toString(), "Master");
        }
        EXPECT_FALSE(m.rgInstServer->isEnabled());
        EXPECT_TRUE(m.imgServer->isVisible());
        EXPECT_EQ(m.pnlStatus->text(), "Installation completed");
        SaveGrab(&m, "main_completed");
        // Checked at the end of each run, so an answer nobody asked for shows up in the run it was
        // meant for.
        EXPECT_TRUE(prompter_.scriptDone());
    }

    // A second run offers only the upgrades.
    TInstallerWindows windows(medium_);
    Tfc_Main &m = windows.fc_Main;
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    EXPECT_FALSE(m.rgInstClient->isVisible());
    EXPECT_FALSE(m.rgInstServer->isVisible());
    EXPECT_TRUE(m.btnUpgradeClient->isVisible());
    EXPECT_TRUE(m.btnUpgradeServer->isVisible());
    EXPECT_FALSE(m.rgInstDB->isEnabled());
    EXPECT_TRUE(m.imgDB->isVisible());
    EXPECT_EQ(m.pnlStatus->text(), "");
    // Each upgrade button stands at its choice's place: 8 pixels further right, same top.
    EXPECT_EQ(m.btnUpgradeClient->pos(), m.rgInstClient->pos() + QPoint(8, 0));
    EXPECT_EQ(m.btnUpgradeServer->pos(), m.rgInstServer->pos() + QPoint(8, 0));
    SaveGrab(&m, "main_second_run");

    // The title panel drags the window.
    const QPoint start = m.pos();
    QTest::mousePress(m.pnlTop, Qt::LeftButton, {}, QPoint(40, 10));
    // The move is built by hand to carry what a real drag carries: no button changed, the left one
    // held down. Its global position is taken before the window moves.
    QMouseEvent drag(QEvent::MouseMove, QPointF(70, 30), m.pnlTop->mapToGlobal(QPointF(70, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m.pnlTop, &drag);
    QTest::mouseRelease(m.pnlTop, Qt::LeftButton, {}, QPoint(70, 30));
    // From (40, 10) to (70, 30) the pointer travels 30 to the right and 20 down, and the window
    // must follow by just that.
    EXPECT_EQ(m.pos(), start + QPoint(30, 20));

    choose(m.btnUpgradeClient, [&](Tfc_SetConfig *w) {
        EXPECT_EQ(w->btnSetonfig->text(), "Upgrade");
        grabWizard(w, "client_upgrade");
        w->btnSetonfig->click();
    });
    const QStringList upgraded = newBoxes();
    // The order counts: the question, the reminder to close the clients, the result, and then the
    // advice about the group.
    EXPECT_EQ(upgraded.mid(0, 3), (QStringList{"Upgrade \"Client Application\" ?", "Please close all Verantix Clients!",
                                              "Verantix was Upgraded successfully"}));
    EXPECT_TRUE(upgraded.value(3).contains("must be members of the group verantix-users")) << upgraded.value(3).toStdString();
    // With the server still to be upgraded the status stays empty; "Installation completed" comes
    // only after the second upgrade.
    EXPECT_EQ(m.pnlStatus->text(), "");

    choose(m.btnUpgradeServer, [&](Tfc_SetConfig *w) {
        EXPECT_EQ(w->btnSetonfig->text(), "Upgrade");
        // The sample folders were recorded by the installation.
        w->chbCreateFldrs->setChecked(false);
        grabWizard(w, "server_upgrade");
        w->btnSetonfig->click();
    });
    const QStringList upgradeBoxes = newBoxes();
    EXPECT_EQ(upgradeBoxes.mid(0, 3), (QStringList{"Upgrade \"Server Application\" ?", "Please stop all Verantix services!",
                                         "Verantix Application Processing Server was Upgraded successfully"}));
    // The upgrade still reports the machine under the name it was registered with.
    EXPECT_TRUE(upgradeBoxes.last().startsWith("This machine is registered as ALPHA (Sys_Proc_Svr)\n"))
        << upgradeBoxes.join(" | ").toStdString();
    EXPECT_EQ(m.pnlStatus->text(), "Installation completed");
    SaveGrab(&m, "main_upgraded");
    EXPECT_TRUE(prompter_.scriptDone());
}

// Without options Install opens its window; with no display it says how to go on instead of
// failing inside the window system.
TEST(InstallerWindows, WithoutADisplayInstallSaysSo)
{
    // The program runs as a process of its own, so an abort inside the window system could not
    // take the tests down with it.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well: a test run often sets it to a platform without a screen,
    // and the window would then open after all. Only the child's environment is changed.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(VX_INSTALL_PROGRAM, QStringList{});
    // Also false when the program could not be started, so the checks below always look at a
    // finished run.
    ASSERT_TRUE(p.waitForFinished(60000));
    // An exit code means something only after a normal exit; a crash in the window system would
    // show here.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("the installer's window needs a display"));
}
