// Callers from one address do not hold up callers from another, against the real VerantixMgr on
// a free loopback port: bodies built to be slow to read fall on their own caller, the password
// checks of many waiting Logins are taken in turn with another address's, addresses that keep
// sending are served in turn with a caller from elsewhere whatever they send, a flood of callers
// refused at the connection caps costs the manager no descriptors, and a manager held at its
// descriptor limit neither spins nor fills its log.
#include "WsInstallation.h"

#include <QJsonArray>
#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vx;
using namespace wstest;

namespace {

// The answers a client timed: each a JSON object with "answer" and "seconds".
QString Answer(const QJsonValue &timed) { return timed.toObject().value("answer").toString(); }
double Seconds(const QJsonValue &timed) { return timed.toObject().value("seconds").toDouble(); }

// The descriptors the process has open below the number given (a descriptor it inherited may lie
// above its limit).
int OpenDescriptorsBelow(qint64 pid, int limit)
{
    std::error_code error;
    int open = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        open += std::stoi(entry.path().filename().string()) < limit ? 1 : 0;
    return error ? -1 : open;
}

// The processor time (user and system) the process has used so far, in seconds.
double CpuSeconds(qint64 pid)
{
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the parenthesised name.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// A loopback connection to the port, made without waiting for the service to accept it.
int Connect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An Echo over a connection of its own; the whole answer, or what came before the time ran out.
QByteArray Echo(quint16 port, const QByteArray &text)
{
    const QByteArray body = "<Envelope><Body><Echo><AString>" + text + "</AString></Echo></Body></Envelope>";
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write("POST /soap/IQVInterface HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    while (!reply.contains("Envelope>") && socket.waitForReadyRead(10000))
        reply += socket.readAll();
    return reply;
}

} // namespace

// Bodies built to cost the XML reader much time (tags hidden from the size check inside a
// processing instruction, attribute declarations in a document type declaration, the attribute,
// element and namespace bombs; in UTF-8 and UTF-16LE), each sent from one address and then four
// in turn: meanwhile a caller from another address has its Echo within a second and its Login
// within a second more than a Login of its own just before. Whatever a body costs falls on its
// own caller.
TEST(WebServiceFairness, CostlyBodiesFromOneAddressHoldUpNoOtherCaller)
{
    Installation inst(Backend::Sqlite);
    ASSERT_TRUE(inst.start());
    const QJsonObject result = inst.runLoadClient({"bodies"});
    const QJsonArray cases = result.value("cases").toArray();
    ASSERT_EQ(cases.size(), 13) << QJsonDocument(result).toJson().toStdString();
    for (const QJsonValue &value : cases) {
        const QJsonObject c = value.toObject();
        SCOPED_TRACE(c.value("what").toString().toStdString());
        const QJsonValue before = c.value("login_before");
        ASSERT_TRUE(Answer(before).startsWith("PASS [ ")) << Answer(before).toStdString();
        const QJsonArray probes = c.value("probes").toArray();
        EXPECT_FALSE(probes.isEmpty());
        for (const QJsonValue &p : probes) {
            const QJsonValue echo = p.toObject().value("echo");
            const QJsonValue login = p.toObject().value("login");
            EXPECT_EQ(Answer(echo), "other");
            EXPECT_LT(Seconds(echo), 1.0);
            EXPECT_TRUE(Answer(login).startsWith("PASS [ ")) << Answer(login).toStdString();
            EXPECT_LT(Seconds(login), Seconds(before) + 1.0);
        }
    }
    EXPECT_EQ(inst.stop(), 0);
}

// 128 Logins of unknown users waiting at once from one address, with password checks of half the
// cost real hashes are made with and two workers: a Login from another address waits for about
// one check, not for theirs (a minute's worth), and is answered within 2 s.
TEST(WebServiceFairness, LoginsWaitingFromOneAddressHoldUpAnotherAddressByAboutOneCheck)
{
    Installation inst(Backend::Sqlite, "WebServiceWorkers=2\r\nWebServiceMaxConnectionsPerAddress=128\r\n", 300000);
    ASSERT_TRUE(inst.start());
    const QJsonObject result = inst.runLoadClient({"loginqueue", "--count", "128"});
    const QJsonArray logins = result.value("logins").toArray();
    ASSERT_EQ(logins.size(), 3) << QJsonDocument(result).toJson().toStdString();
    for (const QJsonValue &login : logins) {
        EXPECT_TRUE(Answer(login).startsWith("PASS [ ")) << Answer(login).toStdString();
        EXPECT_LT(Seconds(login), 2.0) << QJsonDocument(result).toJson().toStdString();
    }
    EXPECT_EQ(inst.stop(), 0);
}

// Callers from two and from four addresses keep sending calls of one kind (200 KB bodies, or 1 MB
// Echos), each from six connections, to two workers and to the default number: meanwhile an
// Echo and then a Login from another address are timed, and the Login is answered while the
// senders still send, within a second more than that Echo and a Login before the load took. The
// addresses are served in turn whatever their calls are.
TEST(WebServiceFairness, AddressesThatKeepSendingHoldBackNoLoginFromElsewhere)
{
    struct Load {
        int addresses;
        const char *kind;
    };
    const Load loads[] = {{2, "bodies"}, {2, "echoes"}, {4, "bodies"}, {4, "echoes"}};
    for (const QByteArray &workers : {QByteArray("WebServiceWorkers=2\r\n"), QByteArray()}) {
        SCOPED_TRACE(workers.isEmpty() ? "default workers" : "two workers");
        Installation inst(Backend::Sqlite, workers);
        ASSERT_TRUE(inst.start());
        for (const Load &load : loads) {
            SCOPED_TRACE(std::to_string(load.addresses) + " addresses sending " + load.kind);
            const QJsonObject result = inst.runLoadClient({"senders", "--addresses", QString::number(load.addresses),
                                                           "--kind", load.kind, "--clients", "6", "--seconds", "5"});
            const std::string all = QJsonDocument(result).toJson().toStdString();
            const QJsonValue before = result.value("login_before"), echo = result.value("echo"),
                             login = result.value("login");
            ASSERT_TRUE(Answer(before).startsWith("PASS [ ")) << all;
            EXPECT_EQ(Answer(echo), "other") << all;
            EXPECT_TRUE(Answer(login).startsWith("PASS [ ")) << all;
            EXPECT_LT(Seconds(login), Seconds(echo) + Seconds(before) + 1.0) << all;
            EXPECT_TRUE(result.value("sending_when_answered").toBool()) << all;
        }
        EXPECT_EQ(inst.stop(), 0);
    }
}

// A flood of Login-and-close callers from one address against the job manager held to 1,024 open
// files: the connections refused at the caps are answered and closed at once, so the manager's
// descriptors stay within two per connection it may hold (a connection and the spare kept while
// its call is with the workers) of the count before the flood, no accept fails, and a Login from
// another address is answered during the flood and after it.
TEST(WebServiceFairness, ConnectionsRefusedAtTheCapsKeepNoDescriptors)
{
    Installation inst(Backend::Sqlite, {}, 20000);
    inst.descriptorLimit = 1024;
    ASSERT_TRUE(inst.start());
    const QJsonObject result = inst.runLoadClient({"capflood", "--clients", "64", "--seconds", "12", "--pid",
                                                   QString::number(inst.mgr.processId())});
    const int before = result.value("before").toInt();
    ASSERT_GT(before, 0) << QJsonDocument(result).toJson().toStdString();
    const int maxConnections = 256;  // WebServiceMaxConnections by default
    EXPECT_LT(result.value("highest").toInt(), 2 * maxConnections + before + 16)
        << QJsonDocument(result).toJson().toStdString();
    QJsonArray logins = result.value("during").toArray();
    ASSERT_EQ(logins.size(), 3);
    logins.append(result.value("after"));
    for (const QJsonValue &login : logins)
        EXPECT_TRUE(Answer(login).startsWith("PASS [ ")) << QJsonDocument(result).toJson().toStdString();
    EXPECT_EQ(inst.stop(), 0);
    EXPECT_FALSE(inst.log().contains("accept a connection")) << inst.log().toStdString();
}

// Held at its descriptor limit by callers who connect and send nothing, three more waiting to be
// accepted, the job manager writes that it could not accept a connection once for the whole run
// of failures and tries again only after a pause, so that it spends under half a second of
// processor time in five seconds; once the callers have gone it serves again.
TEST(WebServiceFairness, AtTheDescriptorLimitAcceptingLogsOnceAndPauses)
{
    Installation inst(Backend::Sqlite, "WebServiceWorkers=2\r\nWebServiceMaxConnections=1000\r\n"
                                       "WebServiceMaxConnectionsPerAddress=1000\r\n");
    inst.descriptorLimit = 64;
    ASSERT_TRUE(inst.start());
    const qint64 pid = inst.mgr.processId();
    const int limit = inst.descriptorLimit;
    // Settled: the connection that found the service listening has ended.
    for (int open = -1, same = 0; same < 5; QThread::msleep(100)) {
        const int now = OpenDescriptorsBelow(pid, limit);
        same = now == open ? same + 1 : 0;
        open = now;
    }
    ASSERT_LT(OpenDescriptorsBelow(pid, limit), limit - 16);
    std::vector<int> held;
    const auto connect = [&] {
        held.push_back(Connect(inst.port));
        return held.back() >= 0;
    };
    while (OpenDescriptorsBelow(pid, limit) < limit) {
        const int open = OpenDescriptorsBelow(pid, limit);
        ASSERT_TRUE(connect());
        ASSERT_LT(held.size(), std::size_t(limit));
        for (int i = 0; i < 100 && OpenDescriptorsBelow(pid, limit) == open; ++i)
            QThread::msleep(10);
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(connect());
    const double cpuBefore = CpuSeconds(pid);
    QThread::sleep(5);
    EXPECT_LT(CpuSeconds(pid) - cpuBefore, 0.5);
    EXPECT_EQ(OpenDescriptorsBelow(pid, limit), limit);
    for (const int fd : held)
        ::close(fd);
    EXPECT_TRUE(Echo(inst.port, "again").contains("<return xsi:type=\"xsd:string\">again</return>"));
    EXPECT_EQ(inst.stop(), 0);
    EXPECT_EQ(inst.log().count("could not accept a connection"), 1) << inst.log().toStdString();
}
