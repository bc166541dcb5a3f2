#include "JobWindows.h"

#include "client/shell/widgets/WindowRegistry.h"
#include "fcJobPriority.h"
#include "fcJobQue.h"
#include "fcParamPrompt.h"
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
    // The submission's priority dialog and parameter prompts
    registry.registerWindow(QStringLiteral("Tfc_JobPriority"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_JobPriority(context, parent);
    });
    registry.registerWindow(QStringLiteral("Tfc_ExtParams"), [](const TShellContext &, QWidget *parent) -> QWidget * {
        return new Tfc_ParamPrompt(TPromptKind::Sql, parent);
    });
    registry.registerWindow(QStringLiteral("Tfc_SubProcParams"), [](const TShellContext &, QWidget *parent) -> QWidget * {
        return new Tfc_ParamPrompt(TPromptKind::Procedure, parent);
    });
}

} // namespace vx::client
