/*
 * Turns the text values of parameters into bound values or SQL text for a statement, and answers
 * small database questions such as whether a table or a row exists. A parameter's value takes one
 * of two paths: for most databases it is read into a typed value and bound, while for DB2 a typed
 * value is mostly written into the statement in place of ":name". Both paths share the readers at
 * the top, which raise EConvertError for unreadable text, so a bad value stops the call before it
 * reaches the statement. The remaining functions run a file name query whose effects are undone
 * where savepoints exist, write field values as text, and map stored option names to enum values
 * with a default.
 */
#include "ucDBRoutines.h"

#include "common/ucDateRoutines.h"
#include "common/ucFieldTypes.h"
#include "common/ucNumberBase.h"
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace vx {

namespace {

// Compared exactly, case included: "db2" would take the bound-parameter path.
const QString kDB2 = QStringLiteral("DB2");

QVariant readInteger(const QString &text)
{
    // The 32-bit reading comes first so that ordinary values are bound as int; only what does not
    // fit goes on to 64 bits. "42" gives an int, "3000000000" a qlonglong, and text that fails
    // both raises.
    const QString t = text.trimmed();
    int32_t v32 = 0;
    if (TryParseIntText(t, v32))
        return QVariant(int(v32));
    bool ok = false;
    const qlonglong v64 = t.toLongLong(&ok, 10);
    if (ok)
        return QVariant(v64);
    throw EConvertError("'" + text + "' is not a valid integer value");
}

// Numbers are read with the suite's decimal separator, never the process locale.
double readNumber(const QString &text)
{
    // With "," as the suite's separator, "3,5" becomes "3.5" before the C locale reads it. Empty
    // text raises here, so callers that want Null for it must test before calling.
    QString t = text.trimmed();
    const QChar sep = FormatSettingsDefaults().DecimalSeparator;
    if (sep != '.')
        t.replace(sep, '.');
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok)
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return d;
}

// Anything that is not a date ("-", "0", "00/00/0000", blanks) is a conversion error rather than
// a silent wrong date; an empty value never comes here, it is Null.
TDateTime readByPattern(const QString &text, const QString &pattern)
{
    TDateTime v = 0;
    if (!TryReadDateTimeByFormat(text, pattern, v))
        throw EConvertError("'" + text + "' is not a valid date and time");
    return v;
}

TDateTime readLocaleDate(const QString &text) { return readByPattern(text, FormatSettingsDefaults().ShortDateFormat); }
TDateTime readLocaleTime(const QString &text) { return readByPattern(text, FormatSettingsDefaults().LongTimeFormat); }
TDateTime readLocaleDateTime(const QString &text)
{
    // The two formats are joined by one blank, so the text must hold a date and then a time.
    const TFormatSettings s = FormatSettingsDefaults();
    return readByPattern(text, s.ShortDateFormat + ' ' + s.LongTimeFormat);
}

// Splits the value into its calendar and clock fields as they stand; no time zone is applied, so
// the database gets the same hour that the text showed.
WallClock toWallClock(TDateTime v)
{
    int y, m, d, h, n, s, ms;
    DecodeDateTime(v, y, m, d, h, n, s, ms);
    return {QDate(y, m, d), QTime(h, n, s, ms)};
}

QRegularExpression wholeName(const QString &token)
{
    // The lookahead ends the match at the end of a name: ":ID" is replaced in "a = :ID" but not in
    // ":ID2" or ":ID_X". The token is escaped, so a "$" in a name is matched as a character.
    return QRegularExpression(QRegularExpression::escape(token) + QStringLiteral("(?![A-Za-z0-9_$#])"),
                              QRegularExpression::CaseInsensitiveOption);
}

// DB2 statements get ":name" replaced by the value text in the statement itself.
void substitute(SqlStatement &query, const QString &name, const QString &valueText)
{
    QString sql = query.sql();
    // The pattern has no capture group, so a "\1" inside the value stays plain text. Adding a
    // group to wholeName would make replace() read it as a back reference.
    sql.replace(wholeName(':' + name), valueText);
    if (sql != query.sql())
        query.setSql(sql);
}

QString quoted(SqlStatement &query, const QString &value) { return query.dialect().quoteLiteral(value); }

// A date, time or date-time written into a DB2 statement: the value read and written again in
// the output pattern, quoted; NULL for an empty text, as a bound parameter would be.
void substituteDate(SqlStatement &query, const QString &name, const QString &value, const QString &outPattern,
                    TDateTime (*read)(const QString &))
{
    substitute(query, name,
               value.isEmpty() ? QStringLiteral("NULL") : quoted(query, FormatDateTimeText(outPattern, read(value))));
}

// A value pasted without quotes must be a number, or NULL when empty.
QString unquotedNumber(const QString &value, bool integer)
{
    // Blanks alone count as empty here and give NULL. Otherwise the trimmed text goes into the SQL
    // bare, which is why it must pass the number test: with integer set, "12" passes and "3.5"
    // raises.
    const QString t = value.trimmed();
    if (t.isEmpty())
        return QStringLiteral("NULL");
    if (integer ? IsIntText(t) : (IsIntText(t) || IsFloatText(t)))
        return t;
    throw EConvertError("'" + value + "' is not a valid " + (integer ? "integer" : "floating point") + " value");
}

// A parameter name that begins with "@" is no bound parameter: the statement names it bare.
// A number or an identifier is written in; any other value is bound under a name of its own,
// so outside text never becomes SQL.
void replaceAtName(SqlStatement &query, const QString &name, const QString &value)
{
    QString sql = query.sql();
    // The name must stand alone on both sides: "@ID" is not found inside "@ID2" or "@@ID".
    const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_$#@])") + QRegularExpression::escape(name)
                                    + QStringLiteral("(?![A-Za-z0-9_$#@])"),
                                QRegularExpression::CaseInsensitiveOption);
    const QString t = value.trimmed();
    // Only text that has the form of a number or an identifier is written in bare, such as 42 or
    // SALES. An empty value or one like "a b" falls through to the binding below.
    if (!t.isEmpty() && (IsIntText(t) || IsFloatText(t) || IsSqlIdentifier(t))) {
        sql.replace(re, t);
        query.setSql(sql);
        return;
    }
    // The "@" is dropped and each character outside letters, digits and "_" becomes "_", so that
    // the result can follow a colon as a parameter name: "@p.1" is bound as "vx_at_p_1".
    QString bound = QStringLiteral("vx_at_") + name.mid(1);
    bound.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    // Without this test a value would be bound to a name that the statement does not contain.
    if (!sql.contains(re))
        return;
    sql.replace(re, ':' + bound);
    // The new text goes in before the value, since the parameter exists only in the rewritten
    // statement.
    query.setSql(sql);
    query.setValue(bound, value);
}

void setTypedDate(SqlStatement &q, const QString &name, const QString &value, const QString &pattern)
{
    // Only a truly empty text is Null; blanks go to the reader and raise.
    if (value.isEmpty())
        q.setNull(name);
    else
        q.setWallClock(name, toWallClock(readByPattern(value, pattern)));
}

// A stored procedure's date, time or date-time parameter: Null for an empty text.
void setProcDate(SqlStatement &proc, const QString &name, const QString &value, TDateTime (*read)(const QString &))
{
    if (value.isEmpty())
        proc.setNull(name);
    else
        proc.setWallClock(name, toWallClock(read(value)));
}

} // namespace

// Works in two passes: the first checks the names and picks the parameters that take part, the
// second binds their values to the call built from those names. The three lists run in parallel,
// and a value that cannot be read raises before the procedure is executed.
void ExecStoredProcWithParams(SqlStatement &proc, const QString &procName, const QStringList &names,
                              const QStringList &types, const QStringList &values)
{
    if (names.size() != types.size())
        throw EVxError("Invalid stored procedure parameters type count ");
    if (names.size() != values.size())
        throw EVxError("Invalid stored procedure parameters Value count ");
    CheckSqlIdentifier(procName, "stored procedure");
    static const QStringList known{"STRING", "DATE", "TIME", "DATE_TIME", "FLOAT", "CURRENCY", "INTEGER"};
    QStringList used;
    QList<int> at;
    for (int i = 0; i < names.size(); ++i) {
        // An entry of a type outside the list is left out of the call altogether, not passed as
        // Null. The comparison is exact, so "string" is left out too.
        if (!known.contains(types[i]))
            continue;
        // Names may come with or without the leading "@"; the call and the binding both use the
        // bare name.
        const QString bare = names[i].startsWith('@') ? names[i].mid(1) : names[i];
        CheckSqlIdentifier(bare, "parameter");
        used << bare;
        // Keeps the entry's place in the input lists, because skipped entries shift the positions.
        // With types STRING, BLOB, DATE, used holds two names and at holds 0 and 2.
        at << i;
    }
    proc.setSql(proc.dialect().procedureCallSql(procName, used));
    for (int k = 0; k < used.size(); ++k) {
        const QString &type = types[at[k]];
        const QString &value = values[at[k]];
        const QString &name = used[k];
        if (type == "STRING")
            proc.setValue(name, value);
        else if (type == "DATE")
            setProcDate(proc, name, value, readLocaleDate);
        else if (type == "TIME")
            setProcDate(proc, name, value, readLocaleTime);
        else if (type == "DATE_TIME")
            setProcDate(proc, name, value, readLocaleDateTime);
        else if (type == "FLOAT" || type == "CURRENCY")
            proc.setValue(name, readNumber(value));
        else
            proc.setValue(name, readInteger(value));
    }
    proc.exec();
}

// Sets one parameter by its type name. The two patterns play different parts: for DB2 a date is
// read in the suite's own formats and written in the patterns, while for other databases the
// patterns are what the text is read with. Where a data type is declared, that happens before the
// value is set.
void SetQueryParamValue(SqlStatement &q, const QString &name, const QString &typeName, const QString &value,
                        const QString &dbKind, const QString &datePattern, const QString &timePattern)
{
    const bool db2 = dbKind == kDB2;
    const QString &t = typeName;
    if (t == "INTEGER" || t == "AUTO_INC") {
        if (db2)
            return substitute(q, name, quoted(q, value));
        q.setParamDataType(name, ftInteger);
        q.setValue(name, value.isEmpty() ? QVariant() : readInteger(value));
    } else if (t == "DATE_TIME") {
        if (db2)
            return substituteDate(q, name, value, datePattern + ' ' + timePattern, readLocaleDateTime);
        // Both the text-typed and the date-typed parameter receive the wall-clock text.
        setTypedDate(q, name, value, datePattern + ' ' + timePattern);
    } else if (t == "DATE") {
        if (db2)
            return substituteDate(q, name, value, datePattern, readLocaleDate);
        q.setParamDataType(name, ftDate);
        setTypedDate(q, name, value, datePattern);
    } else if (t == "TIME") {
        if (db2)
            return substituteDate(q, name, value, timePattern, readLocaleTime);
        q.setParamDataType(name, ftTime);
        setTypedDate(q, name, value, timePattern);
    } else if (t == "FLOAT" || t == "NUMBER" || t == "CURRENCY") {
        if (db2)
            return substitute(q, name, quoted(q, value));
        q.setParamDataType(name, t == "CURRENCY" ? ftCurrency : ftFloat);
        q.setValue(name, value.isEmpty() ? QVariant() : QVariant(readNumber(value)));
    } else {
        // Tested before the DB2 case, so a STRING named "@x" is handled by name replacement for
        // DB2 as well. The numeric and date types above never get here, whatever their name.
        if (name.startsWith('@'))
            return replaceAtName(q, name, value);
        if (db2 && t == "STRING")
            return substitute(q, name, quoted(q, value));
        q.setValue(name, value);
    }
}

// Differs from SetQueryParamValue in three ways: it declares no data type on the parameter, it
// pastes DB2 numbers bare after checking them instead of quoting them, and it gives "@" names no
// special handling.
void SetQueryParamValueFmt(SqlStatement &q, const QString &name, const QString &typeName, const QString &value,
                           const QString &dbKind, const QString &datePattern, const QString &timePattern)
{
    const bool db2 = dbKind == kDB2;
    const QString &t = typeName;
    if (t == "STRING") {
        if (db2)
            return substitute(q, name, quoted(q, value));
        q.setValue(name, value);
    } else if (t == "INTEGER") {
        if (db2)
            return substitute(q, name, unquotedNumber(value, true));
        q.setValue(name, value.isEmpty() ? QVariant() : readInteger(value));
    } else if (t == "DATE_TIME") {
        // For DB2 the same pattern reads and writes the value, so text that does not fit it raises
        // instead of being pasted into the statement.
        const QString pattern = datePattern + ' ' + timePattern;
        if (db2)
            return substitute(q, name,
                              value.isEmpty() ? QStringLiteral("NULL")
                                              : quoted(q, FormatDateTimeText(pattern, readByPattern(value, pattern))));
        setTypedDate(q, name, value, pattern);
    } else if (t == "DATE") {
        if (db2)
            return substituteDate(q, name, value, datePattern, readLocaleDate);
        setTypedDate(q, name, value, datePattern);
    } else if (t == "TIME") {
        if (db2)
            return substituteDate(q, name, value, timePattern, readLocaleTime);
        setTypedDate(q, name, value, timePattern);
    } else if (t == "FLOAT" || t == "NUMBER" || t == "CURRENCY") {
        if (db2)
            return substitute(q, name, unquotedNumber(value, false));
        q.setValue(name, value.isEmpty() ? QVariant() : QVariant(readNumber(value)));
    } else {
        q.setValue(name, value);
    }
}

void SetQueryParamType(SqlStatement &q, const QString &name, const QString &typeName, const QString &dbKind,
                       const QString &, const QString &)
{
    // DB2 values of these types are written into the SQL text, which leaves no parameter to type.
    if (IsBlank(name) || dbKind == kDB2)
        return;
    static const QList<QPair<QString, int>> types{{"STRING", ftWideString}, {"INTEGER", ftInteger},
                                                  {"DATE_TIME", ftDateTime}, {"DATE", ftDate},
                                                  {"TIME", ftTime},          {"FLOAT", ftFloat},
                                                  {"NUMBER", ftFloat},       {"CURRENCY", ftCurrency}};
    // A type name missing from the table, such as AUTO_INC, leaves the parameter's type as it was.
    for (const auto &p : types)
        if (p.first == typeName) {
            q.setParamDataType(name, p.second);
            return;
        }
}

void ReplaceQueryParamText(SqlStatement &q, const QString &placeholder, const QString &value)
{
    // An empty search text would make replace() insert the literal around every character of the
    // statement.
    if (placeholder.isEmpty())
        return;
    QString sql = q.sql();
    // A plain text search that ignores case, with no test for the end of a name as substitute has,
    // so the placeholder needs a form that does not begin a longer one.
    sql.replace(placeholder, q.dialect().quoteLiteral(value), Qt::CaseInsensitive);
    if (sql != q.sql())
        q.setSql(sql);
}

void RemoveUnlistedParams(SqlStatement &q, const QStringList &names)
{
    for (const QString &p : q.paramNames()) {
        // This parameter survives although it is not listed, but only when the list holds
        // something; an empty list removes every parameter.
        if (!names.isEmpty() && p.compare(QLatin1String("_INC_FLD_VAL"), Qt::CaseInsensitive) == 0)
            continue;
        if (!names.contains(p, Qt::CaseInsensitive))
            q.removeParam(p);
    }
}

bool StatementHasRow(DbConnection &db, const QString &sql, const QString &param, const QVariant &value)
{
    // The statement is local and only the first fetch matters, so the result is true for one row
    // or many. Database errors pass to the caller.
    SqlStatement q(db);
    q.setSql(sql);
    q.setValue(param, value);
    q.exec();
    return q.next();
}

bool TableExists(SqlStatement &q, const QString &table, int dbType)
{
    // Codes outside 0 to 6 have no dialect to ask, so the answer is false before any lookup.
    if (dbType < 0 || dbType > 6)
        return false;
    return TableExists(q, table, SqlDialect::forType(dbType));
}

bool TableExists(SqlStatement &q, const QString &table, const SqlDialect &d)
{
    int rows = 0;
    // An error inside the guarded block ends as false, the same answer as for a missing table, so
    // callers cannot tell the two apart. The statement passed in loses its previous SQL.
    const bool ok = q.connection().tryGuarded([&] {
        q.setSql(d.tableExistsSql());
        // Only some dialects' queries carry this parameter, so it is bound only where the text has
        // it.
        if (q.hasParam(u"xtype"))
            q.setValue(u"xtype", "U");
        q.setValue(u"TblName", d.tableExistsName(table));
        q.exec();
        while (q.next())
            ++rows;
        q.close();
    });
    // Exactly one row counts as found; two matches give false as well.
    return ok && rows == 1;
}

QString SqlValueText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        // What toString() gives, without going through the conversion machinery (every source
        // value of a record passes here).
        return *static_cast<const QString *>(value.constData());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Whole numbers below 1e15 are written through qint64 as plain digits, which also turns
        // -0.0 into "0". The finite test and the limit keep the cast within range; 1e15 itself
        // goes on to the next line and gives "1e+15".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". A float is
        // widened first and shows its own error, so 0.1f gives "0.100000001490116".
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

// Returns the first column of the first row as text, or an empty string when there is no row or
// the value is Null. Where the dialect has savepoints, whatever the statement changed is rolled
// back, on success as well as on failure.
QString RunFileNameQuery(SqlStatement &query, const QString &sql,
                         const std::function<void(SqlStatement &)> &fillPlaceholders)
{
    QString text = sql.trimmed();
    // One closing semicolon is allowed and dropped, so the scan below can treat any other one
    // outside quotes as a second statement.
    if (text.endsWith(';'))
        text.chop(1);
    bool inQuote = false;
    for (QChar c : text) {
        // A doubled quote flips the flag twice and so stays inside the literal: 'it''s;x' passes,
        // while "select 1; select 2" raises.
        if (c == '\'')
            inQuote = !inQuote;
        else if (c == ';' && !inQuote)
            throw EVxError("The file name statement must be one select statement");
    }
    query.setSql(text);
    // Placeholders are filled after the scan, so a semicolon within a filled value is not refused.
    if (fillPlaceholders)
        fillPlaceholders(query);
    DbConnection &conn = query.connection();
    const QString sp = conn.dialect().savepointSql("vx_fname");
    QString result;
    const auto run = [&] {
        query.exec();
        // The value is copied out before the query closes, because the rollback that follows ends
        // the work it came from.
        if (query.next())
            result = SqlValueText(query.value(0));
        query.close();
    };
    if (sp.isEmpty()) {
        run();
    } else if (conn.inTransaction()) {
        // The caller's transaction is already open, so only the work since this savepoint is
        // undone and the caller's earlier changes stay pending.
        conn.exec(sp);
        try {
            run();
        } catch (...) {
            conn.exec(conn.dialect().rollbackToSavepointSql("vx_fname"));
            throw;
        }
        conn.exec(conn.dialect().rollbackToSavepointSql("vx_fname"));
    } else {
        // With no transaction open, one is started just for this query and rolled back on both
        // paths, so none is left open for the caller.
        conn.beginTransaction();
        try {
            run();
        } catch (...) {
            conn.rollback();
            throw;
        }
        conn.rollback();
    }
    return result;
}

QString GetColumnDDLType(int fieldType, int dbType, const QString &size)
{
    return SqlDialect::forType(dbType).columnType(fieldType, size);
}

namespace {
// Matches the whole text without regard to case and returns def for anything else. Blanks are not
// trimmed, so " Static" gives the default.
template <typename E, size_t N>
E pick(const QString &text, const std::pair<const char *, E> (&names)[N], E def)
{
    const QString t = text.toUpper();
    for (const auto &n : names)
        if (t == QString::fromLatin1(n.first).toUpper())
            return n.second;
    return def;
}
} // namespace

TIsolationLevel StrToIsolationLevel(const QString &text)
{
    static const std::pair<const char *, TIsolationLevel> names[] = {
        {"Serializable", ilSerializable}, {"Read Committed", ilReadCommitted}, {"Repeatable Read", ilRepeatableRead}};
    // Any other level falls back as well: "Read Uncommitted" gives ilReadCommitted.
    return pick(text, names, ilReadCommitted);
}

TCursorLocation StrToCursorLocation(const QString &text)
{
    static const std::pair<const char *, TCursorLocation> names[] = {{"Client", clUseClient}, {"Server", clUseServer}};
    return pick(text, names, clUseClient);
}

TCursorType StrToCursorType(const QString &text)
{
    static const std::pair<const char *, TCursorType> names[] = {
        {"Keyset", ctKeyset}, {"Dynamic", ctDynamic}, {"OpenForwardOnly", ctOpenForwardOnly}, {"Static", ctStatic}};
    return pick(text, names, ctKeyset);
}

TLockType StrToLockType(const QString &text)
{
    static const std::pair<const char *, TLockType> names[] = {{"Optimistic", ltOptimistic},
                                                               {"Pessimistic", ltPessimistic},
                                                               {"ReadOnly", ltReadOnly},
                                                               {"BatchOptimistic", ltBatchOptimistic}};
    return pick(text, names, ltOptimistic);
}

TMarshalOption StrToMarshalOptions(const QString &text)
{
    static const std::pair<const char *, TMarshalOption> names[] = {{"MarshalAll", moMarshalAll},
                                                                    {"MarshalModifiedOnly", moMarshalModifiedOnly}};
    return pick(text, names, moMarshalAll);
}

TExecuteOptions StrToExecuteOptions(const QString &text)
{
    // These are substring searches, so the text may hold several options in any order.
    // "AsyncFetchNonBlocking" contains "AsyncFetch", so nonBlocking is never true without fetch.
    const bool fetch = text.contains(QLatin1String("AsyncFetch"), Qt::CaseInsensitive);
    const bool nonBlocking = text.contains(QLatin1String("AsyncFetchNonBlocking"), Qt::CaseInsensitive);
    const bool execute = text.contains(QLatin1String("AsyncExecute"), Qt::CaseInsensitive);
    if (fetch && nonBlocking && execute)
        return eoAsyncExecute | eoAsyncFetch | eoAsyncFetchNonBlocking;
    // Tested before fetch alone, which would otherwise match first and lose the non-blocking flag.
    if (fetch && nonBlocking)
        return eoAsyncFetch | eoAsyncFetchNonBlocking;
    if (fetch)
        return eoAsyncFetch;
    if (execute)
        return eoAsyncExecute;
    return 0;
}

} // namespace vx
