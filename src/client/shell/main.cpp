// Verantix: the client program. It installs the client's application object (errors that escape
// a window's handler are shown in the error box), prints through the printer, registers the
// windows the commands open by class name, and runs the start-up road to the main window.
#include "client/common/widgets/fcPrompter.h"
#include "client/foundation/widgets/ClientApplication.h"
#include "client/foundation/widgets/PrinterCanvas.h"
#include "client/jobs/widgets/JobWindows.h"
#include "client/repository/widgets/RepositoryWindows.h"
#include "client/shell/ucClientStartup.h"
#include "client/shell/widgets/AdministrationWindows.h"
#include "client/shell/widgets/ClientStartupWindows.h"
#include "client/shell/widgets/SystemWindows.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/mapping/widgets/MappingWindows.h"
#include "client/refdata/widgets/RefdataWindows.h"
#include "client/templates/widgets/TemplateWindows.h"

int main(int argc, char **argv)
{
    vx::client::TClientApplication app(argc, argv);
    vx::client::TWidgetPrompter prompter;
    vx::client::SetPrompter(&prompter);
    vx::client::TPrinterCanvas::UseForPrintEngine();

    // Each area of the client registers the windows it opens by class name here.
    vx::client::TWindowRegistry &registry = vx::client::TWindowRegistry::instance();
    vx::client::RegisterAdministrationWindows(registry);
    vx::client::RegisterSystemWindows(registry);
    vx::client::RegisterTemplateWindows(registry);
    // the job windows
    vx::client::RegisterJobWindows(registry);
    vx::client::RegisterRepositoryWindows(registry);
    vx::client::RegisterMappingWindows(registry);
    vx::client::RegisterRefdataWindows(registry);

    vx::client::TMainState state;
    vx::client::TClientStartupWindows windows(state, registry);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    vx::client::TClientStartup startup(windows, state, arguments);
    const int exitCode = startup.Run();
    vx::client::SetPrompter(nullptr);
    return exitCode;
}
