// VerantixCfg: changes the repository and security database connection of an installed client
// or processing server through the set-up wizard in its configuration mode.
#include "client/common/widgets/fcPrompter.h"
#include "platform/vxPaths.h"
#include "setup/ucConfigProgram.h"
#include "setup/widgets/fcOptions.h"
#include "setup/widgets/fcSetConfig.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(vx::setup::TConfigProgram::ApplicationTitle());
    vx::client::TWidgetPrompter prompter;
    vx::client::SetPrompter(&prompter);
    const QString folder = vx::platform::executableFolder();
    vx::setup::Tfc_Options progress(nullptr, folder);
    vx::setup::TConfigProgram program(folder);
    if (!program.Start(progress))
        return 0;
    vx::setup::Tfc_SetConfig wizard(progress, nullptr);
    wizard.setProgramFolder(folder);
    wizard.showModal(vx::setup::TSetupMode::Configuration, QStringLiteral("OK"), QString());
    vx::client::SetPrompter(nullptr);
    return 0;
}
