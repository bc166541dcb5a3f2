#pragma once
// The column layout of a TMyDBGrid: its columns are its dataset's fields, named by field name.
// The grid cannot gain or lose fields, so a layout's columns the grid lacks are skipped and
// "starting afresh" hides every column before the layout shows its own. The grid has no column
// colours (saved as clNone) and its sort order is its query's, so loading leaves both alone; the
// saved sort order is read from the title's marker.
#include "client/foundation/ucGridColumnLayouts.h"

#include <QHash>

namespace vx::client {

class TMyDBGrid;

class TMyDBGridColumns : public TKGridColumnsLayout {
public:
    explicit TMyDBGridColumns(TMyDBGrid &grid) : grid_(grid) {}

protected:
    int ColumnCount() const override;
    TKColumnLayout ColumnLayout(int column) const override;
    int FindColumn(const QString &name) const override;
    int AddColumn() override { return -1; }
    void RemoveAllColumns() override;
    void BeginLayoutLoad() override { indexes_.clear(); }
    void EndLayoutLoad() override;
    void SetColumnName(int, const QString &) override {}
    void SetColumnIndex(int column, int index) override { indexes_[column] = index; }
    void SetColumnCaption(int column, const QString &caption) override;
    void SetColumnColor(int, int) override {}
    void SetColumnSortOrder(int, int) override {}
    void SetColumnVisible(int column, bool visible) override;
    void SetColumnWidth(int column, int width) override;

private:
    TMyDBGrid &grid_;
    QHash<int, int> indexes_; // the positions a loading layout asks for
};

} // namespace vx::client
