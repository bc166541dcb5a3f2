// The web service under many callers and under callers who misbehave, against the real
// VerantixMgr on a free loopback port: a burst of Logins served side by side while Echo keeps
// answering, a caller who keeps failing slowed down without locking the user out for others,
// the WSDL's address taken from the settings whatever Host header a caller forges, and one
// address's floods of idle connections and of Logins whose callers do not wait for the answer.
#include "WsInstallation.h"
#include "setup/ucServiceInstaller.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

using namespace vx;
using namespace wstest;

namespace {

class WebServiceLoad : public testing::TestWithParam<Backend> {};

} // namespace

TEST_P(WebServiceLoad, ManyLoginsAtOnceAllSucceedWhileEchoKeepsAnswering)
{
    // Hashing costs as configured for real users (not the minimum), so the Logins overlap. The
    // 200 callers come from one address here, so that address may hold as many connections as
    // the service holds in all, as a site with one busy caller sets it.
    Installation inst(GetParam(), "WebServiceWorkers=8\r\nWebServiceMaxConnectionsPerAddress=256\r\n", 20000);
    ASSERT_TRUE(inst.start());
    const QJsonObject result = inst.runLoadClient({"logins", "--count", "200"});

    EXPECT_TRUE(result.value("errors").toArray().isEmpty())
        << QJsonDocument(result.value("errors").toArray()).toJson().toStdString();
    QSet<QString> sessions;
    for (const QJsonValue &answer : result.value("answers").toArray()) {
        const QString text = answer.toString();
        ASSERT_TRUE(text.startsWith("PASS [ ")) << text.toStdString();
        sessions.insert(text);
    }
    EXPECT_EQ(sessions.size(), 200);
    EXPECT_GT(result.value("echoes").toInt(), 0);
    EXPECT_TRUE(result.value("echoes_ok").toBool());
    EXPECT_TRUE(result.value("echoes_before_last_login").toBool());
    EXPECT_EQ(inst.stop(), 0);
}

TEST_P(WebServiceLoad, FailingCallerIsSlowedDownButTheUserStillLogsOnFromElsewhere)
{
    Installation inst(GetParam());
    ASSERT_TRUE(inst.start());
    const QJsonObject result = inst.runLoadClient({"backoff", "--count", "10"});
    for (const QJsonValue &answer : result.value("wrong").toArray())
        EXPECT_EQ(answer.toString(), "FAIL [ Invalid login ]");
    // The failing address waits out its back-off, even with the right password ...
    EXPECT_EQ(result.value("same_address").toString(), "FAIL [ Invalid login ]");
    // ... while the user logs on from another address at once: the account is not locked.
    EXPECT_TRUE(result.value("other_address").toString().startsWith("PASS [ "))
        << result.value("other_address").toString().toStdString();
    EXPECT_EQ(inst.stop(), 0);
}

TEST_P(WebServiceLoad, WsdlNamesTheConfiguredPublicAddressWhateverTheHostHeader)
{
    Installation inst(GetParam(), "WebServicePublicAddress=https://etl.example.org:8443/\r\n");
    ASSERT_TRUE(inst.start());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, inst.port);
    ASSERT_TRUE(socket.waitForConnected(10000));
    socket.write("GET /wsdl/IQVInterface HTTP/1.1\r\nHost: attacker.example.com\r\nConnection: close\r\n\r\n");
    QByteArray page;
    while (socket.waitForReadyRead(10000))
        page += socket.readAll();
    page += socket.readAll();
    EXPECT_TRUE(page.contains("location=\"https://etl.example.org:8443/soap/IQVInterface\"")) << page.toStdString();
    EXPECT_FALSE(page.contains("attacker"));
    EXPECT_EQ(inst.stop(), 0);
}

// One address holding a thousand connections that send nothing keeps only its own share of the
// service: a caller from another address logs on and is answered meanwhile (the client waits a
// second for each answer), and the flooding address gets no further connection.
TEST(WebServiceFlood, OneAddressHoldingAThousandConnectionsShutsNoOtherCallerOut)
{
    Installation inst(Backend::Sqlite);
    ASSERT_TRUE(inst.start());
    const QJsonObject result = inst.runLoadClient({"flood", "--count", "1000"});
    EXPECT_TRUE(result.value("login").toString().startsWith("PASS [ ")) << result.value("login").toString().toStdString();
    EXPECT_EQ(result.value("echo").toString(), "still here");
    EXPECT_EQ(result.value("held").toInt(), 32);  // WebServiceMaxConnectionsPerAddress by default
    EXPECT_NE(result.value("flooder_echo").toString(), "still here");
    EXPECT_EQ(inst.stop(), 0);
}

namespace {

// The descriptors the installed unit gives the job manager: its LimitNOFILE, or without one
// systemd's default soft limit for services, 1024.
int UnitDescriptorLimit()
{
    const vx::setup::TServiceInstaller installer{QString()};
    const QString unit = installer.UnitText(
        {"VerantixManager", "Verantix Manager", "The job manager", "/opt/Quorvale/Verantix/Server/VerantixMgr", {}},
        "WSE2E");
    const auto limit = QRegularExpression("^LimitNOFILE=(\\d+)$", QRegularExpression::MultilineOption).match(unit);
    return limit.hasMatch() ? limit.captured(1).toInt() : 1024;
}

} // namespace

// Eight callers from one address send Login and close at once, again and again, against the job
// manager with the descriptors its unit gives it (password checks at the real users' cost): what
// they leave behind stays within their address's share, and their calls are dropped once a
// worker comes to them, so a Login from another address is answered within 2 s during the flood
// and right after it. A Submit whose caller closes at once during the flood is not dropped.
TEST(WebServiceFlood, LoginAndCloseCallersFromOneAddressHoldUpNoOtherCaller)
{
    struct Case {
        const char *what;
        QStringList options;
    };
    const Case cases[] = {
        {"closed", {}},
        {"reset", {"--reset"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst(Backend::Sqlite, {}, 20000);
        inst.db->exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, iclass_level) "
                      "values (100, 1, 'Ready one', 'u', 1, 'Ready', 20)");
        inst.db->exec("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq) values (11, 100, 1, 1)");
        inst.descriptorLimit = UnitDescriptorLimit();
        ASSERT_TRUE(inst.start());
        const QJsonObject result = inst.runLoadClient(
            QStringList{"loginflood", "--clients", "8", "--seconds", "16", "--template", "100"} + c.options);
        EXPECT_GT(result.value("flood_logins").toInt(), 1000);
        QJsonArray logins = result.value("during").toArray();
        ASSERT_EQ(logins.size(), 3);
        logins.append(result.value("after"));
        for (int i = 0; i < logins.size(); ++i) {
            SCOPED_TRACE(i < 3 ? "during the flood" : "after the flood");
            const QJsonObject login = logins[i].toObject();
            EXPECT_TRUE(login.value("answer").toString().startsWith("PASS [ "))
                << login.value("answer").toString().toStdString();
            EXPECT_LT(login.value("seconds").toDouble(), 2.0) << QJsonDocument(result).toJson().toStdString();
        }
        EXPECT_EQ(result.value("submitted").toString(), "sent");
        EXPECT_EQ(inst.stop(), 0);
        SqlStatement q(*inst.db);
        q.setSql("select count(*) from Sys_Jobs_Que where iMainCode = 100 and sJobType = 'Web Service'");
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, WebServiceLoad, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
