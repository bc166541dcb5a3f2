/*
 * Presents the data grid to the export, listing its columns by their place on screen while keeping
 * each one's dataset index.
 */
#include "MyDBGridExport.h"

#include <QGuiApplication>
#include <QHeaderView>

namespace vx::client {

std::vector<TExportColumn> TMyDBGridExport::Columns() const
{
    const std::vector<TGridColumnInfo> columns = grid_.Columns();
    const QHeaderView *header = grid_.horizontalHeader();
    std::vector<TExportColumn> shown;
    for (int visual = 0; visual < int(columns.size()); ++visual) {
        // If the user dragged column 2 to the front, visual 0 yields logical 2, so that column is
        // exported first.
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= int(columns.size()))
            continue;
        const TGridColumnInfo &column = columns[size_t(logical)];
        // The grid's column n shows the dataset's column n. The marker of the sorted column
        // decorates the title on screen only.
        shown.push_back({logical, RemoveSortMarkers(column.Title), column.Visible});
    }
    return shown;
}

void TMyDBGridExport::SetControlEnabled(bool enabled)
{
    grid_.setEnabled(enabled);
}

void TMyDBGridExport::Refresh()
{
    grid_.horizontalHeader()->viewport()->update();
    grid_.viewport()->update();
}

void TMyDBGridExport::SetBusy(bool busy)
{
    // Override cursors form a stack, so a repeated call must not push a second one or pop one that
    // was set elsewhere.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace vx::client
