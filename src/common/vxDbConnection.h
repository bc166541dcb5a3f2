#pragma once
// Opens the repository database for a type code 0 to 6 from the configuration's connection
// string. A QSqlDatabase belongs to the thread that opened it, so every DbConnection gets a
// name of its own and closes and removes it when destroyed.
#include "vxSqlDialect.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <set>
#include <type_traits>

namespace vx {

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
// quotes, with the quote doubled inside, so that a password may hold ";".
QMap<QString, QString> ParseConnectStringPairs(const QString &connectString);
DbConnectInfo ParseDbConnectString(const QString &connectString);

// The ODBC driver names, as the settings file names them, for the kinds reached through QODBC.
struct OdbcDriverNames {
    QString oracle = QStringLiteral("Oracle");
    QString sqlServer = QStringLiteral("FreeTDS");
};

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

class DbConnection {
public:
    // Opens the database; raises EVxError naming the kind (never the connection string or the
    // password) when the driver is missing or the connection fails.
    DbConnection(int dbType, const QString &connectString, const OdbcDriverNames &drivers = {});
    // An SQLite file (created when missing): the embedded repository, work files and tests.
    static std::unique_ptr<DbConnection> openSqliteFile(const QString &fileName);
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

    // Runs a statement without parameters; raises EVxError with the database's message.
    void exec(const QString &sql);

    // Transactions: the dialect's begin statement where it has one (BEGIN IMMEDIATE on SQLite).
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }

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
    void openSqlite(const QString &fileName);
    QSqlDatabase db_;
    QString name_;
    const SqlDialect *dialect_;
    bool inTransaction_ = false;
    PendingBulkWrite *bulk_ = nullptr;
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

// A unique connection name for this thread.
QString NewConnectionName(const QString &prefix);

} // namespace vx
