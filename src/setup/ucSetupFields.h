#pragma once
// What the set-up wizard collects: the repository and security database fields, the
// application folder and the settings written with them, and the checks those fields pass
// before anything connects. The installer's window and its command line fill the same values.
#include <QString>
#include <optional>

namespace vx::setup {

// One database's fields: type code (0 to 6; -1 none chosen), name (for SQLite the file),
// user, server (host[:port]) and password.
struct TDatabaseFields {
    int iDBType = -1;
    QString sDatabase;
    QString sUserName;
    QString sDBServer;
    QString sPassword;
};

struct TSetupFields {
    TDatabaseFields system;
    TDatabaseFields security;
    bool bLoginWithPassword = false; // "Login with password": iPSWDLogin of the registration
    QString sAppPath;                // application folder
    QString sLogPath;                // the daily logs' folder (application folder + "/Log")
    QString sPollEvery = QStringLiteral("10");
    QString sMaxThreads = QStringLiteral("10");
    bool bDBLog = false;              // "Log To Database"
    bool bCreateSampleFolders = true; // "  Create Samples Folders"
    // The sample data folders' client path prefix; empty: the client reaches them under the
    // same local path as the server (there are no administrative shares here).
    QString sNetworkPath;
};

// Which field a check refused, so that a window can move the focus there.
enum class TDbField { Type, Database, User, Password, Server };
struct TFieldError {
    TDbField field;
    QString message;
};

// The wizard's field checks in their order: type, name, user and password where the kind logs
// on with them, server where the kind has one.
std::optional<TFieldError> CheckDatabaseFields(const TDatabaseFields &fields);

// " "Security DB Name" and "System DB Name" must be different!" and its second line, or
// nothing when the names differ (compared exactly).
std::optional<QString> CheckSeparateDatabases(const TSetupFields &fields);

// The provider the connection information files record for a type code.
QString ProviderForType(int dbType);

// Why a database could not be reached, for a person who must mend it: which database (what,
// e.g. "the repository"), where, the database's own reason (any copy of the password in it
// masked) and what to check. optionPrefix: "" for the repository's options, "sec-" for the
// security database's.
QString ConnectionFailureText(const TDatabaseFields &fields, const QString &what, const QString &optionPrefix,
                              const QString &reason);

// The repository connection string for the fields (never logged or shown: it holds the
// password). Raises EVxError for a type without a connection form.
QString ConnectStringFor(const TDatabaseFields &fields);

} // namespace vx::setup
