/*
 * Registers a factory that builds the settings dialog by class name from the shell context.
 */
#include "TemplateDialogs.h"

#include "fcDBConfig.h"
#include "client/shell/ucMainState.h"
#include "platform/vxError.h"

namespace vx::client {

void RegisterTemplateDialogs(TWindowRegistry &registry)
{
    registry.registerWindow(QStringLiteral("Tfc_DBConfig"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        // The dialog takes the connection by dereferencing it, so null must stop here; a missing
        // state only empties the server list.
        if (!context.dm)
            throw EVxError(QStringLiteral("The settings dialog needs the repository connection"));
        return new Tfc_DBConfig(*context.dm, context.state ? context.state->lsOLEDBSQLServers : QStringList(), parent);
    });
}

} // namespace vx::client
