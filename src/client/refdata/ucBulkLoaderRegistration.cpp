/*
 * Holds one Imp_BulkDB row as a map of column values with the clear password beside it, and moves
 * it between the window and the repository. One of the two Init methods must run first, because it
 * sets the code and decides whether the next write is an insert or an update. Values then change
 * through SetValue and SetType, and ValidateRegistration checks them without altering anything.
 * SaveRegistration stores the row before it tests the connection, and writes the action log only
 * when the test passes.
 */
#include "ucBulkLoaderRegistration.h"

#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "common/ucConnector.h"
#include "common/ucStoredValues.h"
#include "common/vxSqlStatement.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <QDateTime>

namespace vx::client {

namespace {

// The columns these windows read and write, in table order.
const QStringList &Columns()
{
    // sDBPassword is absent because it is converted on its own when read and written; adding it
    // here would name the column twice in the statement Store builds. The first letters count too:
    // InitEditRegistration reads "dt" columns as times and "i" columns as whole numbers.
    static const QStringList columns = {
        "iBulkDBCode", "sName", "sDescription", "sCreatedBy", "dtCreated", "sLastEditedBy", "dtLastEdited",
        "sDBType", "sDBConnStr", "sDBServer", "sDBUserName", "sDBSchema", "sSrcFieldSep", "sSrcFieldHdr",
        "sSrcDateFmt", "sSrcTimeFmt", "sIsolationLevel", "sCursorLocation", "sCursorType", "iDBConnTmOt",
        "iDBComTmOt", "iQryTmOt", "iClientMaxRec", "sExecuteOptions", "iCacheSize", "sLockType", "sBulkSqlQry",
        "sReplaceFrom1", "sReplaceWith1", "sReplaceFrom2", "sReplaceWith2"};
    return columns;
}

// The types for which ValidateRegistration also demands a DB server.
bool IsSqlServerKind(const QString &t) { return t == "SQL Server" || t == "SQL Server Native" || t == "SQL Azure"; }

} // namespace

TBulkLoaderRegistration::TBulkLoaderRegistration(Tdm_main &dm, TMyOpenType openType) : Open_type(openType), dm_(dm) {}

QStringList TBulkLoaderRegistration::Types()
{
    // SetType and ValidateRegistration compare with these exact spellings, so a renamed entry
    // would lose its defaults and checks unless they change too.
    return {"Oracle", "SQL Server", "SQL Server Native", "SQL Azure", "DB2", "OLE DB", "ODBC"};
}

const QList<QPair<QString, QString>> &TBulkLoaderRegistration::Presets()
{
    // The template window's strings, in this window's order.
    static const QList<QPair<QString, QString>> presets = [] {
        QList<QPair<QString, QString>> list;
        // The outer loop fixes the order and the inner one picks the presets by caption. A caption
        // without a preset adds nothing, and one that occurs twice adds both.
        for (const char *caption : {"Sybase", "Informix", "Teradata", "Vertica", "Excel", "SAP HANA", "MySQL",
                                    "PostgreSQL", "UniVerse", "ODBC"})
            for (const auto &preset : OleDbConnectionPresets())
                if (preset.first == QLatin1String(caption))
                    list << preset;
        return list;
    }();
    return presets;
}

void TBulkLoaderRegistration::InitNewRegistration(const QString &userId)
{
    Open_type = mytNew;
    iBulkDBCode = qint64(dm_.get_sequence(QStringLiteral("SEQ_BulkDBCode")));
    const QDateTime now = QDateTime::currentDateTime();
    // Assigning the whole map drops the values of an earlier registration. Columns not set here or
    // later stay out of the map, and Store leaves them out of the insert.
    row = {{"iBulkDBCode", iBulkDBCode}, {"sCreatedBy", userId}, {"sLastEditedBy", userId},
           {"dtCreated", now},           {"dtLastEdited", now},  {"iDBConnTmOt", 60},
           {"iDBComTmOt", 1000},         {"iQryTmOt", 1000},     {"iCacheSize", 1000},
           {"iClientMaxRec", 10000}};
    sPassword.clear();
    // Makes the next Store an insert.
    stored_ = false;
}

void TBulkLoaderRegistration::InitEditRegistration(qint64 code)
{
    Open_type = mytEdit;
    SqlStatement q(*dm_.dbMain);
    q.setSql("select * from Imp_BulkDB where iBulkDBCode =:iBulkDBCode");
    q.setValue(u"iBulkDBCode", code);
    q.exec();
    // A missing row raises before the map is cleared, so the values, password and code held so far
    // remain.
    if (!q.next())
        throw EVxError(QString("Bulk loader registration %1 not found").arg(code));
    row.clear();
    for (const QString &c : Columns()) {
        // A "dt" value that cannot be read as a time is kept as it came. A number passes through
        // double, exact for whole values up to 2^53, and a null stays null instead of turning into
        // 0.
        const QVariant v = q.value(q.columnIndex(c));
        QDateTime when;
        if (c.startsWith("dt") && ReadDateTime(v, when))
            row[c] = when;
        else if (c.startsWith('i') && !v.isNull())
            row[c] = qint64(v.toDouble());
        else
            row[c] = v;
    }
    sPassword = ReadStoredPassword(q.value(q.columnIndex(QStringLiteral("sDBPassword"))), TStoredPasswordKey::Password);
    iBulkDBCode = code;
    stored_ = true;
}

void TBulkLoaderRegistration::SetValue(const QString &column, const QVariant &value)
{
    // Writing back an equal value is no edit, so bChanged stays as it was.
    if (row.value(column) == value)
        return;
    row[column] = value;
    bChanged = true;
}

void TBulkLoaderRegistration::SetType(const QString &type)
{
    SetValue(QStringLiteral("sDBType"), type);
    // The Oracle type keeps its driver choice in the server column; another type does not, and
    // ODBC keeps no server. This holds for an edited registration too.
    const QString s = Text("sDBServer");
    // Going from "Oracle" with "Microsoft" in the server column to "DB2" empties the column, while
    // a server named "db01" survives a change to "SQL Server". "ODBC" empties it whatever it
    // holds.
    if (type == "Oracle" && s.isEmpty())
        SetValue(QStringLiteral("sDBServer"), QStringLiteral("Oracle"));
    else if (type == "ODBC" || (type != "Oracle" && (s == "Oracle" || s == "Microsoft")))
        SetValue(QStringLiteral("sDBServer"), QString());
    // An edited registration keeps its own settings; the defaults below are for a new row.
    if (Open_type != mytNew)
        return;
    const bool server = type == "Oracle" || type == "SQL Server Native";
    const QVariantMap defaults = {{"sSrcFieldHdr", "No"},
                                  {"sSrcFieldSep", ","},
                                  {"sSrcDateFmt", "dd/mm/yyyy"},
                                  {"sSrcTimeFmt", "hh:nn:ss"},
                                  {"sIsolationLevel", "Read Committed"},
                                  {"sCursorType", "Keyset"},
                                  {"sLockType", "Optimistic"},
                                  {"sCursorLocation", server ? "Server" : "Client"},
                                  {"sExecuteOptions", server ? "AsyncFetch,AsyncFetchNonBlocking" : "(None)"}};
    // These nine values go straight into the map and replace what is there, so each type choice on
    // a new row overwrites earlier entries in these columns.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        row[it.key()] = it.value();
    if (type == "DB2")
        row["sDBConnStr"] = QString();
}

// Returns the first failed check with the field to focus, so the order of the checks is the order
// in which the person is led through them. An empty TCheck means the row may be saved.
TBulkLoaderRegistration::TCheck TBulkLoaderRegistration::ValidateRegistration() const
{
    const auto blank = [this](const QString &c) { return Text(c).trimmed().isEmpty(); };
    const auto must = [](const QString &caption, const QString &field) {
        return TCheck{TRefOutcome::Message(kMsgMustBeEntered, caption), field};
    };
    if (blank("sName"))
        return must("Registration Name", "sName");
    const QString t = Text("sDBType");
    if (t.trimmed().isEmpty())
        return {TRefOutcome::Message(6, QStringLiteral("Source Type")), "sDBType"};
    const bool sqlServer = IsSqlServerKind(t);
    if (sqlServer || t == "Oracle" || t == "DB2") {
        // Oracle and DB2 pass without a server; the three SQL Server types do not.
        if (sqlServer && blank("sDBServer"))
            return must("DB Server", "sDBServer");
        if (blank("sDBSchema"))
            return must("Database", "sDBSchema");
        if (blank("sDBUserName"))
            return must("User Name", "sDBUserName");
        if (sPassword.trimmed().isEmpty())
            return must("Password", "Password");
        // An empty value or text that is no number converts to 0 and is refused as well.
        if (Value("iClientMaxRec").toLongLong() == 0)
            return {TRefOutcome::Text("\"Client Maximum Records\" must have a value greater than zero!"),
                    "iClientMaxRec"};
    }
    if (t == "ODBC" && blank("sDBSchema"))
        return must("DSN", "sDBSchema");
    if (t == "OLE DB" && blank("sDBConnStr"))
        return must("Connection String", "sDBConnStr");
    return {};
}

void TBulkLoaderRegistration::Store(const QString &userId)
{
    DbConnection &db = *dm_.dbMain;
    row["dtLastEdited"] = QDateTime::currentDateTime();
    row["sLastEditedBy"] = userId;
    QStringList names, params, sets;
    // An insert names just the columns present in the map, an update all of them. The key is left
    // out because it is bound separately. For sName the three lists receive "sName", ":sName" and
    // "sName =:sName".
    for (const QString &c : Columns())
        if (c != "iBulkDBCode" && (stored_ || row.contains(c))) {
            names << c;
            params << ":" + c;
            sets << c + " =:" + c;
        }
    names << "sDBPassword";
    params << ":sDBPassword";
    sets << "sDBPassword =:sDBPassword";
    SqlStatement q(db);
    q.setSql(stored_ ? "update Imp_BulkDB set " + sets.join(", ") + " where iBulkDBCode =:iBulkDBCode"
                     : "insert into Imp_BulkDB (iBulkDBCode, " + names.join(", ") + ") values (:iBulkDBCode, "
                           + params.join(", ") + ")");
    q.setValue(u"iBulkDBCode", iBulkDBCode);
    // The binding loop runs over the same names that built the statement, so each placeholder gets
    // its value.
    for (const QString &c : names) {
        if (c == "sDBPassword") {
            // A text column: the stored form as 8-bit text, as the processing server reads it.
            q.setValue(c, platform::fromAnsi(StoredPassword(db.dialect(), sPassword, TStoredPasswordKey::Password)));
            continue;
        }
        const QVariant v = row.value(c);
        // A time is bound as its date and clock parts, so no time zone offset goes with it.
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime when = v.toDateTime();
            q.setWallClock(c, WallClock{when.date(), when.time()});
        } else {
            q.setValue(c, v);
        }
    }
    q.exec();
    // Reached only when the statement did not raise; after an error both flags keep their state
    // and another attempt runs the same kind of statement.
    stored_ = true;
    bChanged = false;
}

bool TBulkLoaderRegistration::TestBulkLoaderDB(QString *error) const
{
    try {
        const QString t = Text("sDBType");
        const QString conn = BulkLoaderConnectString(t, sPassword, Text("sDBUserName"), Text("sDBSchema"),
                                                     Text("sDBServer"), Text("sDBConnStr"));
        if (conn.trimmed().isEmpty())
            return false;
        // As the bulk load opens it: a mistyped SQLite file fails instead of becoming a new one.
        OpenTargetConnection(ResolveConnTarget(t, conn, dm_.dbMain->dbType(), QString()), conn,
                             SqliteOpenMode::ExistingOnly);
        // Only whether the opening raised counts; the opened connection is not kept.
        return true;
    } catch (const std::exception &e) {
        // The caller may pass null when it does not want the text. An EVxError carries its message
        // as a QString, while other exceptions give 8-bit text in the local encoding.
        if (error)
            *error = "Source Database : "
                + (dynamic_cast<const EVxError *>(&e) ? static_cast<const EVxError &>(e).message()
                                                       : QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool TBulkLoaderRegistration::SaveRegistration(const QString &userId, QString *error)
{
    // Open_type stays mytNew after the store. A new registration whose first test failed is
    // therefore still logged as "Register Database" when a later attempt passes, although that
    // attempt updates the row instead of inserting it.
    const bool wasNew = Open_type == mytNew;
    // sPassword is a plain field, so whoever changes it must also set bChanged, or a row already
    // stored is not written again.
    if (bChanged || !stored_)
        Store(userId);
    if (!TestBulkLoaderDB(error))
        return false;
    if (wasNew)
        dm_.InsertActionLog(QStringLiteral("Register Database"), "New Bulk Loader DB Registration: " + Text("sName"));
    else
        dm_.InsertActionLog(QStringLiteral("Update"), "Bulk Loader DB Registration: " + Text("sName"));
    return true;
}

} // namespace vx::client
