#pragma once
// The host of the job manager's SOAP web service. A thread of its own accepts connections and
// reads requests on the port of this machine's Sys_Proc_Svr row (the WSDL under paths beginning
// "wsdl", SOAP calls under paths beginning "soap") and runs the session time-out sweep; a
// bounded pool of worker threads, each with its own repository connection, reads the SOAP
// bodies and serves the calls, the callers' addresses in turn (TWorkerPool), so neither a body
// slow to read nor one caller's slow Logins (deliberately slow password checks) hold up the calls
// of others. Every connection has limits: a request must arrive whole within a set time, an idle
// connection is closed after a set time, and past a set number of open connections, in all or
// from one address, new ones are answered and closed at once. A connection whose caller has gone
// still counts until its call with the workers is answered or dropped.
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
    // The address callers reach the service by ("https://host:port"), for the WSDL; empty: the
    // Host header of the request for it, when it is a plain host name.
    QString sPublicAddress;
    int iWorkers = 0;                 // worker threads; 0: one per processor, at least 4
    int iRequestTimeoutMs = 30000;    // a request (or a TLS handshake) must arrive whole within it
    int iIdleTimeoutMs = 60000;       // a kept-alive connection with nothing to do is closed after it
    int iMaxConnections = 256;        // open connections at most; more are refused at once
    int iMaxConnectionsPerAddress = 32;  // open connections of one caller's address at most
};

// Request bodies above this size are refused before they are read whole.
constexpr qint64 kMaxSoapRequestBytes = 1024 * 1024;
// A request's line and headers together at most.
constexpr qint64 kMaxRequestHeadBytes = 64 * 1024;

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

// The options from the manager's settings and the settings file's web-service keys in section
// Main: "WebServiceBindAddress", "WebServiceCertificate", "WebServiceKey",
// "WebServicePublicAddress", "WebServiceWorkers", "WebServiceRequestTimeout" and
// "WebServiceIdleTimeout" (seconds), "WebServiceMaxConnections",
// "WebServiceMaxConnectionsPerAddress".
TWebServiceOptions WebServiceOptionsFor(TVerantixManager &manager, const QString &sPath);

} // namespace vx::jobmanager
