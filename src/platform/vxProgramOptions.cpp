/*
 * Answers a help request, a version request or a refused argument on the command line before a
 * program begins its work. The caller passes its arguments with a usage record, which DaemonUsage
 * can build for a service; an empty result means go on, a number is the exit status.
 */
#include "vxProgramOptions.h"

#include <cstdio>

namespace vx::platform {

namespace {

void write(FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

} // namespace

QString ProductVersion()
{
    return QStringLiteral("12.0.0");
}

TProgramUsage DaemonUsage(const QString &program, const QString &what)
{
    return {program,
            QStringLiteral("Usage: ") + program + QStringLiteral(" [SUFFIX]\n") + what
                + QStringLiteral("It runs in the foreground until SIGTERM or SIGINT.\n"
                                 "SUFFIX: an instance suffix appended to the service's names.\n"
                                 "The repository and the folders come from the server's configuration\n"
                                 "(VERANTIX_ROOT and VERANTIX_MACHINE_NAME are read from the environment).\n\n"
                                 "  -h, --help     Show this help and exit.\n"
                                 "  -V, --version  Show the version and exit.\n"),
            1};
}

std::optional<int> AnswerProgramOptions(const QStringList &arguments, const TProgramUsage &u)
{
    // The first entry is the program's own name; a list holding nothing more leaves no arguments
    // to check.
    const QStringList args = arguments.mid(1);
    // Help and version are looked for among all arguments before any is refused, so "--bad -h"
    // still prints the help with status 0. When both are given, the earlier one is answered.
    for (const QString &a : args) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            write(stdout, u.usage);
            return 0;
        }
        if (a == QLatin1String("--version") || a == QLatin1String("-V")) {
            write(stdout, u.program + QLatin1Char(' ') + ProductVersion() + QLatin1Char('\n'));
            return 0;
        }
    }
    if (u.maxArguments < 0)
        return std::nullopt;
    for (const QString &a : args)
        if (a.startsWith(QLatin1Char('-'))) {
            write(stderr, u.program + QStringLiteral(": unknown option ") + a + QLatin1Char('\n') + u.usage);
            return 2;
        }
    // With a maximum of 1, "A" passes, while "A B" is refused with status 2.
    if (args.size() > u.maxArguments) {
        write(stderr, u.program + QStringLiteral(": too many arguments\n") + u.usage);
        return 2;
    }
    return std::nullopt;
}

} // namespace vx::platform
