// The web service under many callers and under callers who misbehave, against the real
// VerantixMgr on a free loopback port: a burst of Logins served side by side while Echo keeps
// answering, a caller who keeps failing slowed down without locking the user out for others,
// the WSDL's address taken from the settings whatever Host header a caller forges, and one
// address's floods of idle connections and of Logins whose callers do not wait for the answer,
// and bodies built to make the request reader slow.
#include "WsInstallation.h"
#include "jobmanager/ucWebService.h"
#include "setup/ucServiceInstaller.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QXmlStreamReader>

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

namespace {

// `before`, then `filler` (taking its number) as many times as the service's size limit allows in
// the encoding given, then `after`.
QByteArray LongBody(QStringConverter::Encoding encoding, const QString &before, const QString &filler,
                    const QString &after)
{
    const auto build = [&](int count) {
        QString repeated;
        for (int i = 0; i < count; ++i)
            repeated += filler.arg(i);
        return QByteArray(QStringEncoder(encoding)(before + repeated + after));
    };
    int count = 1000;
    while (build(count * 2).size() < vx::jobmanager::kMaxSoapRequestBytes - 4096)
        count *= 2;
    for (int step = count / 2; step >= 500; step /= 2)
        if (build(count + step).size() < vx::jobmanager::kMaxSoapRequestBytes - 4096)
            count += step;
    return build(count);
}

// The body posted on a connection of its own; the whole answer, and in `seconds` how long it took
// after the last byte was sent.
QByteArray PostSoap(quint16 port, const QByteArray &body, double &seconds)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write("POST /soap/IQVInterface HTTP/1.1\r\nHost: h\r\nContent-Type: text/xml\r\nConnection: close\r\n"
                 "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(30000)) {
    }
    QElapsedTimer sent;
    sent.start();
    QByteArray reply;
    while (!reply.contains("Envelope>") && socket.waitForReadyRead(60000))
        reply += socket.readAll();
    seconds = sent.elapsed() / 1000.0;
    return reply;
}

// The text of the answer's "return" or "faultstring" element.
QString AnswerText(const QByteArray &reply)
{
    QXmlStreamReader xml(reply.mid(reply.indexOf("\r\n\r\n") + 4));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement
            && (xml.name() == QLatin1String("return") || xml.name() == QLatin1String("faultstring")))
            return xml.readElementText();
    }
    return {};
}

} // namespace

// A body holding a processing instruction or a document type declaration, however long what
// follows its opening, is refused by the job manager within a second, in UTF-8 and UTF-16, and so
// is one whose comment, CDATA section, attribute value or XML declaration never ends; the same
// marks inside a CDATA section are text that Echo answers.
TEST(WebServiceHostileBodies, DoctypesAndProcessingInstructionsAreRefusedAtOnce)
{
    Installation inst(Backend::Sqlite);
    ASSERT_TRUE(inst.start());
    using E = QStringConverter;
    const QString envelope = "<Envelope><Body><Echo>";
    const QString close = "</Echo></Body></Envelope>";
    struct Case {
        std::string what;
        QByteArray body;
        QByteArray status;
        QString answer;
    };
    const QString pi = "A processing instruction is not accepted";
    const QString dtd = "A document type declaration is not accepted";
    std::vector<Case> cases;
    for (const auto encoding : {E::Utf8, E::Utf16LE}) {
        const std::string in = encoding == E::Utf8 ? "UTF-8, " : "UTF-16LE, ";
        const QString attributes = " a%1=\"\"";
        cases.push_back({in + "a comment opened in a processing instruction",
                         LongBody(encoding, envelope + "<?x <!-- ?><AString", attributes, ">A --></AString>" + close),
                         "500", pi});
        cases.push_back({in + "a CDATA section opened in a processing instruction",
                         LongBody(encoding, envelope + "<?x <![CDATA[ ?><AString", attributes, ">A ]]></AString>" + close),
                         "500", pi});
        cases.push_back({in + "a document type declaration with a long attribute list",
                         LongBody(encoding, "<!DOCTYPE soap:Envelope [<!ATTLIST AString", " b%1 CDATA \"\"",
                                  ">]>" + envelope + "<AString>x</AString>" + close),
                         "500", dtd});
        cases.push_back({in + "an Echo of a CDATA section",
                         QStringEncoder(encoding)(envelope + "<AString><![CDATA[<?x?><!DOCTYPE]]></AString>" + close),
                         "200", "<?x?><!DOCTYPE"});
        cases.push_back({in + "a comment that never closes",
                         LongBody(encoding, envelope + "<AString>x</AString><!-- ", "<x%1/>", close), "500",
                         "Malformed request: a comment is not closed"});
        cases.push_back({in + "a CDATA section that never closes",
                         LongBody(encoding, envelope + "<AString><![CDATA[", "<x%1/>", close), "500",
                         "Malformed request: a CDATA section is not closed"});
        cases.push_back({in + "an attribute value that never closes",
                         LongBody(encoding, envelope + "<AString v=\"", "<x%1/>", close), "500",
                         "Malformed request: an attribute value is not closed"});
        cases.push_back({in + "an XML declaration that never ends",
                         LongBody(encoding, "<?xml version=\"1.0\"", " <x%1/>", envelope + close), "500",
                         "Malformed request: the XML declaration is not closed"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double seconds = 0;
        const QByteArray reply = PostSoap(inst.port, c.body, seconds);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 " + c.status)) << reply.left(300).toStdString();
        EXPECT_EQ(AnswerText(reply), c.answer) << reply.left(600).toStdString();
        EXPECT_LT(seconds, 1.0);
    }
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
