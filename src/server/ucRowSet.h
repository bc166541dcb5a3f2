#pragma once
// TRowSet: the rows of one select held in memory with a current-row cursor, the stand-in for the
// static-cursor datasets the server reads template rows and queue rows through. Template
// queries are small, so reading them whole once per job costs nothing and keeps the
// repository connection free for the job's writes.
#include "common/vxSqlStatement.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vx::server {

class TRowSet {
public:
    // Runs the statement (a select) and keeps every row; the cursor stands on the first row.
    void Open(SqlStatement &query);
    // Rows built by hand (tests, in-memory lists).
    void SetColumns(const QStringList &names);
    void AppendRow(const QVariantList &values);
    void Close();

    bool Active() const { return active_; }
    int RecordCount() const { return int(rows_.size()); }
    bool IsEmpty() const { return rows_.empty(); }
    bool Eof() const { return pos_ >= int(rows_.size()); }
    void First() { pos_ = 0; }
    void Next()
    {
        if (pos_ < int(rows_.size()))
            ++pos_;
    }
    int RecNo() const { return pos_; }

    const QStringList &FieldNames() const { return names_; }
    bool HasField(const QString &name) const { return index_.contains(name.toUpper()); }
    // The current row's value; null without a current row. Raises "Field 'x' not found".
    QVariant Value(const QString &name) const;
    QVariant Value(int column) const;
    bool IsNull(const QString &name) const { return Value(name).isNull(); }
    // The value as text: null gives an empty text, an integral number no decimals.
    QString Text(const QString &name) const { return VariantText(Value(name)); }
    // Numbers read without the locale; null or blank gives 0. Raises EConvertError for a text
    // that is no number.
    double Number(const QString &name) const;
    qint64 Integer(const QString &name) const;

    static QString VariantText(const QVariant &v);

private:
    int column(const QString &name) const;
    QStringList names_;
    QHash<QString, int> index_;
    std::vector<QVariantList> rows_;
    int pos_ = 0;
    bool active_ = false;
};

} // namespace vx::server
