// The web-service host in this process: when it listens and when it stays down, HTTPS with a
// configured certificate, the refusal of oversized requests, the time limits of a connection
// and the cap on open connections, requests read one way only, and a body built to be slow to
// parse.
#include "TestServers.h"
#include "TestSupport.h"
#include "common/ucDailyLog.h"
#include "jobmanager/ucWebService.h"
#include "setup/ucRepositoryCreator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringEncoder>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vx;
using namespace vx::jobmanager;

namespace {

const QString kMachine = "WSHOST";

struct Host {
    vxtest::TempDir dir;
    QString repoFile = dir.file("repo.db");
    QString logDir = dir.path();
    quint16 port = vxtest::freeLoopbackPort();

    explicit Host(int serverRows)
    {
        auto db = DbConnection::openSqliteFile(repoFile);
        setup::TRepositoryCreator(*db).create();
        for (int i = 1; i <= serverRows; ++i)
            db->exec(QString("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iIPPort) values (%1, '%2', %3)")
                         .arg(i)
                         .arg(kMachine)
                         .arg(port));
    }
    TWebServiceOptions options(const QString &connectString = {}) const
    {
        TWebServiceOptions o;
        o.settings.iDBType = connectString.isEmpty() ? 6 : 5;
        o.settings.sADOString = connectString.isEmpty() ? "Provider=QSQLITE;Data Source=" + repoFile : connectString;
        o.settings.sDatabase = "repo";
        o.settings.sLogPath = logDir;
        o.settings.sMachineName = kMachine;
        o.sBindAddress = "127.0.0.1";
        return o;
    }
    QString log() const
    {
        QFile f(DailyLogFileName(kMachine, logDir, "Verantix_KW", QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

bool Connect(QTcpSocket &socket, quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(10000);
}

// Sends raw bytes and reads one whole response (headers and the body its length announces).
QByteArray Exchange(QTcpSocket &socket, const QByteArray &request)
{
    socket.write(request);
    QByteArray reply;
    for (;;) {
        const qsizetype end = reply.indexOf("\r\n\r\n");
        if (end >= 0) {
            const auto length = QRegularExpression("(?i)content-length: *(\\d+)").match(QString::fromLatin1(reply.left(end)));
            if (reply.size() >= end + 4 + (length.hasMatch() ? length.captured(1).toLongLong() : 0))
                return reply;
        }
        if (!socket.waitForReadyRead(10000))
            return reply + socket.readAll();
        reply += socket.readAll();
    }
}

QByteArray EchoRequest(const QByteArray &text)
{
    const QByteArray body = "<Envelope><Body><Echo><AString>" + text + "</AString></Echo></Body></Envelope>";
    return "POST /soap/IQVInterface HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: text/xml\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

TEST(WebServiceHost, StaysDownWithoutAServerRowOrARepository)
{
    struct Case {
        const char *what;
        int serverRows;
        bool unreachable;
        QString logged;
    };
    const Case cases[] = {
        {"no server row", 0, false, ": Verantix Web Service Connected to [repo] Database"},
        {"repository unreachable", 1, true, ": Verantix Web Service could not connected to [repo] Database"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Host host(c.serverRows);
        {
            TKWMainThread ws(host.options(c.unreachable ? "Provider=QPSQL;Data Source=127.0.0.1:1;Initial Catalog=x;"
                                                          "User ID=u;Password=p"
                                                        : QString()));
            EXPECT_FALSE(ws.listening());
        }
        EXPECT_TRUE(host.log().contains(c.logged)) << host.log().toStdString();
        EXPECT_FALSE(host.log().contains("Web Service activated"));
        EXPECT_FALSE(host.log().contains("Web Service stopped"));
    }
}

TEST(WebServiceHost, RefusesOversizedRequestsAndLogsItsStop)
{
    Host host(1);
    {
        TKWMainThread ws(host.options());
        ASSERT_TRUE(ws.listening());
        EXPECT_EQ(ws.port(), host.port);

        QTcpSocket small;
        ASSERT_TRUE(Connect(small, host.port));
        const QByteArray reply = Exchange(small, EchoRequest("hello"));
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.toStdString();
        EXPECT_TRUE(reply.contains(">hello</return>")) << reply.toStdString();

        // A body announced beyond the limit is cut off with 413 as soon as the limit is passed,
        // long before the announced end (which never comes).
        QTcpSocket big;
        ASSERT_TRUE(Connect(big, host.port));
        big.write("POST /soap/IQVInterface HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                  + QByteArray::number(8 * kMaxSoapRequestBytes) + "\r\n\r\n");
        QByteArray answer;
        for (qint64 sent = 0; sent < 2 * kMaxSoapRequestBytes && big.state() == QAbstractSocket::ConnectedState;
             sent += 65536) {
            big.write(QByteArray(65536, 'a'));
            big.waitForBytesWritten(1000);
            if (big.waitForReadyRead(1))
                answer += big.readAll();
        }
        while (big.state() == QAbstractSocket::ConnectedState && big.waitForReadyRead(5000))
            answer += big.readAll();
        answer += big.readAll();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.left(200).toStdString();
    }
    EXPECT_TRUE(host.log().contains(": Web Service activated, Port Number: " + QString::number(host.port)));
    EXPECT_TRUE(host.log().contains(": Web Service stopped, Port Number: " + QString::number(host.port)));
}

TEST(WebServiceHost, SpeaksHttpsWithTheConfiguredCertificate)
{
    Host host(1);
    const QString cert = host.dir.file("cert.pem"), key = host.dir.file("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost",
                              "-addext", "subjectAltName=DNS:localhost", "-keyout", key, "-out", cert});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    TWebServiceOptions options = host.options();
    options.sCertificateFile = cert;
    options.sKeyFile = key;
    TKWMainThread ws(options);
    ASSERT_TRUE(ws.listening());

    QSslSocket socket;
    QSslConfiguration config = socket.sslConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(cert));
    socket.setSslConfiguration(config);
    socket.connectToHostEncrypted("127.0.0.1", host.port, "localhost");
    ASSERT_TRUE(socket.waitForEncrypted(10000)) << socket.errorString().toStdString();
    const QByteArray reply = Exchange(socket, EchoRequest("over TLS"));
    EXPECT_TRUE(reply.contains(">over TLS</return>")) << reply.toStdString();

    // The WSDL names the HTTPS address the client came by.
    QSslSocket wsdl;
    wsdl.setSslConfiguration(config);
    wsdl.connectToHostEncrypted("127.0.0.1", host.port, "localhost");
    ASSERT_TRUE(wsdl.waitForEncrypted(10000));
    const QByteArray page = Exchange(wsdl, "GET /wsdl/IQVInterface HTTP/1.1\r\nHost: localhost:"
                                               + QByteArray::number(host.port) + "\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(page.contains("location=\"https://localhost:" + QByteArray::number(host.port) + "/soap/IQVInterface\""))
        << page.toStdString();
}

namespace {

bool ClosedWithin(QTcpSocket &socket, int ms, QByteArray *received = nullptr)
{
    QElapsedTimer t;
    t.start();
    while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < ms) {
        if (socket.waitForReadyRead(100) && received)
            *received += socket.readAll();
    }
    if (received)
        *received += socket.readAll();
    return socket.state() != QAbstractSocket::ConnectedState;
}

} // namespace

TEST(WebServiceHost, ClosesRequestsThatNeverArriveWholeAndIdleConnections)
{
    Host host(1);
    TWebServiceOptions options = host.options();
    options.iRequestTimeoutMs = 500;
    options.iIdleTimeoutMs = 800;
    TKWMainThread ws(options);
    ASSERT_TRUE(ws.listening());

    // A body announced and never sent: answered 408 and closed once the request time is up.
    QTcpSocket stalled;
    ASSERT_TRUE(Connect(stalled, host.port));
    stalled.write("POST /soap/IQVInterface HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n<Env");
    QByteArray answer;
    EXPECT_TRUE(ClosedWithin(stalled, 10000, &answer));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408")) << answer.toStdString();

    // A connection that never sends anything is closed too.
    QTcpSocket silent;
    ASSERT_TRUE(Connect(silent, host.port));
    EXPECT_TRUE(ClosedWithin(silent, 10000));

    // A kept-alive connection serves several requests, then closes when it idles.
    QTcpSocket kept;
    ASSERT_TRUE(Connect(kept, host.port));
    QByteArray keepAlive = EchoRequest("one");
    keepAlive.replace("Connection: close\r\n", "");
    EXPECT_TRUE(Exchange(kept, keepAlive).contains(">one</return>"));
    EXPECT_TRUE(Exchange(kept, keepAlive).contains(">one</return>"));
    EXPECT_TRUE(ClosedWithin(kept, 10000));

    // The service goes on answering.
    QTcpSocket after;
    ASSERT_TRUE(Connect(after, host.port));
    EXPECT_TRUE(Exchange(after, EchoRequest("still")).contains(">still</return>"));
}

TEST(WebServiceHost, RefusesConnectionsOverTheCapAtOnce)
{
    Host host(1);
    TWebServiceOptions options = host.options();
    options.iMaxConnections = 3;
    TKWMainThread ws(options);
    ASSERT_TRUE(ws.listening());

    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(Connect(*held.back(), host.port));
    }
    // Each held connection has been taken by the service (it answers on it).
    QByteArray keepAlive = EchoRequest("held");
    keepAlive.replace("Connection: close\r\n", "");
    for (auto &s : held)
        EXPECT_TRUE(Exchange(*s, keepAlive).contains(">held</return>"));

    QTcpSocket over;
    ASSERT_TRUE(Connect(over, host.port));
    QByteArray refused;
    EXPECT_TRUE(ClosedWithin(over, 5000, &refused));
    EXPECT_TRUE(refused.startsWith("HTTP/1.1 503")) << refused.toStdString();

    // A place freed is a place for the next caller.
    held.front()->disconnectFromHost();
    held.front().reset();
    bool answered = false;
    for (int i = 0; i < 50 && !answered; ++i) {
        QTcpSocket next;
        if (Connect(next, host.port))
            answered = Exchange(next, EchoRequest("again")).contains(">again</return>");
        if (!answered)
            QThread::msleep(100);
    }
    EXPECT_TRUE(answered);
}

TEST(WebServiceHost, AnswersAHeadWithoutABody)
{
    Host host(1);
    TKWMainThread ws(host.options());
    ASSERT_TRUE(ws.listening());
    QTcpSocket kept;
    ASSERT_TRUE(Connect(kept, host.port));
    kept.write("HEAD /wsdl/IQVInterface HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray head;
    for (int i = 0; i < 100 && !head.contains("\r\n\r\n"); ++i)
        if (kept.waitForReadyRead(100))
            head += kept.readAll();
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200")) << head.toStdString();
    EXPECT_TRUE(head.endsWith("\r\n\r\n")) << head.toStdString();
    // The next answer on the connection begins right after the head.
    const QByteArray next = Exchange(kept, "GET /wsdl/IQVInterface HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(next.startsWith("HTTP/1.1 200")) << next.left(200).toStdString();
}

namespace {

// Writes a flood of pipelined Echo calls without reading an answer; what the service has not
// taken after a while is left in the socket's buffer.
void FloodWithoutReading(QTcpSocket &socket, int calls, qint64 textBytes)
{
    socket.setReadBufferSize(4096);
    QByteArray call = EchoRequest(QByteArray(textBytes, 'x'));
    call.replace("Connection: close\r\n", "");
    for (int i = 0; i < calls; ++i)
        socket.write(call);
    for (int i = 0; i < 50 && socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState; ++i)
        socket.waitForBytesWritten(100);
}

} // namespace

TEST(WebServiceHost, StopsReadingFromACallerThatDoesNotTakeItsAnswers)
{
    constexpr int kCalls = 192;
    constexpr qint64 kText = 256 * 1024;
    {
        Host host(1);
        TKWMainThread ws(host.options());
        ASSERT_TRUE(ws.listening());
        QTcpSocket flood;
        ASSERT_TRUE(Connect(flood, host.port));
        FloodWithoutReading(flood, kCalls, kText);
        // The service stopped taking calls once its answers were not taken: most are unsent.
        EXPECT_GT(flood.bytesToWrite(), kCalls * kText / 2);

        // Once the caller reads, every call is answered, in order.
        flood.setReadBufferSize(0);
        QByteArray answers;
        int answered = 0;
        for (int idle = 0; answered < kCalls && idle < 100;) {
            if (flood.waitForReadyRead(100)) {
                answers += flood.readAll();
                idle = 0;
            } else {
                ++idle;
            }
            for (qsizetype end = answers.indexOf("</return>"); end >= 0; end = answers.indexOf("</return>")) {
                ++answered;
                answers.remove(0, end + 9);
            }
        }
        EXPECT_EQ(answered, kCalls);
    }
    {
        // A caller that never reads is cut off once its connection has idled and the last
        // answer could not be delivered within the request time.
        Host host(1);
        TWebServiceOptions options = host.options();
        options.iRequestTimeoutMs = 500;
        options.iIdleTimeoutMs = 500;
        TKWMainThread ws(options);
        ASSERT_TRUE(ws.listening());
        QTcpSocket flood;
        ASSERT_TRUE(Connect(flood, host.port));
        FloodWithoutReading(flood, kCalls, kText);
        for (int i = 0; i < 150 && flood.state() == QAbstractSocket::ConnectedState; ++i)
            flood.waitForBytesWritten(100);
        EXPECT_NE(flood.state(), QAbstractSocket::ConnectedState);
    }
}

namespace {

// Sends raw bytes on a plain socket, half-closes it when asked, and reads until the service
// closes the connection (or nothing comes for ten seconds).
QByteArray RawExchange(quint16 port, const QByteArray &bytes, bool halfClose)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray reply;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        ADD_FAILURE() << "no connection";
        return reply;
    }
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    if (halfClose)
        ::shutdown(fd, SHUT_WR);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        reply.append(buf, n);
    }
    ::close(fd);
    return reply;
}

QByteArray SoapBody(const QByteArray &operation, const QByteArray &arguments)
{
    return "<Envelope><Body><" + operation + ">" + arguments + "</" + operation + "></Body></Envelope>";
}

// A SOAP post with the given head lines (each ending in CR LF) before the body.
QByteArray Post(const QByteArray &target, const QByteArray &headLines, const QByteArray &body)
{
    return "POST " + target + " HTTP/1.1\r\n" + headLines + "\r\n" + body;
}

QByteArray Length(const QByteArray &body) { return "Content-Length: " + QByteArray::number(body.size()) + "\r\n"; }

} // namespace

// Every request is read one way only: one that a proxy in front could frame otherwise, one with
// a repeated argument, and an HTTP/1.1 request without Host are refused; the absolute form of a
// target is served; a caller that half-closes after its request still gets its answer.
TEST(WebServiceHost, ReadsEachRequestOneWayOnly)
{
    Host host(1);
    TKWMainThread ws(host.options());
    ASSERT_TRUE(ws.listening());

    const QByteArray smuggledBody = SoapBody("Echo", "<AString>SMUGGLED</AString>");
    const QByteArray smuggled = Post("/soap/IQVInterface", "Host: h\r\nConnection: close\r\n" + Length(smuggledBody),
                                     smuggledBody);
    const QByteArray echo = SoapBody("Echo", "<AString>plain</AString>");
    const QByteArray port = QByteArray::number(host.port);
    struct Case {
        const char *what;
        QByteArray request;
        bool halfClose;
        QByteArray status;  // the first answer's status line
        QByteArray holds;   // text the whole reply holds
        int answers;        // answers on the connection
    };
    const Case cases[] = {
        {"two lengths, the first hiding a request in the body",
         Post("/soap/IQVInterface", "Host: h\r\nContent-Length: 0\r\n" + Length(smuggled), smuggled), false, "400", "",
         1},
        {"two lengths, the second hiding a request after the body",
         Post("/soap/IQVInterface", "Host: h\r\n" + Length(echo) + "Content-Length: 0\r\n", echo + smuggled), false,
         "400", "", 1},
        {"an empty transfer coding, then chunked",
         Post("/soap/IQVInterface", "Host: h\r\nTransfer-Encoding:\r\nTransfer-Encoding: chunked\r\n", smuggled),
         false, "400", "", 1},
        {"a length and a transfer coding",
         Post("/soap/IQVInterface", "Host: h\r\nTransfer-Encoding: chunked\r\n" + Length(smuggled), smuggled), false,
         "400", "", 1},
        {"a length with a sign", Post("/soap/IQVInterface", "Host: h\r\nConnection: close\r\nContent-Length: +" +
                                                              QByteArray::number(echo.size()) + "\r\n", echo),
         false, "400", "", 1},
        {"HTTP/1.1 without Host", Post("/soap/IQVInterface", "Connection: close\r\n" + Length(echo), echo), false,
         "400", "", 1},
        {"an absolute-form target",
         Post("http://127.0.0.1:" + port + "/soap/IQVInterface", "Host: h\r\nConnection: close\r\n" + Length(echo),
              echo),
         false, "200", ">plain</return>", 1},
        {"a repeated argument",
         Post("/soap/IQVInterface", "Host: h\r\nConnection: close\r\n" + Length(SoapBody("Login",
              "<sUserName>A</sUserName><sPassWord>wrong</sPassWord><sPassWord>right</sPassWord>")),
              SoapBody("Login", "<sUserName>A</sUserName><sPassWord>wrong</sPassWord><sPassWord>right</sPassWord>")),
         false, "500", "Argument sPassWord is repeated", 1},
        {"a call to the workers, then a half-close",
         Post("/soap/IQVInterface", "Host: h\r\n" + Length(SoapBody("GetSessionRemaingTime", "<Session_ID>x</Session_ID>")),
              SoapBody("GetSessionRemaingTime", "<Session_ID>x</Session_ID>")),
         true, "200", "FAIL [ Invalid Session ID ]", 1},
        {"an Echo, then a half-close", Post("/soap/IQVInterface", "Host: h\r\n" + Length(echo), echo), true, "200",
         ">plain</return>", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray reply = RawExchange(host.port, c.request, c.halfClose);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 " + c.status)) << reply.toStdString();
        EXPECT_TRUE(reply.contains(c.holds)) << reply.toStdString();
        EXPECT_FALSE(reply.contains("SMUGGLED")) << reply.toStdString();
        EXPECT_EQ(reply.count("HTTP/1.1 "), c.answers) << reply.toStdString();
    }
}

// "100 Continue" comes before a body that has not arrived, and never after the final answer.
TEST(WebServiceHost, InvitesOnlyABodyStillToCome)
{
    Host host(1);
    TKWMainThread ws(host.options());
    ASSERT_TRUE(ws.listening());
    const QByteArray body = SoapBody("Echo", "<AString>sent</AString>");
    const QByteArray head = "POST /soap/IQVInterface HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n" + Length(body) + "\r\n";

    QTcpSocket kept;
    ASSERT_TRUE(Connect(kept, host.port));
    // Head and body in one packet: the final answer only, and the next request's answer next.
    const QByteArray first = Exchange(kept, head + body);
    EXPECT_TRUE(first.startsWith("HTTP/1.1 200")) << first.toStdString();
    const QByteArray second = Exchange(kept, head + body);
    EXPECT_TRUE(second.startsWith("HTTP/1.1 200")) << second.toStdString();
    EXPECT_FALSE(second.contains("100 Continue")) << second.toStdString();

    // The head alone: invited, then answered.
    const QByteArray invited = Exchange(kept, head);
    EXPECT_EQ(invited, "HTTP/1.1 100 Continue\r\n\r\n");
    const QByteArray answered = Exchange(kept, body);
    EXPECT_TRUE(answered.startsWith("HTTP/1.1 200")) << answered.toStdString();
    EXPECT_TRUE(answered.contains(">sent</return>")) << answered.toStdString();
}

namespace {

// A megabyte (less a little) of one Echo element with distinct attributes whose names and values
// hold the character given, encoded as asked and preceded by the declaration given.
QByteArray AttributeBomb(QChar inName, const std::function<QByteArray(const QString &)> &encode,
                         const QByteArray &declaration = {})
{
    QString attributes;
    QByteArray body;
    for (int i = 0;; i += 1000) {
        for (int j = i; j < i + 1000; ++j)
            attributes += QString(" a%1%2=\"%1\"").arg(inName).arg(j);
        const QByteArray next =
            declaration + encode("<Envelope><Body><Echo" + attributes + "><AString>x</AString></Echo></Body></Envelope>");
        if (next.size() > kMaxSoapRequestBytes - 1000)
            return body;
        body = next;
    }
}

std::function<QByteArray(const QString &)> Encoder(QStringConverter::Encoding encoding, bool bom = false)
{
    return [encoding, bom](const QString &text) {
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder(text));
    };
}

} // namespace

// A body built to make the XML reader slow (a megabyte of attributes on one element) is refused
// before it is read at length, whatever encoding it comes in: the Echo calls of another
// connection are answered within a second all along. In UTF-16 the attributes hold characters
// with a byte of ">" or "\"" (U+013E, U+0122); in EBCDIC no byte is "<" at all.
TEST(WebServiceHost, ABodyOfManyAttributesStallsNoOtherCaller)
{
    Host host(1);
    TKWMainThread ws(host.options());
    ASSERT_TRUE(ws.listening());

    using E = QStringConverter;
    const auto ebcdic = [](const QString &text) { return QByteArray(QStringEncoder("IBM037")(text)); };
    struct Case {
        const char *what;
        QByteArray body;
    };
    const Case cases[] = {
        {"UTF-8", AttributeBomb(QLatin1Char('a'), Encoder(E::Utf8))},
        {"UTF-16LE, U+013E", AttributeBomb(QChar(0x13E), Encoder(E::Utf16LE))},
        {"UTF-16LE, U+0122, with a mark", AttributeBomb(QChar(0x122), Encoder(E::Utf16LE, true))},
        {"UTF-16BE, U+013E, with a mark", AttributeBomb(QChar(0x13E), Encoder(E::Utf16BE, true))},
        {"UTF-16BE, U+0122", AttributeBomb(QChar(0x122), Encoder(E::Utf16BE))},
        {"UTF-16LE declared UTF-16, U+0122",
         AttributeBomb(QChar(0x122), [](const QString &t) {
             return Encoder(E::Utf16LE, true)("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + t);
         })},
        {"EBCDIC declared IBM037", AttributeBomb(QLatin1Char('a'), ebcdic, "<?xml version=\"1.0\" encoding=\"IBM037\"?>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.body.size(), kMaxSoapRequestBytes / 2);
        QTcpSocket other;
        ASSERT_TRUE(Connect(other, host.port));
        QTcpSocket attacker;
        ASSERT_TRUE(Connect(attacker, host.port));
        attacker.write(Post("/soap/IQVInterface", "Host: h\r\n" + Length(c.body), c.body));
        while (attacker.bytesToWrite() > 0 && attacker.waitForBytesWritten(10000)) {
        }

        QByteArray echo = EchoRequest("other");
        echo.replace("Connection: close\r\n", "");
        QByteArray refused;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer t;
            t.start();
            const QByteArray reply = Exchange(other, echo);
            EXPECT_TRUE(reply.contains(">other</return>")) << reply.toStdString();
            EXPECT_LT(t.elapsed(), 1000) << "round " << round;
            if (attacker.waitForReadyRead(200))
                refused += attacker.readAll();
        }
        while (!refused.contains("</SOAP-ENV:Envelope>") && attacker.waitForReadyRead(30000))
            refused += attacker.readAll();
        EXPECT_TRUE(refused.startsWith("HTTP/1.1 500")) << refused.left(300).toStdString();
        EXPECT_TRUE(refused.contains("SOAP-ENV:Client")) << refused.left(600).toStdString();
    }
}
