/*
 * Reaches the session through a checked cast: an unset property or an object of another class
 * gives null.
 */
#include "MappingHandOver.h"

#include "client/templates/widgets/fcConfig.h"

namespace vx::client {

TConfigSession *SessionOf(const QVariant &templateWindow)
{
    auto *window = qobject_cast<Tfc_Config *>(templateWindow.value<QObject *>());
    return window ? &window->Session() : nullptr;
}

} // namespace vx::client
