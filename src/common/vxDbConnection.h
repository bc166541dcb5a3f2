#pragma once
// Opens the repository database for a type code 0 to 6 from the configuration's connection
// string. A QSqlDatabase belongs to the thread that opened it, so every DbConnection gets a
// name of its own and closes and removes it when destroyed.
#include "vxSqlDialect.h"
#include "vxSqliteWriteTurn.h"
#include "vxStepGate.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <set>
#include <type_traits>

struct pg_conn;

namespace vx {

class EDbError;
class SqliteNativeStatement;

// The values of a "Key=Value;Key=Value" connection string the configuration builds.
struct DbConnectInfo {
    QString provider;
    QString password;
    QString userId;
    QString dataSource;      // server (host[:port]) or, for Oracle, the net service name
    QString initialCatalog;  // database name, or for SQLite the file
    bool hasInitialCatalog = false;
    bool integratedSecurity = false;
};

// Keys are case-insensitive (returned upper-cased); a value may be enclosed in double or single
// quotes, with the quote doubled inside, or as ODBC writes it in braces, "}}" a brace inside
// (returned without them), so that a password may hold ";".
QMap<QString, QString> ParseConnectStringPairs(const QString &connectString);
DbConnectInfo ParseDbConnectString(const QString &connectString);
// The string with the value of every attribute whose name ends in "password" or "pwd" (any
// case) left empty, the rest as written: what a file that is handed on may hold. A value whose
// brace is never closed runs to the end of the text, and goes from its brace on.
QString ConnectionStringWithoutPassword(const QString &connectString);

// The ODBC driver names, as the settings file names them, for the kinds reached through QODBC.
// db2 empty: a DB2 database is reached through the data source of its name.
struct OdbcDriverNames {
    QString oracle = QStringLiteral("Oracle");
    QString sqlServer = QStringLiteral("FreeTDS");
    QString db2;
};

// The installation's driver names (read from its settings file at start; the defaults before).
void SetOdbcDriverNames(const OdbcDriverNames &names);
OdbcDriverNames GetOdbcDriverNames();

// A database reached through ODBC: a data source of odbc.ini, or a driver with its attributes.
struct OdbcTarget {
    QString dsn;
    QString driver;                                // used when dsn is empty
    QList<QPair<QString, QString>> attributes;    // of the driver: DATABASE, HOSTNAME ...
    QString user;
    QString password;
};

// A server written "host:port" (or "host,port") split in its parts; port empty without one.
void SplitHostPort(const QString &server, QString &host, QString &port);

// The ODBC connection string for codes 0 to 4 (braces around values that need them).
QString OdbcConnectString(int dbType, const DbConnectInfo &info, const OdbcDriverNames &drivers);

// Rows streamed on a connection outside QtSql (a PostgreSQL COPY): libpq can run nothing else
// while they stream, and later statements must see them, so every statement, commit and
// begin on the connection finishes the pending write first; a roll-back discards it.
class PendingBulkWrite {
public:
    virtual ~PendingBulkWrite() = default;
    virtual void finish() = 0;
    virtual void discard() noexcept = 0;
};

// Whether opening an SQLite file that is not there creates it (a new repository, a work file)
// or fails (a file the user named, where a typing error must not leave an empty database).
enum class SqliteOpenMode { CreateIfMissing, ExistingOnly };

class DbConnection {
public:
    // Opens the database; raises EDbError naming the kind (never the connection string or the
    // password) when the connection fails, EVxError when the driver is missing.
    DbConnection(int dbType, const QString &connectString, const OdbcDriverNames &drivers = GetOdbcDriverNames(),
                 SqliteOpenMode sqliteMode = SqliteOpenMode::CreateIfMissing);
    // An SQLite file: the embedded repository, work files and tests.
    static std::unique_ptr<DbConnection> openSqliteFile(const QString &fileName,
                                                        SqliteOpenMode mode = SqliteOpenMode::CreateIfMissing);
    // A database reached through ODBC, spoken to in the dialect of the product its driver
    // reports (the plain standard forms for a product without one). Errors name `kind`.
    static std::unique_ptr<DbConnection> openOdbc(const OdbcTarget &target, const QString &kind);
    // Whether a select read row by row keeps its rows while other statements run on this
    // connection. SQLite's statements are independent; QPSQL drops a streamed result when the
    // next statement is sent.
    bool streamsBesideOtherStatements() const;
    // A second connection to the same database as the same user, with the same search path,
    // for a result read row by row beside this connection's statements.
    std::unique_ptr<DbConnection> openSibling() const;
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }
    const QString &connectionName() const { return name_; }
    const SqlDialect &dialect() const { return *dialect_; }
    int dbType() const { return dialect_->typeCode(); }

    // Whether the driver has found the link broken since the connection opened (QPSQL then
    // reports the database closed and runs nothing more on it).
    bool connectionLost() const { return lostAtStep_ || (db_.isValid() && !db_.isOpen()); }
    // A driver's error as it is raised. A failure the driver found itself on a broken link
    // carries no code from the server; on a lost connection it gets the SQLSTATE of a connection
    // failure (08006), so that the dialect can tell, and the text "The database connection is
    // closed" when the driver gave none.
    EDbError error(const QSqlError &driverError) const;
    EDbError error(const QString &message, const QSqlError &driverError) const;

    // Runs a statement without parameters; raises EDbError with the database's message.
    void exec(const QString &sql);

    // The job's connections name their role, and every statement, commit and COPY sent on them
    // passes the step gate (see StepGate) first; other connections have none.
    void setStepRole(StepRole role) { stepRole_ = role; }
    StepRole stepRole() const { return stepRole_; }
    // Passes one step of this connection; raises as the database would when the gate fails it.
    void passStep(StepKind kind, const QString &text)
    {
        if (lostAtStep_ || stepRole_ != StepRole::None)
            passRoleStep(stepRole_, kind, text);
    }
    // The same for a step a helper thread sends on this connection under a role of its own.
    void passStepAs(StepRole role, StepKind kind, const QString &text)
    {
        if (lostAtStep_ || stepRole_ != StepRole::None)
            passRoleStep(role, kind, text);
    }
    // For a caller that carries a refusal out itself (a COPY the server is to refuse): the
    // verdict, the link already taken when it says so.
    StepGate::Verdict stepVerdict(StepKind kind, const QString &text) { return stepVerdictAs(stepRole_, kind, text); }
    StepGate::Verdict stepVerdictAs(StepRole role, const QString &text)
    {
        return stepVerdictAs(role, StepKind::Statement, text);
    }
    StepGate::Verdict stepVerdictAs(StepRole role, StepKind kind, const QString &text);
    static EDbError lostConnectionError();

    // Transactions: the dialect's begin statement where it has one (BEGIN IMMEDIATE on SQLite).
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }
    // Whether the database has ended the open transaction on its own (SQLite rolls it back on a
    // full disk or a trigger's RAISE(ROLLBACK)): later statements would each commit on their own.
    bool transactionTakenBack() const;

    // The pending bulk write on this connection (at most one; null to clear).
    void setPendingBulkWrite(PendingBulkWrite *write) { bulk_ = write; }
    PendingBulkWrite *pendingBulkWrite() const { return bulk_; }
    void finishBulkWrite()
    {
        if (bulk_)
            bulk_->finish();
    }

    // Runs fn inside a transaction of its own unless one is open already; what fn did is rolled
    // back when it raises.
    template <typename F>
    auto inOwnTransaction(F fn) -> decltype(fn());
    // Runs fn, whose failure the caller ignores: true when it succeeded. While a transaction is
    // open a savepoint surrounds it, because on PostgreSQL a failed statement spoils the whole
    // transaction.
    template <typename F>
    bool tryGuarded(F fn);

    // Statements run on the driver's native handle register here; they are finalized before the
    // connection closes (SQLite refuses to close a handle with live statements).
    void addNativeStatement(SqliteNativeStatement *s) { natives_.insert(s); }
    void removeNativeStatement(SqliteNativeStatement *s) { natives_.erase(s); }

private:
    DbConnection(const SqlDialect &dialect);
    void passRoleStep(StepRole role, StepKind kind, const QString &text);
    [[noreturn]] void refuseStep(StepKind kind);
    void loseAtStep();
    void execUncounted(const QString &sql);
    // A commit that failed: the transaction is gone, as the database ends it.
    void abandonTransaction() noexcept;
    StepRole stepRole_ = StepRole::None;
    bool lostAtStep_ = false;  // the gate took the link: every later statement fails
    void openSqlite(const QString &fileName, SqliteOpenMode mode);
    QString sqliteFile_;  // the file an SQLite connection opened, for its siblings
    QSqlDatabase db_;
    QString name_;
    const SqlDialect *dialect_;
    bool inTransaction_ = false;
    PendingBulkWrite *bulk_ = nullptr;
    std::shared_ptr<SqliteWriteTurn::Queue> writeTurns_;  // the SQLite file's, found at open
    SqliteWriteTurn writeTurn_;  // held from an SQLite begin to its commit or roll-back
    std::set<SqliteNativeStatement *> natives_;
};

template <typename F>
auto DbConnection::inOwnTransaction(F fn) -> decltype(fn())
{
    const bool own = !inTransaction_;
    if (own)
        beginTransaction();
    try {
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            if (own)
                commit();
        } else {
            auto result = fn();
            if (own)
                commit();
            return result;
        }
    } catch (...) {
        if (own) {
            try {
                rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

template <typename F>
bool DbConnection::tryGuarded(F fn)
{
    const QString sp = inTransaction_ ? dialect_->savepointSql("vx_guard") : QString();
    try {
        if (!sp.isEmpty())
            exec(sp);
        fn();
        if (!sp.isEmpty())
            exec(dialect_->releaseSavepointSql("vx_guard"));
        return true;
    } catch (const std::exception &) {
        if (!sp.isEmpty()) {
            try {
                exec(dialect_->rollbackToSavepointSql("vx_guard"));
            } catch (const std::exception &) {
            }
        }
        return false;
    }
}

// The libpq handle beneath an open QPSQL connection; null for another driver.
pg_conn *PgHandleOf(const DbConnection &conn);

// A unique connection name for this thread.
QString NewConnectionName(const QString &prefix);

} // namespace vx
