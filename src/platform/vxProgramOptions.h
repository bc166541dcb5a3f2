#pragma once
// The options every program of the suite answers the same way before it starts anything:
// --help (-h) prints the usage text and --version (-V) the program's name and version, both to
// standard output with exit status 0.
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::platform {

// The suite's version, as every program reports it.
QString ProductVersion();

struct TProgramUsage {
    QString program;   // "VerantixSvc"
    QString usage;     // the whole help text, ending with a line break
    // A program whose arguments are positional only (the daemons' instance suffix): more than
    // this many arguments, or one beginning with "-", is refused with the usage text on
    // standard error and exit status 2. -1: the program checks its other arguments itself.
    int maxArguments = -1;
};

// The usage of a service daemon ("VerantixSvc [SUFFIX]"): what (one line or more, each ending
// with a line break) says what it is; it takes the instance suffix only.
TProgramUsage DaemonUsage(const QString &program, const QString &what);

// The exit status when the command line was answered here (help, version or a refused
// argument); nothing when the program should go on.
std::optional<int> AnswerProgramOptions(const QStringList &arguments, const TProgramUsage &usage);

} // namespace vx::platform
