#pragma once
// The Verantix client program: the windows every area registers by class name, the prompter and
// the printer the windows use, and the start-up road to the main window and its message loop.
// The program's main only calls VerantixMain; a whole-client test that owns its application
// object calls RunVerantix once per client session.
#include <QStringList>

namespace vx::client {

class TWindowRegistry;

// Registers the windows of every area of the client in `registry`.
void RegisterClientWindows(TWindowRegistry &registry);

// Runs the client on the running client application (a TClientApplication): registers the
// windows, installs the widget prompter and the printer canvas, and runs the start-up road.
// arguments: the command line without the program name. The result is the program's exit code.
int RunVerantix(const QStringList &arguments);

// The program's entry: makes the client application and runs the client on it.
int VerantixMain(int argc, char **argv);

} // namespace vx::client
