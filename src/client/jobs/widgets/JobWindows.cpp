#include "JobWindows.h"

#include "client/shell/widgets/WindowRegistry.h"
#include "fcJobQue.h"
#include "fcSchedule.h"
#include "fcSystemMonitor.h"

namespace vx::client {

void RegisterJobWindows(TWindowRegistry &registry)
{
    // The job queue window
    registry.registerWindow(QStringLiteral("Tfc_JobQue"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_JobQue(context, parent);
    });
    // Job Details and the schedule dialog
    registry.registerWindow(QStringLiteral("Tfc_SystemMonitor"), [&registry](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_SystemMonitor(context, parent, &registry);
    });
    registry.registerWindow(QStringLiteral("Tfc_Schedule"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_Schedule(context, parent);
    });
}

} // namespace vx::client
