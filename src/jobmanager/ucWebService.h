#pragma once
// The host of the job manager's SOAP web service: a thread of its own in which the web
// service's data module connects to the repository and an HTTP server listens on the port of
// this machine's Sys_Proc_Svr row. The WSDL is served under paths beginning "wsdl", SOAP calls
// under paths beginning "soap". Every call, and the session time-out sweep, runs on that one
// thread, one after another.
#include "jobmanager/srvBroker.h"
#include "jobmanager/ucWsSessions.h"

#include <QString>
#include <memory>

class QThread;

namespace vx::jobmanager {

struct TWebServiceOptions {
    TWebServiceSettings settings;
    QString sBindAddress;      // empty: every address of the machine
    QString sCertificateFile;  // PEM certificate and key: both set, the service speaks HTTPS
    QString sKeyFile;
    std::function<void(const QString &)> eventSink;  // the data module's event messages
};

// Request bodies above this size are refused before they are read whole.
constexpr qint64 kMaxSoapRequestBytes = 1024 * 1024;

class TKWMainThread : public TWebServiceHost {
public:
    // Starts the thread and returns once the web service listens, or failed to (see the text
    // log); it is not started a second time.
    explicit TKWMainThread(TWebServiceOptions options);
    // Stops the HTTP server ("Web Service stopped" in the text log) and the thread.
    ~TKWMainThread() override;

    bool listening() const { return port_ != 0; }
    quint16 port() const { return port_; }

    class Worker;

private:
    std::unique_ptr<QThread> thread_;
    Worker *worker_ = nullptr;  // lives in thread_
    quint16 port_ = 0;
};

// The options from the manager's settings and the settings file's web-service keys
// ("WebServiceBindAddress", "WebServiceCertificate", "WebServiceKey" in section Main).
TWebServiceOptions WebServiceOptionsFor(TVerantixManager &manager, const QString &sPath);

} // namespace vx::jobmanager
