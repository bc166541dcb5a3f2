/*
 * Draws key values from counters, registers a machine as processing server and broker, and writes
 * or reads the security database's row in the repository. All of it runs on the caller's
 * connection. RegisterProcessingServer begins its own transaction there and ends it on each path,
 * whereas WriteSecurityRegistration can join one that is open already. Writing and reading the
 * security row must agree on the column names and on the password key.
 */
#include "ucRegistration.h"

#include "common/ucRepositoryRows.h"
#include "common/ucStoredValues.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "platform/vxMachine.h"

namespace vx::setup {

namespace {

const QString kSecType = QStringLiteral("SEC");

// Runs a query for a single number and returns its first column, or 0 when no row comes back. With
// a name in param, value is bound to it; with an empty param the text runs as it is.
qint64 scalar(DbConnection &db, const QString &sql, const QString &param = {}, const QVariant &value = {})
{
    SqlStatement q(db);
    q.setSql(sql);
    if (!param.isEmpty())
        q.setValue(param, value);
    q.exec();
    return q.next() ? qint64(q.numberValue(0)) : 0;
}

} // namespace

qint64 GetNextSequenceValue(DbConnection &db, const QString &name)
{
    return DrawCounterValue(db, QStringLiteral("Sequences"), name);
}

// Only a reference to the connection is kept, so the connection must outlive this object.
TRegistration::TRegistration(DbConnection &db, QString machineName) : db_(db), machineName_(std::move(machineName)) {}

QString TRegistration::GetMachineName()
{
    return platform::MachineName();
}

bool TRegistration::RegisterProcessingServer(bool pi_bCheck)
{
    db_.beginTransaction();
    try {
        // The counter's row stays locked until this transaction ends: a second registration
        // waits here and then sees this one's broker row, so only one machine becomes Master.
        const qint64 serverCode = GetNextSequenceValue(db_, QStringLiteral("SEQ_ServerCode"));
        // Without the check the draw is the whole effect: the commit keeps the counter raised
        // although no row uses the number.
        if (!pi_bCheck) {
            db_.commit();
            return false;
        }
        // The lookup has to follow the draw. While the counter row is locked, a second run for the
        // same machine name cannot slip in between this count and the insert below.
        if (scalar(db_, QStringLiteral("select count(*) from Sys_Proc_Svr where sProcSvr =:sProcSvr"),
                   QStringLiteral("sProcSvr"), machineName_) > 0) {
            db_.rollback(); // registered already: the counter stays where it was
            return false;
        }

        SqlStatement svr(db_);
        svr.setSql(QStringLiteral(
            "insert into Sys_Proc_Svr (iServerCode, sStatus, iThreads, iFmPriority, iToPriority, sLocked, iPollEvery, "
            "sThreadsPriority, sProcSvr) values (:iServerCode, :sStatus, :iThreads, :iFmPriority, :iToPriority, "
            ":sLocked, :iPollEvery, :sThreadsPriority, :sProcSvr)"));
        svr.setValue(u"iServerCode", serverCode);
        svr.setValue(u"sStatus", QStringLiteral("Unregistered"));
        svr.setValue(u"iThreads", 3);
        svr.setValue(u"iFmPriority", 1);
        svr.setValue(u"iToPriority", 10);
        svr.setValue(u"sLocked", QStringLiteral("No"));
        svr.setValue(u"iPollEvery", 10);
        svr.setValue(u"sThreadsPriority", QStringLiteral("Normal"));
        svr.setValue(u"sProcSvr", machineName_);
        svr.exec();

        // The broker row shares the transaction with the server row, so a failure in either leaves
        // neither behind.
        AddBrokerRow(db_, machineName_);

        db_.commit();
        return true;
    } catch (...) {
        try {
            db_.rollback();
        } catch (const std::exception &) {
            // The statement's own error says more.
        }
        // Passes on the error that led here, not one from the rollback, which the inner handler
        // has already dealt with.
        throw;
    }
}

void TRegistration::WriteSecurityRegistration(const TDatabaseFields &security, bool loginWithPassword)
{
    if (security.sDatabase.trimmed().isEmpty())
        return;
    // The count and the write that depends on it belong to one transaction.
    db_.inOwnTransaction([&] {
        const bool edit = scalar(db_, QStringLiteral("select count(*) from Imp_Security where sregtype =:SecType"),
                                 QStringLiteral("SecType"), kSecType) == 1;
        SqlStatement q(db_);
        if (edit) {
            q.setSql(QStringLiteral("update Imp_Security set iDBType =:iDBType, sDBUserName =:sDBUserName, "
                                    "sDBPassword =:sDBPassword, sDBSchema =:sDBSchema, sDBServer =:sDBServer, "
                                    "iPSWDLogin =:iPSWDLogin where sregtype =:SecType"));
            q.setValue(u"SecType", kSecType);
        } else {
            q.setSql(QStringLiteral("insert into Imp_Security (iDBType, sDBUserName, sDBPassword, sDBSchema, sDBServer, "
                                    "iPSWDLogin) values (:iDBType, :sDBUserName, :sDBPassword, :sDBSchema, :sDBServer, "
                                    ":iPSWDLogin)"));
        }
        // These six parameter names occur in both statements, so one set of bindings serves
        // whichever was chosen.
        q.setValue(u"iDBType", security.iDBType);
        q.setValue(u"sDBUserName", security.sUserName);
        // The password is converted for storage under the Configuration key;
        // ReadSecurityRegistration has to use the same key to get it back.
        q.setValue(u"sDBPassword", StoredPassword(db_.dialect(), security.sPassword, TStoredPasswordKey::Configuration));
        q.setValue(u"sDBSchema", security.sDatabase);
        q.setValue(u"sDBServer", security.sDBServer);
        q.setValue(u"iPSWDLogin", loginWithPassword ? 1 : 0);
        q.exec();
    });
}

bool TRegistration::ReadSecurityRegistration(TDatabaseFields &security, bool &loginWithPassword)
{
    SqlStatement q(db_);
    q.setSql(QStringLiteral("select * from Imp_Security where sregtype =:SecType"));
    q.setValue(u"SecType", kSecType);
    q.exec();
    if (!q.next())
        return false;
    // The row goes into locals first because a second row turns the result into false. The
    // caller's fields and login flag change only when exactly one row was found.
    TDatabaseFields f;
    f.iDBType = int(q.numberValue(QStringLiteral("iDBType")));
    f.sUserName = q.value(QStringLiteral("sDBUserName")).toString();
    f.sPassword = vx::ReadStoredPassword(q.value(QStringLiteral("sDBPassword")), TStoredPasswordKey::Configuration);
    f.sDatabase = q.value(QStringLiteral("sDBSchema")).toString();
    f.sDBServer = q.value(QStringLiteral("sDBServer")).toString();
    const bool login = q.numberValue(QStringLiteral("iPSWDLogin")) == 1;
    if (q.next())
        return false;
    security = f;
    loginWithPassword = login;
    return true;
}

} // namespace vx::setup
