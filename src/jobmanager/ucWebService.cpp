#include "jobmanager/ucWebService.h"

#include "common/ucSysConfig.h"
#include "jobmanager/ucBrokerSql.h"
#include "jobmanager/ucQVInterfaceWsdl.h"
#include "jobmanager/ucSoapEnvelope.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <exception>
#include <optional>

namespace vx::jobmanager {

namespace {

using Status = QHttpServerResponder::StatusCode;

const QByteArray kXmlType = QByteArrayLiteral("text/xml; charset=utf-8");
// Headers and framing sent along with the largest body accepted.
constexpr qint64 kHeaderAllowance = 64 * 1024;

QString Msg(const std::exception &e) { return QString::fromUtf8(e.what()); }

// A TCP server that makes the connections itself: with TLS configured each one is encrypted,
// and every connection whose unanswered request grows beyond the limit is answered 413 and
// closed before the HTTP server has buffered it whole.
class TCappedTcpServer : public QTcpServer {
public:
    TCappedTcpServer(std::optional<QSslConfiguration> tls, QObject *parent)
        : QTcpServer(parent), tls_(std::move(tls))
    {
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        QTcpSocket *socket = nullptr;
        if (tls_) {
            auto *ssl = new QSslSocket(this);
            ssl->setSslConfiguration(*tls_);
            if (!ssl->setSocketDescriptor(handle)) {
                delete ssl;
                return;
            }
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(handle)) {
                delete socket;
                return;
            }
        }
        // Connected before the HTTP server's own handler, so it sees each chunk first.
        auto pending = std::make_shared<qint64>(0);
        connect(socket, &QIODevice::readyRead, socket, [socket, pending] {
            *pending += socket->bytesAvailable();
            if (*pending <= kMaxSoapRequestBytes + kHeaderAllowance)
                return;
            socket->disconnect(SIGNAL(readyRead()));
            socket->readAll();
            socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
        // An answer written ends the request it answered.
        connect(socket, &QIODevice::bytesWritten, socket, [pending] { *pending = 0; });
        addPendingConnection(socket);
    }

private:
    std::optional<QSslConfiguration> tls_;
};

// The host name a client used, when it is a plain host[:port]; the WSDL's address names it so
// that the client posts to where it read the WSDL.
QString RequestHost(const QHttpServerRequest &request, quint16 port)
{
    static const QRegularExpression plainHost(
        QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"));
    const QString host = QString::fromLatin1(request.value("Host")).trimmed();
    if (plainHost.match(host).hasMatch())
        return host;
    return QStringLiteral("localhost:") + QString::number(port);
}

qint64 IntArgument(const TSoapCall &call, const QString &name)
{
    const auto it = call.arguments.constFind(name);
    if (it == call.arguments.cend())
        throw ESoapRequestError("Argument " + name + " is missing");
    bool ok = false;
    const int value = it->trimmed().toInt(&ok);
    if (!ok)
        throw ESoapRequestError("Argument " + name + " is not an integer: " + *it);
    return value;
}

QString TextArgument(const TSoapCall &call, const QString &name)
{
    return call.arguments.value(name);
}

class TSoapHttpServer : public QAbstractHttpServer {
public:
    TSoapHttpServer(Tdm_WebService &dm, bool tls, QObject *parent)
        : QAbstractHttpServer(parent), dm_(dm), tls_(tls)
    {
    }
    quint16 port = 0;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        const QString path = request.url().path().mid(1);
        if (path.startsWith(QLatin1String("wsdl"), Qt::CaseInsensitive)) {
            const QString address = (tls_ ? QStringLiteral("https://") : QStringLiteral("http://"))
                + RequestHost(request, port) + QStringLiteral("/soap/IQVInterface");
            makeResponder(request, socket).write(QVInterfaceWsdl(address), kXmlType);
            return true;
        }
        if (!path.startsWith(QLatin1String("soap"), Qt::CaseInsensitive))
            return false;
        if (request.method() != QHttpServerRequest::Method::Post) {
            makeResponder(request, socket).write(SoapFault("Client", "SOAP calls are posted"), kXmlType,
                                                 Status::MethodNotAllowed);
            return true;
        }
        if (request.body().size() > kMaxSoapRequestBytes) {
            makeResponder(request, socket).write(SoapFault("Client", "Request too large"), kXmlType,
                                                 Status::PayloadTooLarge);
            return true;
        }
        QByteArray answer;
        Status status = Status::Ok;
        try {
            const TSoapCall call = ParseSoapRequest(request.body());
            answer = SoapResponse(call, dispatch(call));
        } catch (const ESoapRequestError &e) {
            answer = SoapFault("Client", e.message());
            status = Status::InternalServerError;
        } catch (const std::exception &e) {
            answer = SoapFault("Server", Msg(e));
            status = Status::InternalServerError;
        }
        makeResponder(request, socket).write(answer, kXmlType, status);
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket).write(Status::NotFound);
    }

private:
    QString dispatch(const TSoapCall &call)
    {
        // No data-set provider is registered in this system.
        if (!call.providerName.isEmpty())
            throw EVxError("Provider <" + call.providerName + "> not registered.");
        const QString &op = call.operation;
        const QString session = TextArgument(call, QStringLiteral("Session_ID"));
        if (op == QLatin1String("Echo"))
            return TextArgument(call, QStringLiteral("AString"));
        if (op == QLatin1String("Login"))
            return dm_.login(TextArgument(call, QStringLiteral("sUserName")),
                             TextArgument(call, QStringLiteral("sPassWord")),
                             TextArgument(call, QStringLiteral("sSecDomain")));
        if (op == QLatin1String("Logout"))
            return dm_.logout(session);
        if (op == QLatin1String("GetSessionRemaingTime"))
            return dm_.GetSessionRemaingTime(session);
        if (op == QLatin1String("SubmitVerantixJob"))
            return dm_.SubmitVerantixJob(session, IntArgument(call, QStringLiteral("Template_ID")),
                                         IntArgument(call, QStringLiteral("VersionNum")));
        if (op == QLatin1String("GetJobStatus"))
            return dm_.GetJobStatus(session, IntArgument(call, QStringLiteral("Job_ID")));
        if (op == QLatin1String("ClonePathmereJob"))
            return dm_.ClonePathmereJob(session, IntArgument(call, QStringLiteral("Job_ID")));
        if (op == QLatin1String("SubmitVerantixJobWithParams"))
            return dm_.SubmitVerantixJobWithParams(session);
        throw ESoapRequestError("No operation " + op + " in IQVInterface");
    }

    Tdm_WebService &dm_;
    bool tls_;
};

} // namespace

// Everything of the web service that lives in its thread.
class TKWMainThread::Worker : public QObject {
public:
    explicit Worker(TWebServiceOptions options) : options_(std::move(options)), dm_(options_.settings)
    {
        dm_.setEventSink(options_.eventSink);
    }

    // Connects and listens; the port, or 0 when the web service stays down.
    quint16 start()
    {
        const QString database = options_.settings.sDatabase;
        if (!dm_.ConnectToVerantixDB()) {
            dm_.text(": Verantix Web Service could not connected to [" + database + "] Database");
            return 0;
        }
        dm_.text(": Verantix Web Service Connected to [" + database + "] Database");

        int port = 0;
        int rows = 0;
        try {
            SqlStatement q(dm_.repository());
            q.setSql("select * from SYS_PROC_SVR where SPROCSVR=:SPROCSVR");
            q.setValue(u"SPROCSVR", options_.settings.sMachineName);
            q.exec();
            while (q.next()) {
                ++rows;
                port = int(IntColumn(q, "IIPPORT"));
            }
        } catch (const std::exception &e) {
            dm_.text(": Web Service error: " + Msg(e));
            return 0;
        }
        // Without exactly one server row for this machine there is no port to serve on.
        if (rows != 1)
            return 0;
        if (port < 1 || port > 65535)
            port = 1024;
        try {
            listen(quint16(port));
        } catch (const std::exception &e) {
            dm_.text(": Web Service error: " + Msg(e));
            server_.reset();
            return 0;
        }
        dm_.text(": Web Service activated, Port Number: " + QString::number(port));
        sweep_ = std::make_unique<QTimer>();
        QObject::connect(sweep_.get(), &QTimer::timeout, sweep_.get(), [this] { dm_.TimeoutLogout(); });
        sweep_->start(60000);
        return quint16(port);
    }

    void stop()
    {
        sweep_.reset();
        if (server_) {
            server_.reset();
            dm_.text(": Web Service stopped, Port Number: " + QString::number(port_));
        }
    }

private:
    void listen(quint16 port)
    {
        std::optional<QSslConfiguration> tls;
        if (!options_.sCertificateFile.isEmpty() || !options_.sKeyFile.isEmpty())
            tls = loadTls();
        QHostAddress address(QHostAddress::Any);
        if (!options_.sBindAddress.trimmed().isEmpty() && !address.setAddress(options_.sBindAddress.trimmed()))
            throw EVxError("Invalid bind address " + options_.sBindAddress);
        server_ = std::make_unique<TSoapHttpServer>(dm_, bool(tls), nullptr);
        auto *tcp = new TCappedTcpServer(tls, server_.get());
        if (!tcp->listen(address, port))
            throw EVxError(tcp->errorString());
        server_->bind(tcp);
        server_->port = port;
        port_ = port;
    }

    QSslConfiguration loadTls() const
    {
        QFile certFile(options_.sCertificateFile), keyFile(options_.sKeyFile);
        if (!certFile.open(QIODevice::ReadOnly))
            throw EVxError("Cannot read the certificate " + options_.sCertificateFile);
        if (!keyFile.open(QIODevice::ReadOnly))
            throw EVxError("Cannot read the private key " + options_.sKeyFile);
        const auto chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
        QSslKey key(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
        if (key.isNull()) {
            keyFile.seek(0);
            key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        }
        if (chain.isEmpty() || key.isNull())
            throw EVxError("The certificate or the private key of the web service cannot be read");
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificateChain(chain);
        config.setPrivateKey(key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients log on with their own credentials
        return config;
    }

    TWebServiceOptions options_;
    Tdm_WebService dm_;
    std::unique_ptr<TSoapHttpServer> server_;
    std::unique_ptr<QTimer> sweep_;
    quint16 port_ = 0;
};

TKWMainThread::TKWMainThread(TWebServiceOptions options) : thread_(std::make_unique<QThread>())
{
    thread_->setObjectName(QStringLiteral("WebService"));
    thread_->start();
    // The worker is made, connected and listening inside the thread: its database connection
    // and sockets belong there.
    QObject context;
    context.moveToThread(thread_.get());
    QMetaObject::invokeMethod(
        &context,
        [&] {
            worker_ = new Worker(std::move(options));
            port_ = worker_->start();
        },
        Qt::BlockingQueuedConnection);
}

TKWMainThread::~TKWMainThread()
{
    if (worker_) {
        QObject context;
        context.moveToThread(thread_.get());
        Worker *worker = worker_;
        QMetaObject::invokeMethod(
            &context,
            [worker] {
                worker->stop();
                delete worker;
            },
            Qt::BlockingQueuedConnection);
        worker_ = nullptr;
    }
    thread_->quit();
    thread_->wait();
}

TWebServiceOptions WebServiceOptionsFor(TVerantixManager &manager, const QString &sPath)
{
    TWebServiceOptions options;
    const TManagerSettings &s = manager.settings();
    options.settings.iDBType = s.iDBType;
    options.settings.sADOString = s.sADOString;
    options.settings.sDatabase = s.sDatabase;
    options.settings.sPath = sPath;
    options.settings.sLogPath = s.sLogPath;
    options.settings.sMachineName = manager.machineName();
    try {
        TSysConfig config(false, ReadInitialConfigFileName());
        if (config.OIniFile) {
            const QString main = QStringLiteral("Main");
            options.sBindAddress = config.OIniFile->ReadString(main, QStringLiteral("WebServiceBindAddress"), {});
            options.sCertificateFile = config.OIniFile->ReadString(main, QStringLiteral("WebServiceCertificate"), {});
            options.sKeyFile = config.OIniFile->ReadString(main, QStringLiteral("WebServiceKey"), {});
        }
    } catch (const std::exception &) {
        // Without a readable settings file the defaults stand: plain HTTP on every address.
    }
    options.eventSink = [&manager](const QString &message) {
        manager.event(platform::EventType::Error, 10, message);
    };
    return options;
}

} // namespace vx::jobmanager
