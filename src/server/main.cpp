// VerantixSvc [SUFFIX]: the processing service, run in the foreground (systemd starts it) and
// stopped by SIGTERM or SIGINT; running jobs are suspended at their next commit point.
#include "platform/vxDaemon.h"
#include "platform/vxProgramOptions.h"
#include "server/srvMain.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const vx::platform::TProgramUsage usage{
        QStringLiteral("VerantixSvc"),
        QStringLiteral("Usage: VerantixSvc [SUFFIX]\n"
                       "The Verantix processing server, in the foreground until SIGTERM or SIGINT.\n"
                       "SUFFIX: an instance suffix appended to the service's names.\n"
                       "Its repository and folders come from the server's configuration\n"
                       "(VERANTIX_ROOT and VERANTIX_MACHINE_NAME are read from the environment).\n\n"
                       "  -h, --help     Show this help and exit.\n"
                       "  -V, --version  Show the version and exit.\n"),
        1};
    if (const auto answered = vx::platform::AnswerProgramOptions(app.arguments(), usage))
        return *answered;
    vx::platform::Daemon daemon(QStringLiteral("VerantixServer"), QStringLiteral("Verantix Server 2.0"),
                                QStringLiteral("Verantix Server"), app.arguments());
    daemon.installSignalHandlers();
    vx::server::TVerantixServer server(daemon);
    return server.run();
}
