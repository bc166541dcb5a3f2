#include "MappingWindows.h"

#include "client/shell/widgets/WindowRegistry.h"

namespace vx::client {

void RegisterMappingWindows(TWindowRegistry &registry)
{
    // the rule editor, its dialogs, the rule dialog and the rule list
    Q_UNUSED(registry);
}

} // namespace vx::client
