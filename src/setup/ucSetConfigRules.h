#pragma once
// The set-up wizard's rules without its window: what each mode shows and allows, the states of
// the OK and Test buttons, the field checks with the field that takes the focus, the lists of the
// settings and how loaded settings choose their items, and the OK step of each mode over the
// set-up steps (TRepositorySetup, TInstallSteps). The window maps its widgets onto these.
#include "ucRepositorySetup.h"
#include "ucWizardHost.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace vx::setup {

// The items of the two database type groups: index = type code.
QStringList DatabaseTypeItems();
// The poll-interval list ("10" to "60") and the thread-limit list ("1" to "64").
QStringList PollItems();
QStringList ThreadItems();
// The item a loaded poll interval chooses: seconds / 10 - 1 when that is a listed item, else 0.
int PollItemIndex(const QString &seconds);
// The item a loaded thread limit chooses: limit - 1 when listed, else item 10.
int ThreadItemIndex(const QString &limit);

// What the wizard shows and allows in a mode.
struct TWizardLayout {
    QString windowCaption;
    int component = -1;              // chosen at show time: -1 none, 0 client, 1 processing server
    bool componentGroupVisible = true;
    bool componentGroupEnabled = true;
    bool mainPanelVisible = true;    // application and log folders
    bool logPathVisible = true;
    bool createSamplesVisible = false;
    bool appPathEnabled = true;
    bool connectionEnabled = true;   // type group, system fields, security tab (not in an upgrade)
    bool securityTabVisible = true;
    bool adminPasswordVisible = false; // the first security administrator's password (creation)
    bool moveUp = false;             // 100 pixels up when shown (configuration program)
};
TWizardLayout LayoutFor(TSetupMode mode, const QString &okCaption);

// The security tab's visibility after a component was chosen (the client registers the
// security database, the processing server does not).
bool SecurityTabVisibleFor(int component);

// The state of one tab's fields and buttons: which fields the kind uses (an unused one is
// disabled and emptied: the server for Oracle, server, user and password for SQLite), and
// whether the fields count as filled (OK and Test enabled).
struct TSideState {
    bool serverUsed = false;
    bool userUsed = true;
    bool passwordUsed = true;
    bool filled = false;
};
TSideState SideState(const TDatabaseFields &fields);
// Empties the fields the kind does not use.
void ClearUnusedFields(TDatabaseFields &fields);
// An SQLite file name made absolute (against the working folder), so that the two tabs are
// compared and the files written with the file actually opened.
void MakeSqlitePathsAbsolute(TSetupFields &fields);

// Where a refused value is, so that the window moves the focus there.
enum class TFieldSide { System, Security, Administrator };
enum class TAdminField { Password, Confirmation };
struct TFocusError {
    TFieldSide side;
    TDbField field = TDbField::Type;        // for the system and security sides
    TAdminField adminField = TAdminField::Password; // for the administrator's password
    QString message;
};
std::optional<TFocusError> CheckSide(TFieldSide side, const TDatabaseFields &fields);
// The first administrator's password, typed twice: refused empty or different.
std::optional<TFocusError> CheckAdminPassword(const QString &password, const QString &confirmation);

// Whether every progress step pauses: no "dontcheck.cfg" in the program folder.
bool PausesBetweenSteps(const QString &programFolder);
// The pointer file's first line ("ZRInitailConfigFile.cfg" in the program folder); empty when
// the file is missing or empty.
QString InitialConfigFileIn(const QString &programFolder);
// The installer's configuration folder: common application data + "Verantix/Cfg".
QString DefaultConfigurationFolder();
// A folder picked for the application: "/Client" or "/Server" appended in those modes.
QString ApplicationFolderFor(const QString &picked, TSetupMode mode);

class TSetConfigRules {
public:
    // programFolder: the setup program's folder (the setup medium).
    TSetConfigRules(TSetupReporter &reporter, QString programFolder);

    // Starts a showing of the wizard in a mode: a fresh set-up object, nothing chosen.
    void begin(TSetupMode mode, const QString &okCaption, const QString &configurationPath);
    TRepositorySetup &setup() { return *setup_; }
    bool started() const { return setup_ != nullptr; }
    TSetupMode mode() const { return setup_->mode(); }
    const QString &okCaption() const { return okCaption_; }
    const QString &programFolder() const { return programFolder_; }

    // Chooses a component and loads its settings; a refusal (not set up, in the configuration
    // mode) keeps the one chosen before. Returns the component now chosen (-1 none).
    int chooseComponent(int component);
    int lastComponent() const { return lastComponent_; }

    // The checks of the OK step before a repository is created: system fields, security fields,
    // then the administrator's password.
    std::optional<TFocusError> CheckCreation(const QString &adminPassword, const QString &confirmation) const;

    // Runs the mode's OK step (the fields set). True when the wizard is to close. The host is
    // told to refresh after a repository was created; it may be null.
    bool RunOk(TWizardHost *host, const QString &adminPassword = QString());

private:
    TSetupReporter &reporter_;
    QString programFolder_;
    QString okCaption_;
    std::unique_ptr<TRepositorySetup> setup_;
    int lastComponent_ = -1;
};

} // namespace vx::setup
