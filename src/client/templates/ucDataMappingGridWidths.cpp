/*
 * Computes column widths by subtraction, without any state; on a very narrow grid the minimum wins
 * over the space left.
 */
#include "ucDataMappingGridWidths.h"

#include <algorithm>

namespace vx::client {

int TDataMappingGridWidths::SequenceDescription(int gridWidth, int otherColumns, bool verticalScrollBar)
{
    // Width 400 with 250 taken gives 125 beside a scroll bar and 147 without.
    return std::max(kMinimumWidth, gridWidth - otherColumns - (verticalScrollBar ? 25 : 3));
}

TDestTableGridWidths TDataMappingGridWidths::DestinationTables(bool fileDestination, int gridWidth, int tableWidth,
                                                               int methodWidth, int purgeWidth, bool open,
                                                               int rowCount)
{
    TDestTableGridWidths w;
    const int left = gridWidth - tableWidth - methodWidth - purgeWidth;
    w.fileNameShown = fileDestination;
    int rule = left;
    if (fileDestination) {
        // With 601 left, both columns get 300; three rows in an open data set then cut the rule
        // column to 277.
        w.fileName = std::max(kMinimumWidth, left / 2);
        rule = left / 2;
    }
    if (open)
        rule -= rowCount < 2 ? 5 : 23;
    w.processingRule = std::max(kMinimumWidth, rule);
    return w;
}

} // namespace vx::client
