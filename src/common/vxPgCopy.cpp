#include "vxPgCopy.h"

#include <QStringEncoder>

#include "platform/vxError.h"
#include "vxDbError.h"
#include "vxSqlStatement.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>
#include <cmath>
#include <libpq-fe.h>

namespace vx {

namespace {

// Rows are handed to libpq in pieces of about this size: one call per row would cost more than
// the row's formatting.
constexpr qsizetype kSendSize = 256 * 1024;

QString serverMessage(PGconn *conn, PGresult *res)
{
    const char *text = res ? PQresultErrorMessage(res) : nullptr;
    if (!text || !*text)
        text = PQerrorMessage(conn);
    return QString::fromUtf8(text).trimmed();
}

// The server's SQLSTATE of a failed result; empty when libpq itself failed (no result, or the
// connection broke before the server answered).
QString sqlState(PGresult *res)
{
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QString::fromLatin1(state) : QString();
}

// A connection libpq found broken is a connection error, with the SQLSTATE of a connection
// failure when the server sent none (as DbConnection::error gives it); anything else is the
// statement's.
EDbError copyError(PGconn *conn, const QString &message, const QString &state)
{
    if (PQstatus(conn) == CONNECTION_BAD)
        return EDbError(message, QSqlError::ConnectionError, state.isEmpty() ? QStringLiteral("08006") : state);
    return EDbError(message, QSqlError::StatementError, state);
}

} // namespace

PgCopy::PgCopy(DbConnection &connection) : conn_(PgHandleOf(connection))
{
    if (!conn_) {
        const QString message = QStringLiteral("COPY needs an open PostgreSQL connection");
        if (connection.connectionLost())
            throw EDbError(message, QSqlError::ConnectionError, QStringLiteral("08006"));
        throw EVxError(message);
    }
    // Texts go out as UTF-8; QPSQL sets this itself, but a session setting may have changed it.
    if (PQclientEncoding(conn_) != pg_char_to_encoding("UTF8") && PQsetClientEncoding(conn_, "UTF8") != 0)
        fail("Cannot set the client encoding to UTF8: ");
}

PgCopy::~PgCopy() { Abort(); }

bool PgCopy::Supports(const DbConnection &connection) { return PgHandleOf(connection) != nullptr; }

bool PgCopy::Idle() const
{
    if (open_)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(conn_);
    return s == PQTRANS_IDLE || s == PQTRANS_INTRANS;
}

void PgCopy::fail(const QString &what)
{
    throw copyError(conn_, what + QString::fromUtf8(PQerrorMessage(conn_)).trimmed(), QString());
}

void PgCopy::Begin(const QString &table, const QStringList &columns)
{
    if (open_)
        throw EVxError("A COPY is open already");
    CheckSqlIdentifier(table, "destination table");
    for (const QString &c : columns)
        CheckSqlIdentifier(c, "destination column");
    const QByteArray sql = ("COPY " + table + " (" + columns.join(", ") + ") FROM STDIN").toUtf8();
    PGresult *res = PQexec(conn_, sql.constData());
    const bool ok = res && PQresultStatus(res) == PGRES_COPY_IN;
    const QString message = ok ? QString() : serverMessage(conn_, res);
    const QString state = ok ? QString() : sqlState(res);
    PQclear(res);
    if (!ok) {
        // A failed start leaves no COPY behind; drain anything else the server sent.
        while (PGresult *r = PQgetResult(conn_))
            PQclear(r);
        throw copyError(conn_, message, state);
    }
    open_ = true;
    buffer_.clear();
}

void PgCopy::AppendText(QByteArray &line, QStringView text)
{
    // Encoded straight onto the line; the rare value holding a character COPY escapes is
    // escaped afterwards.
    const qsizetype start = line.size();
    QStringEncoder utf8(QStringEncoder::Utf8);
    line.resize(start + utf8.requiredSpace(text.size()));
    const char *end = utf8.appendToBuffer(line.data() + start, text);
    line.truncate(end - line.constData());
    const char *d = line.constData();
    qsizetype first = start;
    for (; first < line.size(); ++first) {
        const char c = d[first];
        if (c == '\\' || c == '\t' || c == '\n' || c == '\r')
            break;
    }
    if (first == line.size())
        return;
    const QByteArray tail = line.mid(first);
    line.truncate(first);
    line.reserve(first + tail.size() * 2);
    for (const char c : tail) {
        switch (c) {
        case '\\': line.append("\\\\", 2); break;
        case '\t': line.append("\\t", 2); break;
        case '\n': line.append("\\n", 2); break;
        case '\r': line.append("\\r", 2); break;
        default: line.append(c); break;
        }
    }
}

void PgCopy::AppendValue(QByteArray &line, const QVariant &v)
{
    if (v.isNull()) {
        line.append("\\N", 2);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString: AppendText(line, *static_cast<const QString *>(v.constData())); return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: line.append(v.toString().toLatin1()); return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            line.append("NaN");
        else if (std::isinf(d))
            line.append(d > 0 ? "Infinity" : "-Infinity");
        else
            line.append(v.toString().toLatin1());
        return;
    }
    case QMetaType::Bool: line.append(v.toBool() ? "t" : "f"); return;
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (d.isValid())
            line.append(d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1());
        else
            line.append("\\N", 2);
        return;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (t.isValid())
            line.append(t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1());
        else
            line.append("\\N", 2);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.isValid())
            line.append(WallClockText({dt.date(), dt.time()}).toLatin1());
        else
            line.append("\\N", 2);
        return;
    }
    case QMetaType::QByteArray:
        // bytea in hex form; the backslash itself is escaped for the COPY text.
        line.append("\\\\x", 3);
        line.append(v.toByteArray().toHex());
        return;
    default: AppendText(line, v.toString()); return;
    }
}

void PgCopy::PutRow(const QVariant *values, qsizetype count)
{
    if (!open_)
        throw EVxError("No COPY is open");
    for (qsizetype i = 0; i < count; ++i) {
        if (i)
            buffer_.append('\t');
        AppendValue(buffer_, values[i]);
    }
    buffer_.append('\n');
    if (buffer_.size() >= kSendSize)
        send();
}

void PgCopy::send()
{
    if (buffer_.isEmpty())
        return;
    if (PQputCopyData(conn_, buffer_.constData(), int(buffer_.size())) != 1) {
        Abort();
        fail("COPY failed: ");
    }
    buffer_.clear();
}

qint64 PgCopy::End()
{
    if (!open_)
        throw EVxError("No COPY is open");
    send();
    open_ = false;
    if (PQputCopyEnd(conn_, nullptr) != 1) {
        while (PGresult *r = PQgetResult(conn_))
            PQclear(r);
        fail("COPY failed: ");
    }
    qint64 rows = -1;
    QString message, state;
    while (PGresult *res = PQgetResult(conn_)) {
        if (PQresultStatus(res) == PGRES_COMMAND_OK) {
            if (rows < 0)
                rows = QByteArray(PQcmdTuples(res)).toLongLong();
        } else if (message.isEmpty()) {
            message = serverMessage(conn_, res);
            state = sqlState(res);
        }
        PQclear(res);
    }
    if (!message.isEmpty() || rows < 0)
        throw copyError(conn_, message.isEmpty() ? QStringLiteral("COPY failed") : message, state);
    return rows;
}

void PgCopy::Abort() noexcept
{
    if (!open_)
        return;
    open_ = false;
    buffer_.clear();
    if (PQputCopyEnd(conn_, "discarded") == 1) {
        while (PGresult *r = PQgetResult(conn_))
            PQclear(r);
    }
}

} // namespace vx
