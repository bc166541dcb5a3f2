#pragma once
// The installer's windows, created at its start in this order and living until it ends: the
// main window (the application's main form), the progress window the steps report through,
// and the set-up wizard that the main window opens for each choice.
#include "fcMain.h"
#include "fcOptions.h"
#include "fcSetConfig.h"

#include <QString>

namespace vx::setup {

class TInstallerWindows {
public:
    // programFolder: the setup program's folder (the setup medium, the pointer file and
    // "dontcheck.cfg").
    explicit TInstallerWindows(const QString &programFolder);

    static QString ApplicationTitle() { return QStringLiteral("Verantix Installer"); }

    Tfc_Main fc_Main;
    Tfc_Options fc_Options;
    Tfc_SetConfig fc_SetConfig;
};

// Install without options: the windows, until the main window is closed. Without a display
// it says so and returns 2, as for any other unusable command line.
int RunInstallerWindows(int argc, char **argv);

} // namespace vx::setup
