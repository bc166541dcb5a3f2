#pragma once
// Reference lists written as CSV files in the layout their import reads: the column titles,
// then one line per item, every value between double quotes (inner quotes doubled), UTF-8 with
// the byte-order mark, so that any spreadsheet or script reads every script's letters.
#include "ucMasterDetailStore.h"

#include "client/foundation/ucExportToFile.h"

#include <functional>

namespace vx::client {

// A list's columns with their titles, as a grid would show them, without a grid.
class TListExportGrid : public TExportGrid {
public:
    TListExportGrid(TQueryDataSet &dataSet, std::vector<TExportColumn> columns)
        : dataSet_(dataSet), columns_(std::move(columns))
    {
    }
    TQueryDataSet *DataSet() const override { return &dataSet_; }
    std::vector<TExportColumn> Columns() const override { return columns_; }
    void SetControlEnabled(bool) override {}
    void Refresh() override {}
    void SetBusy(bool) override {}

private:
    TQueryDataSet &dataSet_;
    std::vector<TExportColumn> columns_;
};

// The item columns of a family of lists and their titles ("From", "To"; "Item", "Description";
// the nine pattern columns).
QStringList ExportItemFields(TReferenceList list);
QStringList ExportItemTitles(TReferenceList list);

// The items of one list into a file (replaced); false when it could not be created.
bool ExportListItems(DbConnection &db, const TMasterDetailSpec &spec, double code, const QString &fileName);

// Every list of the family into the folder, one file per list named by the list and ".CSV";
// the number of files written. `fileWritten` runs after each file.
int ExportAllLists(DbConnection &db, const TMasterDetailSpec &spec, const QString &folder,
                   const std::function<void(int)> &fileWritten = {});

} // namespace vx::client
