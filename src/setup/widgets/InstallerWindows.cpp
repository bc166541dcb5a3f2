#include "InstallerWindows.h"

#include "client/common/widgets/WindowedProgram.h"
#include "platform/vxPaths.h"

#include <QApplication>

#include <cstdio>

namespace vx::setup {

TInstallerWindows::TInstallerWindows(const QString &programFolder)
    : fc_Main(InitialConfigFileIn(programFolder)), fc_Options(nullptr, programFolder), fc_SetConfig(fc_Options, &fc_Main)
{
    fc_SetConfig.setProgramFolder(programFolder);
    fc_Main.setWizard(&fc_SetConfig, &fc_Options);
}

namespace {

// Qt ends the process when no window system answers; the installer tells the administrator
// how to go on instead.
bool DisplayAvailable()
{
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return false;
}

} // namespace

int RunInstallerWindows(int argc, char **argv)
{
    if (!DisplayAvailable()) {
        std::fputs("Error: the installer's window needs a display; give options to install unattended "
                   "(Install --help lists them)\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(TInstallerWindows::ApplicationTitle());
    // The configuration folders that cannot be found or read end it with their error shown.
    return client::RunWindowedProgram([&app] {
        TInstallerWindows windows(platform::executableFolder());
        windows.fc_Main.show();
        return app.exec();
    });
}

} // namespace vx::setup
