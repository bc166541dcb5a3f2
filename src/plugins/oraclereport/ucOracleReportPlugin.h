#pragma once
// The report plug-in's start_process: reads the proxy file and the configuration file, logs on
// to the report server, and downloads each configured report into its file.
#include "plugins/support/ucProcessPluginCall.h"

namespace vx::plugins {

void RunOracleReports(const TProcessCall &call);

// cancel_process: asks the running call of the job (and run sequence) to end; any thread.
void CancelOracleReports(int32_t jobId, int32_t runSeq);

// A password from a settings file: a value sealed by this installation (platform::SecretBox)
// is opened, any other value is taken as written.
QString ReadPasswordSetting(const QString &value);

} // namespace vx::plugins
