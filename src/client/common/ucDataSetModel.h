#pragma once
// TDataSetModel: a dataset as a table for the data grid. It shows the rows the dataset holds
// and asks for the next block when the view scrolls near the end (canFetchMore/fetchMore), so a
// grid over a large result reads only what it shows.
#include "ucQueryDataSet.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace vx::client {

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A null value, for grids that shade null cells.
    static constexpr int NullRole = Qt::UserRole + 1;
    // The field's TFieldType.
    static constexpr int FieldTypeRole = Qt::UserRole + 2;

    explicit TDataSetModel(QObject *parent = nullptr);
    void SetDataSet(TQueryDataSet *dataSet);
    TQueryDataSet *DataSet() const { return dataSet_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void rowsChanged(int first);
    QPointer<TQueryDataSet> dataSet_;
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace vx::client
