#pragma once
// Registers the mapping editor's windows (rule editor, rule dialog, rule list and the script and
// SQL editors) with the window registry under their class names.
namespace vx::client {

class TWindowRegistry;

void RegisterMappingWindows(TWindowRegistry &registry);

} // namespace vx::client
