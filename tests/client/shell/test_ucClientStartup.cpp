// The client's start-up road with the real rights library and its log-on window (drawn off
// screen) on databases made by the repository set-up: every failure branch ends the road where
// it should and shows what it should; a log-on through the window reaches the end of the road
// with the rights loaded; "admin" in any case allows 3 attempts, anything else 10.
#include "ShellTestInstallation.h"
#include "ScriptedPrompter.h"
#include "WidgetTestSupport.h"
#include "client/shell/ucClientStartup.h"
#include "common/ucFormatSettings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// The windows of the road as a record of what was made, in order; the data module is real.
class RecordingHooks : public TStartupHooks {
public:
    // Keeps references only, so the installation and the state have to be declared before the
    // hooks and outlive them.
    RecordingHooks(ShellInstallation &inst, TMainState &state) : inst_(inst), state_(state) {}

    QStringList events, titles;
    QString mainCfg, colourCfg, libraryFolder;
    bool splash = false;
    int progress = 0;
    // Owned here, so the reference that createDataModule returns is valid for as long as the hooks
    // are.
    std::unique_ptr<Tdm_main> dm;

    void setApplicationTitle(const QString &title) override { titles << title; }
    void showSplash(const QString &product) override
    {
        events << "splash " + product;
        splash = true;
    }
    bool splashExists() const override { return splash; }
    int splashProgress() const override { return progress; }
    void setSplashProgress(int position) override { progress = position; }
    void showSplashAgain() override { events << "splash again"; }
    void freeSplash() override
    {
        // Recorded only if there is a splash to free, so a second call leaves no second event.
        if (splash)
            events << "splash freed";
        splash = false;
    }
    void createSharedWindows() override { events << "shared windows"; }
    Tdm_main &createDataModule() override
    {
        // The event is noted before the work, so it is in the list even when the connection then
        // fails.
        events << "data module";
        dm = inst_.startDataModule(state_);
        return *dm;
    }
    void createMappingEditor() override { events << "mapping editor"; }
    void nameLayoutFiles(const QString &main, const QString &colour) override
    {
        events << "layout files";
        mainCfg = main;
        colourCfg = colour;
    }
    std::unique_ptr<TSecurity> createSecurity(const QString &folder) override
    {
        events << "rights client";
        libraryFolder = folder;
        // The base class makes the real rights client; this override only notes the call and the
        // folder.
        return TStartupHooks::createSecurity(folder);
    }
    void showAdministration(bool admin) override { events << (admin ? "administrator" : "no administrator"); }
    void createSelectAndAbout() override { events << "select and about"; }
    void applyHintSettings() override { events << "hints"; }
    int runMessageLoop() override
    {
        // Returns at once in place of waiting for a main window to close, so Run can come to its
        // end within the test.
        events << "message loop";
        return 0;
    }

private:
    ShellInstallation &inst_;
    TMainState &state_;
};

// None is for roads that should end before the log-on window is shown.
enum class Logon { None, Admin, Cancel };

// Answers the library's log-on window when it comes.
void answerLogon(Logon how, const QString &picture)
{
    if (how == Logon::None)
        return;
    // Has to be set up before Run, which is held up inside the modal window; the answer is given
    // from within it.
    vxtest::AnswerNextModal([how, picture](QWidget *w) {
        auto *user = w->findChild<QLineEdit *>("edUser");
        auto *password = w->findChild<QLineEdit *>("edPassword");
        auto *buttons = w->findChild<QDialogButtonBox *>();
        // A failed check here leaves only this lambda, not the test.
        ASSERT_TRUE(user && password && buttons);
        if (how == Logon::Cancel) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        user->setText("ADMIN");
        password->setText(kAdminPassword);
        // The picture is taken before the click, while the window is still open and filled in.
        vxtest::SaveGrab(w, picture);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
}

// The events of a road that logged on and ran to the message loop.
const QStringList kFullRoad{"splash Verantix", "shared windows", "data module", "mapping editor", "layout files",
                            "rights client", "splash again", "administrator", "select and about", "hints",
                            "message loop"};

} // namespace

TEST(ClientStartup, EveryFailureBranchEndsTheRoadAsItShould)
{
    struct Case {
        const char *name;
        std::function<void(ShellInstallation &)> prepare;
        Logon logon;
        TStartupOutcome outcome;
        QStringList events;
        QString box;  // the start of the one box shown; empty: none
        bool logged = false;  // the box's text is in the client's daily log too
    };
    // The start that all cases share. What a case adds to it shows how far its road went; the
    // mapping editor, for example, is missing when the repository cannot be reached.
    const QStringList upToData{"splash Verantix", "shared windows", "data module"};
    const Case cases[] = {
        {"repository missing",
         [](ShellInstallation &inst) { ASSERT_TRUE(QFile::remove(inst.repo.fields().sDatabase)); }, Logon::None,
         TStartupOutcome::NotConnected, upToData + QStringList{"layout files"},
         "Unable to connect to the system database !"},
        {"security database of another repository",
         [](ShellInstallation &inst) {
             // A first check on the untouched pair of databases has to succeed. Only then is the
             // stored text changed, since an update reaches only rows that already exist; the
             // check made during Run then fails. This first data module uses a state and a
             // prompter of its own, so its boxes are not counted in the case.
             TMainState paired;
             vxtest::ScriptedPrompter quiet;
             ASSERT_TRUE(inst.startDataModule(paired)->CheckSecuritySystem());
             inst.execOn(inst.sec, "update Sec_Sys_Info set SACTION = 'another repository'");
         },
         Logon::None, TStartupOutcome::SecurityCheckFailed, upToData + QStringList{"mapping editor", "layout files"},
         "Invalid Security System, No Security Information"},
        {"rights library does not know the application",
         [](ShellInstallation &inst) {
             // The rights library is asked for the application by this id, so renaming its row
             // leaves the databases reachable and makes only the initialising fail.
             inst.execOn(inst.sec, "update sec_system set call_id = 'ANOTHER' where call_id = 'OMNIVELA'");
         },
         Logon::None, TStartupOutcome::SecurityInitFailed,
         upToData + QStringList{"mapping editor", "layout files", "rights client"},
         "Could not initialise the security system !"},
        {"rights library missing",
         [](ShellInstallation &inst) { ASSERT_TRUE(QDir(inst.programDir + "/Lib").removeRecursively()); }, Logon::None,
         TStartupOutcome::StartupError,
         upToData + QStringList{"mapping editor", "layout files", "rights client", "splash freed"},
         "Can't connect to security DB: "},
        {"log-on window's library missing",
         [](ShellInstallation &inst) { ASSERT_TRUE(QFile::remove(inst.programDir + "/Lib/permgate_ui.so")); },
         Logon::None, TStartupOutcome::LogonRefused,
         upToData + QStringList{"mapping editor", "layout files", "rights client", "splash freed"},
         "The log-on window cannot be shown: ", true},
        {"log-on given up", [](ShellInstallation &) {}, Logon::Cancel, TStartupOutcome::LogonRefused,
         upToData + QStringList{"mapping editor", "layout files", "rights client", "splash freed"}, ""},
        {"rights cannot be loaded", [](ShellInstallation &inst) { inst.execOn(inst.repo, "drop table SYS_ENG_CFG"); },
         Logon::Admin, TStartupOutcome::RightsNotLoaded,
         upToData + QStringList{"mapping editor", "layout files", "rights client", "splash again"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its installation for good, so none can be shared.
        ShellInstallation inst(Backend::Sqlite);
        c.prepare(inst);
        // Declared before the hooks, because the data module they own is linked to it and must be
        // destroyed first.
        TMainState state;
        RecordingHooks hooks(inst, state);
        vxtest::ScriptedPrompter prompter;
        answerLogon(c.logon, "logon");
        TClientStartup startup(hooks, state, {});
        // Every failure gives the same exit code 1; only the outcome tells the branches apart.
        EXPECT_EQ(startup.Run(), 1);
        EXPECT_EQ(startup.outcome(), c.outcome);
        EXPECT_EQ(hooks.events, c.events);
        EXPECT_FALSE(state.OSecurity) << "a rights client stayed loaded";
        QStringList boxes;
        for (const auto &shown : prompter.shown())
            boxes << shown.text;
        // Here the box carries the database's error text, so only the name of the dropped table is
        // looked for, in any case. The case's own box text stays empty and is not used.
        if (c.outcome == TStartupOutcome::RightsNotLoaded) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].contains("SYS_ENG_CFG", Qt::CaseInsensitive)) << boxes[0].toStdString();
        } else if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        } else {
            // Exactly one box: a failure must not be reported a second time further up the road.
            ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
            EXPECT_TRUE(boxes[0].startsWith(c.box)) << boxes[0].toStdString();
            if (c.logged) {
                QString log;
                // Reads all files of the log folder together, so the test does not depend on the
                // name of the daily file.
                for (const QFileInfo &file : QDir(inst.programDir + "/Log").entryInfoList(QDir::Files)) {
                    QFile f(file.filePath());
                    if (f.open(QIODevice::ReadOnly))
                        log += QString::fromUtf8(f.readAll());
                }
                EXPECT_TRUE(log.contains(boxes[0])) << log.toStdString();
            }
        }
    }
}

class ClientStartupLogon : public testing::TestWithParam<Backend> {};

TEST_P(ClientStartupLogon, TheLogOnWindowLeadsToTheEndOfTheRoadWithTheRightsLoaded)
{
    ShellInstallation inst(GetParam());
    TMainState state;
    RecordingHooks hooks(inst, state);
    vxtest::ScriptedPrompter prompter;
    // The format defaults are global to the process. Resetting them first makes sure that the
    // formats checked below were set by this run and not by an earlier test.
    SetFormatSettingsDefaults(TFormatSettings());
    // BackendName takes googletest's parameter info, so one is built with index 0. Each backend
    // then saves its picture under its own name.
    answerLogon(Logon::Admin, QString("logon_") + vxtest::BackendName({GetParam(), 0}).c_str());
    TClientStartup startup(hooks, state, {});
    EXPECT_EQ(startup.Run(), 0);
    EXPECT_EQ(startup.outcome(), TStartupOutcome::Running);
    EXPECT_EQ(hooks.events, kFullRoad);
    EXPECT_TRUE(prompter.shown().empty());
    // The title is set twice: first the product's name, then that of the client.
    EXPECT_EQ(hooks.titles, (QStringList{"Verantix", "Verantix Client"}));
    EXPECT_EQ(hooks.progress, 100);
    EXPECT_EQ(hooks.libraryFolder, inst.programDir + "/Lib/");
    EXPECT_EQ(hooks.mainCfg, hooks.dm->sApplicationData + "/MainCfg.cfg");
    EXPECT_EQ(hooks.colourCfg, hooks.dm->sApplicationData + "/ColourCfg.cfg");
    EXPECT_EQ(state.sUserID, "ADMIN");
    // Shows that the rights were loaded into the state; the check through the library below shows
    // that its client still answers after Run.
    EXPECT_TRUE(state.ASecFunctions[0]);
    ASSERT_TRUE(state.OSecurity);  // kept until the main window closes
    EXPECT_TRUE(state.OSecurity->has_fun_permission("CONFIG", 0, 0));

    // The client's own formats hold until an editor restores the configured ones.
    EXPECT_EQ(FormatSettingsDefaults().ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(FormatSettingsDefaults().ShortTimeFormat, "hh:nn:ss");
    // Puts back the formats the process had before the client's own, here those of a default
    // TFormatSettings.
    RestoreSystemDefaults();
    EXPECT_EQ(FormatSettingsDefaults().ShortTimeFormat, TFormatSettings().ShortTimeFormat);
    EXPECT_EQ(FormatSettingsDefaults().LongTimeFormat, TFormatSettings().LongTimeFormat);
    // After a successful road the rights client is still connected, so the test closes it before
    // the databases are taken down.
    state.OSecurity->closedb();
}

INSTANTIATE_TEST_SUITE_P(Backends, ClientStartupLogon, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

TEST(ClientStartup, AdminInAnyCaseAllowsThreeLogOnAttemptsAnythingElseTen)
{
    struct Case {
        QStringList arguments;
        int attempts;
    };
    // Only the first argument counts, and it must match as a whole word: "x admin" and
    // "ADMINISTRATOR" both give 10.
    const Case cases[] = {{{"ADMIN"}, 3}, {{"admin"}, 3}, {{"Admin", "x"}, 3}, {{}, 10}, {{"other"}, 10},
                          {{"x", "admin"}, 10}, {{"ADMINISTRATOR"}, 10}};
    for (const Case &c : cases)
        EXPECT_EQ(LogonAttempts(c.arguments), c.attempts) << c.arguments.join(' ').toStdString();

    // The library's window takes exactly as many refused attempts before it gives up.
    ShellInstallation inst(Backend::Sqlite);
    // One run with "admin" for 3 attempts and one without arguments for 10. Both can share the
    // installation, as neither changes it beforehand.
    for (const Case &c : {cases[1], cases[3]}) {
        SCOPED_TRACE(c.attempts);
        TMainState state;
        RecordingHooks hooks(inst, state);
        vxtest::ScriptedPrompter prompter;
        int tries = 0;
        vxtest::AnswerNextModal([&tries](QWidget *w) {
            auto *user = w->findChild<QLineEdit *>("edUser");
            auto *password = w->findChild<QLineEdit *>("edPassword");
            auto *ok = w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            // All attempts are made from this one callback: the window stays visible after a
            // refusal and closes after the last one, which ends the loop. The limit of 20 lies
            // above the 10 expected and stops the test from hanging if the window never closes.
            while (w->isVisible() && tries < 20) {
                user->setText("NOBODY");
                password->setText("Wrong-Passw0rd");
                ok->click();
                // Counts every click, but takes the picture only after the first refusal.
                if (++tries == 1)
                    vxtest::SaveGrab(w, "logon_refused");
            }
        });
        TClientStartup startup(hooks, state, c.arguments);
        EXPECT_EQ(startup.Run(), 1);
        EXPECT_EQ(startup.outcome(), TStartupOutcome::LogonRefused);
        // Fewer tries would mean that the window gave up early, more that the limit did not reach
        // the library.
        EXPECT_EQ(tries, c.attempts);
    }
}
