// QuorvaleOracleFusionRpt: the process plug-in that downloads reports from a BI Publisher
// server into files before a job reads them; it has nothing to do after the job. A job being
// suspended cancels a running download through cancel_process.
#include "plugins/oraclereport/ucOracleReportPlugin.h"
#include "plugins/support/ucProcessPluginCall.h"

using vx::plugins::TProcessCall;

VX_PROCESS_PLUGIN_EXPORTS([](const TProcessCall &call) { vx::plugins::RunOracleReports(call); },
                          [](const TProcessCall &) {})

VX_PLUGIN_EXPORT int32_t cancel_process(int32_t jobId, int32_t runSeq)
{
    try {
        vx::plugins::CancelOracleReports(jobId, runSeq);
        return 0;
    } catch (...) {
        return -1;
    }
}
