#pragma once
// CREATE TABLE scripts for the destination database from the source columns of a processing
// sequence: each column's suite type translated into a column type of the destination's
// database type, the script laid out for the script window, and the template log entry written
// after the script window ran a generated script.
#include <QStringList>
#include <QVariant>
#include <memory>

namespace vx {
class DbConnection;
class SqlDialect;
}

namespace vx::client {

class TConfigSession;
class TQueryDataSet;
enum class TConnectionSide;

// The type text of one column for the destination type (" Numeric(12,2) ", " Varchar2(10) ",
// ...; empty for a type the table does not know). Length and decimals are read as whole-number
// text; a NULL gives an empty text; a length "0" becomes 6 for INTEGER, 28 for AUTO_INC and 10
// for STRING. Comparisons are exact and case-sensitive.
// `dialect`: the destination's real database where it is known; PostgreSQL and SQLite then take
// their own types (texts each accepts, its date-time and binary types, a plain numeric for a
// FLOAT without decimals, a 64-bit integer for an INTEGER of 10 to 19 digits or none stated).
QString TransFldType(const QString &pi_sTargetDBType, const QString &sFldType, const QVariant &iFldLen,
                     const QVariant &iDecimals, const SqlDialect *dialect = nullptr);

// Raises EVxError naming the first column whose name the server's unquoted statements cannot
// use on the destination (CheckScriptColumnName).
void CheckScriptColumnNames(TQueryDataSet &pi_DataSet, const SqlDialect *dialect);

// The script lines for the table from every row of the data set in its present order (its
// cursor is not moved): "CREATE TABLE <name>", "(", one line per column (tab, name, two tabs,
// type text, ", " except after the last), ")" + terminator and an empty line.
void CreateTableScripts(QStringList &pi_lstLines, const QString &pi_sTableName, TQueryDataSet &pi_DataSet,
                        const QString &pi_sTermChar, const QString &pi_sTargetDBType,
                        const SqlDialect *dialect = nullptr);

// The real database behind the template's source or destination: PostgreSQL or SQLite behind
// "OLE DB" (by its provider) or "ODBC" (by the product its driver reports); null where the type
// text alone decides. `password`: the page's password box, for a database reached through ODBC.
const SqlDialect *TemplateDatabaseDialect(TConfigSession &session, TConnectionSide side, const QString &password);

// The template's source or destination database opened from the session's row and the page's
// password box, for running a script there; raises EVxError with the connection's error
// ("Source: ...") when it cannot be opened or is no database.
std::unique_ptr<DbConnection> OpenTemplateDatabase(TConfigSession &session, TConnectionSide side,
                                                   const QString &password);

// The template window's two users of the script: the "Generate DDL Scripts" command and the
// destination table dialog's copy method.
class TCreateTableScripts {
public:
    // destPassword: the Destination page's password box, for a destination reached through ODBC.
    explicit TCreateTableScripts(TConfigSession &session, QString destPassword = {})
        : session_(session), destPassword_(std::move(destPassword))
    {
    }

    // The table name as the scripts use it: every blank replaced by "_".
    static QString TableName(const QString &typed);
    // 'Table "<name>" DDL Scripts'.
    static QString Caption(const QString &tableName);
    // True when the current sequence has source columns.
    bool HasSourceColumns();
    // The destination's real database (TemplateDatabaseDialect).
    const SqlDialect *DestinationDialect();
    // The script lines for the current sequence's source columns, typed for the destination.
    // Raises EVxError, naming the table or column, for a name the destination cannot take
    // unquoted.
    QStringList Lines(const QString &tableName);
    // The script as one text, each line followed by CR LF; without source columns the error box
    // "Source columns are not available, please add source query! " and an empty text; a column
    // or table name refused by Lines shows its error box and gives an empty text too.
    QString CreateTableAsSource(const QString &pi_sTableName);
    // "Create table in source DB" or "Create table in destination DB" in the template log.
    void AddCreateTableLog(bool pi_bSouce, const QString &pi_sTableName);

private:
    TConfigSession &session_;
    QString destPassword_;
};

} // namespace vx::client
