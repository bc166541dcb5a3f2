/*
 * Copies a query's result into memory and serves it by field name or by position. Open fills the
 * names, the name index and the rows, after which the statement is closed and reads touch only the
 * copy. The name-based readers go through Value, which uses the cursor, while RowValue ignores the
 * cursor. Inserting or removing rows does not move the cursor; a derived class does that with
 * setRecNo.
 */
#include "ucRowSet.h"

#include "common/ucDBRoutines.h"
#include "platform/vxError.h"

#include <QSqlRecord>
#include <cmath>

namespace vx {

void TRowSet::Open(SqlStatement &query)
{
    // Emptied before the statement runs, so if exec throws, the set is left closed instead of
    // showing the previous rows.
    Close();
    query.exec();
    const QSqlRecord rec = query.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    SetColumns(names);
    while (query.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << query.value(i);
        rows_.push_back(std::move(row));
    }
    query.close();
    active_ = true;
}

void TRowSet::SetColumns(const QStringList &names)
{
    renameColumns(names);
    rows_.clear();
    pos_ = 0;
    active_ = true;
}

void TRowSet::renameColumns(const QStringList &names)
{
    names_ = names;
    index_.clear();
    // The first of several equal names wins: with "ID" and "id" the index points to column 0, and
    // column 1 is reachable only by position.
    for (int i = 0; i < names.size(); ++i)
        if (!index_.contains(names[i].toUpper()))
            index_.insert(names[i].toUpper(), i);
}

// A short row is padded with nulls up to the column count. The position is clamped, so -1 inserts
// at the front and a value past the end appends.
void TRowSet::insertRow(int row, const QVariantList &values)
{
    QVariantList padded = values;
    while (padded.size() < names_.size())
        padded << QVariant();
    rows_.insert(rows_.begin() + qBound(0, row, int(rows_.size())), std::move(padded));
}

// A row number out of range is ignored. The values are stored unpadded; a missing trailing column
// still reads as null, because QVariantList::value gives an invalid QVariant beyond the end.
void TRowSet::replaceRow(int row, const QVariantList &values)
{
    if (row >= 0 && row < int(rows_.size()))
        rows_[size_t(row)] = values;
}

// When the current row is removed, the cursor number stays and so names the following row, or the
// end if there is none.
void TRowSet::removeRow(int row)
{
    if (row >= 0 && row < int(rows_.size()))
        rows_.erase(rows_.begin() + row);
}

QVariant TRowSet::RowValue(int row, int column) const
{
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= names_.size())
        return {};
    return rows_[size_t(row)].value(column);
}

void TRowSet::AppendRow(const QVariantList &values)
{
    QVariantList row = values;
    while (row.size() < names_.size())
        row << QVariant();
    rows_.push_back(row);
}

void TRowSet::Close()
{
    rows_.clear();
    pos_ = 0;
    active_ = false;
}

int TRowSet::column(const QString &name) const
{
    const auto it = index_.constFind(name.toUpper());
    if (it == index_.constEnd())
        throw EVxError(QString("Field '%1' not found").arg(name));
    return *it;
}

QVariant TRowSet::Value(const QString &name) const
{
    // Looked up before the end test, so an unknown field raises even when the set is empty.
    const int c = column(name);
    if (Eof())
        return {};
    return rows_[size_t(pos_)].value(c);
}

QVariant TRowSet::Value(int c) const
{
    if (Eof() || c < 0 || c >= names_.size())
        return {};
    return rows_[size_t(pos_)].value(c);
}

QString TRowSet::VariantText(const QVariant &v)
{
    return SqlValueText(v);
}

double TRowSet::Number(const QString &name) const
{
    const QVariant v = Value(name);
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return 0;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            throw EConvertError(QString("'%1' is not a valid floating point value").arg(t));
        return d;
    }
    return v.toDouble();
}

qint64 TRowSet::Integer(const QString &name) const
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return qint64(std::llround(Number(name)));
}

} // namespace vx
