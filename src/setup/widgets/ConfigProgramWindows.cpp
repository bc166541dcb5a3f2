/*
 * Runs the configuration program from its command line: it answers the options that need no
 * window, then creates the application, checks what is installed and opens the wizard in its
 * configuration mode. The exit status comes from the option answer or from the function given to
 * RunWindowedProgram().
 */
#include "ConfigProgramWindows.h"

#include "client/common/widgets/WindowedProgram.h"
#include "fcOptions.h"
#include "fcSetConfig.h"
#include "platform/vxPaths.h"
#include "platform/vxProgramOptions.h"
#include "setup/ucConfigProgram.h"

#include <QApplication>

namespace vx::setup {

int RunConfigProgram(int argc, char **argv)
{
    // --help and --version answer before the window system is needed.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const platform::TProgramUsage usage{
        QStringLiteral("VerantixCfg"),
        QStringLiteral("Usage: VerantixCfg \n"
                       "Changes the repository and security database connection of the client or the\n"
                       "processing server installed on this machine, in a window.\n\n"
                       "  -h, --help     Show this help and exit.\n"
                       "  -V, --version  Show the version and exit.\n"),
        0};
    // An answered option returns its own status before QApplication exists, since creating that
    // without a display would end the process.
    if (const auto answered = platform::AnswerProgramOptions(arguments, usage))
        return *answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(TConfigProgram::ApplicationTitle());
    return client::RunWindowedProgram([] {
        const QString folder = platform::executableFolder();
        // The progress window is created first and so destroyed last: the start and the wizard
        // both report through it.
        Tfc_Options progress(nullptr, folder);
        TConfigProgram program(folder);
        if (!program.Start(progress))
            return 1;  // not installed: told in a message, and nothing was configured
        Tfc_SetConfig wizard(progress, nullptr);
        wizard.setProgramFolder(folder);
        wizard.showModal(TSetupMode::Configuration, QStringLiteral("OK"), QString());
        // showModal() returns nothing, so closing the wizard without changes gives 0 as well.
        return 0;
    });
}

} // namespace vx::setup
