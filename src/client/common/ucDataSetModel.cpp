/*
 * Turns a dataset's change signals into the insert, remove and reset notices a Qt view expects.
 * SetDataSet takes the starting counts and connects the signals; after that rowsChanged compares
 * the dataset's new counts with the cached ones to work out what happened. Cell values are not
 * cached here: data asks the dataset for them on each call.
 */
#include "ucDataSetModel.h"

namespace vx::client {

TDataSetModel::TDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void TDataSetModel::SetDataSet(TQueryDataSet *dataSet)
{
    beginResetModel();
    // Without this the former dataset would go on reporting to the model, and its row numbers
    // would be measured against the new dataset's counts.
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    rows_ = dataSet ? dataSet->RecordCount() : 0;
    columns_ = dataSet ? dataSet->FieldCount() : 0;
    if (dataSet) {
        connect(dataSet, &TQueryDataSet::RowsChanged, this, &TDataSetModel::rowsChanged);
        connect(dataSet, &TQueryDataSet::RowUpdated, this, [this](int row) {
            emit dataChanged(index(row, 0), index(row, columns_ - 1));
        });
    }
    endResetModel();
}

// The model keeps its own counts: the dataset has already changed when it reports, and the
// view must be told the change against the counts it knew.
void TDataSetModel::rowsChanged(int first)
{
    const int rows = dataSet_->RecordCount();
    const int columns = dataSet_->FieldCount();
    if (columns == columns_ && first >= 0 && first <= rows_) {
        // With 100 rows known, first = 100 and 150 rows now, rows 100 to 149 are announced. A
        // single row added at the end is handled here too, because this test comes first.
        if (first == rows_ && rows > rows_) {  // rows read
            beginInsertRows({}, rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
            return;
        }
        if (rows == rows_ + 1) {  // one row inserted
            beginInsertRows({}, first, first);
            rows_ = rows;
            endInsertRows();
            return;
        }
        if (rows == rows_ - 1 && first < rows_) {  // one row removed
            beginRemoveRows({}, first, first);
            rows_ = rows;
            endRemoveRows();
            return;
        }
    }
    // A changed column count, a first outside 0 to rows_, or a count that fits none of the cases
    // above cannot be told as one insert or removal, so the view rereads everything.
    beginResetModel();
    rows_ = rows;
    columns_ = columns;
    endResetModel();
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    // The QPointer becomes null when the dataset is destroyed, while rows_ and columns_ keep their
    // old values, so the counts alone would not guard the reads below.
    if (!dataSet_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_)
        return {};
    switch (role) {
    case Qt::DisplayRole: return dataSet_->RowDisplayText(index.row(), index.column());
    case NullRole: return dataSet_->RowValue(index.row(), index.column()).isNull();
    case FieldTypeRole: return int(dataSet_->FieldDef(index.column()).DataType);
    default: return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !dataSet_)
        return {};
    if (orientation == Qt::Horizontal)
        return section < columns_ ? QVariant(dataSet_->FieldDef(section).Name) : QVariant();
    return {};
}

bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && dataSet_ && dataSet_->State() != TDataSetState::Inactive && !dataSet_->AllRowsRead();
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        dataSet_->FetchMore();
}

} // namespace vx::client
