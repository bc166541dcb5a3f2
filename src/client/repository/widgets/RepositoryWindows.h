#pragma once
// Registers the template maintenance windows with the window registry, so that the main window
// opens them by class name: the bulk change, the recycle bin, the two action logs and the
// template shortcuts.
namespace vx::client {

class TWindowRegistry;

void RegisterRepositoryWindows(TWindowRegistry &registry);

} // namespace vx::client
