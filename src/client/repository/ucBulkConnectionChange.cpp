/*
 * Rewrites one connection value, or a piece of script text, in the listed templates that fit the
 * user's entries. ReadListedTemplates turns the list's rows into plain records, BulkOkEnabled
 * decides whether the entries suffice, and Run takes the records one at a time. changeConnection
 * reads a template's connection row and writes only if Matches agrees, while replaceScriptText
 * looks for the text in each sequence of the template. Mode and entries stay the same for the
 * whole run, and both paths add to iChangeCount.
 */
#include "ucBulkConnectionChange.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/ucPasswordColumn.h"
#include "common/ucStoredValues.h"
#include "common/vxSqlStatement.h"

#include <QCoreApplication>
#include <QDateTime>

namespace vx::client {

namespace {

// Whole codes are written with every digit and no decimals.
QString KeyText(double value)
{
    // Format 'f' with 0 decimals turns 1234567 into "1234567"; the default number format would
    // give "1.23457e+06".
    return QString::number(value, 'f', 0);
}

bool SameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The leading space lets the clause follow a table name or a set list directly. A statement that
// uses it needs BindVersion for its two parameters.
const char *const kVersionKey = " where IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM";

void BindVersion(SqlStatement &q, const TBulkListedTemplate &t)
{
    q.setValue(u"IMAINCODE", t.iMainCode);
    q.setValue(u"IVERNUM", t.iVerNum);
}

} // namespace

TBulkChangeMode BulkChangeModeOfFlag(const QString &modeFlag)
{
    if (modeFlag == u"bChangeDatabase")
        return TBulkChangeMode::DatabaseNames;
    if (modeFlag == u"bChangeDBUserName")
        return TBulkChangeMode::UserNames;
    if (modeFlag == u"bChangeDatabaseServer")
        return TBulkChangeMode::Servers;
    if (modeFlag == u"bTextReplace")
        return TBulkChangeMode::TextReplace;
    return TBulkChangeMode::Passwords;
}

QList<TBulkListedTemplate> ReadListedTemplates(TQueryDataSet &list)
{
    QList<TBulkListedTemplate> out;
    if (!list.Active())
        return out;
    // RecordCount covers only the rows fetched so far, so without this the loop could miss
    // templates further down the list.
    list.FetchAll();
    const int code = list.FieldIndex(QStringLiteral("iMainCode"));
    const int ver = list.FieldIndex(QStringLiteral("iVerNum"));
    const int name = list.FieldIndex(QStringLiteral("sName"));
    for (int row = 0; row < list.RecordCount(); ++row)
        out.append({list.RowValue(row, code).toDouble(), list.RowValue(row, ver).toDouble(),
                    list.RowValue(row, name).toString()});
    return out;
}

bool BulkTypeNeedsServer(const QString &sDBType)
{
    return sDBType == u"SQL Server" || sDBType == u"SQL Server Native" || sDBType == u"SQL Azure";
}

bool BulkOkEnabled(TBulkChangeMode mode, const TBulkChangeEntries &e)
{
    if (mode == TBulkChangeMode::TextReplace)
        return !e.sCurrentText.isEmpty();
    // A blank password passes here except in UserNames mode; Matches then accepts only connections
    // whose stored password is blank too.
    bool ok = !e.sDBType.isEmpty() && !e.sUserName.isEmpty() && !e.sDatabase.isEmpty() && !e.sNewValue.isEmpty();
    if (mode == TBulkChangeMode::UserNames)
        ok = ok && !e.sPassword.isEmpty();
    if (BulkTypeNeedsServer(e.sDBType))
        ok = ok && !e.sDBServer.isEmpty();
    return ok;
}

TBulkModeTexts BulkModeTexts(TBulkChangeMode mode)
{
    switch (mode) {
    case TBulkChangeMode::Passwords:
        return {"Bulk Change Password", "Set New Password: ", "Number of changed passwords: "};
    case TBulkChangeMode::DatabaseNames:
        return {"Bulk Change DB Names", "Set New DB Name: ", "Number of changed database names: "};
    case TBulkChangeMode::UserNames:
        return {"Bulk Change DB User Names", "Set New DB User Name: ", "Number of changed database User Names: "};
    case TBulkChangeMode::Servers:
        return {"Bulk Change DB Svr", "Set New DB Server: ", "Number of changed database servers: "};
    case TBulkChangeMode::TextReplace:
        return {"Bulk Replace DB Scripts", "Replace Script Text: ", "Number of text replace: "};
    }
    // Reached only with a value outside the enum, since the switch has a case for each declared
    // mode.
    return {};
}

TBulkConnectionChange::TBulkConnectionChange(TBulkChangeMode mode, TBulkChangeEntries entries, QString sUserID,
                                             TActionLogger log)
    : mode_(mode), entries_(std::move(entries)), sUserID_(std::move(sUserID)), log_(std::move(log))
{
}

int TBulkConnectionChange::Run(DbConnection &db, const QList<TBulkListedTemplate> &templates)
{
    // Reset so that a second Run on the same object does not add to the first count.
    iChangeCount = 0;
    for (const TBulkListedTemplate &t : templates) {
        if (mode_ == TBulkChangeMode::TextReplace)
            replaceScriptText(db, t);
        else
            changeConnection(db, t);
    }
    return iChangeCount;
}

bool TBulkConnectionChange::Matches(const QString &sDBType, const QString &sDBServer, const QString &sDBUserName,
                                    const QString &plainPassword, const QString &sDBSchema) const
{
    // Type and password must agree to the letter, while user and database names may differ in
    // case: user "app" matches "APP", but password "Abc" does not match "abc".
    if (sDBType != entries_.sDBType || !SameText(sDBUserName, entries_.sUserName) ||
        !SameText(sDBSchema, entries_.sDatabase) || plainPassword != entries_.sPassword)
        return false;
    // In Servers mode the old server is compared for every type, because it is the value being
    // replaced. In the other modes an Oracle connection matches whatever its server column holds.
    if (mode_ == TBulkChangeMode::Servers || BulkTypeNeedsServer(entries_.sDBType))
        return SameText(sDBServer, entries_.sDBServer);
    return true;
}

QString TBulkConnectionChange::templateText(const TBulkListedTemplate &t) const
{
    return t.sName + " [" + KeyText(t.iMainCode) + ":" + KeyText(t.iVerNum) + "]";
}

void TBulkConnectionChange::stampApproval(DbConnection &db, const TBulkListedTemplate &t)
{
    SqlStatement q(db);
    q.setSql("update IMP_MAIN set dtApproved=:dtApproved, SAPPROVEDBY=:SAPPROVEDBY\n"
             "where IMAINCODE=:IMAINCODE and IVERNUM =:IVERNUM");
    // One reading of the clock supplies both parts; two readings could straddle midnight and pair
    // the old date with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    q.setWallClock(u"dtApproved", WallClock{now.date(), now.time()});
    q.setValue(u"SAPPROVEDBY", sUserID_);
    BindVersion(q, t);
    q.exec();
}

void TBulkConnectionChange::changeConnection(DbConnection &db, const TBulkListedTemplate &t)
{
    const QString table = entries_.bDestination ? QStringLiteral("IMP_DEST") : QStringLiteral("IMP_SRC");
    QString type, server, user, schema;
    QVariant stored;
    {
        // The inner braces end this read before the writes on the same connection begin.
        SqlStatement q(db);
        q.setSql("select * from " + table + kVersionKey);
        BindVersion(q, t);
        q.exec();
        int rows = 0;
        while (q.next()) {
            // A second row already settles the outcome, so the rest need not be read.
            if (++rows > 1)
                break;
            type = q.value(QStringLiteral("sDBType")).toString();
            server = q.value(QStringLiteral("sDBServer")).toString();
            user = q.value(QStringLiteral("sDBUserName")).toString();
            schema = q.value(QStringLiteral("sDBSchema")).toString();
            stored = q.value(QStringLiteral("sDBPassword"));
        }
        // A version without its connection row, or with more than one, is not touched.
        if (rows != 1)
            return;
    }
    // The stored password is converted first, because the entry it is compared with is plain text.
    if (!Matches(type, server, user, ReadStoredPassword(stored, TStoredPasswordKey::Password), schema))
        return;

    const TBulkModeTexts texts = BulkModeTexts(mode_);
    // Nothing has been written up to here, so a template that fails the match gets neither a log
    // entry nor a stamp.
    log_(db, texts.actionType, texts.actionPrefix + templateText(t));
    stampApproval(db, t);

    QString column;
    QVariant value = entries_.sNewValue;
    switch (mode_) {
    case TBulkChangeMode::Passwords:
        column = QStringLiteral("sDBPassword");
        // The password column takes a stored form that depends on the dialect and the table; the
        // other modes write the entry as it stands.
        value = StoredPasswordColumnValue(db.dialect(), table, entries_.sNewValue);
        break;
    case TBulkChangeMode::DatabaseNames: column = QStringLiteral("sDBSchema"); break;
    case TBulkChangeMode::UserNames: column = QStringLiteral("sDBUserName"); break;
    case TBulkChangeMode::Servers: column = QStringLiteral("sDBServer"); break;
    // Run sends this mode to replaceScriptText, so the case only completes the switch; it has no
    // column to update.
    case TBulkChangeMode::TextReplace: return;
    }
    SqlStatement u(db);
    u.setSql("update " + table + " set " + column + "=:NEWVALUE" + kVersionKey);
    u.setValue(u"NEWVALUE", value);
    BindVersion(u, t);
    u.exec();
    // Counted after the update, so a statement that throws is not included.
    ++iChangeCount;
}

void TBulkConnectionChange::replaceScriptText(DbConnection &db, const TBulkListedTemplate &t)
{
    struct Sequence {
        QVariant cfgCode, cfgSeq;
        QString header;
    };
    // The matching sequences are gathered first and updated once the read has ended, so no update
    // touches the table while its rows are still being read.
    QList<Sequence> changed;
    {
        SqlStatement q(db);
        q.setSql(QStringLiteral("select * from Imp_Cfg") + kVersionKey);
        BindVersion(q, t);
        q.exec();
        while (q.next()) {
            const QString header = q.value(QStringLiteral("sSqlHeader")).toString();
            if (header.contains(entries_.sCurrentText, Qt::CaseInsensitive))
                changed.append({q.value(QStringLiteral("iCfgCode")), q.value(QStringLiteral("iCfgSeq")), header});
        }
    }
    const TBulkModeTexts texts = BulkModeTexts(mode_);
    for (Sequence &s : changed) {
        log_(db, texts.actionType,
             texts.actionPrefix + templateText(t) + ", Sequence [" + KeyText(s.cfgSeq.toDouble()) + "]");
        stampApproval(db, t);
        SqlStatement u(db);
        // The version key alone would give every sequence of the template the same script;
        // ICFGCODE narrows the update to one sequence.
        u.setSql(QStringLiteral("update Imp_Cfg set sSqlHeader=:sSqlHeader") + kVersionKey +
                 " and ICFGCODE=:ICFGCODE");
        // The replacement changes s.header in place and covers each occurrence in whatever case:
        // with "olddb" and "newdb", "OLDDB.a, olddb.b" becomes "newdb.a, newdb.b". An empty
        // sReplaceWith removes the text.
        u.setValue(u"sSqlHeader", s.header.replace(entries_.sCurrentText, entries_.sReplaceWith, Qt::CaseInsensitive));
        u.setValue(u"ICFGCODE", s.cfgCode);
        BindVersion(u, t);
        u.exec();
        // A template with two matching sequences adds 2 here and gets two log entries and two
        // stamps.
        ++iChangeCount;
    }
}

} // namespace vx::client
