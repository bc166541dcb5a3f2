#include "jobmanager/ucWebService.h"

#include "common/ucSysConfig.h"
#include "jobmanager/ucBrokerSql.h"
#include "jobmanager/ucQVInterfaceWsdl.h"
#include "jobmanager/ucSoapEnvelope.h"
#include "jobmanager/ucWsAcceptor.h"
#include "jobmanager/ucWsHttp.h"
#include "jobmanager/ucWsWorkerPool.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::jobmanager {

namespace {

const QByteArray kXmlType = QByteArrayLiteral("text/xml; charset=utf-8");
const char *const kBusy = "The web service is busy; try again later";
// After a connection could not be accepted, accepting goes on after this pause.
constexpr int kAcceptRetryMs = 100;

QString Msg(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The host name a client used, when it is a plain host[:port]; the WSDL's address names it so
// that the client posts to where it read the WSDL.
QString RequestHost(const THttpRequest &request, quint16 port)
{
    static const QRegularExpression plainHost(
        QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"));
    const QString host = QString::fromLatin1(request.header("Host")).trimmed();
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

// One operation of IQVInterface on the data module; runs on a worker thread.
QString Dispatch(Tdm_WebService &dm, const TSoapCall &call, const QString &clientAddress)
{
    // No data-set provider is registered in this system.
    if (!call.providerName.isEmpty())
        throw EVxError("Provider <" + call.providerName + "> not registered.");
    const QString &op = call.operation;
    const QString session = TextArgument(call, QStringLiteral("Session_ID"));
    if (op == QLatin1String("Echo"))
        return TextArgument(call, QStringLiteral("AString"));
    if (op == QLatin1String("Login"))
        return dm.login(TextArgument(call, QStringLiteral("sUserName")), TextArgument(call, QStringLiteral("sPassWord")),
                        TextArgument(call, QStringLiteral("sSecDomain")), clientAddress);
    if (op == QLatin1String("Logout"))
        return dm.logout(session);
    if (op == QLatin1String("GetSessionRemaingTime"))
        return dm.GetSessionRemaingTime(session);
    if (op == QLatin1String("SubmitVerantixJob"))
        return dm.SubmitVerantixJob(session, IntArgument(call, QStringLiteral("Template_ID")),
                                    IntArgument(call, QStringLiteral("VersionNum")));
    if (op == QLatin1String("GetJobStatus"))
        return dm.GetJobStatus(session, IntArgument(call, QStringLiteral("Job_ID")));
    if (op == QLatin1String("ClonePathmereJob"))
        return dm.ClonePathmereJob(session, IntArgument(call, QStringLiteral("Job_ID")));
    if (op == QLatin1String("SubmitVerantixJobWithParams"))
        return dm.SubmitVerantixJobWithParams(session);
    throw ESoapRequestError("No operation " + op + " in IQVInterface");
}

struct TSoapAnswer {
    int status = 200;
    QByteArray body;
};

TSoapAnswer Answer(Tdm_WebService &dm, const TSoapCall &call, const QString &clientAddress)
{
    try {
        return {200, SoapResponse(call, Dispatch(dm, call, clientAddress))};
    } catch (const ESoapRequestError &e) {
        return {500, SoapFault("Client", e.message())};
    } catch (const std::exception &e) {
        return {500, SoapFault("Server", Msg(e))};
    }
}

struct TListenerSettings {
    bool tls = false;
    QString publicAddress;
    quint16 port = 0;
    int requestTimeoutMs = 30000;
    int idleTimeoutMs = 60000;
    int maxConnections = 256;
    int maxConnectionsPerAddress = 32;
};

// The answer of a call whose caller half-closed its side after sending the call whole. The socket
// object ends with the caller's side of the stream, so the answer goes out over a duplicate of
// its descriptor, as far as the peer takes it within the request time; then the connection ends.
class TLateAnswer : public QObject {
public:
    TLateAnswer(int fd, QByteArray bytes, int timeoutMs, QObject *parent)
        : QObject(parent), fd_(fd), bytes_(std::move(bytes)), notifier_(qintptr(fd), QSocketNotifier::Write)
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { write(); });
        QTimer::singleShot(timeoutMs, this, [this] { finish(); });
        write();
    }
    ~TLateAnswer() override { ::close(fd_); }

private:
    void write()
    {
        while (!bytes_.isEmpty()) {
            const ssize_t sent = ::send(fd_, bytes_.constData(), size_t(bytes_.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                bytes_.remove(0, sent);
                continue;
            }
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;  // the notifier calls again once the peer has taken some
            break;
        }
        finish();
    }
    void finish()
    {
        notifier_.setEnabled(false);
        deleteLater();
    }

    int fd_;
    QByteArray bytes_;
    QSocketNotifier notifier_;
};

class TSoapListener;

// One client connection: reads its requests one at a time, answers the WSDL itself, hands
// SOAP calls to the workers and writes their answers back in order. It holds its place in the
// listener's counts until it ends, which is not before its call with the workers is answered
// or dropped, even when the caller has gone meanwhile.
class TWsConnection : public QObject {
public:
    TWsConnection(QTcpSocket *socket, const QHostAddress &peer, TSoapListener &listener);
    ~TWsConnection() override;
    // The answer of a call a worker served.
    void deliver(const TSoapAnswer &answer, bool keepAlive);
    // The workers dropped the call: its caller had gone.
    void dropped();

private:
    void readMore();
    void processRequests();
    void serve(THttpRequest request);
    void respond(int status, const QByteArray &body, bool keepAlive);
    void timedOut();
    void closeNow();
    void shutDownSendingOnceWritten();
    // A duplicate of the socket's descriptor, held while a call is with the workers, so that its
    // answer can still be sent when the peer half-closes meanwhile (plain connections only).
    void keepSpare();
    void releaseSpare();
    // The peer has not taken this much of the answers yet: no further request is read until it
    // does, so a caller that sends and never reads cannot make the service buffer without end.
    bool backlogged() const { return socket_->bytesToWrite() > kMaxSoapRequestBytes; }

    QTcpSocket *socket_;
    TSoapListener &listener_;
    const QHostAddress peer_;
    std::shared_ptr<std::atomic_bool> callerGone_;  // of the call with the workers
    THttpRequestReader reader_{kMaxRequestHeadBytes, kMaxSoapRequestBytes};
    QTimer timer_;
    bool waiting_ = false;   // a call of this connection is with the workers
    bool idle_ = true;       // the timer counts the idle time, not a request's
    bool closing_ = false;
    bool sendingShut_ = false;  // closing: the answer is out and the sending side shut
    bool headOnly_ = false;  // the request being answered is a HEAD: the answer has no body
    bool responding_ = false;
    int spareFd_ = -1;
};

class TSoapListener : public QObject {
public:
    TSoapListener(Tdm_WebService &dm, TWorkerPool &pool, std::optional<QSslConfiguration> tls,
                  TListenerSettings settings)
        : dm_(dm), pool_(pool), tls_(std::move(tls)), settings_(std::move(settings))
    {
        // Room for a burst of callers connecting at once while the thread is busy.
        server_.setListenBacklogSize(1024);
    }
    // Open connections end with the listener, before its own members go.
    ~TSoapListener() override
    {
        for (QTcpSocket *socket : findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly)) {
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            socket->abort();
            delete socket;
        }
        const QObjectList left = callerless_.children();
        qDeleteAll(left);
    }
    // The server only binds and listens; its own accepting stays paused, since it retries a
    // failed accept at once, again and again: the connections are taken by the acceptor, which
    // pauses after a failure. Only the first failure of a run is logged: out of descriptors,
    // each retry fails too until a connection ends.
    bool listen(const QHostAddress &address, quint16 port)
    {
        if (!server_.listen(address, port))
            return false;
        server_.pauseAccepting();
        acceptor_ = std::make_unique<TSocketAcceptor>(
            server_.socketDescriptor(), kAcceptRetryMs,
            [this](int fd, const QHostAddress &peer) { take(fd, peer); },
            [this](const QString &error) {
                dm_.text(QStringLiteral(": Web Service could not accept a connection: ") + error);
            });
        return true;
    }
    QString errorString() const { return server_.errorString(); }
    void close()
    {
        acceptor_.reset();
        server_.close();
    }
    const TListenerSettings &settings() const { return settings_; }
    Tdm_WebService &dm() { return dm_; }
    TWorkerPool &pool() { return pool_; }
    // Holds the connections whose caller has gone while their call is with the workers.
    QObject *callerless() { return &callerless_; }
    void connectionEnded(const QHostAddress &peer)
    {
        --open_;
        if (--perAddress_[peer] <= 0)
            perAddress_.remove(peer);
    }

private:
    void take(int fd, const QHostAddress &peer)
    {
        // One address may hold only a share of the connections, so that a caller who opens many
        // and sends nothing cannot shut out callers from elsewhere until the request time ends.
        if (open_ >= settings_.maxConnections || perAddress_.value(peer) >= settings_.maxConnectionsPerAddress) {
            RefuseAtOnce(fd);
            return;
        }
        QTcpSocket *socket = nullptr;
        if (tls_) {
            auto *ssl = new QSslSocket(this);
            ssl->setSslConfiguration(*tls_);
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
        }
        if (!socket->setSocketDescriptor(fd)) {
            delete socket;  // the socket does not own a descriptor it failed to take
            ::close(fd);
            return;
        }
        ++open_;
        ++perAddress_[peer];
        if (tls_)
            static_cast<QSslSocket *>(socket)->startServerEncryption();
        new TWsConnection(socket, peer, *this);
    }

    // A connection over the caps is answered and closed before anything is made for it, so
    // callers refused at the caps hold no descriptor of the service, however fast they come: the
    // short answer goes out as far as the socket takes it now, what the caller has sent already
    // is read and dropped (closed with it unread, the connection would be reset, and the reset
    // can take the answer with it), and the descriptor is closed.
    void RefuseAtOnce(int fd)
    {
        if (!tls_) {
            static const QByteArray busy = HttpResponse(503, {}, {}, true);
            ::send(fd, busy.constData(), size_t(busy.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(fd, SHUT_WR);
            // Bounded: a refused caller who keeps sending must not hold the listener.
            char unread[4096];
            for (int reads = 0; reads < 16 && ::recv(fd, unread, sizeof unread, MSG_DONTWAIT) > 0; ++reads) {
            }
        }
        ::close(fd);
    }

    Tdm_WebService &dm_;
    TWorkerPool &pool_;
    std::optional<QSslConfiguration> tls_;
    TListenerSettings settings_;
    QTcpServer server_;
    std::unique_ptr<TSocketAcceptor> acceptor_;  // goes before the server closes its descriptor
    int open_ = 0;
    QHash<QHostAddress, int> perAddress_;
    QObject callerless_;
};

// The way back from a worker to the connection whose call it served, on the listener's thread;
// the connection may have gone meanwhile.
struct TCallReply {
    QPointer<TWsConnection> connection;
    TSoapListener *listener;
    bool keepAlive;

    void answer(const TSoapAnswer &answer) const
    {
        QMetaObject::invokeMethod(
            listener,
            [connection = connection, answer, keepAlive = keepAlive] {
                if (connection)
                    connection->deliver(answer, keepAlive);
            },
            Qt::QueuedConnection);
    }
    // The call is not served: its caller has gone.
    void drop() const
    {
        QMetaObject::invokeMethod(
            listener,
            [connection = connection] {
                if (connection)
                    connection->dropped();
            },
            Qt::QueuedConnection);
    }
    Tdm_WebService &dm() const { return listener->dm(); }
    TWorkerPool &pool() const { return listener->pool(); }
};

// A SOAP request read and served on a worker, a Login's password check included: the workers
// take the callers' addresses in turn whatever their calls are. A Login whose address has other
// requests waiting has its check queued behind them, so that a caller's burst of Logins does not
// hold up its own quick calls.
void ServeSoapRequest(const QByteArray &body, const TCallReply &reply, const QString &address,
                      const std::shared_ptr<const std::atomic_bool> &gone, bool callerGone)
{
    TSoapCall call;
    try {
        call = ParseSoapRequest(body);
    } catch (const ESoapRequestError &e) {
        reply.answer({500, SoapFault("Client", e.message())});
        return;
    }
    const bool provider = !call.providerName.isEmpty();
    // Echo needs nothing of the repository.
    if (call.operation == QLatin1String("Echo") && !provider) {
        reply.answer({200, SoapResponse(call, TextArgument(call, QStringLiteral("AString")))});
        return;
    }
    // A call that writes runs whether or not its caller waits for the answer.
    const bool writes = !provider
        && (call.operation == QLatin1String("SubmitVerantixJob") || call.operation == QLatin1String("ClonePathmereJob")
            || call.operation == QLatin1String("Logout"));
    if (callerGone && !writes) {
        reply.drop();
        return;
    }
    if (call.operation == QLatin1String("Login") && !provider && reply.pool().RequestsWaitingFrom(address)) {
        TPoolCall check;
        check.address = address;
        check.callerGone = gone;
        check.run = [reply, call, address](bool callerGone) {
            if (callerGone)
                reply.drop();
            else
                reply.answer(Answer(reply.dm(), call, address));
        };
        if (!reply.pool().post(std::move(check), TPoolCallKind::PasswordCheck))
            reply.answer({503, SoapFault("Server", kBusy)});
        return;
    }
    reply.answer(Answer(reply.dm(), call, address));
}

TWsConnection::~TWsConnection()
{
    releaseSpare();
    listener_.connectionEnded(peer_);
}

TWsConnection::TWsConnection(QTcpSocket *socket, const QHostAddress &peer, TSoapListener &listener)
    : QObject(socket), socket_(socket), listener_(listener), peer_(peer)
{
    timer_.setSingleShot(true);
    // Bytes beyond one request wait in the system's buffers, where flow control holds the peer.
    socket_->setReadBufferSize(kMaxRequestHeadBytes + kMaxSoapRequestBytes);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { timedOut(); });
    QObject::connect(socket_, &QIODevice::readyRead, this, [this] { readMore(); });
    QObject::connect(socket_, &QIODevice::bytesWritten, this, [this] {
        // A peer taking its answers is not idle; once it has taken enough, reading goes on. An
        // answer being written (its flush reports here at once) is followed by its own steps.
        if (closing_) {
            shutDownSendingOnceWritten();
            return;
        }
        if (responding_)
            return;
        if (idle_)
            timer_.start(listener_.settings().idleTimeoutMs);
        if (!backlogged())
            readMore();
    });
    QObject::connect(socket_, &QAbstractSocket::disconnected, this, [this] {
        timer_.stop();
        if (waiting_) {
            // The call with the workers keeps this object, and its place in the counts, until it
            // is answered or dropped. A caller that only half-closed after sending it still gets
            // the answer, over the spare descriptor.
            callerGone_->store(true);
            if (socket_->error() != QAbstractSocket::RemoteHostClosedError)
                releaseSpare();
            setParent(listener_.callerless());
            socket_->deleteLater();
            socket_ = nullptr;
            return;
        }
        socket_->deleteLater();  // takes this connection object with it
    });
    // A new connection must bring its first request (and its TLS handshake) within the request
    // time.
    idle_ = false;
    timer_.start(listener_.settings().requestTimeoutMs);
    if (socket_->bytesAvailable() > 0)
        readMore();
}

void TWsConnection::readMore()
{
    // While a call is with the workers or answers wait to be taken, what arrives stays in the
    // socket's bounded buffer.
    if (closing_) {
        // Once the last answer is out, the rest of a refused request, or anything else the
        // peer still sends, is dropped. Until then a peer that does not take it stays held by
        // flow control.
        if (sendingShut_)
            socket_->readAll();
        return;
    }
    if (waiting_ || backlogged())
        return;
    reader_.feed(socket_->readAll());
    processRequests();
}

void TWsConnection::processRequests()
{
    while (!waiting_ && !closing_ && !backlogged()) {
        const THttpRequestReader::State state = reader_.next();
        if (state == THttpRequestReader::State::NeedMore) {
            if (reader_.takeExpectContinue())
                socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
            // Bytes of a request arrived after an idle time: the request's own time runs now.
            if (reader_.partial() && idle_) {
                idle_ = false;
                timer_.start(listener_.settings().requestTimeoutMs);
            }
            return;
        }
        if (state == THttpRequestReader::State::Error) {
            headOnly_ = false;
            respond(reader_.errorStatus(), {}, false);
            return;
        }
        timer_.stop();
        serve(reader_.takeRequest());
    }
}

void TWsConnection::serve(THttpRequest request)
{
    const TListenerSettings &settings = listener_.settings();
    const QString path = request.path();
    const bool keepAlive = request.keepAlive;
    headOnly_ = request.method == "HEAD";
    if (path.startsWith(QLatin1String("wsdl"), Qt::CaseInsensitive)) {
        QString base = settings.publicAddress.trimmed();
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        if (base.isEmpty())
            base = (settings.tls ? QStringLiteral("https://") : QStringLiteral("http://"))
                + RequestHost(request, settings.port);
        respond(200, QVInterfaceWsdl(base + QStringLiteral("/soap/IQVInterface")), keepAlive);
        return;
    }
    if (!path.startsWith(QLatin1String("soap"), Qt::CaseInsensitive)) {
        respond(404, {}, keepAlive);
        return;
    }
    if (request.method != "POST") {
        respond(405, SoapFault("Client", "SOAP calls are posted"), keepAlive);
        return;
    }
    // The body is read on a worker, not here: whatever a body costs falls on its own caller, not
    // on every other connection this thread serves.
    callerGone_ = std::make_shared<std::atomic_bool>(false);
    TPoolCall poolCall;
    poolCall.address = peer_.toString();
    poolCall.callerGone = callerGone_;
    poolCall.run = [reply = TCallReply{this, &listener_, keepAlive}, body = std::move(request.body),
                    address = poolCall.address, gone = callerGone_](bool callerGone) {
        ServeSoapRequest(body, reply, address, gone, callerGone);
    };
    if (!listener_.pool().post(std::move(poolCall))) {
        respond(503, SoapFault("Server", kBusy), keepAlive);
        return;
    }
    waiting_ = true;
    keepSpare();
}

void TWsConnection::dropped()
{
    waiting_ = false;
    releaseSpare();
    if (!socket_)
        deleteLater();
}

void TWsConnection::deliver(const TSoapAnswer &answer, bool keepAlive)
{
    waiting_ = false;
    if (!socket_) {
        if (spareFd_ >= 0)
            new TLateAnswer(spareFd_, HttpResponse(answer.status, kXmlType, answer.body, true),
                            listener_.settings().requestTimeoutMs, &listener_);
        spareFd_ = -1;
        deleteLater();
        return;
    }
    releaseSpare();
    respond(answer.status, answer.body, keepAlive);
    // A request that arrived meanwhile (pipelined) is read now.
    readMore();
}

void TWsConnection::respond(int status, const QByteArray &body, bool keepAlive)
{
    QByteArray response = HttpResponse(status, body.isEmpty() ? QByteArray() : kXmlType, body, !keepAlive);
    // A HEAD is answered with the head the GET would have, its Content-Length included.
    if (headOnly_)
        response.chop(body.size());
    // Out at once: a caller that half-closes after its request must not find its answer still
    // waiting in the buffer when the socket sees the end of the stream and closes.
    responding_ = true;
    socket_->write(response);
    socket_->flush();
    responding_ = false;
    if (!keepAlive) {
        closeNow();
        return;
    }
    idle_ = true;
    timer_.start(listener_.settings().idleTimeoutMs);
}

void TWsConnection::timedOut()
{
    // A closing connection whose peer does not take the last answer is cut off.
    if (closing_) {
        socket_->abort();
        return;
    }
    if (waiting_)
        return;
    if (!idle_ && reader_.partial()) {
        respond(408, {}, false);
        return;
    }
    closeNow();
}

void TWsConnection::keepSpare()
{
    if (!listener_.settings().tls && spareFd_ < 0)
        spareFd_ = ::dup(int(socket_->socketDescriptor()));
}

void TWsConnection::releaseSpare()
{
    if (spareFd_ >= 0)
        ::close(spareFd_);
    spareFd_ = -1;
}

void TWsConnection::closeNow()
{
    closing_ = true;
    // What is written still goes out before the connection closes, if the peer takes it within
    // the request time.
    timer_.start(listener_.settings().requestTimeoutMs);
    if (listener_.settings().tls) {
        socket_->disconnectFromHost();
        return;
    }
    // A plain connection closes gently: once the answer is out only the sending side is shut,
    // what the peer still sends (the rest of a request refused part way) is read and dropped, and
    // the connection ends when the peer closes its side. Closed with bytes unread, it would be
    // reset, and the reset can take the answer with it before the peer has read it.
    shutDownSendingOnceWritten();
}

void TWsConnection::shutDownSendingOnceWritten()
{
    if (sendingShut_ || listener_.settings().tls || socket_->bytesToWrite() > 0)
        return;
    ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
    sendingShut_ = true;
    readMore();
}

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
            listener_.reset();
            pool_.reset();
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
        if (listener_) {
            listener_->close();
            // The workers finish the calls under way first; their answers then find no
            // connection and are dropped with the listener.
            pool_.reset();
            listener_.reset();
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
        TListenerSettings settings;
        settings.tls = bool(tls);
        settings.publicAddress = options_.sPublicAddress;
        settings.port = port;
        settings.requestTimeoutMs = std::max(1, options_.iRequestTimeoutMs);
        settings.idleTimeoutMs = std::max(1, options_.iIdleTimeoutMs);
        settings.maxConnections = std::max(1, options_.iMaxConnections);
        settings.maxConnectionsPerAddress = std::clamp(options_.iMaxConnectionsPerAddress, 1, settings.maxConnections);
        const int workers = options_.iWorkers > 0 ? options_.iWorkers : std::max(4, QThread::idealThreadCount());
        // Every call in the queues holds its connection's place in the caps, so a queue never
        // needs room for more calls than there are connections.
        pool_ = std::make_unique<TWorkerPool>(dm_, workers, settings.maxConnections);
        listener_ = std::make_unique<TSoapListener>(dm_, *pool_, tls, settings);
        if (!listener_->listen(address, port))
            throw EVxError(listener_->errorString());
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
    std::unique_ptr<TWorkerPool> pool_;
    std::unique_ptr<TSoapListener> listener_;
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
            options.sPublicAddress = config.OIniFile->ReadString(main, QStringLiteral("WebServicePublicAddress"), {});
            options.iWorkers = config.OIniFile->ReadInteger(main, QStringLiteral("WebServiceWorkers"), 0);
            const auto seconds = [&](const char *key, int fallbackMs) {
                const int s = config.OIniFile->ReadInteger(main, QString::fromLatin1(key), 0);
                return s > 0 ? s * 1000 : fallbackMs;
            };
            options.iRequestTimeoutMs = seconds("WebServiceRequestTimeout", options.iRequestTimeoutMs);
            options.iIdleTimeoutMs = seconds("WebServiceIdleTimeout", options.iIdleTimeoutMs);
            const int cap = config.OIniFile->ReadInteger(main, QStringLiteral("WebServiceMaxConnections"), 0);
            if (cap > 0)
                options.iMaxConnections = cap;
            const int perAddress = config.OIniFile->ReadInteger(main, QStringLiteral("WebServiceMaxConnectionsPerAddress"), 0);
            if (perAddress > 0)
                options.iMaxConnectionsPerAddress = perAddress;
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
