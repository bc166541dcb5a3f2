#include "vxSqlDialect.h"
#include "vxSqlDestinationDialect.h"
#include "vxSqlDialectText.h"

#include "common/ucFieldTypes.h"
#include "common/vxDbError.h"
#include "platform/vxError.h"

#include <algorithm>

namespace vx {

namespace {

bool inWordList(QStringView word, std::initializer_list<const char *> list)
{
    for (const char *w : list)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isIdentStart(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentPart(QChar c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '@'; }

QString joined(const QStringList &items, const QString &prefix, const QString &sep)
{
    QStringList out;
    for (const QString &s : items)
        out << prefix + s;
    return out.join(sep);
}

// Insert of one row unless a row with its key exists (Oracle selects from dual).
QString insertWhereAbsent(const QString &table, const QStringList &keys, const QStringList &values, const QString &fromDual)
{
    QStringList all = keys + values;
    QStringList conds;
    for (const QString &k : keys)
        conds << k + " = :" + k;
    return "insert into " + table + " (" + all.join(",") + ") select " + joined(all, ":", ",") + fromDual
        + " where not exists (select 1 from " + table + " where " + conds.join(" and ") + ")";
}

// An SQLSTATE of class 08, "connection exception", which ODBC drivers and PostgreSQL share.
bool isConnectionState(QStringView code)
{
    return code.size() == 5 && code.startsWith(u"08");
}

// A native error number, also in Oracle's "ORA-00001" form; -1 when the code is no number.
int errorNumber(QStringView code)
{
    if (code.startsWith(u"ORA-", Qt::CaseInsensitive))
        code = code.mid(4);
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok ? n : -1;
}

bool numberIn(QStringView code, std::initializer_list<int> numbers)
{
    const int n = errorNumber(code);
    return n >= 0 && std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

// MERGE of one row keyed by `keys` from the row source `source` (aliased s); setPrefix
// qualifies the updated columns where the product allows it ("t."), the standard does not.
QString mergeInto(const QString &table, const QStringList &keys, const QStringList &values, const QString &source,
                  const QString &setPrefix)
{
    QStringList on, set, all = keys + values;
    for (const QString &k : keys)
        on << "t." + k + " = s." + k;
    for (const QString &v : values)
        set << setPrefix + v + " = s." + v;
    QString sql = "merge into " + table + " t using " + source + " on (" + on.join(" and ") + ")";
    if (!set.isEmpty())
        sql += " when matched then update set " + set.join(", ");
    sql += " when not matched then insert (" + all.join(", ") + ") values (" + joined(all, "s.", ", ") + ")";
    return sql;
}

// SQL Server codes 1 to 4.
class SqlServerDialect final : public SqlDialect {
public:
    explicit SqlServerDialect(int code) : code_(code) {}
    int typeCode() const override { return code_; }
    QString qtDriver() const override { return "QODBC"; }
    DdlWords ddlWords() const override { return {"VARCHAR", "NVARCHAR", " Numeric", " datetime", " varbinary(max)"}; }
    QString tableExistsSql() const override
    {
        return "select name,ID from sysobjects where xtype = :xtype and name= :TblName ";
    }
    QString dropTableSql(const QString &table) const override { return "drop table " + table; }
    QString currentTimestamp() const override { return "GETDATE()"; }
    QString identityInsertSql(const QString &table, bool on) const override
    {
        return "SET IDENTITY_INSERT " + table + (on ? " ON" : " OFF");
    }
    QString procedureCallSql(const QString &procedure, const QStringList &params) const override
    {
        QStringList args;
        for (const QString &p : params)
            args << "@" + p + " = :" + p;
        return "exec " + procedure + (args.isEmpty() ? QString() : " " + args.join(", "));
    }
    QString limitRowsSql(const QString &select, int rows) const override
    {
        return "select top " + QString::number(rows) + " * from (" + select + ") limited_rows";
    }
    QString upsertSql(const QString &table, const QStringList &keys, const QStringList &values) const override
    {
        return mergeSql(table, keys, values, QString()) + ";";
    }
    QString updateReturningSql(const QString &table, const QString &assignment, const QString &condition,
                               const QString &column) const override
    {
        return "update " + table + " set " + assignment + " output inserted." + column + " where " + condition;
    }
    QString selectForUpdateSql(const QString &select) const override { return select; }
    QString insertIfAbsentSql(const QString &table, const QStringList &keys, const QStringList &values) const override
    {
        return insertWhereAbsent(table, keys, values, QString());
    }

    static QString mergeSql(const QString &table, const QStringList &keys, const QStringList &values,
                            const QString &fromDual)
    {
        QStringList src;
        for (const QString &c : keys + values)
            src << ":" + c + " " + c;
        return mergeInto(table, keys, values, "(select " + src.join(", ") + fromDual + ") s", "t.");
    }

private:
    int code_;

protected:
    // 2627: a primary key or unique constraint refused the row; 2601: a unique index did.
    bool isUniqueViolationCode(QStringView code) const override { return numberIn(code, {2627, 2601}); }
    // The ODBC connection states (08S01 "communication link failure" and the rest of class 08),
    // and the native numbers the drivers give for a connection that broke while in use:
    // FreeTDS 20004 (read from the server failed), 20006 (write failed), 20017 (unexpected end
    // of file from the server), 20047 (the connection is dead); the Microsoft driver 10053 and
    // 10054 (the TCP connection was aborted or reset) and 233 (no process at the other end of
    // the pipe).
    bool isLostConnectionCode(QStringView code) const override
    {
        return isConnectionState(code) || numberIn(code, {20004, 20006, 20017, 20047, 10053, 10054, 233});
    }
};

class OracleDialect final : public SqlDialect {
public:
    int typeCode() const override { return 0; }
    QString qtDriver() const override { return "QODBC"; }
    DdlWords ddlWords() const override { return {"VARCHAR2", "NVARCHAR2", "  Numeric", " Date", "  Raw "}; }
    QString tableExistsSql() const override { return "select * from user_tables where TABLE_NAME = :TblName"; }
    QString tableExistsName(const QString &table) const override { return table.toUpper(); }
    QString dropTableSql(const QString &table) const override { return "DROP TABLE " + table; }
    QString currentTimestamp() const override { return "SYSDATE"; }
    QString procedureCallSql(const QString &procedure, const QStringList &params) const override
    {
        return "begin " + procedure + "(" + joined(params, ":", ", ") + "); end;";
    }
    QString limitRowsSql(const QString &select, int rows) const override
    {
        return "select * from (" + select + ") where rownum <= " + QString::number(rows);
    }
    QString upsertSql(const QString &table, const QStringList &keys, const QStringList &values) const override
    {
        return SqlServerDialect::mergeSql(table, keys, values, " from dual");
    }
    QString updateReturningSql(const QString &, const QString &, const QString &, const QString &) const override
    {
        return {};
    }
    QString insertIfAbsentSql(const QString &table, const QStringList &keys, const QStringList &values) const override
    {
        return insertWhereAbsent(table, keys, values, " from dual");
    }

protected:
    // ORA-00001: unique constraint violated (the drivers report it as 1 or as "ORA-00001").
    bool isUniqueViolationCode(QStringView code) const override { return numberIn(code, {1}); }
    // Class 08 states, and ORA-00028 (the session was killed), ORA-01012 (not logged on),
    // ORA-02396 (idle time exceeded), ORA-03113 (end of file on the communication channel),
    // ORA-03114 (not connected), ORA-03135 (connection lost contact), ORA-12537 (connection
    // closed), ORA-12570 and ORA-12571 (packet reader or writer failure).
    bool isLostConnectionCode(QStringView code) const override
    {
        return isConnectionState(code) || numberIn(code, {28, 1012, 2396, 3113, 3114, 3135, 12537, 12570, 12571});
    }
};

// PostgreSQL and SQLite share the modern forms (ON CONFLICT, RETURNING).
class ModernDialect : public SqlDialect {
public:
    // The types of a CREATE TABLE script for a destination of this kind.
    ScriptColumnTypes scriptTypes() const
    {
        const DdlWords w = ddlWords();
        const QString dateTime = QString(w.dateTime).trimmed();
        return {true,     w.varchar,          QString(w.number).trimmed(), dateTime, QString(w.bytes).trimmed(),
                "bigint", dateType(dateTime), timeType(dateTime)};
    }
    virtual QString dateType(const QString &dateTime) const { return dateTime; }
    virtual QString timeType(const QString &dateTime) const { return dateTime; }
    virtual bool isReservedColumnWord(QStringView word) const = 0;
    virtual bool isReservedTableWord(QStringView word) const = 0;
    // A schema and the table: PostgreSQL refuses a database before them ("cross-database
    // references are not implemented"), SQLite any third part.
    int tableNameParts() const { return 2; }
    virtual int indexedTableNameParts() const { return tableNameParts(); }
    virtual int keptNameBytes() const { return 0; }
    virtual ScriptLexing scriptLexing() const = 0;
    virtual QString readOnlySessionSql() const = 0;
    QString dropTableSql(const QString &table) const override { return "drop table if exists " + table; }
    QString limitRowsSql(const QString &select, int rows) const override
    {
        return "select * from (" + select + ") limited_rows limit " + QString::number(rows);
    }
    QString upsertSql(const QString &table, const QStringList &keys, const QStringList &values) const override
    {
        QStringList all = keys + values;
        QStringList set;
        for (const QString &v : values)
            set << v + " = excluded." + v;
        return "insert into " + table + " (" + all.join(", ") + ") values (" + joined(all, ":", ", ")
            + ") on conflict (" + keys.join(", ") + ") do "
            + (set.isEmpty() ? QString("nothing") : "update set " + set.join(", "));
    }
    QString updateReturningSql(const QString &table, const QString &assignment, const QString &condition,
                               const QString &column) const override
    {
        return "update " + table + " set " + assignment + " where " + condition + " returning " + column;
    }
    QString insertIfAbsentSql(const QString &table, const QStringList &keys, const QStringList &values) const override
    {
        QStringList all = keys + values;
        return "insert into " + table + " (" + all.join(",") + ") values (" + joined(all, ":", ",")
            + ") on conflict do nothing";
    }
};

class PostgreSqlDialect final : public ModernDialect {
public:
    int typeCode() const override { return 5; }
    QString qtDriver() const override { return "QPSQL"; }
    // PostgreSQL's VARCHAR holds any character, so the national forms are plain VARCHAR.
    DdlWords ddlWords() const override { return {"VARCHAR", "VARCHAR", " Numeric", " timestamp", " bytea"}; }
    // A timestamp column refuses a bare time of day, which is what the server writes for a TIME.
    QString dateType(const QString &) const override { return "date"; }
    QString timeType(const QString &) const override { return "time"; }
    QString readOnlySessionSql() const override { return "set session characteristics as transaction read only"; }
    // NAMEDATALEN less its terminating zero, as the server is built by default.
    int keptNameBytes() const override { return 63; }
    ScriptLexing scriptLexing() const override
    {
        return {.escapeStrings = true, .nestedComments = true, .dollarQuotes = true, .atomicBodies = true};
    }
    // The names of the system columns every table has.
    bool isReservedColumnWord(QStringView word) const override
    {
        return isReservedTableWord(word) || inWordList(word, {"CTID", "XMIN", "XMAX", "CMIN", "CMAX", "TABLEOID"});
    }
    // The fully reserved key words and those reserved for function and type names: neither can
    // name a column or a table unquoted.
    bool isReservedTableWord(QStringView word) const override
    {
        return inWordList(word, {"ALL", "ANALYSE", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC", "ASYMMETRIC",
                                 "AUTHORIZATION", "BINARY", "BOTH", "CASE", "CAST", "CHECK", "COLLATE", "COLLATION",
                                 "COLUMN", "CONCURRENTLY", "CONSTRAINT", "CREATE", "CROSS", "CURRENT_CATALOG",
                                 "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_SCHEMA", "CURRENT_TIME",
                                 "CURRENT_TIMESTAMP", "CURRENT_USER", "DEFAULT", "DEFERRABLE", "DESC", "DISTINCT",
                                 "DO", "ELSE", "END", "EXCEPT", "FALSE", "FETCH", "FOR", "FOREIGN", "FREEZE", "FROM",
                                 "FULL", "GRANT", "GROUP", "HAVING", "ILIKE", "IN", "INITIALLY", "INNER", "INTERSECT",
                                 "INTO", "IS", "ISNULL", "JOIN", "LATERAL", "LEADING", "LEFT", "LIKE", "LIMIT",
                                 "LOCALTIME", "LOCALTIMESTAMP", "NATURAL", "NOT", "NOTNULL", "NULL", "OFFSET", "ON",
                                 "ONLY", "OR", "ORDER", "OUTER", "OVERLAPS", "PLACING", "PRIMARY", "REFERENCES",
                                 "RETURNING", "RIGHT", "SELECT", "SESSION_USER", "SIMILAR", "SOME", "SYMMETRIC",
                                 "SYSTEM_USER", "TABLE", "TABLESAMPLE", "THEN", "TO", "TRAILING", "TRUE", "UNION",
                                 "UNIQUE", "USER", "USING", "VARIADIC", "VERBOSE", "WHEN", "WHERE", "WINDOW", "WITH"});
    }
    QString stagingOtherType(int size) const override
    {
        return size > 0 ? " VARCHAR(" + QString::number(size) + ")" : QString(" TEXT");
    }
    // Unquoted names fold to lower case in PostgreSQL, so the name is compared that way.
    QString tableExistsSql() const override
    {
        return "select table_name from information_schema.tables where table_schema = current_schema()"
               " and table_name = lower(:TblName)";
    }
    QString currentTimestamp() const override { return "LOCALTIMESTAMP"; }
    QString procedureCallSql(const QString &procedure, const QStringList &params) const override
    {
        return "call " + procedure + "(" + joined(params, ":", ", ") + ")";
    }
    bool canPrepare(const QString &sql) const override
    {
        return !sql.trimmed().startsWith(QLatin1String("call "), Qt::CaseInsensitive);
    }
    QString savepointSql(const QString &name) const override { return "savepoint " + name; }
    QString releaseSavepointSql(const QString &name) const override { return "release savepoint " + name; }
    QString rollbackToSavepointSql(const QString &name) const override { return "rollback to savepoint " + name; }
    // Paired with the schema, so that repositories in schemas of one database lock apart.
    QString tryAdvisoryLockSql() const override
    {
        return "select pg_try_advisory_lock(hashtext(current_schema()), :lockKey)";
    }

protected:
    bool isUniqueViolationCode(QStringView code) const override { return code == u"23505"; }
    // Class 08 (connection exception), 57P01 to 57P03: the server shut the session down
    // (administrator command or pg_terminate_backend, crash, or the server not accepting
    // connections yet).
    bool isLostConnectionCode(QStringView code) const override
    {
        return isConnectionState(code) || code == u"57P01" || code == u"57P02" || code == u"57P03";
    }
};

class SqliteDialect final : public ModernDialect {
public:
    int typeCode() const override { return 6; }
    QString qtDriver() const override { return "QSQLITE"; }
    DdlWords ddlWords() const override { return {"VARCHAR", "VARCHAR", " Numeric", " datetime", " blob"}; }
    QString readOnlySessionSql() const override { return "pragma query_only = on"; }
    ScriptLexing scriptLexing() const override
    {
        return {.dollarQuotes = false, .bracketNames = true, .backtickNames = true, .triggerBodies = true};
    }
    // The key words SQLite's parser takes for nothing but themselves (most others may name a
    // column), and CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP, which a statement reads as
    // the clock's value rather than the column.
    bool isReservedColumnWord(QStringView word) const override
    {
        return inWordList(word, {"ADD", "ALL", "ALTER", "AND", "AS", "AUTOINCREMENT", "BETWEEN", "CASE", "CAST",
                                 "CHECK", "COLLATE", "COMMIT", "CONSTRAINT", "CREATE", "CURRENT_DATE", "CURRENT_TIME",
                                 "CURRENT_TIMESTAMP", "DEFAULT", "DEFERRABLE",
                                 "DELETE", "DISTINCT", "DROP", "ELSE", "ESCAPE", "EXCEPT", "EXISTS", "FOREIGN", "FROM",
                                 "GROUP", "HAVING", "IN", "INDEX", "INSERT", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN",
                                 "LIMIT", "NOT", "NOTHING", "NOTNULL", "NULL", "ON", "OR", "ORDER", "PRIMARY", "RAISE",
                                 "REFERENCES", "RETURNING", "SELECT", "SET", "TABLE", "THEN", "TO", "TRANSACTION",
                                 "UNION", "UNIQUE", "UPDATE", "USING", "VALUES", "WHEN", "WHERE"});
    }
    // After "table" the parser takes a few words a column cannot have, and refuses IF; a name
    // beginning with "sqlite_" is kept for SQLite's own tables.
    bool isReservedTableWord(QStringView word) const override
    {
        if (inWordList(word, {"IF"}) || word.startsWith(u"sqlite_", Qt::CaseInsensitive))
            return true;
        return isReservedColumnWord(word)
               && !inWordList(word, {"CAST", "RAISE", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP"});
    }
    // CREATE INDEX places its index by a schema before the index's own name: the table after ON
    // stands alone.
    int indexedTableNameParts() const override { return 1; }
    QString stagingOtherType(int) const override { return " TEXT"; }
    // SQLite compares names without regard to case only through lower().
    QString tableExistsSql() const override
    {
        return "select name from sqlite_master where type = 'table' and lower(name) = lower(:TblName)";
    }
    QString currentTimestamp() const override { return "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')"; }
    QString procedureCallSql(const QString &procedure, const QStringList &) const override
    {
        throw EVxError("Stored procedures are not available on SQLite: " + procedure);
    }
    // A plain BEGIN takes the write lock only at the first write, and two such transactions
    // can then deadlock; IMMEDIATE takes it at once and waits out the busy time-out instead.
    QString beginTransactionSql() const override { return "BEGIN IMMEDIATE"; }
    // SQLite has no row locks: the write lock taken by BEGIN IMMEDIATE already serialises the
    // read-then-update that "for update" guards elsewhere.
    QString selectForUpdateSql(const QString &select) const override { return select; }

protected:
    // Extended result codes SQLITE_CONSTRAINT_UNIQUE and SQLITE_CONSTRAINT_PRIMARYKEY. An
    // SQLite file has no connection to lose: no code answers that question.
    bool isUniqueViolationCode(QStringView code) const override { return numberIn(code, {2067, 1555}); }
};

// A database reached through ODBC whose product has no dialect of its own: the standard forms
// (FETCH FIRST, MERGE from a VALUES row, CALL, CURRENT_TIMESTAMP). No repository lives there,
// so it has no type code.
class AnsiDialect final : public SqlDialect {
public:
    int typeCode() const override { return -1; }
    QString qtDriver() const override { return "QODBC"; }
    DdlWords ddlWords() const override { return {"VARCHAR", "VARCHAR", " NUMERIC", " TIMESTAMP", " BLOB"}; }
    // Unquoted names are stored in upper case by the standard, in lower case by some products.
    QString tableExistsSql() const override
    {
        return "select table_name from information_schema.tables where upper(table_name) = upper(:TblName)";
    }
    QString dropTableSql(const QString &table) const override { return "drop table " + table; }
    QString currentTimestamp() const override { return "CURRENT_TIMESTAMP"; }
    QString procedureCallSql(const QString &procedure, const QStringList &params) const override
    {
        return "call " + procedure + "(" + joined(params, ":", ", ") + ")";
    }
    // Only the standard's SQLSTATE class 08 can be read without knowing the product.
    bool isLostConnectionCode(QStringView code) const override { return isConnectionState(code); }
    QString limitRowsSql(const QString &select, int rows) const override
    {
        return "select * from (" + select + ") limited_rows fetch first " + QString::number(rows) + " rows only";
    }
    QString upsertSql(const QString &table, const QStringList &keys, const QStringList &values) const override
    {
        return mergeInto(table, keys, values, valuesRow(keys + values), QString());
    }
    QString updateReturningSql(const QString &, const QString &, const QString &, const QString &) const override
    {
        return {};
    }
    QString insertIfAbsentSql(const QString &table, const QStringList &keys, const QStringList &values) const override
    {
        QStringList conds;
        for (const QString &k : keys)
            conds << "e." + k + " = s." + k;
        return "insert into " + table + " (" + (keys + values).join(",") + ") select * from " + valuesRow(keys + values)
            + " where not exists (select 1 from " + table + " e where " + conds.join(" and ") + ")";
    }

private:
    // One row of parameters as a derived table s with the columns' names.
    static QString valuesRow(const QStringList &columns)
    {
        return "(values (" + joined(columns, ":", ", ") + ")) s (" + columns.join(", ") + ")";
    }
};

} // namespace

bool IsSqlIdentifier(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QStringView part : name.split(u'.')) {
        if (part.isEmpty() || !isIdentStart(part.front()))
            return false;
        for (QChar c : part)
            if (!isIdentPart(c))
                return false;
    }
    return true;
}

void CheckSqlIdentifier(QStringView name, const QString &what)
{
    if (!IsSqlIdentifier(name))
        throw EVxError("Invalid " + what + " name: \"" + name.toString() + "\"");
}

const SqlDialect &SqlDialect::forType(int dbType)
{
    static const OracleDialect oracle;
    static const SqlServerDialect mss1(1), mss2(2), mss3(3), mss4(4);
    static const PostgreSqlDialect pg;
    static const SqliteDialect lite;
    switch (dbType) {
    case 0: return oracle;
    case 1: return mss1;
    case 2: return mss2;
    case 3: return mss3;
    case 4: return mss4;
    case 5: return pg;
    case 6: return lite;
    default: throw EVxError("Unknown repository database type " + QString::number(dbType));
    }
}

const SqlDialect &SqlDialect::forDbms(QSqlDriver::DbmsType dbms)
{
    static const AnsiDialect ansi;
    switch (dbms) {
    case QSqlDriver::Oracle: return forType(0);
    case QSqlDriver::MSSqlServer: return forType(1);
    case QSqlDriver::PostgreSQL: return forType(5);
    case QSqlDriver::SQLite: return forType(6);
    default: return ansi;
    }
}

QString SqlDialect::columnType(int ft, const QString &size) const
{
    const DdlWords w = ddlWords();
    switch (ft) {
    case ftString: return QString(" ") + w.varchar + "(" + size + ")";
    case ftSmallint: case ftInteger: case ftBCD: return QString(w.number) + "(15)";
    case ftFloat: return QString(w.number) + "(15,4)";
    case ftCurrency: return QString(w.number) + "(15,2)";
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return w.dateTime;
    case ftBytes: return w.bytes;
    case ftWideString: return QString(" ") + w.nvarchar + "(" + size + ")";
    default: return QString(" ") + w.varchar + "(1024)";
    }
}

QString SqlDialect::stagingColumnType(int ft, int size) const
{
    const DdlWords w = ddlWords();
    const QString n = QString::number(size == 0 ? 100 : size);
    switch (ft) {
    case ftString: return QString(" ") + w.varchar + "(" + n + ")";
    case ftWideString: return QString(" ") + w.nvarchar + "(" + n + ")";
    case ftSmallint: case ftInteger: case ftBCD: return QString(w.number) + "(15)";
    case ftCurrency: return QString(w.number) + "(15,2)";
    case ftFloat: return QString(w.number) + "(15,4)";
    case ftBoolean: return QString(w.number) + "(1)";
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return w.dateTime;
    default: return stagingOtherType(size);
    }
}

QString SqlDialect::stagingOtherType(int size) const
{
    return QString(" ") + ddlWords().nvarchar + "(" + QString::number(size) + ")";
}

QString SqlDialect::quoteLiteral(const QString &value) const
{
    QString v = value;
    v.replace('\'', "''");
    return '\'' + v + '\'';
}

QString SqlDialect::literal(const QVariant &value) const
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Double: case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("'1'") : QStringLiteral("'0'");
    default:
        return quoteLiteral(value.toString());
    }
}

bool SqlDialect::isLostConnection(const EDbError &error) const
{
    for (QStringView code : QStringView(error.nativeCode()).split(u';'))
        if (isLostConnectionCode(code.trimmed()))
            return true;
    return false;
}

bool SqlDialect::isUniqueViolation(const EDbError &error) const
{
    for (QStringView code : QStringView(error.nativeCode()).split(u';'))
        if (isUniqueViolationCode(code.trimmed()))
            return true;
    return false;
}

ScriptColumnTypes ScriptTypesOf(const SqlDialect &dialect)
{
    if (const auto *modern = dynamic_cast<const ModernDialect *>(&dialect))
        return modern->scriptTypes();
    return {};
}

namespace {

// Reserved alike by the databases the suite reaches.
bool IsCommonReservedWord(QStringView word)
{
    return inWordList(word, {"ALL", "AND", "AS", "BY", "CHECK", "CREATE", "DEFAULT", "DELETE", "DISTINCT", "FROM",
                             "GROUP", "HAVING", "IN", "INSERT", "INTO", "IS", "NOT", "NULL", "ON", "OR", "ORDER",
                             "SELECT", "TABLE", "UNION", "UNIQUE", "UPDATE", "VALUES", "WHERE"});
}

} // namespace

bool IsReservedColumnWord(const SqlDialect &dialect, QStringView word)
{
    if (const auto *modern = dynamic_cast<const ModernDialect *>(&dialect))
        return modern->isReservedColumnWord(word);
    return IsCommonReservedWord(word);
}

bool IsReservedTableWord(const SqlDialect &dialect, QStringView word)
{
    if (const auto *modern = dynamic_cast<const ModernDialect *>(&dialect))
        return modern->isReservedTableWord(word);
    return IsCommonReservedWord(word);
}

bool IsReservedOnAnyDestination(QStringView word)
{
    return IsCommonReservedWord(word) || IsReservedColumnWord(SqlDialect::forType(5), word)
           || IsReservedColumnWord(SqlDialect::forType(6), word);
}

int TableNameParts(const SqlDialect &dialect)
{
    if (const auto *modern = dynamic_cast<const ModernDialect *>(&dialect))
        return modern->tableNameParts();
    return kStandardTableNameParts;
}

int IndexedTableNameParts(const SqlDialect &dialect)
{
    if (const auto *modern = dynamic_cast<const ModernDialect *>(&dialect))
        return modern->indexedTableNameParts();
    // The index is named after the name less its first part, and an index name has one part.
    return std::min(kStandardTableNameParts, 2);
}

int KeptNameBytes(const SqlDialect &dialect)
{
    if (const auto *modern = dynamic_cast<const ModernDialect *>(&dialect))
        return modern->keptNameBytes();
    return 0;
}

ScriptLexing ScriptLexingOf(const SqlDialect &dialect)
{
    if (const auto *modern = dynamic_cast<const ModernDialect *>(&dialect))
        return modern->scriptLexing();
    return {};
}

QString ReadOnlySessionSql(const SqlDialect &dialect)
{
    if (const auto *modern = dynamic_cast<const ModernDialect *>(&dialect))
        return modern->readOnlySessionSql();
    return {};
}

bool StoresNulInText(const SqlDialect &dialect)
{
    return dynamic_cast<const PostgreSqlDialect *>(&dialect) == nullptr;
}

} // namespace vx
