#pragma once
// Registers the administration windows other parts open by class name: the processing
// servers, the job managers and the engine parameters.
namespace vx::client {

class TWindowRegistry;

void RegisterAdministrationWindows(TWindowRegistry &registry);

} // namespace vx::client
