#pragma once
// The print engine's view of the client's data grid: its columns (title, alignment, field,
// visibility, width, the reference text's width in the grid's font) and its data set's rows.
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/ucPrintGridSource.h"

namespace vx::client {

class TMyDBGridPrintSource : public TPrintGridSource {
public:
    explicit TMyDBGridPrintSource(TMyDBGrid &grid) : FGrid(grid) {}

    std::vector<TPrintGridColumn> Columns() const override;
    int RowCount() const override;
    QString FieldText(int row, const QString &fieldName) const override;
    int CurrentRow() const override;
    void SetCurrentRow(int row) override;
    void DisableControls() override;
    void EnableControls() override;

private:
    TQueryDataSet &DataSet() const;
    TMyDBGrid &FGrid;
};

} // namespace vx::client
