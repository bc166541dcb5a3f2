#pragma once
// The job windows the main window and the other windows open by class name.
namespace vx::client {

class TWindowRegistry;

// "Tfc_JobQue" (the job queue window), "Tfc_SystemMonitor" (Job Details) and "Tfc_Schedule" (the
// schedule dialog).
void RegisterJobWindows(TWindowRegistry &registry);

} // namespace vx::client
