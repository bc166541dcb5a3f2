// VerantixMgr [SUFFIX]: the job manager service, run in the foreground (systemd starts it) and
// stopped by SIGTERM or SIGINT.
#include "jobmanager/srvBroker.h"
#include "jobmanager/ucWebService.h"
#include "platform/vxCryptoLibrary.h"
#include "platform/vxDaemon.h"
#include "platform/vxProgramOptions.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    vx::platform::KeepCryptoLibraryUntilExit();
    QCoreApplication app(argc, argv);
    const auto usage = vx::platform::DaemonUsage(QStringLiteral("VerantixMgr"), QStringLiteral("The Verantix job manager and its SOAP web service.\n"));
    if (const auto answered = vx::platform::AnswerProgramOptions(app.arguments(), usage))
        return *answered;
    vx::platform::Daemon daemon(QStringLiteral("VerantixManager"), QStringLiteral("Verantix Manager 2.0"),
                                QStringLiteral("Verantix Manager"), app.arguments());
    daemon.installSignalHandlers();
    return daemon.run([&daemon] {
        vx::jobmanager::TVerantixManager manager(daemon);
        // The SOAP web service: its HTTP server runs in a thread of its own.
        manager.setWebServiceFactory([&manager](const QString &sPath) -> std::unique_ptr<vx::jobmanager::TWebServiceHost> {
            return std::make_unique<vx::jobmanager::TKWMainThread>(vx::jobmanager::WebServiceOptionsFor(manager, sPath));
        });
        return manager.run();
    });
}
