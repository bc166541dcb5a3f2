#pragma once
// The captions a person sees in a data grid: the shown columns' titles, left to right.
#include "client/common/widgets/MyDBGrid.h"

#include <QHeaderView>
#include <QStringList>

namespace vxtest {

inline QStringList ShownColumnTitles(const vx::client::TMyDBGrid *grid)
{
    QStringList titles;
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            titles << grid->ColumnTitle(header->logicalIndex(visual));
    return titles;
}

} // namespace vxtest
