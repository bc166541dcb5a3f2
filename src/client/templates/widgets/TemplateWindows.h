#pragma once
// Registers the template editor's windows with the window registry, so that the main window's
// New, Edit and View open the template window by its class name.
namespace vx::client {

class TWindowRegistry;

void RegisterTemplateWindows(TWindowRegistry &registry);

} // namespace vx::client
