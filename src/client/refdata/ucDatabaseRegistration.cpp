/*
 * Keeps one Imp_Security row, chosen by its SREGTYPE, as a set of editable fields. Load fills the
 * fields and remembers in hasRow_ whether the row exists; ChooseType and the window then change
 * them. Save first opens a test connection with the typed values, then writes the row by update or
 * insert, as hasRow_ says. Load therefore has to run before Save, or a stored row is taken for a
 * new one.
 */
#include "ucDatabaseRegistration.h"

#include "ucRefOutcome.h"

#include "client/foundation/dmMain.h"
#include "common/ucConnector.h"
#include "common/ucDBRoutines.h"
#include "common/ucStoredValues.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

// Load and Save both take the key from here, so a password is read with the key it was stored
// under. A change to this choice would make rows already stored unreadable.
TStoredPasswordKey KeyOf(const QString &regType)
{
    return regType == QLatin1String("SEC") ? TStoredPasswordKey::Configuration : TStoredPasswordKey::Password;
}

} // namespace

TDatabaseRegistration::TDatabaseRegistration(Tdm_main &dm, const QString &regType) : dm_(dm), regType_(regType) {}

QStringList TDatabaseRegistration::TypeNames()
{
    // The position in this list is the stored type code: index 5, "PostgreSQL", goes into iDBType
    // as 5. Reordering the names would change what existing rows mean.
    return {"Oracle", "SQL Server", "SQL Server Native", "SQL Server WA", "SQL Server Native WA", "PostgreSQL",
            "SQLite"};
}

bool TDatabaseRegistration::Load()
{
    // Cleared before the query, so a type without a row shows the defaults and not the values of
    // an earlier load.
    fields = {};
    bChanged = false;
    SqlStatement q(*dm_.dbMain);
    q.setSql("select * from Imp_Security where SREGTYPE =:SREGTYPE");
    q.setValue(u"SREGTYPE", regType_);
    q.exec();
    hasRow_ = q.next();
    if (!hasRow_)
        return false;
    fields.iDBType = int(q.numberValue(QStringLiteral("iDBType")));
    fields.sDBServer = q.value(q.columnIndex(QStringLiteral("sDBServer"))).toString();
    fields.sDBUserName = q.value(q.columnIndex(QStringLiteral("sDBUserName"))).toString();
    fields.sDBSchema = q.value(q.columnIndex(QStringLiteral("sDBSchema"))).toString();
    fields.sPassword = ReadStoredPassword(q.value(q.columnIndex(QStringLiteral("sDBPassword"))), KeyOf(regType_));
    return true;
}

void TDatabaseRegistration::ChooseType(int type)
{
    fields.iDBType = type;
    if (type == 0)
        fields.sDBServer.clear();
    bChanged = true;
}

void TDatabaseRegistration::TestConnection(const QString &userId) const
{
    const TRegistrationFields &f = fields;
    // A mistyped SQLite file must not leave an empty database behind.
    DbConnection db(f.iDBType,
                    RegistrationConnectString(f.iDBType, f.iDBType == 0 ? QString() : f.sDBServer, f.sDBSchema,
                                              f.sDBUserName, f.sPassword),
                    GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
    // For the other types a connection that opens is the whole test.
    if (regType_ != QLatin1String("SEC"))
        return;
    // The user is looked up only once the system row is found, so a missing system is reported
    // ahead of a missing user. A query that fails, for example on a database without these tables,
    // gives the one general text instead.
    bool system = false, user = false;
    try {
        system = StatementHasRow(db, "Select * from sec_system\nwhere call_id =:call_id", "call_id", "OMNIVELA");
        if (system)
            user = StatementHasRow(db, "Select * from sec_agent\nwhere login_id =:login_id", "login_id", userId);
    } catch (const std::exception &) {
        throw EVxError(QStringLiteral("Invalid security system"));
    }
    if (!system)
        throw EVxError(QStringLiteral("Verantix does not exist in security database"));
    if (!user)
        throw EVxError("[" + userId + "] User id does not exist");
}

bool TDatabaseRegistration::Save(const QString &userId)
{
    // The test runs even when nothing was changed, and an error it raises leaves the stored row
    // and bChanged as they were. False thus means tested but not written.
    TestConnection(userId);
    if (!bChanged)
        return false;
    DbConnection &db = *dm_.dbMain;
    SqlStatement q(db);
    // Both statements use the same six parameter names, so the bindings below serve either one.
    if (hasRow_)
        q.setSql("update Imp_Security set iDBType =:iDBType, sDBServer =:sDBServer, sDBUserName =:sDBUserName, "
                 "sDBPassword =:sDBPassword, sDBSchema =:sDBSchema where SREGTYPE =:SREGTYPE");
    else
        q.setSql("insert into Imp_Security (iDBType, sDBServer, sDBUserName, sDBPassword, sDBSchema, SREGTYPE) "
                 "values (:iDBType, :sDBServer, :sDBUserName, :sDBPassword, :sDBSchema, :SREGTYPE)");
    q.setValue(u"iDBType", fields.iDBType);
    q.setValue(u"sDBServer", fields.iDBType == 0 ? QString() : fields.sDBServer);
    q.setValue(u"sDBUserName", fields.sDBUserName);
    // The column is binary: the stored form goes in as bytes.
    q.setValue(u"sDBPassword", StoredPassword(db.dialect(), fields.sPassword, KeyOf(regType_)));
    q.setValue(u"sDBSchema", fields.sDBSchema);
    q.setValue(u"SREGTYPE", regType_);
    q.exec();
    // From here on the row exists, so the next Save updates it instead of inserting a second one.
    hasRow_ = true;
    bChanged = false;
    return true;
}

QString TDatabaseRegistration::DeleteQuestion() const
{
    return dm_.Get_Message(kMsgWillBeDeleted, QStringLiteral("Pathmere registration"));
}

void TDatabaseRegistration::Delete()
{
    if (!CanDelete())
        throw EVxError(QStringLiteral("The security database registration cannot be deleted"));
    SqlStatement q(*dm_.dbMain);
    q.setSql("delete from Imp_Security where SREGTYPE =:SREGTYPE");
    q.setValue(u"SREGTYPE", regType_);
    q.exec();
    // The next Save that writes has to insert again. The typed fields are left as they are.
    hasRow_ = false;
}

void TDatabaseRegistration::RefreshConnections(bool &bPathmere, bool &bMDMReg) const
{
    bPathmere = dm_.SetPathmereConnection();
    bMDMReg = dm_.SetMDMConnection();
}

} // namespace vx::client
