// VerantixMgr [SUFFIX]: the job manager service, run in the foreground (systemd starts it) and
// stopped by SIGTERM or SIGINT.
#include "jobmanager/srvBroker.h"
#include "platform/vxDaemon.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vx::platform::Daemon daemon(QStringLiteral("VerantixManager"), QStringLiteral("Verantix Manager 2.0"),
                                QStringLiteral("Verantix Manager"), app.arguments());
    daemon.installSignalHandlers();
    vx::jobmanager::TVerantixManager manager(daemon);
    // The SOAP web service plugs in here: manager.setWebServiceFactory(...) with a factory that
    // starts its HTTP server in a thread of its own.
    return manager.run();
}
