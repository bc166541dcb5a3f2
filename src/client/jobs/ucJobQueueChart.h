#pragma once
// The job queue window's chart of linked jobs: the shared chart builder's settings for the
// immediate jobs, and the zoom bar's column widths.
#include "client/shell/ucJobChartBuilder.h"

namespace vx::client {

// Immediate jobs; parallel members from the queue and the journal, every member drawn; the
// closing bracket only before a template's serial successor; a group's band counts its main row.
TJobChartOptions JobQueueChartOptions();

// The chart's column width for a zoom bar position (0 to 10); any other position gives 120.
int JobChartZoomWidth(int position);
inline constexpr int kJobChartZoomStart = 9;

} // namespace vx::client
