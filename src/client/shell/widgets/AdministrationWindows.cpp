/*
 * Hands the window registry three class names, each with a factory that makes a new window from
 * the shell context and parent it is given, so that callers can open these windows by name without
 * including their headers.
 */
#include "AdministrationWindows.h"

#include "WindowRegistry.h"
#include "fcEngineConfig.h"
#include "fcJobManagers.h"
#include "fcServers.h"

namespace vx::client {

void RegisterAdministrationWindows(TWindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("Tfc_Servers"),
                            [](const TShellContext &c, QWidget *parent) -> QWidget * { return new Tfc_Servers(c, parent); });
    registry.registerWindow(QStringLiteral("Tfc_JobManagers"), [](const TShellContext &c, QWidget *parent) -> QWidget * {
        return new Tfc_JobManagers(c, parent);
    });
    registry.registerWindow(QStringLiteral("Tfc_EngineConfig"), [](const TShellContext &c, QWidget *parent) -> QWidget * {
        return new Tfc_EngineConfig(c, parent);
    });
}

} // namespace vx::client
