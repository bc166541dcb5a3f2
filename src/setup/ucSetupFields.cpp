/*
 * Checks the database fields, turns them into a connection string and words a failed connection,
 * without connecting itself. The checks return a refusal or nothing, and ConnectStringFor() joins
 * the fields with the provider of their type code. The functions keep no state between calls and
 * leave the caller's fields unchanged.
 */
#include "ucSetupFields.h"

#include "common/ucDBInfoFile.h"
#include "platform/vxError.h"

namespace vx::setup {

namespace {

// Kinds whose log-on takes a user and a password (Windows authentication and SQLite do not).
bool logsOnWithPassword(int type)
{
    return type == 0 || type == 1 || type == 2 || type == 5;
}

// Kinds reached through a server: Oracle names a net service in the database field instead,
// and SQLite is a file.
bool hasServer(int type)
{
    return type >= 1 && type <= 5;
}

} // namespace

// Stops at the first refusal, with the type first because the later tests depend on it. Fields a
// kind does not need are not looked at: type 3 passes without a user, type 0 without a server.
// Trimming serves the test only; the stored text keeps its blanks.
std::optional<TFieldError> CheckDatabaseFields(const TDatabaseFields &f)
{
    if (f.iDBType < 0 || f.iDBType > 6)
        return TFieldError{TDbField::Type, QStringLiteral("Invalid Database type")};
    if (f.sDatabase.trimmed().isEmpty())
        return TFieldError{TDbField::Database, QStringLiteral("DB Name must be entered !")};
    if (logsOnWithPassword(f.iDBType) && f.sUserName.trimmed().isEmpty())
        return TFieldError{TDbField::User, QStringLiteral("DB User must be entered !")};
    if (logsOnWithPassword(f.iDBType) && f.sPassword.trimmed().isEmpty())
        return TFieldError{TDbField::Password, QStringLiteral("DB Password must be entered !")};
    if (hasServer(f.iDBType) && f.sDBServer.trimmed().isEmpty())
        return TFieldError{TDbField::Server, QStringLiteral("DB Server must be entered !")};
    return std::nullopt;
}

// A returned text means refusal. Only the database names count, so equal names on two different
// servers are refused as well.
std::optional<QString> CheckSeparateDatabases(const TSetupFields &fields)
{
    if (fields.system.sDatabase != fields.security.sDatabase)
        return std::nullopt;
    return QStringLiteral(" \"Security DB Name\" and \"System DB Name\" must be different!\n"
                          "  Security Database and System Database must be in separate databases or schemas.");
}

QString ProviderForType(int dbType)
{
    // Types 1 and 3, like 2 and 4, share a provider, so the type code has to travel with it to
    // tell the log-on apart.
    switch (dbType) {
    case 0: return QStringLiteral("OraOLEDB.Oracle.1");
    case 1:
    case 3: return QStringLiteral("SQLOLEDB");
    case 2:
    case 4: return QStringLiteral("SQLNCLI11");
    case 5: return QStringLiteral("QPSQL");
    case 6: return QStringLiteral("QSQLITE");
    default: return QString();
    }
}

QString ConnectStringFor(const TDatabaseFields &f)
{
    // TDBInfo is filled by position and most members are strings, so two swapped values would
    // still compile.
    const auto cs = BuildConnectString(
        TDBInfo{f.sPassword, f.sDatabase, f.sDBServer, ProviderForType(f.iDBType), f.sUserName, f.iDBType});
    if (!cs)
        throw EVxError(QStringLiteral("Invalid Database type"));
    return *cs;
}

QString ConnectionFailureText(const TDatabaseFields &f, const QString &what, const QString &optionPrefix,
                              const QString &reason)
{
    QString why = reason.trimmed();
    // The length test also keeps out an empty password, which replace() would match between all
    // characters of the reason.
    if (f.sPassword.size() >= 3)
        why.replace(f.sPassword, QStringLiteral("****"));
    // The messages append the field's name to this prefix: "" leads to "--db-name", "sec-" to
    // "--sec-db-name".
    const QString option = QStringLiteral("--") + optionPrefix + QStringLiteral("db-");
    const QString secret = optionPrefix.isEmpty() ? QStringLiteral("db-password=") : QStringLiteral("sec-password=");
    if (f.iDBType == 6)
        return QStringLiteral("Connecting to %1 (SQLite file \"%2\") failed: %3\nCheck the file name (%4name) "
                              "and that this user may read and write the file and its folder.")
            .arg(what, f.sDatabase, why, option);
    const QString where = f.sDBServer.isEmpty() ? QStringLiteral("the default server") : f.sDBServer;
    // Each arg() call fills the lowest markers still open: the first takes %1 to %4, the number
    // %5, the last %6 to %8. Reordering the calls or renumbering the markers would shift the
    // values.
    return QStringLiteral("Connecting to %1 (database \"%2\" on %3 as user \"%4\", type code %5) failed: %6\n"
                          "Check that the database exists (the installer does not create it), the user name "
                          "(%7user) and its password (%8 in the secrets), the host and port (%7server host:port) "
                          "and that the server accepts connections from this machine.")
        .arg(what, f.sDatabase, where, f.sUserName)
        .arg(f.iDBType)
        .arg(why, option, secret);
}

} // namespace vx::setup
