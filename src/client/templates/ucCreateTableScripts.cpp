/*
 * Derives a CREATE TABLE script for the template's destination from its source columns.
 * CreateTableAsSource checks that there are columns, then Lines finds the destination's dialect,
 * has the names checked and calls CreateTableScripts, which takes each column's type text from
 * TransFldType. A dialect whose own types are known decides the type; otherwise the destination
 * type's name does. For some connection kinds finding the dialect means opening the destination
 * database. The result is text for the caller, and nothing here executes it.
 */
#include "ucCreateTableScripts.h"
#include "ucConfigSession.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/foundation/dmMain.h"
#include "client/templates/ucTemplateConnections.h"
#include "common/ucConnector.h"
#include "common/vxSqlDialect.h"
#include "common/vxScriptNames.h"
#include "common/vxSqlDestinationDialect.h"
#include "platform/vxError.h"

#include <cmath>

namespace vx::client {

namespace {

// A stored number as whole-number text: "12" for 12, 12.0 or "12.000"; empty for NULL; any
// other text as it stands.
QString WholeNumberText(const QVariant &value)
{
    const QString text = TRowSet::VariantText(value).trimmed();
    if (text.isEmpty())
        return text;
    bool ok = false;
    const double d = text.toDouble(&ok);
    // Below 1e15 a double holds a whole number exactly, so the cast loses nothing; "12.50" or a
    // larger number keeps its own text.
    if (ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return text;
}

// A PostgreSQL or SQLite destination, known by its real database: the table's texts for "any
// other destination" are refused there (" Text(20) ", " datetime " on PostgreSQL,
// " varBinary(MAX) ") or lose values (a float as Numeric(15,0), a 64-bit integer as
// Numeric(10)), so its own types are taken.
QString DialectFldType(const ScriptColumnTypes &w, const QString &type, const QString &L, const QString &D)
{
    // An empty or fractional text fails toInt, which the branches below treat as a length or scale
    // that is not stated.
    bool lengthOk = false, decimalsOk = false;
    const int length = L.toInt(&lengthOk);
    const int decimals = D.toInt(&decimalsOk);
    const auto spaced = [](const QString &text) { return " " + text + " "; };
    // A length of 9 gives the number type with (9), 10 and 19 give bigint, and 20 gives the number
    // type again with (20).
    if (type == QLatin1String("INTEGER") || type == QLatin1String("AUTO_INC")) {
        // Up to 9 digits and beyond 19 the stated precision holds; in between, and without one,
        // the value may be any 64-bit integer.
        if (lengthOk && length > 0 && (length < 10 || length > 19))
            return spaced(w.number + "(" + L + ")");
        return spaced(w.bigint);
    }
    if (type == QLatin1String("DATE_TIME"))
        return spaced(w.dateTime);
    if (type == QLatin1String("DATE"))
        return spaced(w.date);
    if (type == QLatin1String("TIME"))
        return spaced(w.time);
    // A scale larger than the length, or a missing one, drops the precision altogether rather than
    // writing a pair that the database may refuse.
    const bool scaleKnown = lengthOk && decimalsOk && length > 0 && decimals >= 0 && decimals <= length;
    // A FLOAT stands for exact numbers (numeric(19,0), a plain numeric) as much as for doubles:
    // without decimals a plain numeric keeps every digit of the one and the fractions of the
    // other, where a double would round a whole number of more than 15 digits.
    if (type == QLatin1String("FLOAT"))
        return scaleKnown && decimals > 0 ? spaced(w.number + "(" + L + "," + D + ")") : spaced(w.number);
    if (type == QLatin1String("CURRENCY"))
        return scaleKnown ? spaced(w.number + "(" + L + "," + D + ")") : spaced(w.number);
    if (type == QLatin1String("STRING"))
        return lengthOk && length > 0 ? spaced(w.text + "(" + L + ")") : QStringLiteral(" Text ");
    if (type == QLatin1String("MEMO"))
        return QStringLiteral(" Text ");
    if (type == QLatin1String("BLOB"))
        return spaced(w.bytes);
    return {};
}

} // namespace

// Returns the type text with a space on both sides, or an empty string for an unlisted type. A
// length of 0 is replaced before the dialect is consulted, so the defaults serve both paths:
// AUTO_INC with 0 becomes 28, which is beyond 19, so DialectFldType writes its number type with
// (28). NULL is not 0 and gets no default.
QString TransFldType(const QString &target, const QString &type, const QVariant &iFldLen, const QVariant &iDecimals,
                     const SqlDialect *dialect)
{
    QString L = WholeNumberText(iFldLen);
    if (L == QLatin1String("0")) {
        if (type == QLatin1String("INTEGER"))
            L = QStringLiteral("6");
        else if (type == QLatin1String("AUTO_INC"))
            L = QStringLiteral("28");
        else if (type == QLatin1String("STRING"))
            L = QStringLiteral("10");
    }
    const QString D = WholeNumberText(iDecimals);
    // A dialect without known types of its own falls through to the choice by target name below.
    if (dialect) {
        const ScriptColumnTypes own = ScriptTypesOf(*dialect);
        if (own.known)
            return DialectFldType(own, type, L, D);
    }
    const bool oracle = target == QLatin1String("Oracle");
    const bool sqlServer = target == QLatin1String("SQL Server") || target == QLatin1String("SQL Server Native");
    const bool db2 = target == QLatin1String("DB2");
    const QString numeric = " Numeric(" + L + ") ";
    const QString numericDec = " Numeric(" + L + "," + D + ") ";
    if (type == QLatin1String("INTEGER"))
        return db2 ? " DECIMAL(" + L + ") " : numeric;
    if (type == QLatin1String("DATE_TIME") || type == QLatin1String("DATE") || type == QLatin1String("TIME"))
        return oracle || db2 ? QStringLiteral(" Date ") : QStringLiteral(" datetime ");
    if (type == QLatin1String("FLOAT"))
        return db2 ? " DECIMAL(" + L + "," + D + ") " : numericDec;
    if (type == QLatin1String("STRING")) {
        if (oracle)
            return " Varchar2(" + L + ") ";
        if (sqlServer || db2)
            return " Varchar(" + L + ") ";
        return " Text(" + L + ") ";
    }
    if (type == QLatin1String("MEMO"))
        return oracle || db2 ? QStringLiteral(" CLOB ") : QStringLiteral(" Text ");
    if (type == QLatin1String("CURRENCY"))
        return numericDec;
    if (type == QLatin1String("AUTO_INC"))
        return numeric;
    if (type == QLatin1String("BLOB"))
        return oracle || db2 ? QStringLiteral(" BLOB ") : QStringLiteral(" varBinary(MAX) ");
    return {};
}

// Runs the name check on each row. The check's result is not used, so a refusal has to arrive as
// an exception, which ends the walk at the first bad name.
void CheckScriptColumnNames(TQueryDataSet &rows, const SqlDialect *dialect)
{
    rows.FetchAll();
    const int name = rows.FieldIndex(QStringLiteral("SFLDNAME"));
    for (int row = 0; row < rows.RecordCount(); ++row)
        CheckScriptColumnName(TRowSet::VariantText(rows.RowValue(row, name)), dialect);
}

// Fills lines with the statement, one column per line. An INTEGER column ID of length 0 for
// Oracle, without a known dialect, gives a tab, ID, two tabs and " Numeric(6) ", followed by a
// comma unless it is the last column.
void CreateTableScripts(QStringList &lines, const QString &table, TQueryDataSet &rows, const QString &term,
                        const QString &target, const SqlDialect *dialect)
{
    lines.clear();
    // A failure while the lines are built leaves the lines built so far.
    try {
        lines << "CREATE TABLE " + table << QStringLiteral("(");
        rows.FetchAll();
        const int name = rows.FieldIndex(QStringLiteral("SFLDNAME"));
        const int type = rows.FieldIndex(QStringLiteral("sFldType"));
        const int len = rows.FieldIndex(QStringLiteral("iFldLen"));
        const int dec = rows.FieldIndex(QStringLiteral("iDecimals"));
        const int count = rows.RecordCount();
        for (int row = 0; row < count; ++row) {
            const QString typeText = TransFldType(target, TRowSet::VariantText(rows.RowValue(row, type)),
                                                  rows.RowValue(row, len), rows.RowValue(row, dec), dialect);
            QString line = "\t" + TRowSet::VariantText(rows.RowValue(row, name)) + "\t\t" + typeText;
            if (row < count - 1)
                line += QStringLiteral(", ");
            lines << line;
        }
        // The empty string makes the script end with a blank line.
        lines << ")" + term << QString();
    } catch (const std::exception &) {
    }
}

// Turns "My Table" into "My_Table"; a space at either end becomes an underscore too.
QString TCreateTableScripts::TableName(const QString &typed)
{
    QString name = typed;
    return name.replace(u' ', u'_');
}

QString TCreateTableScripts::Caption(const QString &tableName)
{
    return "Table \"" + tableName + "\" DDL Scripts";
}

// An inactive data set counts as having no columns.
bool TCreateTableScripts::HasSourceColumns()
{
    TQueryDataSet &src = session_.qry_Imp_Src_Fld();
    return src.Active() && !src.IsEmpty();
}

namespace {

TQueryDataSet &sideRow(TConfigSession &session, TConnectionSide side)
{
    return side == TConnectionSide::Source ? session.qry_IMP_SRC() : session.qry_IMP_DEST();
}

TTestConnection openTemplateConnection(TConfigSession &session, TConnectionSide side, const QString &password)
{
    Tdm_main &dm = session.dm();
    const TConnectionValues values = TConnectionValues::FromRow(side, sideRow(session, side), password);
    return TTemplateConnections::OpenTestConnection(values, *dm.dbMain, {dm.dbMain->dbType(), QString()});
}

} // namespace

// Finds the dialect with as little connecting as possible: types other than OLE DB and ODBC give
// null at once, and an OLE DB string that resolves to a non-ODBC target is known by its dbType.
// Null tells TransFldType to choose by the destination type's name.
const SqlDialect *TemplateDatabaseDialect(TConfigSession &session, TConnectionSide side, const QString &password)
{
    TQueryDataSet &row = sideRow(session, side);
    const QString type = row.Text(QStringLiteral("sDBType"));
    Tdm_main &dm = session.dm();
    const TRepositoryTarget repository{dm.dbMain->dbType(), QString()};
    if (type == QLatin1String("OLE DB")) {
        const TConnTarget target =
            ResolveConnTarget(type, row.Text(QStringLiteral("sDBConnStr")), repository.dbType, repository.connStr);
        if (!target.odbc)
            return target.dbType >= 0 ? &SqlDialect::forType(target.dbType) : nullptr;
    } else if (type != QLatin1String("ODBC")) {
        return nullptr;
    }
    // Behind ODBC the product is known only once connected; without a connection the table's
    // column stays.
    const TTestConnection test = openTemplateConnection(session, side, password);
    return test.db ? &test.db->dialect() : nullptr;
}

// Unlike TemplateDatabaseDialect, this raises when there is no connection, with the connection's
// own error text if it has one. The caller becomes the owner of the returned connection.
std::unique_ptr<DbConnection> OpenTemplateDatabase(TConfigSession &session, TConnectionSide side,
                                                   const QString &password)
{
    TTestConnection test = openTemplateConnection(session, side, password);
    if (!test.db)
        throw EVxError(!test.error.isEmpty() ? test.error
                       : side == TConnectionSide::Source ? QStringLiteral("Source: the template names no database")
                                                          : QStringLiteral("Destination: the template names no database"));
    return std::move(test.db);
}

const SqlDialect *TCreateTableScripts::DestinationDialect()
{
    return TemplateDatabaseDialect(session_, TConnectionSide::Destination, destPassword_);
}

// The checks run before CreateTableScripts because that swallows exceptions: a refused name raised
// inside it would end as a shortened script instead of an error. The table name is checked in its
// underscored form, the one that is written.
QStringList TCreateTableScripts::Lines(const QString &tableName)
{
    const SqlDialect *dialect = DestinationDialect();
    CheckScriptTableName(TableName(tableName), dialect);
    CheckScriptColumnNames(session_.qry_Imp_Src_Fld(), dialect);
    QStringList lines;
    CreateTableScripts(lines, TableName(tableName), session_.qry_Imp_Src_Fld(), QStringLiteral(";"),
                       session_.qry_IMP_DEST().Text(QStringLiteral("sDBType")), dialect);
    return lines;
}

// Both failures show a box and return an empty text, which is the caller's sign that there is no
// script. Exceptions other than EVxError pass on to the caller.
QString TCreateTableScripts::CreateTableAsSource(const QString &pi_sTableName)
{
    if (!HasSourceColumns()) {
        DisplayErrorBox(QStringLiteral("Source columns are not available, please add source query! "));
        return {};
    }
    QStringList lines;
    try {
        lines = Lines(pi_sTableName);
    } catch (const EVxError &e) {
        DisplayErrorBox(e.message());
        return {};
    }
    QString text;
    // Each line, the last empty one included, gets a line break, so a complete script ends in ");"
    // and two breaks.
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Writes the log entry alone and creates no table; the entry is filed under the current version of
// the template.
void TCreateTableScripts::AddCreateTableLog(bool pi_bSouce, const QString &)
{
    const Tuc_Config &store = session_.uc_Config();
    session_.dm().InsertTemplateLog(pi_bSouce ? QStringLiteral("Create table in source DB")
                                              : QStringLiteral("Create table in destination DB"),
                                    double(store.iMainCode), double(store.iVerNum_Current));
}

} // namespace vx::client
