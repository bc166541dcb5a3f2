#pragma once
// The one place that knows how the repository databases differ. Every "Oracle versus the
// rest" decision, every DDL type, time function and transaction start goes through a
// SqlDialect chosen by the repository database type code (or, for a database reached through
// ODBC, by the product its driver reports), never through a test of the code.
#include <QSqlDriver>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vx {

class EDbError;

// Repository database type codes; their meaning is fixed by the connection information files.
enum class DbKind {
    Oracle = 0,
    SqlServer = 1,
    SqlServerNative = 2,
    SqlServerWA = 3,
    SqlServerNativeWA = 4,
    PostgreSql = 5,
    Sqlite = 6,
};

// An identifier is one or more dot-separated parts of [A-Za-z_][A-Za-z0-9_$#@]*. Names that
// come from files, list rows or users pass this test before they reach generated SQL.
bool IsSqlIdentifier(QStringView name);
// Raises vx::EVxError naming `what` when the text is no identifier.
void CheckSqlIdentifier(QStringView name, const QString &what);

class SqlDialect {
public:
    // Raises EVxError for a code outside 0 to 6.
    static const SqlDialect &forType(int dbType);
    // The dialect of a database product reached through ODBC: the repository kind's dialect
    // where the product is one, else the plain standard forms (type code -1).
    static const SqlDialect &forDbms(QSqlDriver::DbmsType dbms);

    virtual ~SqlDialect() = default;
    // The repository type code 0 to 6; -1 for the plain standard forms.
    virtual int typeCode() const = 0;
    // The QtSql driver that serves this kind ("QODBC", "QPSQL", "QSQLITE").
    virtual QString qtDriver() const = 0;
    bool isSqlServer() const { return typeCode() >= 1 && typeCode() <= 4; }
    bool isOracle() const { return typeCode() == 0; }

    // Column type text for a data-access field type code and a size text, with the leading
    // blanks the generated CREATE TABLE lines expect (" VARCHAR(50)", "  Numeric(15)").
    QString columnType(int fieldType, const QString &size) const;
    // Column type of the XML staging tables: field type and size as the recordset gives them
    // (a size of 0 means 100 for texts).
    QString stagingColumnType(int fieldType, int size) const;

    // A statement with the parameter :TblName (and on SQL Server :xtype, bound to "U") whose
    // row count is 1 exactly when the table exists, and the form of the name to bind.
    virtual QString tableExistsSql() const = 0;
    virtual QString tableExistsName(const QString &table) const { return table; }
    virtual QString dropTableSql(const QString &table) const = 0;

    virtual QString currentTimestamp() const = 0;
    // Statements that switch identity insert; empty where the database has no such switch.
    virtual QString identityInsertSql(const QString &table, bool on) const { return {}; }
    // Call of a stored procedure with named parameters (":name" placeholders in order).
    virtual QString procedureCallSql(const QString &procedure, const QStringList &params) const = 0;
    // The statement cut to its first `rows` rows.
    virtual QString limitRowsSql(const QString &select, int rows) const = 0;
    // Insert or update of one row keyed by `keys`; parameters are ":column".
    virtual QString upsertSql(const QString &table, const QStringList &keys, const QStringList &values) const = 0;
    // "UPDATE table SET assignment WHERE condition" that hands back `column` after the
    // change in one statement; empty where the database cannot (the caller then uses a short
    // transaction with a locking read).
    virtual QString updateReturningSql(const QString &table, const QString &assignment,
                                       const QString &condition, const QString &column) const = 0;
    // Locking read inside a short transaction, for kinds without update-returning.
    virtual QString selectForUpdateSql(const QString &select) const { return select + " for update"; }
    // The statement that opens a write transaction; empty: the driver's own begin.
    virtual QString beginTransactionSql() const { return {}; }
    // Savepoints; empty where a failed statement does not spoil the transaction.
    virtual QString savepointSql(const QString &name) const { return {}; }
    virtual QString releaseSavepointSql(const QString &name) const { return {}; }
    virtual QString rollbackToSavepointSql(const QString &name) const { return {}; }
    // A session lock two processes cannot both hold in one repository (a select of one boolean
    // with the parameter :lockKey, a 32-bit number); empty where the database has none.
    virtual QString tryAdvisoryLockSql() const { return {}; }
    // Insert of a row only when no row has that key yet (the key columns are bound by name).
    virtual QString insertIfAbsentSql(const QString &table, const QStringList &keys, const QStringList &values) const = 0;

protected:
    // The words the DDL texts are made of: text types, the number type with its leading blanks,
    // the date-time type and the binary type.
    struct DdlWords {
        const char *varchar;
        const char *nvarchar;
        const char *number;
        const char *dateTime;
        const char *bytes;
    };
    virtual DdlWords ddlWords() const = 0;
    // Staging type of field types without a rule of their own.
    virtual QString stagingOtherType(int size) const;

public:
    // A text literal with embedded quotes doubled.
    QString quoteLiteral(const QString &value) const;
    // A value written as a literal (NULL, a number, or a quoted text), for the statements that
    // cannot be prepared.
    QString literal(const QVariant &value) const;
    // Whether QtSql can prepare the statement; PostgreSQL cannot prepare CALL, so its values are
    // written in as literals instead.
    virtual bool canPrepare(const QString &sql) const { return true; }

    // What a database error means, read from the code its driver reported: the connection is
    // gone (the server ended the session, the link broke), or a unique or primary key refused a
    // row. Either is false for an error without a code.
    bool isLostConnection(const EDbError &error) const;
    bool isUniqueViolation(const EDbError &error) const;

protected:
    // One code as the driver reports it (a report may list several, separated by ";").
    virtual bool isLostConnectionCode(QStringView code) const { return false; }
    virtual bool isUniqueViolationCode(QStringView code) const { return false; }
};

} // namespace vx
