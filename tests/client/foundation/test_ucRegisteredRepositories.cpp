// The registered repositories file: its creation, opening, the registration connection, the
// sealed password written and the legacy scrambled one read, and the details window's checks.
#include "client/foundation/ucRegisteredRepositories.h"
#include "client/foundation/ucRepositoryDetails.h"
#include "common/ucConnector.h"
#include "common/ucSysConfig.h"
#include "common/vxSqlStatement.h"
#include "platform/vxSecretBox.h"

#include <ScriptedPrompter.h>
#include <SetupTestDatabases.h>
#include <TestSupport.h>

using namespace vx;
using namespace vx::client;

namespace {

// Each test gets its own temporary directory with a newly created, empty repositories file.
// Members are initialised in the order declared, so the root and the directory exist before the
// file path is formed and the constructor body creates the file.
class RegisteredRepositories : public testing::Test {
protected:
    RegisteredRepositories() : file_(dir_.file(kRepositoriesFileName)) { CreateRepositoriesFile(file_); }

    // Reads the raw column value over a separate connection, past TRegisteredRepositories, so a
    // test sees what is really in the file. It takes the first row only and returns an invalid
    // QVariant if there is none. The column name is pasted into the SQL, so pass only literal
    // names.
    QVariant stored(const QString &column)
    {
        auto db = DbConnection::openSqliteFile(file_, SqliteOpenMode::ExistingOnly);
        SqlStatement q(*db);
        q.setSql("select " + column + " from imp_src");
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }

    vxtest::ScopedRoot root_;  // the sealing key lands here
    vxtest::TempDir dir_;
    QString file_;
    vxtest::ScriptedPrompter prompter_;
};

TEST_F(RegisteredRepositories, NewFileHasEveryColumnAndNoRows)
{
    // The fixture has already created the file, so a second creation must throw, and the file must
    // still open afterwards.
    EXPECT_THROW(CreateRepositoriesFile(file_), std::exception);
    TRegisteredRepositories list;
    ASSERT_TRUE(list.open(file_));
    EXPECT_EQ(list.count(), 0);
    for (const char *column : {"sName", "sDBType", "sDBServer", "sDBSchema", "sDBUserName", "sDBPassword", "sDBConnStr",
                               "sSrcDateFmt", "sSrcTimeFmt", "sIsolationLevel", "sCursorLocation", "sCursorType",
                               "iDBConnTmOt", "iDBComTmOt", "iQryTmOt", "iClientMaxRec", "sLockType", "sMarshalMethod",
                               "sEncoding", "sEncoding_Info"})
        EXPECT_GE(list.rows()->FieldIndex(column), 0) << column;
}

// A missing file returns false with no message and is not created by the attempt. A file of 4096 x
// characters is no SQLite database, so it returns false with exactly one message, and the list
// stays usable with a count of 0.
TEST_F(RegisteredRepositories, MissingFileIsQuietAndAnUnreadableOneShowsItsError)
{
    TRegisteredRepositories list;
    EXPECT_FALSE(list.open(dir_.file("none.dbx")));
    EXPECT_TRUE(prompter_.shown().empty());
    EXPECT_FALSE(QFileInfo::exists(dir_.file("none.dbx")));
    const QString junk = dir_.write("junk.dbx", QByteArray(4096, 'x'));
    EXPECT_FALSE(list.open(junk));
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(RegisteredRepositories, SavedPasswordIsSealedAndReadBack)
{
    TRegisteredRepositories list;
    ASSERT_TRUE(list.open(file_));
    // The semicolon and the quote in the password would show up any faulty quoting on the way into
    // the file and back.
    TRegistration r{"Production", 5, "db.example:5432", "verantix", "etl", "s3cr;et'pw"};
    // True adds a row and makes it current; false, further down, overwrites the current row, so
    // the count stays at 1.
    list.save(r, true);
    EXPECT_EQ(list.count(), 1);
    EXPECT_TRUE(platform::SecretBox::isSealed(stored("sDBPassword").toString()));
    EXPECT_FALSE(stored("sDBPassword").toString().contains("s3cr"));
    // The type must be stored as an integer, not as text.
    EXPECT_EQ(stored("sDBType").typeId(), QMetaType::LongLong);
    const TRegistration back = list.current();
    EXPECT_EQ(back.password, r.password);
    EXPECT_EQ(back.sDBServer, r.sDBServer);

    // Editing the same row; an Oracle or SQLite registration keeps no server.
    r.sDBType = 0;
    list.save(r, false);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(stored("sDBServer").toString(), "");
    EXPECT_EQ(list.current().sDBType, 0);
}

// The row is inserted by plain SQL because save would seal the password. The inner block closes
// that connection before the list opens the file.
TEST_F(RegisteredRepositories, LegacyScrambledPasswordIsStillRead)
{
    {
        auto db = DbConnection::openSqliteFile(file_, SqliteOpenMode::ExistingOnly);
        SqlStatement q(*db);
        q.setSql("insert into imp_src (sName, sDBType, sDBServer, sDBSchema, sDBUserName, sDBPassword) "
                 "values ('Old', 1, 'SQL01', 'Verantix', 'sa', :pw)");
        q.setValue(u"pw", TSysConfig::CEncrypt("Legacy#1"));
        q.exec();
    }
    TRegisteredRepositories list;
    ASSERT_TRUE(list.open(file_));
    EXPECT_EQ(list.current().password, "Legacy#1");
    const TChosenRepository chosen = list.choose();
    EXPECT_EQ(chosen.name, "Old");
    EXPECT_EQ(chosen.dbType, 1);
    // The connect string must be built from the readable password, not from the scrambled value in
    // the row.
    EXPECT_EQ(chosen.connectString, RegistrationConnectString(1, "SQL01", "Verantix", "sa", "Legacy#1"));
}

// Type 3 uses integrated security, so the password is left out of the connect string even though
// one was saved with the registration.
TEST_F(RegisteredRepositories, WindowsAuthenticationRegistrationConnectsWithIntegratedSecurity)
{
    TRegisteredRepositories list;
    ASSERT_TRUE(list.open(file_));
    list.save({"WA", 3, "SQL01", "Verantix", "user", "pw"}, true);
    const QString connect = list.choose().connectString;
    EXPECT_TRUE(connect.contains("Integrated Security=SSPI"));
    EXPECT_FALSE(connect.contains("pw"));
}

// Both rows have the same name, so a delete by name would remove the two together. The row saved
// last is current, so b.db goes first and a.db becomes current.
TEST_F(RegisteredRepositories, DeletingTheCurrentRowKeepsTheOthers)
{
    TRegisteredRepositories list;
    ASSERT_TRUE(list.open(file_));
    list.save({"Same", 6, "", dir_.file("a.db"), "", ""}, true);
    list.save({"Same", 6, "", dir_.file("b.db"), "", ""}, true);
    EXPECT_EQ(list.current().sDBSchema, dir_.file("b.db"));
    list.removeCurrent();
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.current().sDBSchema, dir_.file("a.db"));
    list.removeCurrent();
    EXPECT_EQ(list.count(), 0);
}

// Validate returns the first field that fails, in the order name, database, user, server,
// password. The fourth case lacks both server and password and reports the server. Type 0 needs no
// server, so its case gets as far as the password, where a single blank counts as empty.
TEST(RepositoryDetails, ChecksInTheWindowsOrderWithMessage11)
{
    struct Case {
        TRegistration r;
        TRegistrationField field;
        const char *message;
    };
    const Case cases[] = {
        {{"", 1, "", "", "", ""}, TRegistrationField::Name, "Name must be entered!"},
        {{"N", 1, "", " ", "", ""}, TRegistrationField::Database, "Database Name must be entered!"},
        {{"N", 1, "", "D", "", ""}, TRegistrationField::User, "Database User must be entered!"},
        {{"N", 1, "", "D", "U", ""}, TRegistrationField::Server, "Database Server must be entered!"},
        {{"N", 0, "", "D", "U", " "}, TRegistrationField::Password, "Database Password must be entered!"},
        {{"N", 5, "S", "D", "U", "P"}, TRegistrationField::None, nullptr},
        // An SQLite file has neither server nor log-in.
        {{"N", 6, "", "/x.db", "", ""}, TRegistrationField::None, nullptr},
    };
    for (const Case &c : cases) {
        // A new prompter for each case keeps the count of messages to that case alone.
        vxtest::ScriptedPrompter prompter;
        TRepositoryDetails details;
        EXPECT_EQ(details.Validate(c.r), c.field);
        // A null message marks a registration that must be accepted without showing anything.
        if (c.message) {
            ASSERT_EQ(prompter.shown().size(), 1u);
            EXPECT_EQ(prompter.shown()[0].text, c.message);
        } else {
            EXPECT_TRUE(prompter.shown().empty());
        }
    }
}

TEST(RepositoryDetails, TestOpensItsOwnConnectionAndNeverCreatesAnSqliteFile)
{
    vxtest::TempDir dir;
    vxtest::ScriptedPrompter prompter;
    // The formatter passed in puts the message number and its parameter into the text, so the last
    // check can tell that message 11 was shown for Name.
    TRepositoryDetails details([](int n, const QString &p) { return QString("#%1 %2").arg(n).arg(p); });
    EXPECT_FALSE(details.Test({"N", 6, "", dir.file("missing.db"), "", ""}));
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing.db")));
    ASSERT_EQ(prompter.shown().size(), 1u);
    // The default open mode creates the file, which the test of a connection must not do.
    DbConnection::openSqliteFile(dir.file("there.db"));
    EXPECT_TRUE(details.Test({"N", 6, "", dir.file("there.db"), "", ""}));
    EXPECT_TRUE(details.Connected());
    // The database exists and was just reached, yet the empty name still fails, so the fields are
    // checked here as well as the connection.
    EXPECT_FALSE(details.Test({"", 6, "", dir.file("there.db"), "", ""}));
    EXPECT_EQ(prompter.shown().back().text, "#11 Name");
}

} // namespace
