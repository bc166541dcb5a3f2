// VerantixCfg: changes the repository and security database connection of an installed client
// or processing server through the set-up wizard in its configuration mode.
#include "client/common/widgets/fcPrompter.h"
#include "platform/vxCryptoLibrary.h"
#include "platform/vxPaths.h"
#include "platform/vxProgramOptions.h"
#include "setup/ucConfigProgram.h"
#include "setup/widgets/fcOptions.h"
#include "setup/widgets/fcSetConfig.h"

#include <QApplication>

int main(int argc, char **argv)
{
    vx::platform::KeepCryptoLibraryUntilExit();
    // --help and --version answer before the window system is needed.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const vx::platform::TProgramUsage usage{
        QStringLiteral("VerantixCfg"),
        QStringLiteral("Usage: VerantixCfg \n"
                       "Changes the repository and security database connection of the client or the\n"
                       "processing server installed on this machine, in a window.\n\n"
                       "  -h, --help     Show this help and exit.\n"
                       "  -V, --version  Show the version and exit.\n"),
        0};
    if (const auto answered = vx::platform::AnswerProgramOptions(arguments, usage))
        return *answered;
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
