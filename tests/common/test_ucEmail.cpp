// SendEmail against a real SMTP server (the smtp_server fixture: aiosmtpd with plain, STARTTLS
// and implicit-TLS listeners). Each test marks its subject with a token and reads what the
// server received, as Python's e-mail parser decoded it.
#include "common/ucEmail.h"

#include "TestServers.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

using namespace vx;

namespace {

QString newToken() { return QUuid::createUuid().toString(QUuid::Id128).left(12); }

QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

class SendEmailTest : public ::testing::Test {
protected:
    vxtest::SmtpServer srv = vxtest::smtpServer();
    TSmtpTlsSettings trusted{srv.caFile, true};
};

// Every way of reaching the server that must work, with what the server must have seen.
TEST_F(SendEmailTest, DeliversOverEveryTransport)
{
    struct Case {
        const char *what;
        int vxtest::SmtpServer::*port;
        const char *mode;
        int anonymous;
        int handler;
        bool expectTls;
        bool expectAuth;
    } cases[] = {
        {"no TLS, credentials allowed in clear by choice", &vxtest::SmtpServer::plainPort, "NoTLSSupport", 0, 0, false, true},
        {"explicit TLS, mode name in any case", &vxtest::SmtpServer::starttlsPort, "useexplicittls", 0, 1, true, true},
        {"require TLS attaches the handler itself", &vxtest::SmtpServer::starttlsPort, "UseRequireTLS", 0, 0, true, true},
        {"implicit TLS", &vxtest::SmtpServer::tlsPort, "UseImplicitTLS", 0, 1, true, true},
        {"anonymous sends no credentials", &vxtest::SmtpServer::starttlsPort, "UseExplicitTLS", 1, 1, true, false},
        {"explicit TLS without STARTTLS on offer stays clear when anonymous", &vxtest::SmtpServer::plainPort,
         "UseExplicitTLS", 1, 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString token = newToken();
        const QString result = SendEmail("ops@example.org", "Transport " + token, "body", nullptr, srv.host,
                                         srv.*c.port, srv.user, srv.password, "Verantix Server", c.mode,
                                         c.anonymous, c.handler, trusted);
        ASSERT_EQ(result, "Ok");
        const QJsonObject m = vxtest::receivedMail(srv, token);
        ASSERT_FALSE(m.isEmpty());
        EXPECT_EQ(m.value("tls").toBool(), c.expectTls);
        EXPECT_EQ(m.value("authenticated").toBool(), c.expectAuth);
        if (c.expectAuth) {
            EXPECT_EQ(m.value("login").toString(), srv.user);
        }
        EXPECT_EQ(m.value("mail_from").toString(), "<>"); // no sender address is set
        EXPECT_EQ(strings(m.value("rcpt_tos")), QStringList{"ops@example.org"});
    }
}

// Every setting that must stop the message before the server accepts it, with the reason, and
// never the password in the result.
TEST_F(SendEmailTest, RefusesAndReportsFailures)
{
    struct Case {
        const char *what;
        int port;
        const char *mode;
        int anonymous;
        int handler;
        QString password;
        TSmtpTlsSettings tls;
        const char *expectInResult; // empty: any error text
    };
    const Case cases[] = {
        {"implicit TLS without the handler", srv.tlsPort, "UseImplicitTLS", 0, 0, srv.password, trusted,
         "SSL IOHandler is required for this setting"},
        {"explicit TLS without the handler", srv.starttlsPort, "UseExplicitTLS", 0, 0, srv.password, trusted,
         "SSL IOHandler is required for this setting"},
        {"credentials are not sent when STARTTLS is not offered", srv.plainPort, "UseExplicitTLS", 0, 1,
         srv.password, trusted, ""},
        {"an unknown mode means no TLS, so no credentials", srv.plainPort, "UseSomethingElse", 0, 1, srv.password,
         trusted, "unencrypted"},
        {"a self-signed certificate is not trusted by default", srv.starttlsPort, "UseExplicitTLS", 0, 1,
         srv.password, TSmtpTlsSettings{}, ""},
        {"the certificate is checked for implicit TLS too", srv.tlsPort, "UseImplicitTLS", 0, 1, srv.password,
         TSmtpTlsSettings{}, ""},
        {"a wrong password", srv.starttlsPort, "UseExplicitTLS", 0, 1, "Wr0ngPassw0rd-xyz", trusted, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString token = newToken();
        const QString result = SendEmail("ops@example.org", "Refused " + token, "body", nullptr, srv.host, c.port,
                                         srv.user, c.password, "Verantix Server", c.mode, c.anonymous, c.handler,
                                         c.tls);
        EXPECT_NE(result, "Ok");
        EXPECT_FALSE(result.isEmpty());
        EXPECT_TRUE(result.contains(QLatin1String(c.expectInResult))) << result.toStdString();
        EXPECT_FALSE(result.contains(c.password)) << result.toStdString();
        EXPECT_TRUE(vxtest::receivedMail(srv, token).isEmpty());
    }

    // Nothing listening.
    const QString refused = SendEmail("ops@example.org", "x", "body", nullptr, srv.host, 1, "", "", "", "NoTLSSupport",
                                      1, 0, trusted);
    EXPECT_NE(refused, "Ok");
    EXPECT_FALSE(refused.isEmpty());
}

TEST_F(SendEmailTest, VerificationCanBeTurnedOffForAnInstallation)
{
    const QString token = newToken();
    EXPECT_EQ(SendEmail("ops@example.org", token, "body", nullptr, srv.host, srv.starttlsPort, srv.user, srv.password,
                        "Verantix Server", "UseExplicitTLS", 0, 1, TSmtpTlsSettings{QString(), false}),
              "Ok");
    EXPECT_FALSE(vxtest::receivedMail(srv, token).isEmpty());
}

// The twelve-argument form takes the installation's settings, which the configuration loads.
TEST_F(SendEmailTest, UsesTheProcessWideTlsSettings)
{
    const TSmtpTlsSettings saved = GetSmtpTlsSettings();
    SetSmtpTlsSettings(trusted);
    const QString token = newToken();
    const QString result = SendEmail("ops@example.org", token, "body", nullptr, srv.host, srv.tlsPort, srv.user,
                                     srv.password, "Verantix Server", "UseImplicitTLS", 0, 1);
    SetSmtpTlsSettings(saved);
    EXPECT_EQ(result, "Ok");
    EXPECT_FALSE(vxtest::receivedMail(srv, token).isEmpty());
}

// What the reader sees: encoded subjects and names, body lines, attachments.
TEST_F(SendEmailTest, MessageArrivesAsWritten)
{
    vxtest::TempDir tmp;
    QByteArray binary;
    for (int i = 0; i < 3000; ++i)
        binary.append(char(i * 7 % 256));
    const QString present = tmp.write("report é.bin", binary);
    const QStringList attachments{present, tmp.file("missing.txt")};

    const QString token = newToken();
    // Long enough to need several encoded words, with characters of two and three UTF-8 bytes
    // and one outside the basic plane.
    const QString subject = QString::fromUtf8("√ ZRB Server: ÄÖÜ ßé χψω 漢字 \xF0\x9F\x93\xA6 Job-ID:42 Completed Successfully ") + token;
    const QString body = QString::fromUtf8("Template: Übersicht\nsecond line\r\n.starts with a dot\rlast line");
    const QString result = SendEmail(QString::fromUtf8("ops@example.org, \"Müller, Jörg\" <jm@example.org>"), subject,
                                     body, &attachments, srv.host, srv.starttlsPort, srv.user, srv.password,
                                     QString::fromUtf8("Verantix Sérver"), "UseExplicitTLS", 0, 1, trusted);
    ASSERT_EQ(result, "Ok");
    const QJsonObject m = vxtest::receivedMail(srv, token);
    ASSERT_FALSE(m.isEmpty());
    EXPECT_EQ(m.value("subject").toString(), subject);
    EXPECT_TRUE(m.value("from").toString().contains(QString::fromUtf8("Verantix Sérver")));
    EXPECT_TRUE(m.value("to").toString().contains(QString::fromUtf8("Müller, Jörg")));
    EXPECT_EQ(strings(m.value("rcpt_tos")), (QStringList{"ops@example.org", "jm@example.org"}));
    QString gotBody = m.value("body").toString();
    gotBody.replace("\r\n", "\n");
    EXPECT_EQ(gotBody.trimmed(), QString::fromUtf8("Template: Übersicht\nsecond line\n.starts with a dot\nlast line"));
    const QJsonArray files = m.value("attachments").toArray();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].toObject().value("filename").toString(), QString::fromUtf8("report é.bin"));
    EXPECT_EQ(files[0].toObject().value("sha256").toString(),
              QString::fromLatin1(QCryptographicHash::hash(binary, QCryptographicHash::Sha256).toHex()));
    const QJsonObject counts = m.value("header_count").toObject();
    for (const char *h : {"Subject", "Date", "From", "To"})
        EXPECT_EQ(counts.value(h).toInt(), 1) << h;
}

// Line breaks in header fields cannot add headers or recipients.
TEST_F(SendEmailTest, LineBreaksCannotInjectHeaders)
{
    const QString token = newToken();
    const QString result = SendEmail("ops@example.org", "Subject " + token + "\r\nBcc: evil@example.org",
                                     "body", nullptr, srv.host, srv.starttlsPort, srv.user, srv.password,
                                     "Name\r\nReply-To: evil@example.org", "UseExplicitTLS", 0, 1, trusted);
    ASSERT_EQ(result, "Ok");
    const QJsonObject m = vxtest::receivedMail(srv, token);
    ASSERT_FALSE(m.isEmpty());
    EXPECT_EQ(strings(m.value("rcpt_tos")), QStringList{"ops@example.org"});
    const QJsonObject counts = m.value("header_count").toObject();
    EXPECT_FALSE(counts.contains("Bcc"));
    EXPECT_FALSE(counts.contains("Reply-To"));

    // Line breaks between recipients are only whitespace; an address with blanks or brackets
    // left in it after parsing is refused before anything is sent.
    const QString token2 = newToken();
    ASSERT_EQ(SendEmail("a@example.org\r\n, b@example.org", token2, "body", nullptr, srv.host, srv.starttlsPort,
                        srv.user, srv.password, "", "UseExplicitTLS", 0, 1, trusted),
              "Ok");
    EXPECT_EQ(strings(vxtest::receivedMail(srv, token2).value("rcpt_tos")), (QStringList{"a@example.org", "b@example.org"}));
    const QString bad = SendEmail("a@example.org b@example.org", "x", "body", nullptr, srv.host, srv.starttlsPort,
                                  srv.user, srv.password, "", "UseExplicitTLS", 0, 1, trusted);
    EXPECT_TRUE(bad.startsWith("Invalid recipient address")) << bad.toStdString();
}

} // namespace

// Encoded words stay within the limit and split between characters.
TEST(EncodeHeaderText, SplitsIntoShortWordsBetweenCharacters)
{
    EXPECT_EQ(EncodeHeaderText("Plain ASCII: Job-ID 42"), QByteArray("Plain ASCII: Job-ID 42"));
    const QString text = QString(40, QChar(0x221A)) + QString::fromUtf8("\xF0\x9F\x93\xA6").repeated(20);
    const QByteArray encoded = EncodeHeaderText(text);
    QString decoded;
    const QList<QByteArray> words = encoded.split('\n');
    EXPECT_GT(words.size(), 2);
    for (QByteArray word : words) {
        // Folded: every word but the last ends with CR, every word but the first begins with a blank.
        if (word.endsWith('\r'))
            word.chop(1);
        if (word.startsWith(' '))
            word.remove(0, 1);
        ASSERT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        const QByteArray utf8 = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // Each word decodes on its own: no character is cut in two.
        EXPECT_EQ(QString::fromUtf8(utf8).toUtf8(), utf8);
        decoded += QString::fromUtf8(utf8);
    }
    EXPECT_EQ(decoded, text);
}

// The password is masked where an error text quotes it whole, and nowhere else.
TEST(MaskCredential, MasksWholeTokensOnly)
{
    const struct {
        const char *text, *secret, *masked;
    } cases[] = {
        {"Invalid recipient address", "e", "Invalid recipient address"},
        {"535 auth failed for password e", "e", "535 auth failed for password *****"},
        {"login 'hunter2' refused, hunter2 again", "hunter2", "login '*****' refused, ***** again"},
        {"pw=hunter2;", "hunter2", "pw=*****;"},
        {"xhunter2 hunter22", "hunter2", "xhunter2 hunter22"},
        {"got #pw! as given", "#pw!", "got ***** as given"},
        {"got a#pw!b", "#pw!", "got a*****b"},  // no letter at its edges: no word to stay out of
        {"nothing to hide", "", "nothing to hide"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskCredential(QString::fromUtf8(c.text), QString::fromUtf8(c.secret)), QString::fromUtf8(c.masked))
            << c.text;
}
