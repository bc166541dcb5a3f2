// The set-up wizard as an administrator meets it: every mode drawn, a repository created on
// PostgreSQL through the window and refused the second time, the configuration program's
// rewrite of an installation's connection (and what a failed or mistyped one leaves), and the
// progress window.
#include "ScriptedPrompter.h"
#include "SetupTestDatabases.h"
#include "WidgetTestSupport.h"
#include "common/ucSysConfig.h"
#include "common/vxSqlStatement.h"
#include "setup/ucRepositoryCreator.h"
#include "setup/widgets/fcOptions.h"
#include "setup/widgets/fcSetConfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::setup;
using vx::client::TMessageBoxClose;
using vxtest::AnswerNextModal;
using vxtest::Backend;
using vxtest::SaveGrab;

namespace {

// Returns the first column of the first row. Without a row the result is an invalid QVariant,
// which reads as 0 or an empty text, so a missing row fails the comparisons below instead of
// crashing.
QVariant scalar(DbConnection &db, const QString &sql)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

// Lists every message since the prompter was made, so the tests compare positions in the whole
// list or look at its last entry.
QStringList messageTexts(const vxtest::ScriptedPrompter &prompter)
{
    QStringList texts;
    for (const auto &shown : prompter.shown())
        texts << shown.text;
    return texts;
}

// Types a tab's connection details as a person would: the kind, then the edits it leaves open.
void fillSide(Tfc_SetConfig *w, bool security, const TDatabaseFields &f)
{
    (security ? w->secTypeButtons : w->typeButtons)->button(f.iDBType)->click();
    // The two arrays run in parallel: edits[i] takes values[i], so a new field needs its place in
    // both, and the loop's count with them.
    QLineEdit *edits[] = {security ? w->edSecDatabase : w->edDatabase, security ? w->edSecUserName : w->edUserName,
                          security ? w->edSecDBServer : w->edDBServer, security ? w->edSecPassword : w->edPassword};
    const QString values[] = {f.sDatabase, f.sUserName, f.sDBServer, f.sPassword};
    // Type 6 disables user, server and password, so only the database name is written. A disabled
    // edit keeps the text it had.
    for (int i = 0; i < 4; ++i)
        if (edits[i]->isEnabled())
            edits[i]->setText(values[i]);
}

// The widgets the Tab key visits, in order, among the given ones.
QList<QWidget *> tabOrder(QWidget *start, const QList<QWidget *> &among)
{
    // The focus chain is a ring through all widgets of the window, so the walk ends when it is
    // back at the start. Widgets outside the given list are passed over; the start itself is
    // looked at first, which is why the expected lists begin with it.
    QList<QWidget *> order;
    QWidget *w = start;
    do {
        if (among.contains(w) && !order.contains(w))
            order << w;
        w = w->nextInFocusChain();
    } while (w != start);
    return order;
}

// Takes the main window's place and keeps one entry for each SetControls call, so a test sees both
// how often the wizard reported back and with which value.
class RecordingHost : public TWizardHost {
public:
    void SetControls(bool firstInstall) override { calls << firstInstall; }
    QList<bool> calls;
};

// The setup program's folder: no pauses between steps, the rights library under Client/Lib.
QString makeMedium(const QString &root)
{
    const QString medium = root + "/medium";
    // Neither QFile::open nor QFile::copy creates folders, so the path down to Client/Lib is made
    // first; that includes the medium folder for the file below.
    QDir().mkpath(medium + "/Client/Lib");
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(medium + "/dontcheck.cfg").open(QIODevice::WriteOnly);
    QFile::copy(QString(VX_PERMGATE_DIR) + "/permgate.so", medium + "/Client/Lib/permgate.so");
    return medium;
}

} // namespace

// One wizard object goes through all six modes in turn, as state left over from one mode is part
// of what is tested: the configuration mode after the two upgrades must find its edits enabled
// again.
TEST(SetConfigWindow, EveryModeDrawn)
{
    vxtest::ScopedRoot root;
    vxtest::ScriptedPrompter prompter;
    // makeMedium runs here, before the wizard is pointed at the same folder.
    Tfc_Options progress(nullptr, makeMedium(root.path()));
    Tfc_SetConfig wizard(progress, nullptr);
    wizard.setProgramFolder(root.path() + "/medium");
    // The caption is handed to showModal and then read back from the button; the name only labels
    // the trace and the pictures.
    const struct {
        TSetupMode mode;
        const char *ok, *name;
    } modes[] = {
        {TSetupMode::RepositoryCreation, "Create Tables", "creation"}, {TSetupMode::ClientInstall, "Install", "client"},
        {TSetupMode::ServerInstall, "Install", "server"},              {TSetupMode::ClientUpgrade, "Upgrade", "client_upgrade"},
        {TSetupMode::ServerUpgrade, "Upgrade", "server_upgrade"},      {TSetupMode::Configuration, "OK", "configuration"},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(m.name);
        // Set inside the handler, so a mode whose window never opened is noticed.
        bool answered = false;
        if (m.mode == TSetupMode::Configuration) // nothing installed: the client is refused
            prompter.closeNextMessage(TMessageBoxClose::Button);
        // The handler is set before showModal, which returns only when the wizard closes; the
        // Cancel at its end is what lets the loop go on to the next mode.
        AnswerNextModal([&](QWidget *w) {
            auto *wiz = static_cast<Tfc_SetConfig *>(w);
            answered = true;
            EXPECT_EQ(wiz->btnSetonfig->text(), m.ok);
            const bool creation = m.mode == TSetupMode::RepositoryCreation;
            EXPECT_EQ(wiz->pnlMain->isVisible(), !creation);
            EXPECT_EQ(wiz->rdgrpApplication->isVisible(), !creation);
            // The two server modes are the ones without a security tab, and also the ones with the
            // sample folders' box.
            EXPECT_EQ(wiz->pgcMain->isTabVisible(1),
                      m.mode != TSetupMode::ServerInstall && m.mode != TSetupMode::ServerUpgrade);
            EXPECT_EQ(wiz->chbCreateFldrs->isVisible(),
                      m.mode == TSetupMode::ServerInstall || m.mode == TSetupMode::ServerUpgrade);
            // The same window, shown again after an upgrade, lets the connection be edited again.
            EXPECT_EQ(wiz->edDatabase->isEnabled(), m.mode != TSetupMode::ClientUpgrade && m.mode != TSetupMode::ServerUpgrade);
            if (creation) {
                EXPECT_FALSE(wiz->btnSetonfig->isEnabled());
                // Type 6 is SQLite: a file name is all it needs, so the other three edits close.
                // That is enough to test the connection but not to create the tables.
                fillSide(wiz, false, {6, "repo.db", "", "", ""});
                EXPECT_FALSE(wiz->edUserName->isEnabled() || wiz->edDBServer->isEnabled() || wiz->edPassword->isEnabled());
                EXPECT_TRUE(wiz->btntest->isEnabled());
                EXPECT_FALSE(wiz->btnSetonfig->isEnabled()) << "the security fields are empty";
                // Type 5 is PostgreSQL and opens the server edit again. These values stay in
                // place, because the security tab takes them over below.
                fillSide(wiz, false, {5, "verantix", "etl", "dbhost:5432", "pw"});
                EXPECT_TRUE(wiz->edDBServer->isEnabled());
                // Tab goes through the details in their reading order.
                const QList<QWidget *> edits{wiz->edDatabase, wiz->edUserName, wiz->edDBServer, wiz->edPassword, wiz->btntest};
                EXPECT_EQ(tabOrder(wiz->edDatabase, edits), edits);
            }
            SaveGrab(w, QString("wizard_%1_system").arg(m.name));
            if (wiz->pgcMain->isTabVisible(1)) {
                wiz->pgcMain->setCurrentIndex(1);
                if (creation) {
                    // The button copies the system tab's details to the security tab: type 5 and
                    // the user "etl" arrive without being typed. Only the database name has to be
                    // given separately.
                    wiz->SpeedButton3->click();
                    EXPECT_EQ(wiz->secTypeButtons->checkedId(), 5);
                    EXPECT_EQ(wiz->edSecUserName->text(), "etl");
                    wiz->edSecDatabase->setText("security");
                    // OK opens while both password edits are still empty: the passwords are judged
                    // when it is clicked, as the creation test shows.
                    EXPECT_TRUE(wiz->btnSetonfig->isEnabled());
                    EXPECT_EQ(wiz->edAdminPassword->echoMode(), QLineEdit::Password);
                    EXPECT_EQ(wiz->edAdminConfirm->echoMode(), QLineEdit::Password);
                    const QList<QWidget *> edits{wiz->edSecDatabase, wiz->edSecUserName, wiz->edSecDBServer,
                                                 wiz->edSecPassword, wiz->edAdminPassword, wiz->edAdminConfirm};
                    EXPECT_EQ(tabOrder(wiz->edSecDatabase, edits), edits);
                }
                SaveGrab(w, QString("wizard_%1_security").arg(m.name));
            }
            wiz->btnCancel->click();
        });
        wizard.showModal(m.mode, m.ok, DefaultConfigurationFolder());
        EXPECT_TRUE(answered);
    }
    EXPECT_TRUE(prompter.scriptDone());
    // One message in all six modes: the refusal in configuration mode, where no client is
    // installed. The others open and cancel silently.
    EXPECT_EQ(messageTexts(prompter), QStringList{"Application User Interface Not Installed"});
}

TEST(SetConfigWindow, CreatesTheRepositoryOnceOnPostgreSQL)
{
    vxtest::ScopedRoot root;
    // Two separate databases on the server, because a creation with equal names is refused.
    vxtest::SetupDatabase repo(Backend::Postgres, "wizrepo"), sec(Backend::Postgres, "wizsec");
    vxtest::ScriptedPrompter prompter;
    const QString medium = makeMedium(root.path());
    Tfc_Options progress(nullptr, medium);
    RecordingHost host;
    Tfc_SetConfig wizard(progress, &host);
    wizard.setProgramFolder(medium);

    // Plays the whole first creation in one wizard: a refused test, two good ones, a mistyped
    // password and then the real creation. Each message has to be scheduled for closing before the
    // click that raises it.
    auto fillAndCreate = [&](QWidget *w) {
        auto *wiz = static_cast<Tfc_SetConfig *>(w);
        fillSide(wiz, false, repo.fields());
        fillSide(wiz, true, sec.fields());
        // The tests: equal names are refused before anything connects; the two databases answer.
        wiz->edSecDatabase->setText(repo.fields().sDatabase);
        // Three messages follow: the refusal of equal names and one success for each database.
        for (int i = 0; i < 3; ++i)
            prompter.closeNextMessage(TMessageBoxClose::Button);
        wiz->btntest->click();
        wiz->edSecDatabase->setText(sec.fields().sDatabase);
        wiz->btntest->click();
        wiz->btnTestSecDB->click();
        // A password typed differently is refused, with the focus on the confirmation.
        wiz->edAdminPassword->setText("Adm1n-Passw0rd!");
        // The final "!" is missing, so the two passwords differ in their last character only.
        wiz->edAdminConfirm->setText("Adm1n-Passw0rd");
        prompter.closeNextMessage(TMessageBoxClose::Button);
        wiz->btnSetonfig->click();
        // The test never changed the page itself: the refusal has brought the security tab to the
        // front.
        EXPECT_EQ(wiz->pgcMain->currentWidget(), wiz->tabShtSecurity);
        EXPECT_TRUE(wiz->isVisible());
        wiz->edAdminConfirm->setText("Adm1n-Passw0rd!");
        SaveGrab(w, "wizard_creation_filled");
        // The same button again, now with matching passwords; this time the tables are created and
        // the wizard closes.
        wiz->btnSetonfig->click();
    };
    AnswerNextModal(fillAndCreate);
    wizard.showModal(TSetupMode::RepositoryCreation, "Create Tables", DefaultConfigurationFolder());
    // Three messages from the tests and one for the password. The creation itself adds none, and
    // the password message is counted but its text is not compared.
    ASSERT_EQ(messageTexts(prompter).size(), 4) << messageTexts(prompter).join('\n').toStdString();
    EXPECT_EQ(messageTexts(prompter).mid(0, 3),
              (QStringList{" \"Security DB Name\" and \"System DB Name\" must be different!\n"
                           "  Security Database and System Database must be in separate databases or schemas.",
                           "Connected Successfully", "Connected Successfully"}));
    // Told once, by the creation that succeeded; the refused attempts before it did not reach the
    // host.
    EXPECT_EQ(host.calls, QList<bool>{false});
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.ProgressBar1->value(), 0) << "closing the progress window resets its bar";

    // A connection of the test's own, so the rows are read back from the database and not from
    // anything the wizard holds.
    auto db = repo.open();
    EXPECT_EQ(scalar(*db, "select count(*) from Sys_msg").toInt(), 86);
    EXPECT_EQ(scalar(*db, "select iMaxErrors from Sys_ErrorsSet where sErrorSet = 'Default'").toInt(), 2000);
    // The repository's SEC row leads to the security database.
    EXPECT_EQ(scalar(*db, "select sDBSchema from Imp_Security where sRegType = 'SEC'").toString(), sec.fields().sDatabase);
    // A new configuration object sees only what the wizard has saved.
    TSysConfig written(true, QString());
    EXPECT_EQ(written.GetDBSetup(), 1);
    EXPECT_EQ(written.sDatabase, repo.fields().sDatabase);

    // A second creation on the same database changes nothing.
    const auto snapshot = [&] {
        // Two row counts and the sum of all sequence values, joined to one text. The sum also
        // gives away a creation that drew numbers from a sequence without leaving a row in the two
        // counted tables.
        return scalar(*db, "select count(*) from Sys_msg").toString() + "|"
            + scalar(*db, "select count(*) from Sys_ErrorsSet").toString() + "|"
            + scalar(*db, "select sum(sequence_id) from Sequences").toString();
    };
    const QString before = snapshot();
    AnswerNextModal([&](QWidget *w) {
        auto *wiz = static_cast<Tfc_SetConfig *>(w);
        fillSide(wiz, false, repo.fields());
        fillSide(wiz, true, sec.fields());
        wiz->edAdminPassword->setText("Another-Passw0rd");
        wiz->edAdminConfirm->setText("Another-Passw0rd");
        prompter.closeNextMessage(TMessageBoxClose::Button);
        wiz->btnSetonfig->click();
        EXPECT_TRUE(wiz->isVisible()) << "a refused creation leaves the wizard open";
        wiz->btnCancel->click();
    });
    wizard.showModal(TSetupMode::RepositoryCreation, "Create Tables", DefaultConfigurationFolder());
    // The list still holds the first creation's messages, so only its last entry belongs to this
    // attempt.
    EXPECT_EQ(messageTexts(prompter).last(), "Database objects already created !");
    EXPECT_EQ(snapshot(), before);
    // Still the one call from before: a refused creation does not report to the host.
    EXPECT_EQ(host.calls.size(), 1);
    EXPECT_TRUE(prompter.scriptDone());
}

// An installed client whose connection files lead to oldRepo_, with newRepo_ ready to take over.
// The tests run once for each backend, and the wizard is opened through runWizard and checked
// through connectedRepository.
class ConfigProgramWindow : public testing::TestWithParam<Backend> {
protected:
    ConfigProgramWindow() : oldRepo_(GetParam(), "cfgold"), newRepo_(GetParam(), "cfgnew")
    {
        // Both repositories get their tables, as the new one must be able to take the security
        // registration when the wizard switches to it.
        for (auto *repo : {&oldRepo_, &newRepo_}) {
            auto db = repo->open();
            TRepositoryCreator(*db).create();
        }
        TSysConfig installed(true, QString());
        installed.SetConfigurationPath(DefaultConfigurationFolder());
        const TDatabaseFields &f = oldRepo_.fields();
        installed.SaveDBInfo(f.sPassword, f.sDatabase, f.sDBServer, ProviderForType(f.iDBType), f.sUserName, f.iDBType);
        installed.SetPath(root_.path() + "/opt/Client");
        // Marks the client as installed. Without it the configuration mode answers "Application
        // User Interface Not Installed", as EveryModeDrawn shows.
        installed.SetClientSetup(1);
        // Kept so that a test can block one of the two connection files and make its write fail.
        shortFile_ = installed.sDBFileFullName;
        longFile_ = installed.sDBFileFullName2;
    }

    // The repository the installation's files now lead to.
    QString connectedRepository()
    {
        // Reads the files afresh and really connects, so a connection that was saved but leads
        // nowhere fails too. ExistingOnly matters for SQLite, which would otherwise create an
        // empty database under a wrong name and connect to it.
        TSysConfig c(true, QString());
        try {
            DbConnection db(c.iDBType, c.sConnectString, GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
        } catch (const EVxError &e) {
            ADD_FAILURE() << e.message().toStdString();
            // The empty name differs from any repository's, so the caller's comparison fails along
            // with this message.
            return QString();
        }
        return c.sDatabase;
    }

    // Opens the configuration program's wizard, lets `edit` change it and press OK; the wizard
    // is cancelled when it is still open afterwards.
    void runWizard(const std::function<void(Tfc_SetConfig *)> &edit)
    {
        Tfc_Options progress(nullptr, root_.path() + "/bin");
        Tfc_SetConfig wizard(progress, nullptr);
        wizard.setProgramFolder(root_.path() + "/bin");
        AnswerNextModal([&](QWidget *w) {
            auto *wiz = static_cast<Tfc_SetConfig *>(w);
            // Checked before the edit, so each run also confirms what the one before it left:
            // after a failed write the wizard must still show the old repository.
            EXPECT_EQ(wiz->edDatabase->text(), connectedRepository());
            EXPECT_FALSE(wiz->edAppPlath->isEnabled());
            edit(wiz);
            wiz->btnSetonfig->click();
            // OK closes the wizard when the rewrite succeeds. After a refusal it is still open,
            // and without the Cancel showModal would not return.
            if (wiz->isVisible())
                wiz->btnCancel->click();
        });
        wizard.showModal(TSetupMode::Configuration, "OK", QString());
    }

    vxtest::ScopedRoot root_;
    vxtest::SetupDatabase oldRepo_, newRepo_;
    vxtest::ScriptedPrompter prompter_;
    QString shortFile_, longFile_;
};

TEST_P(ConfigProgramWindow, RewritesTheConnection)
{
    const bool sqlite = GetParam() == Backend::Sqlite;
    // User, server and type are the new repository's; only the database name is changed, so that
    // the two sides differ.
    TDatabaseFields security = newRepo_.fields();
    security.sDatabase = sqlite ? root_.path() + "/security.db" : "verantix_security";

    // A failed write shows its error and leaves the old files leading to the old repository. A
    // folder in a file's place makes its write fail: on PostgreSQL the second file's, so that
    // the first one, already rewritten, must be put back (the long file is gone and the short
    // one is read); an SQLite file name is too long for the short file, so there the first
    // write fails and the long file must stay as it was.
    const QString failing = sqlite ? shortFile_ : longFile_;
    // Removing must succeed, which also proves that the file was there; mkdir needs the name to be
    // free.
    ASSERT_TRUE(QFile::remove(failing));
    ASSERT_TRUE(QDir().mkdir(failing));
    prompter_.closeNextMessage(TMessageBoxClose::Button);
    runWizard([&](Tfc_SetConfig *w) {
        fillSide(w, false, newRepo_.fields());
        fillSide(w, true, security);
    });
    // The count runs through the whole test: one message after the failed write, a second one on
    // SQLite after the mistyped file.
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_EQ(connectedRepository(), oldRepo_.fields().sDatabase);
    // The place has to be free again, or the last rewrite below would fail for the same reason.
    ASSERT_TRUE(QDir(failing).removeRecursively());

    if (sqlite) {
        // A mistyped file is refused and not created.
        const QString typo = root_.path() + "/cfgnew_typo.db";
        prompter_.closeNextMessage(TMessageBoxClose::Button);
        runWizard([&](Tfc_SetConfig *w) {
            fillSide(w, false, {6, typo, "", "", ""});
            fillSide(w, true, security);
            // OK is enabled although the file does not exist: that is found out only when it is
            // clicked.
            EXPECT_TRUE(w->btnSetonfig->isEnabled());
        });
        EXPECT_EQ(prompter_.shown().size(), 2u);
        EXPECT_FALSE(QFileInfo::exists(typo));
        EXPECT_EQ(connectedRepository(), oldRepo_.fields().sDatabase);
    }

    // Changed fields and OK: a fresh configuration object sees the new values, the new
    // repository the new security registration.
    runWizard([&](Tfc_SetConfig *w) {
        fillSide(w, false, newRepo_.fields());
        fillSide(w, true, security);
        SaveGrab(w, QString("configuration_%1").arg(sqlite ? "sqlite" : "postgresql"));
    });
    EXPECT_TRUE(prompter_.scriptDone());
    // No more messages than before, so the successful rewrite stayed silent.
    EXPECT_EQ(prompter_.shown().size(), sqlite ? 2u : 1u);
    TSysConfig fresh(true, QString());
    EXPECT_EQ(fresh.sDatabase, newRepo_.fields().sDatabase);
    EXPECT_EQ(fresh.sUser_ID, newRepo_.fields().sUserName);
    EXPECT_EQ(fresh.iDBType, newRepo_.fields().iDBType);
    EXPECT_EQ(connectedRepository(), newRepo_.fields().sDatabase);
    auto db = newRepo_.open();
    EXPECT_EQ(scalar(*db, "select sDBSchema from Imp_Security where sRegType = 'SEC'").toString(), security.sDatabase);
    // One row, not two: neither the failed attempt nor the successful one left a second
    // registration.
    EXPECT_EQ(scalar(*db, "select count(*) from Imp_Security where sRegType = 'SEC'").toInt(), 1);
}

// The last argument names the runs, so a report says RewritesTheConnection/SQLite or /PostgreSQL
// instead of /0 or /1.
INSTANTIATE_TEST_SUITE_P(Backends, ConfigProgramWindow, testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &info) { return std::string(info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL"); });

TEST(ProgressWindow, ShowsTheStepAndResetsWhenClosed)
{
    // An empty folder without dontcheck.cfg, so the pauses are on.
    vxtest::TempDir dir;
    Tfc_Options progress(nullptr, dir.path());
    EXPECT_TRUE(progress.sleeps());
    EXPECT_EQ(progress.size(), QSize(628, 82));
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(progress.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(progress.lblCaption->text(), "Creating DB Object:");
    // Driven through the TSetupReporter interface alone. The test never calls show(), so the
    // window has to appear through these calls.
    TSetupReporter &rep = progress;
    rep.caption("Copy files to :");
    rep.object("/opt/Quorvale/Verantix/Client/Reports");
    rep.barMax(100);
    rep.bar(45);
    // Adds to the bar's value: 45 and 5 give the 50 checked below.
    rep.advance(5);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.ProgressBar1->value(), 50);
    SaveGrab(&progress, "progress");
    rep.closeProgress();
    EXPECT_FALSE(progress.isVisible());
    // Back at 0, so the next use of the same window does not begin with an old value.
    EXPECT_EQ(progress.ProgressBar1->value(), 0);

    // The same folder with the file in it: a newly made window now reports no pauses.
    QFile(dir.path() + "/dontcheck.cfg").open(QIODevice::WriteOnly);
    EXPECT_FALSE(Tfc_Options(nullptr, dir.path()).sleeps());
}
