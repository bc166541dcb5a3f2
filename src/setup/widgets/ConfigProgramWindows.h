#pragma once
// VerantixCfg: the set-up wizard in its configuration mode, after the configuration program's
// start has found what this machine has installed.
namespace vx::setup {

// The whole program from its command line: --help and --version answer without a display; an
// error that stops it (a configuration it may not read) is shown in the error box and gives the
// status 1.
int RunConfigProgram(int argc, char **argv);

} // namespace vx::setup
