// filehop: the process plug-in that fetches a template's input files before the job and
// removes the working copies after it.
#include "plugins/filehop/ucFileHop.h"
#include "plugins/support/ucProcessPluginCall.h"

using vx::plugins::TFileHop;
using vx::plugins::TProcessCall;

VX_PROCESS_PLUGIN_EXPORTS([](const TProcessCall &call) { TFileHop(call).StartProcess(); },
                          [](const TProcessCall &call) { TFileHop(call).EndProcess(); })
