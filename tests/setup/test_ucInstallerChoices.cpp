// The installer's choices without a window: the questions, which wizard mode each choice opens,
// and what the main window shows of the set-up flags over two runs on one machine.
#include "ScriptedPrompter.h"
#include "SetupTestDatabases.h"
#include "setup/ucInstallerChoices.h"
#include "setup/ucSetConfigRules.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace vx::setup;

namespace {

// Stands in for the wizard: records how it was opened and sets the flag its step would set.
class FlagWizard : public TConfigWizard {
public:
    // One entry per showModal call. okCaption and configurationPath are kept as copies so that a
    // test can check them after choose has returned.
    struct Call {
        TSetupMode mode;
        QString okCaption, configurationPath;
    };
    void showModal(TSetupMode mode, const QString &okCaption, const QString &configurationPath) override
    {
        calls.push_back({mode, okCaption, configurationPath});
        // The call is recorded before this check and the flag is set after it, so a failing wizard
        // still counts as opened but leaves the configuration as it was.
        if (fail)
            throw EVxError("wizard failed");
        // The flag is written to the default configuration folder rather than kept in this object,
        // so a TInstallerChoices built later under the same root still finds it. The two upgrade
        // modes fall to the default branch and set no flag.
        TSysConfig config(true, QString());
        config.SetConfigurationPath(DefaultConfigurationFolder());
        switch (mode) {
        case TSetupMode::RepositoryCreation: config.SetDBSetup(1); break;
        case TSetupMode::ClientInstall: config.SetClientSetup(1); break;
        case TSetupMode::ServerInstall: config.SetServerSetup(1); break;
        default: break;
        }
    }
    std::vector<Call> calls;
    bool fail = false;
};

// GoogleTest builds a new fixture for each test, so the root, the scripted answers and the
// recorded wizard calls start empty and are shared only within one test.
class InstallerChoicesTest : public testing::Test {
protected:
    // Runs a choice answered "Yes"; true when the progress window was closed once.
    bool chooseYes(TInstallerChoices &c, TInstallerChoice choice)
    {
        // The answer has to be queued first, because choose asks its question before it returns.
        // Two closings of the progress window, or none, make the result false.
        prompter_.answerNextQuestion(mrYes);
        int closed = 0;
        EXPECT_TRUE(c.choose(choice, wizard_, [&closed] { ++closed; }));
        return closed == 1;
    }

    vxtest::ScopedRoot root_;
    vxtest::ScriptedPrompter prompter_;
    FlagWizard wizard_;
};

} // namespace

namespace vx::setup {
using Part = TInstallerView::Part;
// Defined in vx::setup and not in the anonymous namespace, so that the templates behind EXPECT_EQ
// can find it by argument-dependent lookup. A field left out here would make differences in it
// pass unnoticed.
bool operator==(const Part &a, const Part &b)
{
    return a.choiceVisible == b.choiceVisible && a.choiceEnabled == b.choiceEnabled && a.tick == b.tick
        && a.upgradeVisible == b.upgradeVisible;
}
// Gives readable failure messages in place of a byte dump; kOffered, for example, prints as
// {visible 1, enabled 1, tick 0, upgrade 0}.
std::ostream &operator<<(std::ostream &os, const Part &p)
{
    return os << "{visible " << p.choiceVisible << ", enabled " << p.choiceEnabled << ", tick " << p.tick
              << ", upgrade " << p.upgradeVisible << "}";
}
} // namespace vx::setup

namespace {
using Part = TInstallerView::Part;

// The values stand in the order visible, enabled, tick, upgrade visible. This is a part that can
// be installed now, because the repository exists.
const Part kOffered{true, true, false, false};
// The state for the rest of the run that installed the part: ticked and no longer selectable,
// while its upgrade appears only in a later run.
const Part kJustInstalled{true, false, true, false};
const Part kUpgradeOnly{false, true, false, true}; // the hidden choice stays enabled

} // namespace

// Each choice is tried twice on the same object, first refused and then accepted, so the refusal
// is also shown to leave the choice usable.
TEST_F(InstallerChoicesTest, ChoicesAskTheirQuestionAndOpenTheirMode)
{
    // questionStart is compared as a prefix only, and an empty notice means that no message may
    // follow the question.
    struct Case {
        TInstallerChoice choice;
        QString caption, questionStart, notice;
        TSetupMode mode;
        QString okCaption;
    } cases[] = {
        {TInstallerChoice::Database, "Warning", "Prerequisites to create the system tables :\r\n\r\n1- An empty", "",
         TSetupMode::RepositoryCreation, "Create Tables"},
        {TInstallerChoice::Client, "Confirm", "Install \"Client Application\" ?", "", TSetupMode::ClientInstall, "Install"},
        {TInstallerChoice::Server, "Confirm", "Install \"Server Application\" ?", "", TSetupMode::ServerInstall, "Install"},
        {TInstallerChoice::UpgradeClient, "Confirm", "Upgrade \"Client Application\" ?",
         "Please close all Verantix Clients!", TSetupMode::ClientUpgrade, "Upgrade"},
        {TInstallerChoice::UpgradeServer, "Confirm", "Upgrade \"Server Application\" ?",
         "Please stop all Verantix services!", TSetupMode::ServerUpgrade, "Upgrade"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.okCaption.toStdString() + " " + c.questionStart.toStdString());
        // A root for each case keeps the flags set by an earlier case's wizard out of the next
        // one. Without it, the Client case would start with the database already installed.
        vxtest::ScopedRoot root;
        TInstallerChoices choices{QString()};
        choices.SetControls(false);
        const TInstallerView before = choices.view();
        FlagWizard wizard;
        // The prompter belongs to the fixture and collects prompts over all five cases, so the
        // refusal is checked as exactly one prompt more than this count.
        const size_t shown = prompter_.shown().size();

        // Any answer but "Yes" leaves the wizard closed and the window as it was.
        prompter_.answerNextQuestion(mrNo);
        EXPECT_FALSE(choices.choose(c.choice, wizard, [] { ADD_FAILURE() << "progress closed"; }));
        EXPECT_TRUE(wizard.calls.empty());
        // This is still true although nothing is installed: it is an accepted choice that clears
        // it, as the check at the end of the loop shows, and not the state of the machine.
        EXPECT_TRUE(choices.bAlreadyCompleted);
        EXPECT_EQ(choices.view().status, before.status);
        EXPECT_EQ(choices.view().client, before.client);
        ASSERT_EQ(prompter_.shown().size(), shown + 1);
        const auto &question = prompter_.shown().back();
        EXPECT_EQ(question.kind, "question");
        EXPECT_EQ(question.caption, c.caption);
        EXPECT_TRUE(question.text.startsWith(c.questionStart)) << question.text.toStdString();

        prompter_.answerNextQuestion(mrYes);
        // An empty callback is a valid argument: choose must finish normally with no progress
        // window to close.
        EXPECT_TRUE(choices.choose(c.choice, wizard, {}));
        ASSERT_EQ(wizard.calls.size(), 1u);
        EXPECT_EQ(wizard.calls[0].mode, c.mode);
        EXPECT_EQ(wizard.calls[0].okCaption, c.okCaption);
        // Prompts are recorded in order, so looking at the last one tells whether a notice came
        // after the question.
        if (c.notice.isEmpty()) {
            EXPECT_EQ(prompter_.shown().back().kind, "question");
        } else {
            EXPECT_EQ(prompter_.shown().back().kind, "message");
            EXPECT_EQ(prompter_.shown().back().text, c.notice);
        }
        EXPECT_FALSE(choices.bAlreadyCompleted);
    }
    // The table above holds only the beginning of the database question; the complete text, line
    // breaks included, is compared once here.
    EXPECT_EQ(ChoiceSpec(TInstallerChoice::Database).question,
              "Prerequisites to create the system tables :\r\n\r\n1- An empty SQLServer or Oracle database.\r\n"
              "2- A user name and valid password with Administrator\r\n    privileges on that database.\r\n\r\n"
              "Do you want to continue?");
}

// Two runs on one machine: the parts in order, each ticked as it is installed, then only the
// upgrades; the status says the installation is complete only after the run's first choice.
TEST_F(InstallerChoicesTest, TwoRunsOnOneMachine)
{
    const QString folder = root_.path() + "/etc/Verantix/Cfg";
    EXPECT_EQ(DefaultConfigurationFolder(), folder);
    {
        // The braces end the first run's object before the second is built, so whatever the second
        // run knows comes from the stored flags.
        TInstallerChoices run{QString()};
        EXPECT_EQ(run.caption(), "Verantix Installer");
        EXPECT_EQ(run.titleText(), "Verantix Database & Application Installer");
        EXPECT_TRUE(run.versionText().startsWith("Version: ")) << run.versionText().toStdString();
        EXPECT_EQ(run.configurationFolder(), folder);
        run.SetControls(false);
        TInstallerView v = run.view();
        EXPECT_TRUE(v.databaseEnabled);
        EXPECT_FALSE(v.databaseTick);
        EXPECT_TRUE(v.configFolderEnabled);
        // Without a repository both applications are shown but cannot be chosen; the database
        // choice below turns this state into kOffered.
        EXPECT_EQ(v.client, (Part{true, false, false, false}));
        EXPECT_EQ(v.server, (Part{true, false, false, false}));
        EXPECT_EQ(v.status, "Choose one of the installation options");

        // Before the repository choice the wizard keeps the installation's folder.
        EXPECT_TRUE(chooseYes(run, TInstallerChoice::Database));
        EXPECT_EQ(wizard_.calls.back().configurationPath, folder);
        v = run.view();
        EXPECT_FALSE(v.databaseEnabled);
        EXPECT_TRUE(v.databaseTick);
        EXPECT_FALSE(v.configFolderEnabled);
        EXPECT_EQ(v.client, kOffered);
        EXPECT_EQ(v.server, kOffered);
        EXPECT_EQ(v.status, "Choose one of the installation options");

        EXPECT_TRUE(chooseYes(run, TInstallerChoice::Client));
        EXPECT_EQ(wizard_.calls.back().configurationPath, folder);
        EXPECT_EQ(run.view().client, kJustInstalled);
        EXPECT_EQ(run.view().server, kOffered);
        // The server is still outstanding, so the prompt to choose stays even though two of the
        // three parts are in.
        EXPECT_EQ(run.view().status, "Choose one of the installation options");

        EXPECT_TRUE(chooseYes(run, TInstallerChoice::Server));
        EXPECT_EQ(run.view().server, kJustInstalled);
        EXPECT_EQ(run.view().status, "Installation completed");
        EXPECT_TRUE(run.bDBInstalled && run.bClientInstalled && run.bServerInstalled);
    }
    {
        TInstallerChoices run{QString()};
        run.SetControls(false);
        // The same flags that gave kJustInstalled in the first run now give the upgrade view,
        // because this object found them set when it started.
        EXPECT_EQ(run.view().client, kUpgradeOnly);
        EXPECT_EQ(run.view().server, kUpgradeOnly);
        EXPECT_FALSE(run.view().databaseEnabled);
        EXPECT_TRUE(run.view().databaseTick);
        EXPECT_EQ(run.view().status, "");

        // Scripted ahead of chooseYes because the upgrade notice appears inside choose, after the
        // question has been answered.
        prompter_.closeNextMessage(TMessageBoxClose::Button);
        EXPECT_TRUE(chooseYes(run, TInstallerChoice::UpgradeClient));
        // An upgrade passes no folder to the wizard, whereas the installs above passed the
        // installation's own.
        EXPECT_EQ(wizard_.calls.back().configurationPath, "");
        EXPECT_EQ(run.view().status, "");
        EXPECT_TRUE(chooseYes(run, TInstallerChoice::UpgradeServer));
        // All three parts were present from the start of this run, yet the completed text appears
        // only with the second choice; the first left the status empty.
        EXPECT_EQ(run.view().status, "Installation completed");
        EXPECT_EQ(run.view().client, kUpgradeOnly);
    }
}

// The first run installs all but the server, so the second run's first choice completes the set.
// The status then goes from the prompt to empty, and a further choice is needed before it reads as
// completed.
TEST_F(InstallerChoicesTest, FirstChoiceCompletingTheInstallationLeavesTheStatusEmpty)
{
    {
        TInstallerChoices run{QString()};
        run.SetControls(false);
        EXPECT_TRUE(chooseYes(run, TInstallerChoice::Database));
        EXPECT_TRUE(chooseYes(run, TInstallerChoice::Client));
    }
    TInstallerChoices run{QString()};
    run.SetControls(false);
    // Both views occur side by side: the client came from the earlier run and offers its upgrade,
    // while the server can still be installed.
    EXPECT_EQ(run.view().client, kUpgradeOnly);
    EXPECT_EQ(run.view().server, kOffered);
    EXPECT_EQ(run.view().status, "Choose one of the installation options");
    EXPECT_TRUE(chooseYes(run, TInstallerChoice::Server));
    EXPECT_EQ(run.view().server, kJustInstalled);
    EXPECT_EQ(run.view().status, "");
    EXPECT_TRUE(chooseYes(run, TInstallerChoice::UpgradeClient));
    EXPECT_EQ(run.view().status, "Installation completed");
}

// An error in the wizard must reach the caller of choose, but only after the progress window has
// been closed, and closed once.
TEST_F(InstallerChoicesTest, FailingWizardClosesTheProgressAndPassesTheError)
{
    TInstallerChoices run{QString()};
    run.SetControls(false);
    wizard_.fail = true;
    prompter_.answerNextQuestion(mrYes);
    int closed = 0;
    EXPECT_THROW(run.choose(TInstallerChoice::Database, wizard_, [&closed] { ++closed; }), EVxError);
    EXPECT_EQ(closed, 1);
    // The wizard threw before setting its flag, so the run does not count as having made a choice
    // and the database can be chosen again.
    EXPECT_TRUE(run.bAlreadyCompleted);
    EXPECT_TRUE(run.view().databaseEnabled);
}
