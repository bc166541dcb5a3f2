/*
 * Keeps a job run's progress in the destination database: source and destination counts, last
 * keys, per-table counters, sequences, incremental bounds and the rejection rows logged so far.
 * EnsureTable has to come before the first Write, and the flags it returns tell WriteRejections
 * which log tables it may use. Write and WriteRejections replace what the run stored before and
 * open no transaction of their own, so their rows share the fate of whatever is under way on the
 * connection. Read puts the same values back together, IsFurtherOn compares a point with another
 * position, and Remove clears a job's rows. Rows are found by iJobCode and iJobRunSeq, and the
 * column lists are shared by the inserts and the selects.
 */
#include "server/ucDestCommitPoint.h"

#include "common/ucFieldTypes.h"
#include "common/vxSqlDialect.h"
#include "common/vxSqlStatement.h"
#include "server/dmMain.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vx::server {

// These names are joined into the SQL text unquoted, so they have to stay plain identifiers.
// Renaming one leaves the points already stored under the old name unread.
const QString TDestCommitPoint::TableName = QStringLiteral("Sys_Commit_Point");
const QString TDestCommitPoint::RejectedTableName = QStringLiteral("Sys_Commit_Rejected");
const QString TDestCommitPoint::DBRejectedTableName = QStringLiteral("Sys_Commit_DB_Rejected");

namespace {

// Packs the counters into one text column as a JSON array of arrays. A table T with 5 inserted and
// 1 rejected becomes [["T",5,0,0,1]]. The position alone gives a number its meaning, so the order
// here and in tableCountsFrom must change together.
QString tableCountsText(const std::vector<TTableCounts> &tables)
{
    QJsonArray rows;
    for (const TTableCounts &t : tables)
        rows.append(QJsonArray{t.name, t.inserted, t.updated, t.deleted, t.rejected});
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// Reverses tableCountsText. Empty or unparsable text yields an empty document and so an empty
// list, without an error. An entry that does not have exactly five elements is skipped, which
// means that a sixth counter would make entries stored earlier disappear on reading.
std::vector<TTableCounts> tableCountsFrom(const QString &text)
{
    std::vector<TTableCounts> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonArray a = v.toArray();
        if (a.size() == 5)
            out.push_back({a[0].toString(), a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toInt()});
    }
    return out;
}

// Stores each sequence as a pair of name and number, for example [["S",42]], by the same scheme as
// the table counts.
QString sequencesText(const std::vector<std::pair<QString, double>> &sequences)
{
    QJsonArray rows;
    for (const auto &s : sequences)
        rows.append(QJsonArray{s.first, s.second});
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// Reverses sequencesText. Entries that are not pairs are skipped, and text that is no JSON array
// gives an empty list.
std::vector<std::pair<QString, double>> sequencesFrom(const QString &text)
{
    std::vector<std::pair<QString, double>> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonArray a = v.toArray();
        if (a.size() == 2)
            out.emplace_back(a[0].toString(), a[1].toDouble());
    }
    return out;
}

// Serves both the update and the insert in Write, so it has to bind every name in Columns. Without
// incremental bounds both bound columns are set to null, and Read derives bIncBounds from exactly
// that.
void bindPoint(SqlStatement &q, const TCommitPoint &p)
{
    BindResumeValues(q, p);
    q.setValue(u"iCfgCode", p.iCfgCode);
    q.setValue(u"sTblCounts", tableCountsText(p.tables));
    q.setValue(u"sSequences", sequencesText(p.sequences));
    q.setValue(u"sMinIncFieldValue", p.bIncBounds ? QVariant(p.sMinIncFieldValue.left(50)) : QVariant());
    q.setValue(u"sMaxIncFieldValue", p.bIncBounds ? QVariant(p.sMaxIncFieldValue.left(50)) : QVariant());
}

// The width of the columns that hold the table counts and the sequences.
constexpr int ListColumnWidth = 2000;

// The order matters only within a statement, but the names matter everywhere: insertRows turns
// each one into a parameter, readRows selects them, and EnsureTable has to create them. A column
// added here needs a bound value and a place in the table as well.
const char *const RejectedColumns =
    "iJobCode,iJobRunSeq,iRowNo,iRuleCode,iFrom,sParam1,sParam2,sParam3,sKey1,sKey2,sKey3,MapExc";
const char *const DBRejectedColumns = "iJobCode,iJobRunSeq,iRowNo,sTableName,sAction,sKey1_Name,sKey2_Name,"
                                      "sKey3_Name,sKey1_Val,sKey2_Val,sKey3_Val,sError";

// The width of the rejection log's MapExc column, and of the database-error log's sError.
constexpr int MapExcWidth = 512;
constexpr int ErrorWidth = 1024;

// Does nothing when the table exists, whatever its columns are; an existing table is not altered
// to match the list.
void createTable(DbConnection &dest, const QString &table, const QStringList &columns, const QString &key)
{
    if (vx::server::TableExists(dest, table))
        return;
    QStringList lines;
    lines << "create table " + table << "(" << columns.join(",\n") + "," << "primary key (" + key + ")" << ")";
    try {
        dest.inOwnTransaction([&] { dest.exec(lines.join('\n')); });
    } catch (const std::exception &) {
        // Two jobs into one destination may both find the table missing; the loser's error
        // means nothing once the table is there.
        if (!vx::server::TableExists(dest, table))
            throw;
    }
}

// Clears one run's rows from a log table, leaving the job's other runs alone. It runs within the
// caller's transaction or savepoint.
void deleteRows(DbConnection &dest, const QString &table, qint64 jobCode, int runSeq)
{
    SqlStatement d(dest);
    d.setSql("delete from " + table + " where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    d.setValue(u"iJobCode", jobCode);
    d.setValue(u"iJobRunSeq", runSeq);
    d.exec();
}

// Inserts the rows into the table under the point's key, numbered from 1; bind sets a row's
// other values.
template <typename Row, typename Bind>
void insertRows(DbConnection &dest, const TCommitPoint &p, const QString &table, const char *columns,
                const std::vector<Row> &rows, Bind bind)
{
    // The callers have already deleted the run's earlier rows, so an empty list correctly leaves
    // the run with none.
    if (rows.empty())
        return;
    // Names each parameter after its column: "iFrom,sParam1" becomes ":iFrom,:sParam1". The bind
    // functions rely on this.
    QStringList params;
    for (const QString &c : QString::fromLatin1(columns).split(','))
        params << ":" + c;
    SqlStatement i(dest);
    i.setSql("insert into " + table + " (" + QString::fromLatin1(columns) + ")\nvalues (" + params.join(',') + ")");
    int rowNo = 0;
    for (const Row &r : rows) {
        // This has to come before the key is set below: the bind functions also set iJobCode and
        // iJobRunSeq, from the logged row, and the point's values must replace them.
        bind(i, r);
        // Kept under the point's key, which the next point's delete and a resume's read use.
        i.setValue(u"iJobCode", p.iJobCode);
        i.setValue(u"iJobRunSeq", p.iJobRunSeq);
        // The number completes the primary key and is what readRows sorts by, so the log comes
        // back in the order of the vector.
        i.setValue(u"iRowNo", ++rowNo);
        i.exec();
    }
}

// Replaces the rejection rows kept for the job's run by the point's.
void writeRejections(DbConnection &dest, const TCommitPoint &p)
{
    // The delete must come first, because the numbering starts again from 1 and would otherwise
    // collide with the primary keys of the rows written for the previous point.
    deleteRows(dest, TDestCommitPoint::RejectedTableName, p.iJobCode, p.iJobRunSeq);
    insertRows(dest, p, TDestCommitPoint::RejectedTableName, RejectedColumns, p.rejections,
               [](SqlStatement &i, const TRejectedRow &r) {
                   BindRejectedValues(i, r);
                   // BindRejectedValues has just bound the whole text; this second binding
                   // replaces it with one that fits the column, so the two lines cannot change
                   // places.
                   i.setValue(u"MapExc", r.MapExc.left(MapExcWidth));
               });
}

// The same for the database-error rows.
void writeDBRejections(DbConnection &dest, const TCommitPoint &p)
{
    deleteRows(dest, TDestCommitPoint::DBRejectedTableName, p.iJobCode, p.iJobRunSeq);
    insertRows(dest, p, TDestCommitPoint::DBRejectedTableName, DBRejectedColumns, p.dbRejections,
               [](SqlStatement &i, const TDBRejectedRow &r) { BindDBRejectedValues(i, r); });
}

// Writes one log's rows under a savepoint of their own; where the destination refuses them, the
// rows of the point before must not pass for this one's.
bool writeLog(DbConnection &dest, const TCommitPoint &p, const QString &table,
              void (*write)(DbConnection &, const TCommitPoint &))
{
    if (dest.tryGuarded([&] { write(dest, p); }))
        return true;
    // Undoing the failed write also undoes the delete it began with, which brings the previous
    // point's rows back. They are deleted here under a guard of their own; whether or not that
    // works, the caller is told that the log was not kept.
    dest.tryGuarded([&] { deleteRows(dest, table, p.iJobCode, p.iJobRunSeq); });
    return false;
}

// The run's rows of the table in the order they were logged; fill sets a row's values from the
// current result row.
template <typename Row, typename Fill>
std::vector<Row> readRows(DbConnection &dest, const QString &table, const char *columns, qint64 jobCode, int runSeq,
                          Fill fill)
{
    SqlStatement q(dest);
    q.setSql("select " + QString::fromLatin1(columns) + " from " + table
             + " where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq order by iRowNo");
    q.setValue(u"iJobCode", jobCode);
    q.setValue(u"iJobRunSeq", runSeq);
    q.exec();
    std::vector<Row> rows;
    while (q.next()) {
        Row r;
        // The key comes from the arguments, which the where clause has already matched, so fill
        // only has to set the remaining fields.
        r.iJobCode = jobCode;
        r.iJobRunSeq = runSeq;
        fill(q, r);
        rows.push_back(std::move(r));
    }
    q.close();
    return rows;
}

std::vector<TRejectedRow> readRejections(DbConnection &dest, qint64 jobCode, int runSeq)
{
    return readRows<TRejectedRow>(dest, TDestCommitPoint::RejectedTableName, RejectedColumns, jobCode, runSeq,
                                  [](SqlStatement &q, TRejectedRow &r) {
                                      r.iRuleCode = qint64(q.numberValue("iRuleCode"));
                                      r.iFrom = int(q.numberValue("iFrom"));
                                      r.sParam1 = q.value(QStringLiteral("sParam1")).toString();
                                      r.sParam2 = q.value(QStringLiteral("sParam2")).toString();
                                      r.sParam3 = q.value(QStringLiteral("sParam3")).toString();
                                      r.sKey1 = q.value(QStringLiteral("sKey1")).toString();
                                      r.sKey2 = q.value(QStringLiteral("sKey2")).toString();
                                      r.sKey3 = q.value(QStringLiteral("sKey3")).toString();
                                      r.MapExc = q.value(QStringLiteral("MapExc")).toString();
                                  });
}

std::vector<TDBRejectedRow> readDBRejections(DbConnection &dest, qint64 jobCode, int runSeq)
{
    return readRows<TDBRejectedRow>(
        dest, TDestCommitPoint::DBRejectedTableName, DBRejectedColumns, jobCode, runSeq,
        [](SqlStatement &q, TDBRejectedRow &r) {
            // The two arrays are matched by position, so an entry added or moved in one must be
            // added or moved in the other.
            QString *texts[] = {&r.sTableName, &r.sAction,   &r.sKey1_Name, &r.sKey2_Name, &r.sKey3_Name,
                                &r.sKey1_Val,  &r.sKey2_Val, &r.sKey3_Val,  &r.sError};
            const char *names[] = {"sTableName", "sAction",   "sKey1_Name", "sKey2_Name", "sKey3_Name",
                                   "sKey1_Val",  "sKey2_Val", "sKey3_Val",  "sError"};
            for (size_t i = 0; i < std::size(names); ++i)
                *texts[i] = q.value(QString::fromLatin1(names[i])).toString();
        });
}

// Used by both the insert and the select of the point. The update in Write spells out its columns
// itself, so a new column has to be added there, in bindPoint, in EnsureTable and in Read too.
const char *const Columns = "iJobCode,iJobRunSeq,iCfgSeq,iCfgCode,iResumeSrcCnt,iSrcAccCnt,iSrcRejCnt,iDestAccCnt,"
                            "iDestRejCnt,sTblName,sKey1,sKey2,sKey3,sTblCounts,sSequences,sMinIncFieldValue,"
                            "sMaxIncFieldValue";

} // namespace

// Binds the part of a point that bindPoint completes with the configuration code, the two lists
// and the bounds. The texts are cut to the widths EnsureTable gives their columns, 100 characters
// for the table name and 50 for each key, so a longer key comes back shortened.
void BindResumeValues(SqlStatement &q, const TCommitPoint &p)
{
    q.setValue(u"iJobCode", p.iJobCode);
    q.setValue(u"iJobRunSeq", p.iJobRunSeq);
    q.setValue(u"iCfgSeq", p.iCfgSeq);
    q.setValue(u"iResumeSrcCnt", p.iResumeSrcCnt);
    q.setValue(u"iSrcAccCnt", p.iSrcAccCnt);
    q.setValue(u"iSrcRejCnt", p.iSrcRejCnt);
    q.setValue(u"iDestAccCnt", p.iDestAccCnt);
    q.setValue(u"iDestRejCnt", p.iDestRejCnt);
    q.setValue(u"sTblName", p.sTblName.left(100));
    q.setValue(u"sKey1", p.sKey1.left(50));
    q.setValue(u"sKey2", p.sKey2.left(50));
    q.setValue(u"sKey3", p.sKey3.left(50));
}

// Sets every column of DBRejectedColumns except iRowNo, which insertRows numbers itself.
void BindDBRejectedValues(SqlStatement &q, const TDBRejectedRow &r)
{
    q.setValue(u"iJobCode", r.iJobCode);
    q.setValue(u"iJobRunSeq", r.iJobRunSeq);
    q.setValue(u"sTableName", r.sTableName);
    q.setValue(u"sAction", r.sAction);
    q.setValue(u"sKey1_Name", r.sKey1_Name);
    q.setValue(u"sKey2_Name", r.sKey2_Name);
    q.setValue(u"sKey3_Name", r.sKey3_Name);
    q.setValue(u"sKey1_Val", r.sKey1_Val);
    q.setValue(u"sKey2_Val", r.sKey2_Val);
    q.setValue(u"sKey3_Val", r.sKey3_Val);
    q.setValue(u"sError", r.sError);
}

// Sets every column of RejectedColumns except iRowNo. MapExc is bound at full length; a caller
// with a narrower column binds the shortened text afterwards, as writeRejections does.
void BindRejectedValues(SqlStatement &q, const TRejectedRow &r)
{
    q.setValue(u"iJobCode", r.iJobCode);
    q.setValue(u"iJobRunSeq", r.iJobRunSeq);
    q.setValue(u"iRuleCode", r.iRuleCode);
    q.setValue(u"iFrom", r.iFrom);
    q.setValue(u"sParam1", r.sParam1);
    q.setValue(u"sParam2", r.sParam2);
    q.setValue(u"sParam3", r.sParam3);
    q.setValue(u"sKey1", r.sKey1);
    q.setValue(u"sKey2", r.sKey2);
    q.setValue(u"sKey3", r.sKey3);
    q.setValue(u"MapExc", r.MapExc);
}

bool TDestCommitPoint::TableExists(DbConnection &dest)
{
    // The qualified name is needed: inside the class a bare TableExists means this one-argument
    // member, which hides the namespace's function.
    return vx::server::TableExists(dest, TableName);
}

// Creates whichever of the three tables are missing. A failure on the point's own table is raised,
// since no point can be kept without it, while a failure on a log table only leaves its flag false
// in the result. A table that was already there counts as usable.
TCommitLogTables TDestCommitPoint::EnsureTable(DbConnection &dest)
{
    const SqlDialect &d = dest.dialect();
    const QString text20 = d.columnType(ftWideString, "20"), text50 = d.columnType(ftWideString, "50"),
                  text100 = d.columnType(ftWideString, "100"),
                  text2000 = d.columnType(ftWideString, QString::number(ListColumnWidth)),
                  textMapExc = d.columnType(ftWideString, QString::number(MapExcWidth)),
                  textError = d.columnType(ftWideString, QString::number(ErrorWidth));
    // Nineteen digits are enough for the largest 64-bit integer, 9223372036854775807, so one type
    // serves the codes and the counters alike.
    const QString number = " Numeric(19,0)";
    QStringList point{"iJobCode" + number + " not null", "iJobRunSeq" + number + " not null"};
    for (const char *c : {"iCfgSeq", "iCfgCode", "iResumeSrcCnt", "iSrcAccCnt", "iSrcRejCnt", "iDestAccCnt",
                          "iDestRejCnt"})
        point << QString::fromLatin1(c) + number + " null";
    point << "sTblName" + text100 + " null" << "sKey1" + text50 + " null" << "sKey2" + text50 + " null"
          << "sKey3" + text50 + " null" << "sTblCounts" + text2000 + " null" << "sSequences" + text2000 + " null"
          << "sMinIncFieldValue" + text50 + " null" << "sMaxIncFieldValue" + text50 + " null";
    // With this key a run has a single point, which Write overwrites.
    createTable(dest, TableName, point, "iJobCode, iJobRunSeq");
    QStringList rejected{"iJobCode" + number + " not null", "iJobRunSeq" + number + " not null",
                         "iRowNo" + number + " not null", "iRuleCode" + number + " null", "iFrom" + number + " null"};
    for (const char *c : {"sParam1", "sParam2", "sParam3", "sKey1", "sKey2", "sKey3"})
        rejected << QString::fromLatin1(c) + text50 + " null";
    rejected << "MapExc" + textMapExc + " null";
    QStringList dbRejected{"iJobCode" + number + " not null", "iJobRunSeq" + number + " not null",
                           "iRowNo" + number + " not null", "sTableName" + text100 + " null",
                           "sAction" + text20 + " null"};
    for (const char *c : {"sKey1_Name", "sKey2_Name", "sKey3_Name", "sKey1_Val", "sKey2_Val", "sKey3_Val"})
        dbRejected << QString::fromLatin1(c) + text100 + " null";
    dbRejected << "sError" + textError + " null";
    // The point is kept all the same without a table that cannot be made (an administrator may
    // have created the point's table alone, or the tables of an earlier version of the point).
    const auto made = [&](const QString &table, const QStringList &columns) {
        try {
            // The log tables hold many rows for each run, so the row number joins the key.
            createTable(dest, table, columns, "iJobCode, iJobRunSeq, iRowNo");
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    TCommitLogTables tables;
    tables.rejected = made(RejectedTableName, rejected);
    tables.dbRejected = made(DBRejectedTableName, dbRejected);
    return tables;
}

// Stores the point over the run's previous one. A false result means that nothing was written and
// the previous point, if any, still stands; database errors are raised.
bool TDestCommitPoint::Write(DbConnection &dest, const TCommitPoint &point)
{
    // The lists are measured before any statement runs, because JSON cut to the column's width
    // would no longer parse and would read back as an empty list. A text of 2000 characters is
    // still written, one of 2001 is refused.
    if (tableCountsText(point.tables).size() > ListColumnWidth
        || sequencesText(point.sequences).size() > ListColumnWidth)
        return false;
    SqlStatement u(dest);
    u.setSql("update " + TableName
             + " set iCfgSeq=:iCfgSeq, iCfgCode=:iCfgCode, iResumeSrcCnt=:iResumeSrcCnt, iSrcAccCnt=:iSrcAccCnt, "
               "iSrcRejCnt=:iSrcRejCnt, iDestAccCnt=:iDestAccCnt, iDestRejCnt=:iDestRejCnt, sTblName=:sTblName, "
               "sKey1=:sKey1, sKey2=:sKey2, sKey3=:sKey3, sTblCounts=:sTblCounts, sSequences=:sSequences, "
               "sMinIncFieldValue=:sMinIncFieldValue, sMaxIncFieldValue=:sMaxIncFieldValue\n"
               "where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    bindPoint(u, point);
    u.exec();
    // No row was changed, so this is the run's first point and its row has to be inserted.
    if (u.rowsAffected() <= 0) {
        QStringList params;
        for (const QString &c : QString::fromLatin1(Columns).split(','))
            params << ":" + c;
        SqlStatement i(dest);
        i.setSql("insert into " + TableName + " (" + QString::fromLatin1(Columns) + ")\nvalues (" + params.join(',')
                 + ")");
        bindPoint(i, point);
        i.exec();
    }
    return true;
}

// Replaces the logs kept with the point, each under its own guard, so one failing does not take
// back the other. A log whose flag is false is skipped and does not count as a failure; false
// means that a usable table refused its rows.
bool TDestCommitPoint::WriteRejections(DbConnection &dest, const TCommitPoint &point, TCommitLogTables tables)
{
    bool kept = true;
    if (tables.rejected)
        kept = writeLog(dest, point, RejectedTableName, writeRejections) && kept;
    // The call stands to the left of the && so that this log is written even when the first one
    // failed; the other way round it would be skipped.
    if (tables.dbRejected)
        kept = writeLog(dest, point, DBRejectedTableName, writeDBRejections) && kept;
    return kept;
}

// Returns nothing when the table is missing or holds no row for the run, both of which mean that
// no point was kept. An error in reading the point itself is raised, whereas an unreadable log
// only leaves its list empty.
std::optional<TCommitPoint> TDestCommitPoint::Read(DbConnection &dest, qint64 jobCode, int runSeq)
{
    if (!TableExists(dest))
        return std::nullopt;
    SqlStatement q(dest);
    q.setSql("select " + QString::fromLatin1(Columns) + " from " + TableName
             + " where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    q.setValue(u"iJobCode", jobCode);
    q.setValue(u"iJobRunSeq", runSeq);
    q.exec();
    if (!q.next())
        return std::nullopt;
    TCommitPoint p;
    p.iJobCode = jobCode;
    p.iJobRunSeq = runSeq;
    p.iCfgSeq = int(q.numberValue("iCfgSeq"));
    p.iCfgCode = int(q.numberValue("iCfgCode"));
    p.iResumeSrcCnt = int(q.numberValue("iResumeSrcCnt"));
    p.iSrcAccCnt = int(q.numberValue("iSrcAccCnt"));
    p.iSrcRejCnt = int(q.numberValue("iSrcRejCnt"));
    p.iDestAccCnt = int(q.numberValue("iDestAccCnt"));
    p.iDestRejCnt = int(q.numberValue("iDestRejCnt"));
    p.sTblName = q.value(QStringLiteral("sTblName")).toString();
    p.sKey1 = q.value(QStringLiteral("sKey1")).toString();
    p.sKey2 = q.value(QStringLiteral("sKey2")).toString();
    p.sKey3 = q.value(QStringLiteral("sKey3")).toString();
    p.tables = tableCountsFrom(q.value(QStringLiteral("sTblCounts")).toString());
    p.sequences = sequencesFrom(q.value(QStringLiteral("sSequences")).toString());
    const QVariant minV = q.value(QStringLiteral("sMinIncFieldValue")),
                   maxV = q.value(QStringLiteral("sMaxIncFieldValue"));
    // The flag has no column of its own. One bound that is not null is enough to set it, and the
    // other then reads as empty text.
    p.bIncBounds = !minV.isNull() || !maxV.isNull();
    p.sMinIncFieldValue = minV.toString();
    p.sMaxIncFieldValue = maxV.toString();
    q.close();
    // A destination whose point was written before a log's rows travelled with it has no table
    // for them; one the server may not read leaves the point without them too.
    if (vx::server::TableExists(dest, RejectedTableName)
        && !dest.tryGuarded([&] { p.rejections = readRejections(dest, jobCode, runSeq); }))
        p.rejections.clear();
    if (vx::server::TableExists(dest, DBRejectedTableName)
        && !dest.tryGuarded([&] { p.dbRejections = readDBRejections(dest, jobCode, runSeq); }))
        p.dbRejections.clear();
    return p;
}

// Deletes by job code alone, so the points and logs of all the job's runs go. The tables
// themselves stay.
void TDestCommitPoint::Remove(DbConnection &dest, qint64 jobCode)
{
    if (!TableExists(dest))
        return;
    // The existing tables are collected before the transaction starts, since a delete from a
    // missing log table would raise an error and stop the others.
    QStringList tables{TableName};
    for (const QString &table : {RejectedTableName, DBRejectedTableName})
        if (vx::server::TableExists(dest, table))
            tables << table;
    dest.inOwnTransaction([&] {
        for (const QString &table : tables) {
            SqlStatement q(dest);
            q.setSql("delete from " + table + " where iJobCode=:iJobCode");
            q.setValue(u"iJobCode", jobCode);
            q.exec();
        }
    });
}

// The configuration's sequence decides first, and the source count only within the same
// configuration. A point at configuration 2, record 10 is further on than configuration 1, record
// 500. Equal positions give false.
bool TDestCommitPoint::IsFurtherOn(const TCommitPoint &point, int cfgSeq, int resumeSrcCnt)
{
    if (point.iCfgSeq != cfgSeq)
        return point.iCfgSeq > cfgSeq;
    return point.iResumeSrcCnt > resumeSrcCnt;
}

} // namespace vx::server
