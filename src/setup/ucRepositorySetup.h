#pragma once
// The set-up wizard's work without its window: the component's settings, the connection tests,
// creating a new repository with the security database's rights, writing the configuration
// files, the security database registration, and the configuration mode's rewrite of an
// installation's connection. The installer's window and its command line drive the same object.
#include "client/common/ucSecurity.h"
#include "common/ucSysConfig.h"
#include "common/vxDbConnection.h"
#include "ucSetupFields.h"
#include "ucSetupReporter.h"

#include <memory>

namespace vx::setup {

// The rights library's folder for a setup medium: its "Client/Lib/" when the library is there,
// else the "Lib/" folder beside the running program.
QString RightsLibraryFolder(const QString &medium);

// The wizard's modes (the installer's five choices and the configuration program).
enum class TSetupMode { RepositoryCreation, ClientInstall, ServerInstall, ClientUpgrade, ServerUpgrade, Configuration };

class TRepositorySetup {
public:
    // exePath: the setup program's folder (the setup medium), with or without a trailing "/".
    // configurationPath: the configuration folder handed to every configuration object.
    // initialConfigFile: the pointer file's first line (empty: the default initial file).
    TRepositorySetup(TSetupMode mode, TSetupReporter &reporter, QString exePath, QString configurationPath,
                     QString initialConfigFile);
    ~TRepositorySetup();
    TRepositorySetup(const TRepositorySetup &) = delete;
    TRepositorySetup &operator=(const TRepositorySetup &) = delete;

    TSetupFields fields;
    // The first security administrator's password, or a generated one (handed back through
    // the reporter's information box, once) when bGenerateAdminPassword is set. Neither: the
    // password is left to the rights module's own window.
    QString sAdminPassword;
    bool bGenerateAdminPassword = false;
    // Folder of the rights library; by default the setup medium's "Client/Lib/".
    QString sLibraryFolder;

    TSetupMode mode() const { return mode_; }
    bool isUpgrade() const { return mode_ == TSetupMode::ClientUpgrade || mode_ == TSetupMode::ServerUpgrade; }
    int component() const { return component_; }
    const QString &exePath() const { return exePath_; }
    const QString &configurationPath() const { return configurationPath_; }
    TSetupReporter &reporter() { return reporter_; }

    // Chooses the component (0 client, 1 processing server) and loads its settings into the
    // fields: the configuration's values, the security fields from the repository's "SEC" row
    // (the system values when it cannot be read), the application and log folders. In the
    // configuration mode a component that is not set up is refused (information box, false).
    bool LoadComponent(int component);

    // Opens the repository connection from the system fields and leaves it open.
    bool TestSystemConnection();
    // Checks the security fields and opens and closes the security database.
    bool TestSecurityConnection();
    const QString &errorMessage() const { return sErrorMsg_; }
    // The open repository connection (after TestSystemConnection), or null.
    DbConnection *connection() { return dbMain_.get(); }
    void closeConnection();

    // A new repository: rights library tables and rights, then every schema statement, the
    // security registration and the settings in one repository transaction. False, after
    // telling why, when it already exists or anything fails.
    bool CreateSystemTables();
    // Writes the chosen component's settings and connection files (flag: only after the
    // security registration was written). False only without a configuration object; a
    // failing file write raises.
    bool WriteConfiguration(bool flag);
    bool SaveSecurityRegistration();
    bool UpdateSecurityRegistration();
    // The "Default" validation message set, in a transaction of its own.
    bool WriteDefaultValidationSet();

    // The OK steps: a new repository (repository creation) and the rewrite of the connection
    // settings (configuration mode). True on success; failures are reported.
    bool CreateRepository();
    bool Configure();

    // The chosen component's configuration object, or null; the installer's client
    // configuration that keeps the set-up flags.
    TSysConfig *config() { return config_.get(); }
    TSysConfig &mainConfig();

private:
    bool checkFields(const TDatabaseFields &f);
    bool writeSecurityRegistration();
    // The open repository connection; raises when there is none.
    DbConnection &repository();
    void writeCreatedSettings();
    // Whether this user of the security database's rights tables has a password.
    bool administratorHasPassword(const QString &userId) const;
    std::unique_ptr<TSysConfig> newConfig(bool client) const;
    // Opens a database of the fields. Only repository creation may create a missing SQLite
    // file: elsewhere a mistyped file name must fail instead of leaving an empty database.
    std::unique_ptr<DbConnection> open(const TDatabaseFields &f) const;

    TSetupMode mode_;
    TSetupReporter &reporter_;
    QString exePath_;
    QString configurationPath_;
    QString initialConfigFile_;
    int component_ = -1;
    std::unique_ptr<TSysConfig> config_;
    std::unique_ptr<TSysConfig> mainConfig_;
    std::unique_ptr<DbConnection> dbMain_;
    QString sErrorMsg_;
    QString objectLabel_; // the progress window's object label, part of a creation's error text
};

} // namespace vx::setup
