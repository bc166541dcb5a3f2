#pragma once
// PgCopy: rows streamed into a PostgreSQL table with COPY ... FROM STDIN (text format) over the
// libpq connection beneath a QPSQL DbConnection. One round trip per row costs far more than the
// server's work on the row, so bulk inserts go this way. While a COPY is open libpq can run
// nothing else on the connection: its owner ends it before the next statement (see
// DbConnection's pending bulk write).
#include "vxDbConnection.h"
#include "vxGrowableBytes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <vector>

struct pg_conn;

namespace vx {

class PgCopy {
public:
    // Raises EVxError when the connection is not an open PostgreSQL (QPSQL) connection.
    explicit PgCopy(DbConnection &connection);
    ~PgCopy();
    PgCopy(const PgCopy &) = delete;
    PgCopy &operator=(const PgCopy &) = delete;

    // True for an open QPSQL connection whose libpq handle is reachable.
    static bool Supports(const DbConnection &connection);

    // True when no statement is running on the connection (a streamed result still being read
    // keeps it busy) and no COPY is open: a COPY may start.
    bool Idle() const;
    bool IsOpen() const { return open_; }

    // Starts "COPY table (columns) FROM STDIN". Names are checked as plain (possibly qualified)
    // identifiers and, like the insert statement's, not quoted. Raises EDbError with the
    // server's message.
    void Begin(const QString &table, const QStringList &columns);
    // One row, a value per column (a null QVariant is NULL). Raises EDbError when the connection
    // fails; a value the table refuses shows only at End.
    void PutRow(const QVariant *values, qsizetype count);
    // Whole lines of COPY text made with AppendValue, each ending in a line feed, sent as they
    // are. Raises as PutRow does.
    void PutLines(const char *data, qsizetype size);
    // Ends the COPY; the rows the server stored, or EDbError with the server's message.
    qint64 End();
    // Ends an open COPY without storing anything (the transaction needs a roll-back to a
    // savepoint afterwards, as after any failed statement). Never raises.
    void Abort() noexcept;

    // COPY text of one value: backslash, tab, line feed and carriage return escaped, NULL as
    // \N, text in UTF-8; numbers, dates and times as the bound parameter would carry them.
    static void AppendValue(QByteArray &line, const QVariant &value);
    static void AppendText(QByteArray &line, QStringView text);
    // The values of one line AppendValue wrote (without its line feed), each read back as the
    // value of its type (the QMetaType id it was appended as) that binds as the appended one did:
    // dates and times, which a statement binds as this very text, and types written as their
    // text come back as text.
    static std::vector<QVariant> ReadLine(QByteArrayView line, const int *types, qsizetype count);

    // Rows are handed to libpq in pieces of about this size: one call per row would cost more
    // than the row's formatting.
    static constexpr qsizetype kSendSize = 256 * 1024;

private:
    void send();
    [[noreturn]] void fail(const QString &what);
    DbConnection *db_;
    pg_conn *conn_;
    QString copySql_;  // the open COPY's statement
    QByteArray buffer_;
    bool open_ = false;
};

// Lines of COPY text in one buffer whose room is kept from use to use: each value appended as
// PgCopy::AppendValue writes it, with no allocation once the buffer has grown. Texts of plain
// ASCII and integers, the values a load mostly carries, are written straight in; anything else
// goes through AppendValue.
class PgCopyText {
public:
    void appendValue(const QVariant &value);
    // A text given as its UTF-8 bytes, written as appendValue writes that text.
    void appendUtf8(QByteArrayView utf8);
    void appendSeparator() { put('\t'); }
    void endLine() { put('\n'); }
    const char *data() const { return text_.data(); }
    qsizetype size() const { return qsizetype(text_.size()); }
    QByteArrayView view(qsizetype from, qsizetype to) const { return QByteArrayView(data() + from, to - from); }
    void truncate(qsizetype size) { text_.truncate(size_t(size)); }

private:
    void put(char c) { text_.put(c); }
    bool appendAscii(QStringView text);
    GrowableBytes text_{64 * 1024};
    QByteArray scratch_;  // a value written by AppendValue
};

} // namespace vx
