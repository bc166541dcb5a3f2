/*
 * Checks the fields of a database registration and tries a connection with them, apart from any
 * window. Test calls Validate, which takes the first blank field from FirstBlankField and shows
 * message 11 for it; only a registration without a blank reaches OpenRegistration. A connection
 * that opens stays in the object until the next Test that passes validation, CloseConnection or
 * destruction.
 */
#include "client/foundation/ucRepositoryDetails.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucVisualLib.h"
#include "setup/ucSchemaModel.h"

namespace vx::client {

QString SeededMessage(int msgNum, const QString &param)
{
    // A number that is not in the table gives a null string. QString::replace fills every "%s" of
    // the text with the same value.
    for (const auto &[code, text] : setup::RepositoryMessages())
        if (code == msgNum)
            return QString(text).replace(QStringLiteral("%s"), param);
    return {};
}

QStringList RegistrationTypeNames()
{
    return {QStringLiteral("Oracle"),        QStringLiteral("SQL Server"),           QStringLiteral("SQL Server Native"),
            QStringLiteral("SQL Server WA"), QStringLiteral("SQL Server Native WA"), QStringLiteral("PostgreSQL"),
            QStringLiteral("SQLite")};
}

QString RegistrationFieldLabel(TRegistrationField field)
{
    switch (field) {
    case TRegistrationField::Name: return QStringLiteral("Name");
    case TRegistrationField::Database: return QStringLiteral("Database Name");
    case TRegistrationField::User: return QStringLiteral("Database User");
    case TRegistrationField::Server: return QStringLiteral("Database Server");
    case TRegistrationField::Password: return QStringLiteral("Database Password");
    case TRegistrationField::None: break;
    }
    return {};
}

QStringList RegistrationServers(int dbType)
{
    QStringList servers;
    // Codes 3 and 4, the "WA" types, get no list although they are SQL Server types too.
    if (dbType != 1 && dbType != 2)
        return servers;
    try {
        GetOleDbSources(servers, dbType == 1 ? QStringLiteral("SQLOLEDB Enumerator") : QStringLiteral("SQLNCLI Enumerator"),
                        GetOdbcDriverNames());
    } catch (const std::exception &) {
        // Drops names gathered before the error, so the caller never gets a partial list.
        servers.clear();
    }
    return servers;
}

TRegistrationField FirstBlankField(const TRegistration &r)
{
    const auto blank = [](const QString &s) { return s.trimmed().isEmpty(); };
    const bool login = RegistrationHasLogin(r.sDBType);
    if (blank(r.sName))
        return TRegistrationField::Name;
    if (blank(r.sDBSchema))
        return TRegistrationField::Database;
    if (login && blank(r.sDBUserName))
        return TRegistrationField::User;
    if (RegistrationHasServer(r.sDBType) && blank(r.sDBServer))
        return TRegistrationField::Server;
    // The trimming applies here too: a password of spaces alone counts as blank.
    if (login && blank(r.password))
        return TRegistrationField::Password;
    return TRegistrationField::None;
}

TRegistrationField TRepositoryDetails::Validate(const TRegistration &registration) const
{
    const TRegistrationField field = FirstBlankField(registration);
    if (field != TRegistrationField::None)
        DisplayErrorBox(messages_(11, RegistrationFieldLabel(field)));
    return field;
}

bool TRepositoryDetails::Test(const TRegistration &registration)
{
    // A blank field returns before the reset below, so an earlier test connection stays open.
    if (Validate(registration) != TRegistrationField::None)
        return false;
    // Closing first means that a failed attempt leaves Connected() false instead of still showing
    // the previous connection.
    connection_.reset();
    try {
        connection_ = OpenRegistration(registration);
        return true;
    } catch (const std::exception &e) {
        // The connection's errors name the kind of database, never its connection string.
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace vx::client
