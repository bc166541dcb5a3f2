#pragma once
// The installer's command line for unattended use. Passwords never travel on the command line
// (other users see it in the process list): they come from a secrets file or standard input as
// "db-password=", "sec-password=", "admin-password=" and "user-password=" lines.
#include "ucSetupFields.h"

#include <QMap>
#include <QStringList>
#include <optional>

namespace vx::setup {

// One database's options; only what was given overrides the loaded settings.
struct TDbOptions {
    std::optional<int> type;
    std::optional<QString> name, user, server, password;
    void applyTo(TDatabaseFields &fields) const;
};

struct TInstallOptions {
    bool createRepository = false;
    bool installClient = false;
    bool upgradeClient = false;
    bool installServer = false;
    bool upgradeServer = false;
    bool registerMachine = false;
    std::optional<int> configureComponent; // --configure client|server
    QString webUser;         // --add-web-user: a user who may log on to the web service
    QString webUserPassword; // its password when it is created ("user-password=")

    TDbOptions system, security;
    std::optional<bool> loginWithPassword;
    std::optional<QString> appPath, pollEvery, maxThreads, networkPath;
    std::optional<bool> dbLog;
    bool noSampleFolders = false;
    QStringList instances;
    QString clientGroup; // empty: the default group of the client's people

    QString configPath; // empty: <common application data>/Verantix/Cfg
    QString medium;     // empty: the program's folder
    QString secretsFile; // "-": standard input
    QString adminPassword;
    bool generateAdminPassword = false;

    bool anyAction() const
    {
        return createRepository || installClient || upgradeClient || installServer || upgradeServer || registerMachine
            || configureComponent.has_value() || !webUser.isEmpty();
    }
};

// Parses the arguments (arguments[0] is the program). Raises EVxError with the usage problem.
// helpText receives the usage text when --help was given (the options are then empty).
TInstallOptions ParseInstallOptions(const QStringList &arguments, QString *helpText = nullptr);

// The usage text --help prints.
QString InstallUsage();

// Reads "key=value" lines (blank lines and lines beginning with "#" skipped, a trailing CR
// dropped, the value kept as it is) into the options' passwords. Raises EVxError for an
// unknown key or a line without "=".
void ApplySecrets(TInstallOptions &options, const QByteArray &text);

} // namespace vx::setup
