/*
 * Brings the client up, from the process entry to the exit code. VerantixMain creates the
 * application object and hands the arguments to RunVerantix inside RunWindowedProgram. RunVerantix
 * then installs the prompter and printer canvas, fills the window registry and runs the start-up,
 * in that order.
 */
#include "VerantixProgram.h"

#include "client/common/widgets/WindowedProgram.h"
#include "client/common/widgets/fcPrompter.h"
#include "client/foundation/widgets/ClientApplication.h"
#include "client/foundation/widgets/PrinterCanvas.h"
#include "client/jobs/widgets/JobWindows.h"
#include "client/mapping/widgets/MappingWindows.h"
#include "client/refdata/widgets/RefdataWindows.h"
#include "client/repository/widgets/RepositoryWindows.h"
#include "client/shell/ucClientStartup.h"
#include "client/shell/widgets/AdministrationWindows.h"
#include "client/shell/widgets/ClientStartupWindows.h"
#include "client/shell/widgets/SystemWindows.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/widgets/TemplateWindows.h"

#include <QCoreApplication>

namespace vx::client {

void RegisterClientWindows(TWindowRegistry &registry)
{
    RegisterAdministrationWindows(registry);
    RegisterSystemWindows(registry);
    RegisterTemplateWindows(registry);
    RegisterJobWindows(registry);
    RegisterRepositoryWindows(registry);
    RegisterMappingWindows(registry);
    RegisterRefdataWindows(registry);
}

int RunVerantix(const QStringList &arguments)
{
    TWidgetPrompter prompter;
    SetPrompter(&prompter);
    TPrinterCanvas::UseForPrintEngine();

    TWindowRegistry &registry = TWindowRegistry::instance();
    RegisterClientWindows(registry);

    // The state is declared before the windows and the start-up that refer to it, so it is
    // destroyed after them.
    TMainState state;
    TClientStartupWindows windows(state, registry);
    TClientStartup startup(windows, state, arguments);
    const int exitCode = startup.Run();
    // The prompter is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    SetPrompter(nullptr);
    return exitCode;
}

int VerantixMain(int argc, char **argv)
{
    TClientApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // Qt puts the program name first, while RunVerantix expects only what follows it.
    arguments.removeFirst();
    return RunWindowedProgram([&arguments] { return RunVerantix(arguments); });
}

} // namespace vx::client
