#include "vxPgCopy.h"

#include <QStringEncoder>

#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "vxDbError.h"
#include "vxSqlStatement.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstring>
#include <libpq-fe.h>

namespace vx {

namespace {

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

// An integer in decimal, as QVariant::toString writes it.
template <typename Integer>
void appendNumber(QByteArray &line, Integer value)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    line.append(digits, end - digits);
}

// Writes text from its start as COPY text up to its first character beyond ASCII, escaping as
// it goes, into room for two bytes a character; done: the characters written. Returns the end
// of what it wrote.
char *escapedAscii(char *out, QStringView text, qsizetype &done)
{
    const qsizetype n = text.size();
    const char16_t *in = text.utf16();
    qsizetype k = 0;
    for (; k < n; ++k) {
        const char16_t c = in[k];
        if (c >= 0x80)
            break;
        switch (c) {
        case '\\': *out++ = '\\'; *out++ = '\\'; break;
        case '\t': *out++ = '\\'; *out++ = 't'; break;
        case '\n': *out++ = '\\'; *out++ = 'n'; break;
        case '\r': *out++ = '\\'; *out++ = 'r'; break;
        default: *out++ = char(c); break;
        }
    }
    done = k;
    return out;
}

// One field of a COPY line as text: the escapes AppendText and AppendValue write undone. A
// leading U+FEFF is the value's own character, not a byte-order mark to drop.
QString unescaped(QByteArrayView field)
{
    if (!field.contains('\\'))
        return platform::fromUtf8KeepingMark(field);
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == '\\' && i + 1 < field.size()) {
            switch (field[++i]) {
            case 't': c = '\t'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            default: c = field[i]; break;
            }
        }
        bytes.append(c);
    }
    return platform::fromUtf8KeepingMark(bytes);
}

QVariant readValue(QByteArrayView field, int type)
{
    if (field == QByteArrayView("\\N", 2))
        return QVariant();
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool: {
        // Written as their exact texts (the shortest that reads back as the same number).
        QVariant value;
        if (type == QMetaType::UInt || type == QMetaType::ULongLong)
            value = field.toByteArray().toULongLong();
        else if (type == QMetaType::Double || type == QMetaType::Float)
            value = field == "NaN"          ? qQNaN()
                : field == "Infinity"       ? qInf()
                : field == "-Infinity"      ? -qInf()
                                            : field.toByteArray().toDouble();
        else if (type == QMetaType::Bool)
            value = field == "t";
        else
            value = field.toByteArray().toLongLong();
        value.convert(QMetaType(type));
        return value;
    }
    case QMetaType::QByteArray:
        // "\\x" and the bytes in hex.
        return QByteArray::fromHex(field.sliced(std::min<qsizetype>(3, field.size())).toByteArray());
    default: return unescaped(field);
    }
}

} // namespace

PgCopy::PgCopy(DbConnection &connection) : db_(&connection), conn_(PgHandleOf(connection))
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
    copySql_ = "COPY " + table + " (" + columns.join(", ") + ") FROM STDIN";
    db_->passStep(StepKind::Statement, copySql_);
    const QByteArray sql = copySql_.toUtf8();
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
    // Most values are plain ASCII: copied a character at a time, escaped as they go. From the
    // first other character on the text is encoded as a whole, then the rare character COPY
    // escapes is escaped (no byte of a multi-byte UTF-8 sequence is one of them).
    const qsizetype start = line.size();
    const qsizetype n = text.size();
    line.resize(start + 2 * n);
    qsizetype k = 0;
    line.truncate(escapedAscii(line.data() + start, text, k) - line.constData());
    if (k == n)
        return;
    const QStringView rest = text.sliced(k);
    const qsizetype from = line.size();
    QStringEncoder utf8(QStringEncoder::Utf8);
    line.resize(from + utf8.requiredSpace(rest.size()));
    const char *end = utf8.appendToBuffer(line.data() + from, rest);
    line.truncate(end - line.constData());
    const char *d = line.constData();
    qsizetype first = from;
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
    case QMetaType::LongLong: appendNumber(line, v.toLongLong()); return;
    case QMetaType::UInt:
    case QMetaType::ULongLong: appendNumber(line, v.toULongLong()); return;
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

void PgCopy::PutLines(const char *data, qsizetype size)
{
    if (!open_)
        throw EVxError("No COPY is open");
    send();
    if (size > 0 && PQputCopyData(conn_, data, int(size)) != 1) {
        Abort();
        fail("COPY failed: ");
    }
}

std::vector<QVariant> PgCopy::ReadLine(QByteArrayView line, const int *types, qsizetype count)
{
    std::vector<QVariant> values;
    values.reserve(size_t(count));
    qsizetype from = 0;
    for (qsizetype i = 0; i < count; ++i) {
        qsizetype to = line.indexOf('\t', from);
        if (to < 0)
            to = line.size();
        values.push_back(readValue(line.sliced(from, to - from), types[i]));
        from = std::min(to + 1, line.size());
    }
    return values;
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
    // The server stores the rows at the end of the COPY: that is where it refuses them, and
    // where a broken link shows.
    const StepGate::Verdict verdict = db_->stepVerdict(StepKind::Statement, copySql_ + " (end)");
    if (verdict == StepGate::Verdict::LoseConnection)
        throw DbConnection::lostConnectionError();
    const char *refusal = verdict == StepGate::Verdict::Refuse ? "The database refused the rows (a fault the test armed)"
                                                              : nullptr;
    if (PQputCopyEnd(conn_, refusal) != 1) {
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

bool PgCopyText::appendAscii(QStringView text)
{
    char *const begin = text_.room(size_t(2 * text.size()));
    qsizetype done = 0;
    char *const end = escapedAscii(begin, text, done);
    if (done < text.size())
        return false;
    text_.added(size_t(end - begin));
    return true;
}

void PgCopyText::appendUtf8(QByteArrayView utf8)
{
    // The bytes AppendText writes for the text they encode: no byte of a multi-byte sequence is
    // one COPY escapes. Runs without a control character or backslash are copied whole.
    char *const begin = text_.room(size_t(2 * utf8.size()));
    char *out = begin;
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    while (p < end) {
        const char *q = p;
        // Eight bytes at a time while none is below 0x20 or a backslash.
        constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        for (uint64_t w; end - q >= 8; q += 8) {
            memcpy(&w, q, 8);
            const uint64_t slash = w ^ (ones * '\\');
            if ((((w - ones * 0x20) & ~w) | ((slash - ones) & ~slash)) & highs)
                break;
        }
        while (q < end && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
            ++q;
        memcpy(out, p, size_t(q - p));
        out += q - p;
        if (q == end)
            break;
        switch (*q) {
        case '\\': *out++ = '\\'; *out++ = '\\'; break;
        case '\t': *out++ = '\\'; *out++ = 't'; break;
        case '\n': *out++ = '\\'; *out++ = 'n'; break;
        case '\r': *out++ = '\\'; *out++ = 'r'; break;
        default: *out++ = *q; break;
        }
        p = q + 1;
    }
    text_.added(size_t(out - begin));
}

void PgCopyText::appendValue(const QVariant &value)
{
    if (value.isNull()) {
        memcpy(text_.room(2), "\\N", 2);
        text_.added(2);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        if (appendAscii(*static_cast<const QString *>(value.constData())))
            return;
        break;
    case QMetaType::Int:
    case QMetaType::LongLong: {
        char *out = text_.room(24);
        text_.added(size_t(std::to_chars(out, out + 24, value.toLongLong()).ptr - out));
        return;
    }
    default: break;
    }
    scratch_.truncate(0);
    PgCopy::AppendValue(scratch_, value);
    memcpy(text_.room(size_t(scratch_.size())), scratch_.constData(), size_t(scratch_.size()));
    text_.added(size_t(scratch_.size()));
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
