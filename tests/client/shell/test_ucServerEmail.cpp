// A processing server's mail settings: the new row stored only by Save, the checks in their
// order, and the password sealed at rest and opened by the reader the processing server uses.
#include "SystemSettingsFixture.h"
#include "client/shell/ucServerEmail.h"
#include "common/ucStoredValues.h"
#include "platform/vxSecretBox.h"

#include <QProcess>

using namespace vx::client;
using namespace shelltest;

namespace {

class ServerEmailTest : public SystemSettingsFixture {
protected:
    // Settings that pass every check, with authentication.
    static TServerEmailRecord authenticated(TServerEmailRecord r, const QString &password)
    {
        // The record comes in by value, so the server code and the other settings that Load gave
        // it are kept and the caller's record stays as it was.
        r.sSMTP = "mail.example.org";
        r.iIPPort = "587";
        r.sSucEmail = "ops@example.org";
        // With 0 the user name and the password become required; with 1 Validate accepts them
        // empty.
        r.iAnonymousAuth = 0;
        r.sUserName = "relay";
        r.sPassword = password;
        return r;
    }
};

TEST_P(ServerEmailTest, NewRowIsStoredOnlyBySaveWithItsDefaults)
{
    TServerEmailSettings settings(*dm);
    // For a server without a row Load only builds the defaults in memory and writes nothing;
    // rowExists tells the two cases apart.
    TServerEmailRecord r = settings.Load(7);
    EXPECT_FALSE(settings.rowExists());
    EXPECT_EQ(r.iServerCode, 7);
    EXPECT_EQ(r.iActive, 1);
    EXPECT_EQ(r.iAnonymousAuth, 1);
    EXPECT_EQ(r.iSSL, 0);
    EXPECT_EQ(r.sTLS, "NoTLSSupport");
    // The argument is the anonymous flag, so 1 means that the credentials are not enabled.
    EXPECT_FALSE(TServerEmailSettings::CredentialsEnabled(r.iAnonymousAuth));
    // Closing without OK leaves no row behind.
    EXPECT_EQ(scalar("select count(*) from Sys_Proc_Svr_Email").toInt(), 0);

    // With anonymous authentication empty credentials are accepted.
    r.sSMTP = "mail.example.org";
    r.iIPPort = "25";
    // One address is enough, and it may be the one for failures; the success address stays empty
    // here.
    r.sFailEmail = "oncall@example.org";
    // Validate returns an optional that is empty when every check passes.
    EXPECT_FALSE(settings.Validate(r).has_value());
    settings.Save(r);
    EXPECT_EQ(scalar("select count(*) from Sys_Proc_Svr_Email").toInt(), 1);
    EXPECT_EQ(scalar("select iActive from Sys_Proc_Svr_Email where iServerCode = 7").toInt(), 1);
    EXPECT_EQ(scalar("select iAnonymousAuth from Sys_Proc_Svr_Email where iServerCode = 7").toInt(), 1);

    // The second save updates the same row.
    TServerEmailSettings again(*dm);
    // A second object has to find the row by its server code; without that its Save would add
    // another row for server 7.
    TServerEmailRecord stored = again.Load(7);
    EXPECT_TRUE(again.rowExists());
    EXPECT_EQ(stored.sSMTP, "mail.example.org");
    EXPECT_EQ(stored.iIPPort, "25");
    EXPECT_EQ(stored.sFailEmail, "oncall@example.org");
    EXPECT_EQ(stored.sSucEmail, "");
    // The click changes the record in memory. Only the Save below brings it into the row, where
    // both sTLS and iSSL show it.
    TServerEmailSettings::SslClicked(stored, true);
    EXPECT_EQ(stored.sTLS, "UseRequireTLS");
    again.Save(stored);
    EXPECT_EQ(scalar("select count(*) from Sys_Proc_Svr_Email").toInt(), 1);
    EXPECT_EQ(scalar("select sTLS from Sys_Proc_Svr_Email where iServerCode = 7").toString(), "UseRequireTLS");
    EXPECT_EQ(scalar("select iSSL from Sys_Proc_Svr_Email where iServerCode = 7").toInt(), 1);
    TServerEmailSettings::SslClicked(stored, false);
    EXPECT_EQ(stored.sTLS, "NoTLSSupport");
}

TEST_P(ServerEmailTest, ChecksInTheWindowsOrder)
{
    TServerEmailSettings settings(*dm);
    // Authentication is switched on, since the checks of user name and password do not apply to an
    // anonymous server.
    const TServerEmailRecord valid = authenticated(settings.Load(3), "pw");
    // Every case but the last breaks two settings, and only the one checked first may be reported:
    // with server and port both missing the message is about the server. The order is server,
    // port, address, user name, password. A server name of blanks counts as missing.
    struct Case {
        const char *what;
        std::function<void(TServerEmailRecord &)> change;
        TServerEmailField field;
        QString message;
    } cases[] = {
        {"blank server", [](auto &r) { r.sSMTP = "   "; r.iIPPort.clear(); }, TServerEmailField::SMTP,
         "SMTP Server must be entered!"},
        {"no port", [](auto &r) { r.iIPPort.clear(); r.sSucEmail.clear(); }, TServerEmailField::Port,
         "Port Number must be entered!"},
        {"no address", [](auto &r) { r.sSucEmail.clear(); r.sUserName.clear(); }, TServerEmailField::SuccessEmail,
         "At least one email should be entered"},
        {"no user", [](auto &r) { r.sUserName.clear(); r.sPassword.clear(); }, TServerEmailField::UserName,
         "User Name must be entered!"},
        {"no password", [](auto &r) { r.sPassword.clear(); }, TServerEmailField::Password,
         "Password must be entered!"},
    };
    // The starting record passes, so each failure below comes from the change of its case.
    EXPECT_FALSE(settings.Validate(valid).has_value());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, so that the changes do not add up.
        TServerEmailRecord r = valid;
        c.change(r);
        const auto failed = settings.Validate(r);
        // An assertion and not an expectation, because the lines after it read through the
        // optional, which must not be empty.
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->field, c.field);
        EXPECT_EQ(failed->message, c.message);
    }
}

TEST_P(ServerEmailTest, PasswordIsSealedAtRestAndOpensToTheTypedOne)
{
    // A semicolon, both kinds of quotes and a letter outside ASCII would show damage from SQL
    // quoting or from a wrong text encoding. The bytes are read as UTF-8 for the same reason.
    const QString secret = QString::fromUtf8("Sm7p;pä'ss\"");
    TServerEmailSettings settings(*dm);
    settings.Save(authenticated(settings.Load(9), secret));

    // Reads the column directly, because Load returns the opened password.
    const QString stored = scalar("select sPassword from Sys_Proc_Svr_Email where iServerCode = 9").toString();
    EXPECT_TRUE(vx::platform::SecretBox::isSealed(stored));
    EXPECT_FALSE(stored.contains(secret));
    // The processing server's reader opens it to the typed password.
    EXPECT_EQ(vx::ReadSmtpPassword(stored), secret);
    EXPECT_EQ(TServerEmailSettings(*dm).Load(9).sPassword, secret);
    // The SQLite repository is one file, so the sqlite3 tool can show what someone reading that
    // file sees. The tool has to be installed: if it cannot start, waitForFinished returns false
    // and the test fails.
    if (GetParam() == Backend::Sqlite) {
        QProcess sqlite;
        sqlite.start("sqlite3", {inst.repo.fields().sDatabase, "select * from Sys_Proc_Svr_Email"});
        ASSERT_TRUE(sqlite.waitForFinished(60000));
        const QString dump = QString::fromUtf8(sqlite.readAllStandardOutput());
        // The user name is stored readable. Finding it proves that the dump holds the row; an
        // empty dump would pass the next check without showing anything.
        EXPECT_TRUE(dump.contains("relay")) << dump.toStdString();
        EXPECT_FALSE(dump.contains(secret)) << dump.toStdString();
    }

    // A password stored in clear before sealing existed is read as it is.
    exec("update Sys_Proc_Svr_Email set sPassword = 'legacy-pw' where iServerCode = 9");
    // The value is not sealed, and Load passes it through instead of failing or returning nothing.
    EXPECT_EQ(TServerEmailSettings(*dm).Load(9).sPassword, "legacy-pw");
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerEmailTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
