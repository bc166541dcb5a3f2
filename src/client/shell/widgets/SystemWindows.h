#pragma once
// The system windows other parts of the client open by class name: the server e-mail settings
// ("Tfc_ServerEmail", hand-over "iServerCode"), the software update folder ("Tfc_SysParams"),
// the job affinity ("Tfc_SchJobAffinity": "iJobCode", "SvrAffinity", "JobAffinity") and job
// suspension ("Tfc_JobCntMgr": "iJobCode") windows, and the about box ("Tfc_About":
// "sDatabaseType", "sApplicationName").
#include "WindowRegistry.h"

namespace vx::client {

void RegisterSystemWindows(TWindowRegistry &registry);

} // namespace vx::client
