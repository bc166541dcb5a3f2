#pragma once
// The top of a program with windows. An error that escapes its body would otherwise end the
// process in an abort with its text on a standard error nobody sees (a desktop entry starts it
// without a terminal): it is shown in the suite's error box, written to standard error as well,
// and the program ends with the status 1.
#include <functional>

namespace vx::client {

// Needs the program's QApplication. Installs the suite's prompter for the body; a body that
// installs its own may do so. Returns the body's status, or 1 after an escaped error.
int RunWindowedProgram(const std::function<int()> &body);

} // namespace vx::client
