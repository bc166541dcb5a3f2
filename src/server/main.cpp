// VerantixSvc [SUFFIX]: the processing service, run in the foreground (systemd starts it) and
// stopped by SIGTERM or SIGINT; running jobs are suspended at their next commit point.
#include "platform/vxCryptoLibrary.h"
#include "platform/vxDaemon.h"
#include "platform/vxProgramOptions.h"
#include "server/srvMain.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    vx::platform::KeepCryptoLibraryUntilExit();
    QCoreApplication app(argc, argv);
    const auto usage = vx::platform::DaemonUsage(QStringLiteral("VerantixSvc"), QStringLiteral("The Verantix processing server.\n"));
    if (const auto answered = vx::platform::AnswerProgramOptions(app.arguments(), usage))
        return *answered;
    vx::platform::Daemon daemon(QStringLiteral("VerantixServer"), QStringLiteral("Verantix Server 2.0"),
                                QStringLiteral("Verantix Server"), app.arguments());
    daemon.installSignalHandlers();
    return daemon.run([&daemon] {
        vx::server::TVerantixServer server(daemon);
        return server.run();
    });
}
