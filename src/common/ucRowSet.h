#pragma once
// TRowSet: the rows of one select held in memory with a current-row cursor, the stand-in for
// static-cursor datasets: the server reads template rows and queue rows through it, the
// client's query dataset builds on it. Template queries are small, so reading them whole once
// per job costs nothing and keeps the repository connection free for the job's writes.
#include "common/vxSqlStatement.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vx {

class TRowSet {
public:
    TRowSet() = default;
    TRowSet(const TRowSet &) = default;
    TRowSet(TRowSet &&) = default;
    TRowSet &operator=(const TRowSet &) = default;
    TRowSet &operator=(TRowSet &&) = default;
    virtual ~TRowSet() = default;
    // Runs the statement (a select) and keeps every row; the cursor stands on the first row.
    void Open(SqlStatement &query);
    // Rows built by hand (tests, in-memory lists).
    void SetColumns(const QStringList &names);
    void AppendRow(const QVariantList &values);
    void Close();

    bool Active() const { return active_; }
    // The rows held (a set that reads its rows as they are needed holds those read so far).
    int RecordCount() const { return int(rows_.size()); }
    bool IsEmpty() const { return rows_.empty(); }
    bool Eof() const { return pos_ >= int(rows_.size()); }
    void First() { pos_ = 0; }
    void Next()
    {
        if (pos_ < int(rows_.size()) && ++pos_ == int(rows_.size()))
            fetchRows(kFetchBlock);
    }
    int RecNo() const { return pos_; }

    const QStringList &FieldNames() const { return names_; }
    bool HasField(const QString &name) const { return index_.contains(name.toUpper()); }
    // The position of a field, -1 when there is none.
    int FieldIndex(const QString &name) const { return index_.value(name.toUpper(), -1); }
    // The current row's value; null without a current row. Raises "Field 'x' not found".
    QVariant Value(const QString &name) const;
    QVariant Value(int column) const;
    // A held row's value by position (the grid reads rows away from the cursor).
    QVariant RowValue(int row, int column) const;
    bool IsNull(const QString &name) const { return Value(name).isNull(); }
    // The value as text: null gives an empty text, an integral number no decimals.
    QString Text(const QString &name) const { return VariantText(Value(name)); }
    // Numbers read without the locale; null or blank gives 0. Raises EConvertError for a text
    // that is no number.
    double Number(const QString &name) const;
    qint64 Integer(const QString &name) const;

    static QString VariantText(const QVariant &v);

protected:
    static constexpr int kFetchBlock = 256;
    // A set that reads its rows as they are needed appends up to `count` more rows here and
    // answers whether it appended any; the cursor calls it when it steps past the last row held.
    virtual bool fetchRows(int count) { return false; }
    void setRecNo(int pos) { pos_ = pos; }
    void insertRow(int row, const QVariantList &values);
    void replaceRow(int row, const QVariantList &values);
    void removeRow(int row);
    const QVariantList &row(int row) const { return rows_[size_t(row)]; }
    // Replaces the names only (the rows stay): display names found after the rows came.
    void renameColumns(const QStringList &names);

private:
    int column(const QString &name) const;
    QStringList names_;
    QHash<QString, int> index_;
    std::vector<QVariantList> rows_;
    int pos_ = 0;
    bool active_ = false;
};

} // namespace vx
