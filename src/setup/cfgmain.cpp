// VerantixCfg: changes the repository and security database connection of an installed client
// or processing server through the set-up wizard in its configuration mode.
#include "platform/vxCryptoLibrary.h"
#include "setup/widgets/ConfigProgramWindows.h"

int main(int argc, char **argv)
{
    vx::platform::KeepCryptoLibraryUntilExit();
    return vx::setup::RunConfigProgram(argc, argv);
}
