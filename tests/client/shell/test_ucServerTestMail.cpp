// The server e-mail window's two test mails against the SMTP fixture: which are sent, their
// subjects decoded exactly as sent, and the first failure stopping the rest.
#include "TestServers.h"
#include "client/shell/ucServerEmail.h"
#include "common/ucEmail.h"

#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// The test mails go to the SMTP fixture; the computer name in their subjects marks each case.
class ServerTestMail : public testing::Test {
protected:
    // The TLS settings are reached through free functions and outlive the test, so the current
    // ones are kept before the fixture's CA file replaces them. Swapping the two steps would make
    // TearDown restore the test values.
    void SetUp() override
    {
        saved = vx::GetSmtpTlsSettings();
        vx::SetSmtpTlsSettings({srv.caFile, true});
    }
    void TearDown() override { vx::SetSmtpTlsSettings(saved); }

    // Id128 gives 32 hex digits without braces or dashes; the first 12 in upper case follow "PC",
    // making a 14-character name. A fresh one for each case keeps a lookup from matching mail left
    // by another.
    static QString newComputer() { return "PC" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper(); }

    // Only the two recipient addresses vary. Either may be empty, which means that mail is not to
    // be sent.
    TServerEmailRecord record(const QString &success, const QString &failure) const
    {
        TServerEmailRecord r;
        r.sSMTP = srv.host;
        r.iIPPort = QString::number(srv.starttlsPort);
        r.iSSL = 1;
        r.sTLS = "UseExplicitTLS";
        r.iAnonymousAuth = 0;
        r.sUserName = srv.user;
        r.sPassword = srv.password;
        r.sSucEmail = success;
        r.sFailEmail = failure;
        return r;
    }

    vxtest::SmtpServer srv = vxtest::smtpServer();
    vx::TSmtpTlsSettings saved;
};

TEST_F(ServerTestMail, SendsEachMailThatHasRecipientsWithTheSubjectsExactly)
{
    struct Case {
        const char *what;
        QString success, failure;
        bool expectSuccess, expectFailure;
    } cases[] = {
        {"both addresses", "ops@example.org", "oncall@example.org", true, true},
        {"only a failure address sends only the failure mail", "", "oncall@example.org", false, true},
        {"only a success address", "ops@example.org", "", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString computer = newComputer();
        // An empty result means success, also when one of the two addresses is blank and its mail
        // is skipped.
        EXPECT_EQ(TServerEmailSettings::SendTestEmails(record(c.success, c.failure), computer), "");
        const QJsonObject ok = vxtest::receivedMail(srv, computer + " Job-ID:99999 Completed");
        const QJsonObject failed = vxtest::receivedMail(srv, computer + " Job-ID:99999 Failed");
        // An empty object means no such mail arrived. These are ASSERTs so that the field checks
        // below never read a missing mail.
        ASSERT_EQ(ok.isEmpty(), !c.expectSuccess);
        ASSERT_EQ(failed.isEmpty(), !c.expectFailure);
        if (c.expectSuccess) {
            // The success subject starts with a space before the check mark, while the failure
            // subject has none. Both hold non-ASCII characters, so they also prove that the header
            // encoding survives the trip.
            EXPECT_EQ(ok.value("subject").toString(),
                      QString::fromUtf8(" √ [Test Email] ZRB Server: ") + computer + " Job-ID:99999 Completed Successfully");
            EXPECT_TRUE(ok.value("tls").toBool());
            EXPECT_EQ(ok.value("login").toString(), srv.user);
            EXPECT_TRUE(ok.value("from").toString().contains("Verantix Client"));
            EXPECT_TRUE(ok.value("body").toString().startsWith(
                "Verantix Server: " + computer
                + "\r\n\r\nTemplate Name:  XXXXXX XXXXXXXXXX XXXXXXXXX XXXXXXXXXX \r\n\r\nTemplate ID: 99999:9"))
                << ok.value("body").toString().toStdString();
        }
        if (c.expectFailure) {
            EXPECT_EQ(failed.value("subject").toString(),
                      QString::fromUtf8("χ [Test Email] ZRB Server: ") + computer + " Job-ID:99999 Failed with Errors");
        }
    }
}

// The failure address is valid here, so its mail can be missing only because the bad success
// address ended the run first.
TEST_F(ServerTestMail, AFailedSuccessMailStopsBeforeTheFailureMail)
{
    const QString computer = newComputer();
    const QString result =
        TServerEmailSettings::SendTestEmails(record("not an address", "oncall@example.org"), computer);
    EXPECT_TRUE(result.startsWith("Error: Invalid recipient address")) << result.toStdString();
    // The bare computer name is part of both subjects, so this one lookup rules out either mail.
    EXPECT_TRUE(vxtest::receivedMail(srv, computer).isEmpty());

    // A refused connection is reported with the mail routine's text, never the password.
    TServerEmailRecord refused = record("", "oncall@example.org");
    // With no success address the failure mail is the first one tried, and it meets a port where
    // nothing is expected to listen.
    refused.iIPPort = QString::number(vxtest::freeLoopbackPort());
    const QString error = TServerEmailSettings::SendTestEmails(refused, newComputer());
    EXPECT_TRUE(error.startsWith("Error: ")) << error.toStdString();
    EXPECT_FALSE(error.contains(srv.password));
}

} // namespace
