#pragma once
// The job queue window's chart of linked jobs: the zoom bar's column widths (the chart's cells
// come from the shared chart builder with JobQueueChartOptions()).
#include "client/shell/ucJobChartBuilder.h"

namespace vx::client {

// The chart's column width for a zoom bar position (0 to 10); any other position gives 120.
int JobChartZoomWidth(int position);
inline constexpr int kJobChartZoomStart = 9;

} // namespace vx::client
