#pragma once
// TSourceCursor: the open source of a query configuration, read forward only so that a large
// source never sits in memory whole. "Delimited" and "Fixed-Length" sources are read through a
// text-folder bridge of their own (a temporary SQLite file the cursor keeps).
// TAcceptedInsert: the insert that records the keys of accepted source records. A streamed
// result holds its connection, so statements a job runs against the source database while it
// reads go through a second connection to the same database and schema.
#include "common/vxSqlStatement.h"
#include "common/vxTextDriver.h"
#include "expr/ucEngineTables.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <vector>

namespace vx::server {

class Tdm_Main;

class TSourceCursor final : public TSourceRecord {
public:
    // Reads through the connection given, or through the text bridge given (kept).
    explicit TSourceCursor(DbConnection &conn);
    explicit TSourceCursor(std::unique_ptr<TextFolderSource> text);
    // Reads a file of the text folder straight from disk (see TextFolderSource::openStream).
    TSourceCursor(std::unique_ptr<TextFolderSource> text, std::unique_ptr<TextFileStream> stream);
    ~TSourceCursor();
    SqlStatement &Statement() { return *stmt_; }
    DbConnection &Connection() { return *conn_; }
    TextFolderSource *TextSource() { return text_.get(); }
    // Reads a file straight from disk rather than through a statement.
    bool Streamed() const { return stream_ != nullptr; }
    // Runs the statement and stands on its first row.
    void Open();
    void Close();
    bool Active() const { return active_; }
    bool Eof() const { return eof_; }
    // Moves to the next row; false (and Eof) at the end.
    bool Next();
    bool HasField(const QString &name) const;
    QVariant Value(const QString &name) const;
    // Column access for callers that read the same columns from every row: IndexOf gives -1 for
    // a name the result does not have; an index stays valid while Layout() is unchanged (a
    // value unique to each opening of any cursor of the process).
    int IndexOf(const QString &name) const;
    QVariant ValueAt(int column) const
    {
        if (!active_ || eof_)
            return {};
        if (stream_)
            return stream_->value(column);
        return exact_.empty() ? stmt_->value(column) : exactValueAt(column);
    }
    // A file read straight from disk gives its column in place (valid until Next()), without
    // a copy of the value; null for every other source, which gives its values by ValueAt.
    const QVariant *ValueRefAt(int column) const
    {
        if (!stream_ || !active_ || eof_)
            return nullptr;
        return &stream_->valueRef(column);
    }
    // The same for a column's text (null for an empty field): null for every other source.
    const QString *TextRefAt(int column) const
    {
        if (!stream_ || !active_ || eof_)
            return nullptr;
        return &stream_->textRef(column);
    }
    // The same field as its UTF-8 bytes, or its text where that is made already (see
    // TextFileStream::bytesRef): false for every other source.
    bool BytesAt(int column, QByteArrayView &bytes, const QString *&text) const
    {
        return stream_ && active_ && !eof_ && stream_->bytesRef(column, bytes, text);
    }
    uint64_t Layout() const { return layout_; }
    // The current row's column for the rule language's column functions.
    bool ColumnValue(const QString &name, QVariant &value) const override;
    // The value as text: null gives an empty text, an integral number no decimals.
    QString Text(const QString &name) const;
    QStringList FieldNames() const { return names_; }
    // PostgreSQL: the schema search path of the reading connection, taken before the result
    // started to stream (a statement run beside it would end the stream).
    const QString &SearchPath() const { return searchPath_; }

private:
    int column(const QString &name) const;
    void setColumns(const QStringList &names);
    void findExactColumns();
    QVariant exactValueAt(int column) const;
    std::unique_ptr<TextFolderSource> text_;
    std::unique_ptr<TextFileStream> stream_;
    DbConnection *conn_;
    std::unique_ptr<SqlStatement> stmt_;
    QHash<QString, int> index_;
    QStringList names_;
    QString searchPath_;
    bool active_ = false, eof_ = true;
    uint64_t layout_ = 0;
    bool opened_ = false;  // the stream has been read from
    // Exact decimal columns (numeric, decimal), read as the driver's text: empty when the
    // result has none. On ODBC only they are read so (the others keep the driver's doubles),
    // and odbcRead_ counts the columns of the row the driver has read so far.
    std::vector<bool> exact_;
    bool odbc_ = false;
    mutable int odbcRead_ = 0;
    // The last names looked up, matched by their text buffer first: callers ask for the same
    // key columns by the same strings on every row.
    struct Recent {
        QString name;
        int column = -1;
    };
    mutable std::array<Recent, 4> recent_;
    mutable size_t nextRecent_ = 0;
};

class TAcceptedInsert {
public:
    // The connection the inserts run on: the destination connection when the source is the
    // destination's database (then the destination's transaction holds them), else a second
    // connection in the reading connection's schema (on SQLite the reading connection's open
    // snapshot could not turn into a writer once another connection has committed).
    TAcceptedInsert(Tdm_Main &dm, TSourceCursor *reading);
    ~TAcceptedInsert();
    DbConnection &Connection() { return *conn_; }
    SqlStatement &Statement() { return *stmt_; }
    void Begin();
    void Commit();
    void Rollback();

private:
    std::unique_ptr<DbConnection> twin_;
    DbConnection *conn_;
    bool borrowed_ = false;  // the destination's connection: its batch commits and rolls back
    std::unique_ptr<SqlStatement> stmt_;
};

} // namespace vx::server
