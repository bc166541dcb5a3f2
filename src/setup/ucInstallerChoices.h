#pragma once
// The installer's main window without its widgets: the five choices with their questions and
// the wizard mode each opens, and what the window shows of the set-up flags (ticks, which
// choices are enabled, the upgrade buttons, the status text). The window maps its widgets onto
// TInstallerView and forwards its buttons to choose().
#include "common/ucSysConfig.h"
#include "ucWizardHost.h"

#include <QString>
#include <functional>
#include <memory>

namespace vx::setup {

enum class TInstallerChoice { Database, Client, Server, UpgradeClient, UpgradeServer };

struct TChoiceSpec {
    bool warningQuestion; // the warning box rather than the confirmation box
    QString question;
    QString noticeBefore; // an information box shown after "Yes", before the wizard
    TSetupMode mode;
    QString okCaption;
    bool refreshAsFirstInstall; // SetControls' argument after the wizard closed
};
const TChoiceSpec &ChoiceSpec(TInstallerChoice choice);

// What the main window shows.
struct TInstallerView {
    struct Part {
        bool choiceVisible = true;
        bool choiceEnabled = false;
        bool tick = false;
        bool upgradeVisible = false;
    };
    bool databaseEnabled = true;
    bool databaseTick = false;
    bool configFolderEnabled = true; // the configuration folder field and its button
    Part client, server;
    QString status = QStringLiteral("Choose one of the installation options");
};

class TInstallerChoices {
public:
    // initialConfigFile: the pointer file's first line (empty: the default initial file).
    explicit TInstallerChoices(const QString &initialConfigFile);

    TSysConfig &config() { return *config_; }
    QString caption() const;      // the window's caption
    QString titleText() const;    // the title label
    QString versionText() const;  // the version label
    // The configuration folder field (edConfigPlath).
    const QString &configurationFolder() const { return configurationFolder_; }

    const TInstallerView &view() const { return view_; }

    // Re-reads the settings and refreshes the view from the set-up flags (firstInstall: right
    // after a client or server installation, which ticks the part rather than offering its
    // upgrade).
    void SetControls(bool firstInstall);

    // One choice: its question, and on "Yes" its notice, the wizard in the choice's mode, and
    // the refresh. closeProgress runs after the wizard, also when it raised (the error passes
    // on). False when the answer was not "Yes".
    bool choose(TInstallerChoice choice, TConfigWizard &wizard, const std::function<void()> &closeProgress);

    bool bDBInstalled = false;
    bool bClientInstalled = false;
    bool bServerInstalled = false;
    // True from the program's start until the end of its first choice.
    bool bAlreadyCompleted = true;

private:
    void refreshPart(int setupFlag, bool firstInstall, TInstallerView::Part &part, bool &installed);

    std::unique_ptr<TSysConfig> config_;
    QString configurationFolder_;
    // The folder the wizard was last handed: the configuration folder once the repository
    // choice ran, empty before (the wizard then keeps the installation's configuration).
    QString wizardConfigurationPath_;
    TInstallerView view_;
};

} // namespace vx::setup
