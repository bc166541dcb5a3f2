#include "JobWindows.h"

#include "client/shell/widgets/WindowRegistry.h"
#include "fcJobQue.h"

namespace vx::client {

void RegisterJobWindows(TWindowRegistry &registry)
{
    // The job queue window
    registry.registerWindow(QStringLiteral("Tfc_JobQue"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_JobQue(context, parent);
    });
}

} // namespace vx::client
