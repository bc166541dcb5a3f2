#pragma once
// TMyDBGridExport: a data grid as the delimited export sees it: its dataset, its columns in the
// order the user arranged them (titles without the sort marker), and the control kept from the
// user, repainted and shown busy around the export.
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/ucExportToFile.h"

namespace vx::client {

class TMyDBGridExport : public TExportGrid {
public:
    explicit TMyDBGridExport(TMyDBGrid &grid) : grid_(grid) {}

    TQueryDataSet *DataSet() const override { return grid_.DataSet(); }
    std::vector<TExportColumn> Columns() const override;
    void SetControlEnabled(bool enabled) override;
    void Refresh() override;
    void SetBusy(bool busy) override;

private:
    TMyDBGrid &grid_;
    bool busy_ = false;
};

} // namespace vx::client
