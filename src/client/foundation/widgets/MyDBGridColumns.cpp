#include "client/foundation/widgets/MyDBGridColumns.h"

#include "client/common/ucGridServices.h"
#include "client/common/widgets/MyDBGrid.h"

#include <QHeaderView>
#include <algorithm>

namespace vx::client {

namespace {

// The sort marker a title ends with; empty when none.
QString sortMarkerOf(const QString &title)
{
    return title.endsWith(kSortUpMarker) ? kSortUpMarker : title.endsWith(kSortDownMarker) ? kSortDownMarker : QString();
}

} // namespace

int TMyDBGridColumns::ColumnCount() const
{
    return grid_.model() ? grid_.model()->columnCount() : 0;
}

TKColumnLayout TMyDBGridColumns::ColumnLayout(int column) const
{
    const QHeaderView &header = *grid_.horizontalHeader();
    TKColumnLayout c;
    c.Name = grid_.ColumnFieldName(column);
    const QString title = grid_.ColumnTitle(column);
    c.Caption = RemoveSortMarkers(title);
    const QString marker = sortMarkerOf(title);
    c.SortOrder = marker.isEmpty() ? 0 : marker == kSortUpMarker ? 1 : 2;
    c.Visible = !grid_.isColumnHidden(column);
    // The position among the visible columns on screen; a hidden column keeps the place it
    // would take when shown.
    c.Index = 0;
    for (int other = 0; other < ColumnCount(); ++other)
        if (other != column && !grid_.isColumnHidden(other) && header.visualIndex(other) < header.visualIndex(column))
            ++c.Index;
    c.Width = grid_.columnWidth(column); // 0 while hidden
    return c;
}

int TMyDBGridColumns::FindColumn(const QString &name) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (grid_.ColumnFieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TMyDBGridColumns::RemoveAllColumns()
{
    for (int i = 0; i < ColumnCount(); ++i)
        grid_.setColumnHidden(i, true);
}

void TMyDBGridColumns::SetColumnCaption(int column, const QString &caption)
{
    // The marker of the grid's present sort stays on its column.
    grid_.SetColumnTitle(column, caption + sortMarkerOf(grid_.ColumnTitle(column)));
}

void TMyDBGridColumns::SetColumnVisible(int column, bool visible)
{
    grid_.setColumnHidden(column, !visible);
}

void TMyDBGridColumns::SetColumnWidth(int column, int width)
{
    // A hidden column reports no width; it keeps the one it had for when it is shown again.
    if (!grid_.isColumnHidden(column))
        grid_.setColumnWidth(column, width);
}

void TMyDBGridColumns::EndLayoutLoad()
{
    // The visible columns take the places the layout asked for (ties and columns the layout did
    // not name keep their order on screen after them), the hidden ones follow.
    QHeaderView &header = *grid_.horizontalHeader();
    std::vector<int> order(static_cast<size_t>(ColumnCount()));
    for (int i = 0; i < ColumnCount(); ++i)
        order[size_t(i)] = header.logicalIndex(i);
    auto key = [&](int column) {
        const int place = grid_.isColumnHidden(column) ? 1 : 0;
        return std::pair(place, place == 0 ? indexes_.value(column, ColumnCount()) : 0);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    for (int visual = 0; visual < int(order.size()); ++visual)
        header.moveSection(header.visualIndex(order[size_t(visual)]), visual);
    indexes_.clear();
}

} // namespace vx::client
