/*
 * Takes the user through one installer choice at a time and keeps the screen state in step with
 * the result. A choice picks a row of texts, a wizard mode and a refresh style; choose() asks the
 * question, runs the wizard and then has SetControls() reread the set-up flags from config_ into
 * view_. The three installed flags are raised there but not lowered, and together they decide the
 * completion status.
 */
#include "ucInstallerChoices.h"

#include "client/common/ucPrompter.h"
#include "ucSetConfigRules.h"

namespace vx::setup {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString DatabaseQuestion()
{
    return QStringLiteral("Prerequisites to create the system tables :") + kCrLf + kCrLf
        + QStringLiteral("1- An empty SQLServer or Oracle database.") + kCrLf
        + QStringLiteral("2- A user name and valid password with Administrator") + kCrLf
        + QStringLiteral("    privileges on that database.") + kCrLf + kCrLf + QStringLiteral("Do you want to continue?");
}

} // namespace

const TChoiceSpec &ChoiceSpec(TInstallerChoice choice)
{
    // Rows are indexed by the enumerator's value, so their order must match TInstallerChoice; the
    // lookup has no range check. The table is built on the first call and lives on, which keeps
    // the returned reference valid.
    static const TChoiceSpec specs[] = {
        {true, DatabaseQuestion(), QString(), TSetupMode::RepositoryCreation, QStringLiteral("Create Tables"), false},
        {false, QStringLiteral("Install \"Client Application\" ?"), QString(), TSetupMode::ClientInstall,
         QStringLiteral("Install"), true},
        {false, QStringLiteral("Install \"Server Application\" ?"), QString(), TSetupMode::ServerInstall,
         QStringLiteral("Install"), true},
        {false, QStringLiteral("Upgrade \"Client Application\" ?"), QStringLiteral("Please close all Verantix Clients!"),
         TSetupMode::ClientUpgrade, QStringLiteral("Upgrade"), false},
        {false, QStringLiteral("Upgrade \"Server Application\" ?"), QStringLiteral("Please stop all Verantix services!"),
         TSetupMode::ServerUpgrade, QStringLiteral("Upgrade"), false},
    };
    return specs[static_cast<int>(choice)];
}

TInstallerChoices::TInstallerChoices(const QString &initialConfigFile)
    : config_(std::make_unique<TSysConfig>(true, initialConfigFile)), configurationFolder_(DefaultConfigurationFolder())
{
}

QString TInstallerChoices::caption() const
{
    return config_->sAppClientName + QStringLiteral(" Installer");
}

QString TInstallerChoices::titleText() const
{
    return config_->sAppClientName + QStringLiteral(" Database & Application Installer");
}

QString TInstallerChoices::versionText() const
{
    return QStringLiteral("Version: ") + config_->sAppVersion;
}

void TInstallerChoices::SetControls(bool firstInstall)
{
    config_->SetParameter();
    if (config_->GetDBSetup() == 1) {
        view_.databaseTick = true;
        view_.databaseEnabled = false;
        view_.configFolderEnabled = false;
        // Must come before refreshPart(), which may disable a choice again. With firstInstall
        // true, database and client flags at 1 and the server flag at 0, the client ends ticked
        // and disabled while the server stays selectable.
        view_.client.choiceEnabled = true;
        view_.server.choiceEnabled = true;
        bDBInstalled = true;
    } else {
        view_.databaseTick = false;
    }
    refreshPart(config_->GetClientSetup(), firstInstall, view_.client, bClientInstalled);
    refreshPart(config_->GetServerSetup(), firstInstall, view_.server, bServerInstalled);
    // The run's first choice that completes the installation leaves the status empty; only a
    // later choice says so.
    if (bDBInstalled && bClientInstalled && bServerInstalled)
        view_.status = bAlreadyCompleted ? QString() : QStringLiteral("Installation completed");
}

void TInstallerChoices::refreshPart(int setupFlag, bool firstInstall, TInstallerView::Part &part, bool &installed)
{
    // Clears the tick only; visibility and the installed flag keep their earlier values.
    if (setupFlag != 1) {
        part.tick = false;
        return;
    }
    // A first install leaves the choice visible but locked as done; otherwise the upgrade entry
    // replaces it.
    if (firstInstall) {
        part.choiceEnabled = false;
        part.tick = true;
    } else {
        part.choiceVisible = false;
        part.upgradeVisible = true;
        part.tick = false;
    }
    installed = true;
}

bool TInstallerChoices::choose(TInstallerChoice choice, TConfigWizard &wizard, const std::function<void()> &closeProgress)
{
    const TChoiceSpec &spec = ChoiceSpec(choice);
    QString answer;
    if (spec.warningQuestion)
        client::AskWarningYesNo(spec.question, answer);
    else
        client::AskConfirmYesNo(spec.question, answer);
    // Any other answer ends here, before the wizard runs or state changes.
    if (answer != QLatin1String("Yes"))
        return false;
    if (!spec.noticeBefore.isEmpty())
        client::DisplayInformationBox(spec.noticeBefore);
    // Later choices reuse the folder stored by the last database choice.
    if (choice == TInstallerChoice::Database)
        wizardConfigurationPath_ = configurationFolder_;
    try {
        wizard.showModal(spec.mode, spec.okCaption, wizardConfigurationPath_);
        SetControls(spec.refreshAsFirstInstall);
    } catch (...) {
        // A failure in the wizard or the refresh still closes the progress display before the
        // caller gets the exception.
        if (closeProgress)
            closeProgress();
        throw;
    }
    if (closeProgress)
        closeProgress();
    // Cleared only after SetControls() has read the old value for its status text.
    bAlreadyCompleted = false;
    return true;
}

} // namespace vx::setup
