// QuorvaleOracleFusionRpt: the process plug-in that downloads reports from a BI Publisher
// server into files before a job reads them; it has nothing to do after the job.
#include "plugins/oraclereport/ucOracleReportPlugin.h"
#include "plugins/support/ucProcessPluginCall.h"

using vx::plugins::TProcessCall;

VX_PROCESS_PLUGIN_EXPORTS([](const TProcessCall &call) { vx::plugins::RunOracleReports(call); },
                          [](const TProcessCall &) {})
