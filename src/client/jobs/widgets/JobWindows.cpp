/*
 * Fills the window registry with one factory per job window, keyed by the class name under which
 * other code asks for it. Registration creates no window: each lambda runs later, with the shell
 * context and parent of that request, and returns a new widget. Windows that are handed the
 * registry as well can use it to reach others by name.
 */
#include "JobWindows.h"

#include "client/shell/widgets/WindowRegistry.h"
#include "fcJobJnl.h"
#include "fcJobPriority.h"
#include "fcJobQue.h"
#include "fcJobSrcParams.h"
#include "fcParamPrompt.h"
#include "fcRunViews.h"
#include "fcSystem_log.h"
#include "fc_Progress.h"
#include "fcSchedule.h"
#include "fcSystemMonitor.h"

namespace vx::client {

// Several lambdas capture the registry by reference and use it after this function has returned,
// so it must outlive any call to the factories stored in it.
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
    // This key and Tfc_SubProcParams lead to the same class, Tfc_ParamPrompt; only the prompt kind
    // tells them apart. The shell context is not passed on to either.
    registry.registerWindow(QStringLiteral("Tfc_ExtParams"), [](const TShellContext &, QWidget *parent) -> QWidget * {
        return new Tfc_ParamPrompt(TPromptKind::Sql, parent);
    });
    registry.registerWindow(QStringLiteral("Tfc_SubProcParams"), [](const TShellContext &, QWidget *parent) -> QWidget * {
        return new Tfc_ParamPrompt(TPromptKind::Procedure, parent);
    });
    // The job histories, the views of one run and the processing log
    registry.registerWindow(QStringLiteral("Tfc_JobJnl"), [&registry](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_JobJnl(context, parent, &registry);
    });
    registry.registerWindow(QStringLiteral("Tfc_SchJobJnl"), [&registry](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_SchJobJnl(context, parent, &registry);
    });
    // The keys from here to Tfc_DestDBEcept are the five names TRunViews::ClassName returns. A key
    // changed on one side has to change on the other.
    registry.registerWindow(QStringLiteral("Tfc_DestFiles"), [&registry](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_DestFiles(context, parent, &registry);
    });
    registry.registerWindow(QStringLiteral("Tfc_Rejected"), [&registry](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_Rejected(context, parent, &registry);
    });
    registry.registerWindow(QStringLiteral("Tfc_DestRejected"), [&registry](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_DestRejected(context, parent, &registry);
    });
    registry.registerWindow(QStringLiteral("Tfc_OutboundErr"), [&registry](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_OutboundErr(context, parent, &registry);
    });
    registry.registerWindow(QStringLiteral("Tfc_DestDBEcept"), [&registry](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_DestDBEcept(context, parent, &registry);
    });
    registry.registerWindow(QStringLiteral("Tfc_JobSrcParams"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_JobSrcParams(context, parent);
    });
    registry.registerWindow(QStringLiteral("Tfc_System_log"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new Tfc_System_log(context, parent);
    });
    // This key has no underscore after Tfc, unlike the others here, and a request has to spell it
    // the same way.
    registry.registerWindow(QStringLiteral("TfcProgress"), [](const TShellContext &context, QWidget *parent) -> QWidget * {
        return new TfcProgress(context, parent);
    });
}

} // namespace vx::client
