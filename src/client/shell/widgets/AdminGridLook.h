#pragma once
// The look the administration windows give their lists: the main window's first colour scheme
// on the fixed cells and titles, rows 20 high, and only the listed columns, in their order, with
// their titles and widths.
#include "client/common/ucGridServices.h"

#include <vector>

namespace vx::client {

class TMyDBGrid;

void ShowAdminGrid(TMyDBGrid *grid, const std::vector<TGridColumnInfo> &columns);

} // namespace vx::client
