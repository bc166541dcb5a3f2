#pragma once
// A statement run straight on the sqlite3 handle beneath a QSQLITE connection. QtSql's
// positional binding builds and hashes a placeholder name for every value it binds, which costs
// more than SQLite's own work for a narrow insert; statements a job runs once per record (the
// destination writes) therefore bind and step here. Values bind the way QSQLITE binds them, and
// errors read as QSQLITE's do.
#include "vxDbError.h"
#include "vxGrowableBytes.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vx {

class DbConnection;

// Rows of values kept for SqliteNativeStatement::bindRow, all of them in one byte buffer: a
// writer on another thread binds them straight from it, and clear() keeps the room for the next
// rows, so nothing is allocated or freed per value. Each value is encoded as bind() binds it.
class SqliteRowBuffer {
public:
    void append(const QVariant &value);
    // A text given as its UTF-8 bytes.
    void appendUtf8(QByteArrayView utf8);
    qsizetype size() const { return qsizetype(values_.size()); }
    void clear()
    {
        values_.clear();
        bytes_.clear();
    }

private:
    friend class SqliteNativeStatement;
    enum class Kind : unsigned char { Null, Text, Blob, Integer, Real };
    struct Value {
        Kind kind;
        int length;  // Text, Blob: bytes
        union {
            qint64 integer;
            double real;
            size_t offset;  // Text, Blob: where the bytes start
        };
    };
    void appendText(Value &v, const QString &text);
    std::vector<Value> values_;
    GrowableBytes bytes_{4096};
};

// The sqlite3 handle of an open QSQLITE connection; null for another driver.
sqlite3 *SqliteHandleOf(const DbConnection &conn);

class SqliteNativeStatement {
public:
    // Prepares one statement (with "?" placeholders). Null when the text does not prepare, or
    // returns rows and rows are not wanted here (such a select keeps going through QtSql).
    static std::unique_ptr<SqliteNativeStatement> prepare(DbConnection &conn, const QString &sql,
                                                          bool allowRows = false);
    // Whether the SQLite library lets one connection be used from several threads in turn
    // (serialized mode).
    static bool Serialized();
    ~SqliteNativeStatement();
    SqliteNativeStatement(const SqliteNativeStatement &) = delete;
    SqliteNativeStatement &operator=(const SqliteNativeStatement &) = delete;

    // Binds a value to a 0-based position; the value must stay alive until exec() returns.
    void bind(int position, const QVariant &value);
    // Binds count values of rows, from first on, to the positions 0..count-1; rows must stay
    // unchanged until exec() returns.
    void bindRow(const SqliteRowBuffer &rows, qsizetype first, int count);
    // Runs the statement; false with lastError() set on failure. The statement is reset
    // afterwards, ready for the next values.
    bool exec();
    int rowsAffected() const { return rows_; }
    const QString &sql() const { return sql_; }
    DbConnection &connection() const { return *conn_; }
    // Whether the connection is inside a transaction: after a failed step, false means SQLite
    // rolled the whole transaction back (a full disk, an I/O error), not only the statement.
    bool inTransaction() const;
    // The error of the last failed step as SqlStatement raises it.
    EDbError error() const;

    // Reading rows. step() moves to the next row: Row, Done (the statement is reset) or Error
    // (lastError() set, the statement reset). Values convert the way QSQLITE converts them.
    enum class Step { Row, Done, Error };
    Step step();
    void reset();
    int columnCount() const;
    QString columnName(int column) const;
    QVariant columnValue(int column) const;
    const QString &lastError() const { return error_; }
    // The failed step's SQLite extended result code (0 after success).
    int lastErrorCode() const { return errorCode_; }
    // Releases the statement; the connection calls this before it closes.
    void finalize();

private:
    SqliteNativeStatement(DbConnection &conn, sqlite3 *db, sqlite3_stmt *stmt);
    DbConnection *conn_;
    sqlite3 *db_;
    sqlite3_stmt *stmt_;
    std::vector<QByteArray> utf8_;  // texts bound by position, alive until the next binding
    QString sql_;
    void setError();
    QString error_;
    int errorCode_ = 0;
    int rows_ = 0;
};

} // namespace vx
