// Verantix: the client program.
#include "client/program/VerantixProgram.h"

int main(int argc, char **argv)
{
    return vx::client::VerantixMain(argc, argv);
}
