#pragma once
// The reference-list windows under the class names the main window's commands open.
namespace vx::client {

class TWindowRegistry;

void RegisterRefdataWindows(TWindowRegistry &registry);

} // namespace vx::client
