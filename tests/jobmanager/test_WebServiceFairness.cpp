// Callers from one address do not hold up callers from another, against the real VerantixMgr on
// a free loopback port: bodies built to be slow to read fall on their own caller, the password
// checks of many waiting Logins are taken in turn with another address's, and a flood of callers
// refused at the connection caps costs the manager no descriptors.
#include "WsInstallation.h"

#include <QJsonArray>

using namespace vx;
using namespace wstest;

namespace {

// The answers a client timed: each a JSON object with "answer" and "seconds".
QString Answer(const QJsonValue &timed) { return timed.toObject().value("answer").toString(); }
double Seconds(const QJsonValue &timed) { return timed.toObject().value("seconds").toDouble(); }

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
