// Verantix: the client program.
#include "client/program/VerantixProgram.h"
#include "platform/vxCryptoLibrary.h"

// Makes the crypto library stay until exit before the client starts; VerantixMain's result is the
// exit code.
int main(int argc, char **argv)
{
    vx::platform::KeepCryptoLibraryUntilExit();
    return vx::client::VerantixMain(argc, argv);
}
