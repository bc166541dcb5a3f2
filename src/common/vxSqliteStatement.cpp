/*
 * Runs SQL directly on the sqlite3 handle that Qt's driver owns. prepare() compiles a statement
 * and registers it with its connection; the caller then binds values by position and calls exec(),
 * or loops on step() and columnValue() to read rows. Values arrive as QVariants through bind(), or
 * from a SqliteRowBuffer, which packs them into one byte block that bindRow() reads in place. Most
 * texts and blobs are bound without a copy by SQLite, so their memory has to outlive the step.
 * Once finalized, a statement fails exec() and step() with an error and ignores binds.
 */
#include "vxSqliteStatement.h"

#include "vxDbConnection.h"
#include "platform/vxAnsiCodec.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace vx {

// The driver hands out a QVariant that contains a sqlite3 pointer, so constData() is the address
// of that pointer and is dereferenced once more. The type name is checked first because another
// driver's handle has a different type. The handle still belongs to the driver: callers must not
// close it.
sqlite3 *SqliteHandleOf(const DbConnection &conn)
{
    const QSqlDatabase db = conn.database();
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

namespace {

// NULL as QtSql's drivers see it: an empty variant, or a null text, byte array or date.
bool isNullValue(const QVariant &v)
{
    if (v.isNull())
        return true;
    // In Qt 6 QVariant::isNull() does not look into the value held, so a variant with a null
    // QString gets past the test above. Without this switch it would be stored as an empty text
    // instead of NULL.
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate: return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime *>(v.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime *>(v.constData())->isNull();
    default: return false;
    }
}

} // namespace

std::unique_ptr<SqliteNativeStatement> SqliteNativeStatement::prepare(DbConnection &conn, const QString &sql,
                                                                      bool allowRows)
{
    sqlite3 *db = SqliteHandleOf(conn);
    if (!db)
        return nullptr;
    sqlite3_stmt *stmt = nullptr;
    const void *tail = nullptr;
    // SQLite also returns SQLITE_OK with no statement for blank or comment-only text, hence the
    // second test. The length is in bytes, two per QChar.
    if (sqlite3_prepare16_v3(db, sql.utf16(), int(sql.size() * sizeof(QChar)), SQLITE_PREPARE_PERSISTENT, &stmt,
                             &tail)
            != SQLITE_OK
        || !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // Only a single statement that returns no rows runs here.
    const auto *rest = static_cast<const QChar *>(tail);
    const QChar *end = sql.constData() + sql.size();
    // SQLite leaves the tail just past the first statement and its semicolon. For "DELETE FROM a;
    // DELETE FROM b" the loop skips the blank and stops at the second D, so the text is refused
    // instead of running only its first half.
    while (rest && rest < end && rest->isSpace())
        ++rest;
    if ((!allowRows && sqlite3_column_count(stmt) != 0) || (rest && rest < end && *rest != QChar(';'))) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    std::unique_ptr<SqliteNativeStatement> s(new SqliteNativeStatement(conn, db, stmt));
    s->sql_ = sql;
    conn.addNativeStatement(s.get());
    return s;
}

SqliteNativeStatement::SqliteNativeStatement(DbConnection &conn, sqlite3 *db, sqlite3_stmt *stmt)
    : conn_(&conn), db_(db), stmt_(stmt)
{
}

// After the connection has called finalize(), stmt_ is null and conn_ is not touched, so the
// statement object may outlive its connection.
SqliteNativeStatement::~SqliteNativeStatement()
{
    if (stmt_)
        conn_->removeNativeStatement(this);
    finalize();
}

void SqliteNativeStatement::finalize()
{
    if (stmt_)
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

void SqliteNativeStatement::bind(int position, const QVariant &value)
{
    if (!stmt_)
        return;
    const int i = position + 1;
    if (isNullValue(value)) {
        sqlite3_bind_null(stmt_, i);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        // Bound as UTF-8 for the same reason values are read that way, encoded into a buffer
        // each position keeps.
        if (size_t(position) >= utf8_.size())
            utf8_.resize(size_t(position) + 1);
        QByteArray &bytes = utf8_[size_t(position)];
        const QString *text = static_cast<const QString *>(value.constData());
        // A text of ASCII characters only (most field values) is its own UTF-8, byte for byte;
        // any other goes through the encoder.
        const qsizetype n = text->size();
        const QChar *in = text->constData();
        bytes.resize(n);
        char *out = bytes.data();
        qsizetype k = 0;
        while (k < n && in[k].unicode() < 0x80) {
            out[k] = char(in[k].unicode());
            ++k;
        }
        if (k == n) {
            sqlite3_bind_text(stmt_, i, out, int(n), SQLITE_STATIC);
            break;
        }
        QStringEncoder utf8(QStringEncoder::Utf8);
        // The whole text is encoded again from its start, over the ASCII prefix. "café" has 4
        // characters, stops the loop at k = 3 and ends up as 5 bytes; requiredSpace() is only an
        // upper bound, so the length comes from the returned end.
        bytes.resize(utf8.requiredSpace(text->size()));
        const char *end = utf8.appendToBuffer(bytes.data(), *text);
        sqlite3_bind_text(stmt_, i, bytes.constData(), int(end - bytes.constData()), SQLITE_STATIC);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray *b = static_cast<const QByteArray *>(value.constData());
        sqlite3_bind_blob(stmt_, i, b->constData(), int(b->size()), SQLITE_STATIC);
        break;
    }
    case QMetaType::Int:
    case QMetaType::Bool: sqlite3_bind_int(stmt_, i, value.toInt()); break;
    case QMetaType::Double: sqlite3_bind_double(stmt_, i, value.toDouble()); break;
    case QMetaType::UInt:
    case QMetaType::LongLong: sqlite3_bind_int64(stmt_, i, value.toLongLong()); break;
    default: {
        const QString text = value.toString();
        // The text is a local that is gone when this returns, so SQLite has to make its own copy.
        sqlite3_bind_text16(stmt_, i, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        break;
    }
    }
}

// The entry starts out as NULL, and each later branch sets the kind together with the one union
// member that kind uses. Bytes are located by offset, not by pointer, so an entry holds good even
// if the buffer moves as it grows.
void SqliteRowBuffer::append(const QVariant &value)
{
    Value &v = values_.emplace_back();
    v.kind = Kind::Null;
    v.length = 0;
    v.integer = 0;
    if (isNullValue(value))
        return;
    const int type = value.typeId();
    switch (type) {
    case QMetaType::Int:
    case QMetaType::Bool:
        v.kind = Kind::Integer;
        v.integer = value.toInt();
        return;
    case QMetaType::UInt:
    case QMetaType::LongLong:
        v.kind = Kind::Integer;
        v.integer = value.toLongLong();
        return;
    case QMetaType::Double:
        v.kind = Kind::Real;
        v.real = value.toDouble();
        return;
    case QMetaType::QByteArray: {
        const QByteArray *b = static_cast<const QByteArray *>(value.constData());
        v.kind = Kind::Blob;
        v.offset = bytes_.size();
        v.length = int(b->size());
        if (b->size() > 0)
            memcpy(bytes_.room(size_t(b->size())), b->constData(), size_t(b->size()));
        bytes_.added(size_t(b->size()));
        return;
    }
    case QMetaType::QString: appendText(v, *static_cast<const QString *>(value.constData())); return;
    default:
        // Any other type as its text, as bind() gives it to SQLite.
        appendText(v, value.toString());
        return;
    }
}

// Texts as UTF-8: one of ASCII characters only (most field values) is its own UTF-8, byte for
// byte; any other goes through the encoder.
void SqliteRowBuffer::appendUtf8(QByteArrayView utf8)
{
    Value &v = values_.emplace_back();
    v.kind = Kind::Text;
    v.offset = bytes_.size();
    v.length = int(utf8.size());
    if (!utf8.isEmpty())
        memcpy(bytes_.room(size_t(utf8.size())), utf8.data(), size_t(utf8.size()));
    bytes_.added(size_t(utf8.size()));
}

void SqliteRowBuffer::appendText(Value &v, const QString &text)
{
    v.kind = Kind::Text;
    v.offset = bytes_.size();
    const qsizetype n = text.size();
    const QChar *in = text.constData();
    char *out = bytes_.room(size_t(n));
    qsizetype k = 0;
    while (k < n && in[k].unicode() < 0x80) {
        out[k] = char(in[k].unicode());
        ++k;
    }
    if (k < n) {
        QStringEncoder utf8(QStringEncoder::Utf8);
        // Nothing has been passed to added() yet, so the ASCII prefix written above is dropped and
        // the text is encoded from its start into larger room.
        out = bytes_.room(size_t(utf8.requiredSpace(n)));
        k = utf8.appendToBuffer(out, text) - out;
    }
    bytes_.added(size_t(k));
    v.length = int(k);
}

// With three columns, the row at index 2 starts at first = 6, and values 6, 7 and 8 go to SQLite's
// parameters 1, 2 and 3. first + count must stay within rows.size(). Texts and blobs are bound as
// pointers into the buffer, which is why it may not change before the step.
void SqliteNativeStatement::bindRow(const SqliteRowBuffer &rows, qsizetype first, int count)
{
    if (!stmt_)
        return;
    // An empty text or blob needs a pointer that is not null, or SQLite binds NULL.
    static const char empty[1] = {0};
    for (int p = 0; p < count; ++p) {
        const SqliteRowBuffer::Value &v = rows.values_[size_t(first + p)];
        const int i = p + 1;
        switch (v.kind) {
        case SqliteRowBuffer::Kind::Null: sqlite3_bind_null(stmt_, i); break;
        case SqliteRowBuffer::Kind::Integer: sqlite3_bind_int64(stmt_, i, v.integer); break;
        case SqliteRowBuffer::Kind::Real: sqlite3_bind_double(stmt_, i, v.real); break;
        case SqliteRowBuffer::Kind::Text:
            sqlite3_bind_text(stmt_, i, v.length ? rows.bytes_.data() + v.offset : empty, v.length, SQLITE_STATIC);
            break;
        case SqliteRowBuffer::Kind::Blob:
            sqlite3_bind_blob(stmt_, i, v.length ? rows.bytes_.data() + v.offset : empty, v.length, SQLITE_STATIC);
            break;
        }
    }
}

// Message and code belong to the connection, not to the statement, so this has to run straight
// after the failed step, before another call on db_ replaces them.
void SqliteNativeStatement::setError()
{
    error_ = QString::fromUtf16(static_cast<const char16_t *>(sqlite3_errmsg16(db_)))
        + QStringLiteral(" Unable to fetch row");
    // The extended code, read before the reset: it tells a unique key from other constraints.
    errorCode_ = sqlite3_extended_errcode(db_);
    sqlite3_reset(stmt_);
}

// Row leaves the statement open on that row for columnValue() to read. After Done or Error it is
// reset with its bindings kept, so another step() runs the query again from the start.
SqliteNativeStatement::Step SqliteNativeStatement::step()
{
    error_.clear();
    errorCode_ = 0;
    if (!stmt_) {
        error_ = QStringLiteral("The database connection is closed");
        return Step::Error;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(stmt_);
        return Step::Done;
    }
    setError();
    return Step::Error;
}

// Needed when a reader stops before Done: until the reset, the select stays open and keeps its
// read transaction on the database.
void SqliteNativeStatement::reset()
{
    if (stmt_)
        sqlite3_reset(stmt_);
}

int SqliteNativeStatement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

QString SqliteNativeStatement::columnName(int column) const
{
    const void *name = stmt_ ? sqlite3_column_name16(stmt_, column) : nullptr;
    return name ? QString::fromUtf16(static_cast<const char16_t *>(name)) : QString();
}

// A column out of range gives an invalid QVariant, a NULL column a null QVariant of type QString.
// Texts and blobs are copied out, because SQLite's own pointers do not survive the next step() or
// reset().
QVariant SqliteNativeStatement::columnValue(int column) const
{
    if (!stmt_ || column < 0 || column >= sqlite3_column_count(stmt_))
        return {};
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt_, column)),
                                   sqlite3_column_bytes(stmt_, column)));
    default: {
        // Read as UTF-8 (the databases' own encoding) and decoded by Qt: SQLite's UTF-16
        // conversion allocates through its locked allocator for every value.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
        return QVariant(platform::fromUtf8KeepingMark(QByteArrayView(text, sqlite3_column_bytes(stmt_, column))));
    }
    }
}

bool SqliteNativeStatement::exec()
{
    rows_ = 0;
    error_.clear();
    errorCode_ = 0;
    if (!stmt_) {
        error_ = QStringLiteral("The database connection is closed");
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        // A statement that returns rows also succeeds here, and the reset drops the rows not read.
        // The count belongs to the connection and covers its latest insert, update or delete, so
        // it means something only after one of those.
        rows_ = sqlite3_changes(db_);
        sqlite3_reset(stmt_);
        return true;
    }
    setError();
    return false;
}

// The library reports 0 when built without mutexes, 1 for serialized and 2 for multi-thread mode,
// where a connection has no lock of its own.
bool SqliteNativeStatement::Serialized() { return sqlite3_threadsafe() == 1; }

bool SqliteNativeStatement::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

EDbError SqliteNativeStatement::error() const
{
    // The kind QSQLITE gives a failed step, so both ways of running a statement raise alike.
    return EDbError(error_, QSqlError::ConnectionError, errorCode_ ? QString::number(errorCode_) : QString());
}

} // namespace vx
