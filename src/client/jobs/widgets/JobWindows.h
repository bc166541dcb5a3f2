#pragma once
// The job windows the main window and the other windows open by class name.
namespace vx::client {

class TWindowRegistry;

// "Tfc_JobQue" (the job queue window).
void RegisterJobWindows(TWindowRegistry &registry);

} // namespace vx::client
