#pragma once
// What the administration windows share: the look of their lists (the main window's first
// colour scheme on the fixed cells and titles, rows 20 high, only the listed columns, in their
// order, with their titles and widths) and the way a button's command shows its error.
#include "client/common/ucGridServices.h"

#include <functional>
#include <vector>

namespace vx::client {

class TMyDBGrid;

void ShowAdminGrid(TMyDBGrid *grid, const std::vector<TGridColumnInfo> &columns);
// Runs a command; an error is shown in the error box, as the application's default display
// shows it.
void RunShowingError(const std::function<void()> &command);

} // namespace vx::client
