/*
 * Looks the position up in a fixed table: the start position 9 gives 110, while -1 or 11 gives
 * 120.
 */
#include "ucJobQueueChart.h"

#include <array>

namespace vx::client {

int JobChartZoomWidth(int position)
{
    static constexpr std::array<int, 11> widths{10, 20, 35, 45, 55, 65, 75, 85, 95, 110, 120};
    return position >= 0 && position < int(widths.size()) ? widths[size_t(position)] : 120;
}

} // namespace vx::client
