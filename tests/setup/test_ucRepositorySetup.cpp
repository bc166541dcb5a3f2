// The wizard's steps without its window: creating a repository with the security database's
// rights and the configuration files on SQLite and PostgreSQL, the field checks, and the
// configuration mode's rewrite that never leaves a machine without its connection.
#include "RecordingReporter.h"
#include "SetupTestDatabases.h"
#include "client/common/ucSecurity.h"
#include "common/vxSqlStatement.h"
#include "setup/ucRegistration.h"
#include "setup/ucRepositoryCreator.h"
#include "setup/ucRepositorySetup.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::setup;
using vxtest::Backend;

namespace {

const QString kAdminPassword = "Adm1n-Passw0rd!";

// Runs the query and hands back the first column of the first row. No row gives an invalid
// QVariant, which reads as "" or 0, so a missing row fails a comparison with "Default" or 2000
// instead of stopping the test.
QVariant scalar(DbConnection &db, const QString &sql)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

// The parameter picks one backend for both databases. gtest builds a new fixture for each test and
// backend, so no test sees another's tables, files or recorded messages.
class RepositorySetupTest : public testing::TestWithParam<Backend> {
protected:
    RepositorySetupTest() : repo_(GetParam(), "repo"), sec_(GetParam(), "sec") {}

    QString configPath() const { return root_.path() + "/etc/Verantix/Cfg"; }

    // Each call builds a new setup object over the same databases, root and reporter. That lets a
    // test play a second run of the wizard by calling it again.
    std::unique_ptr<TRepositorySetup> creation()
    {
        auto s = std::make_unique<TRepositorySetup>(TSetupMode::RepositoryCreation, reporter_, root_.path() + "/medium",
                                                    configPath(), QString());
        s->sLibraryFolder = QString(VX_PERMGATE_DIR) + "/";
        s->fields.system = repo_.fields();
        s->fields.security = sec_.fields();
        s->sAdminPassword = kAdminPassword;
        return s;
    }

    // What a second run must leave alone.
    QString snapshot()
    {
        auto db = repo_.open();
        QStringList parts;
        // The counts catch added or deleted rows, and the sum also moves when a single sequence is
        // advanced without any row being added.
        for (const char *sql : {"select count(*) from Sys_ErrorsSet", "select count(*) from Imp_Security",
                                "select sum(sequence_id) from Sequences", "select count(*) from Sys_msg"})
            parts << scalar(*db, sql).toString();
        QFile cfg(configPath() + "/Verantix/Client/VerantixCfg.cfg");
        cfg.open(QIODevice::ReadOnly);
        parts << QString::fromUtf8(cfg.readAll());
        return parts.join('|');
    }

    // Members are destroyed in reverse order, so the reporter and the databases go before the
    // root. The setups made by creation() belong to the test body and are gone earlier still, so
    // the reporter they were given outlives them.
    vxtest::ScopedRoot root_;
    vxtest::SetupDatabase repo_, sec_;
    vxtest::RecordingReporter reporter_;
};

} // namespace

TEST_P(RepositorySetupTest, CreatesRepositoryRightsAndConfigurationOnceOnly)
{
    auto setup = creation();
    ASSERT_TRUE(setup->CreateRepository()) << reporter_.errors.join('\n').toStdString();
    EXPECT_TRUE(reporter_.errors.isEmpty());
    EXPECT_TRUE(reporter_.captions.contains("Creating DB Object:"));
    EXPECT_EQ(reporter_.max, reporter_.position); // statements + 40

    {
        auto db = repo_.open();
        EXPECT_EQ(scalar(*db, "select sErrorSet from Sys_ErrorsSet where iErrorSetCode = 1").toString(), "Default");
        EXPECT_EQ(scalar(*db, "select iMaxErrors from Sys_ErrorsSet").toInt(), 2000);
        TDatabaseFields registered;
        bool login = true;
        ASSERT_TRUE(TRegistration(*db).ReadSecurityRegistration(registered, login));
        EXPECT_EQ(registered.sDatabase, sec_.fields().sDatabase);
        // The password is compared as read back through TRegistration, so the test holds whatever
        // form the column keeps it in.
        EXPECT_EQ(registered.sPassword, sec_.fields().sPassword);
    }

    // The client's configuration names the repository and the set-up flag is up.
    TSysConfig config(true, QString());
    EXPECT_EQ(config.GetDBSetup(), 1);
    EXPECT_EQ(config.sDatabase, repo_.fields().sDatabase);
    EXPECT_EQ(config.iDBType, repo_.fields().iDBType);
    EXPECT_EQ(config.sProvider, ProviderForType(repo_.fields().iDBType));

    // The administrator logs on with the given password and holds the suite's rights.
    {
        const TDatabaseFields &s = sec_.fields();
        client::TSecurity rights(QString(VX_PERMGATE_DIR) + "/");
        // Success is 1 for init but 0 for rtlogin on the next line. Both are asserted because the
        // permission checks mean nothing without a logged-on user.
        ASSERT_EQ(rights.init(s.sDatabase, s.sDBServer, s.sUserName, s.sPassword, "OMNIVELA", s.iDBType), 1);
        ASSERT_EQ(rights.rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
        EXPECT_TRUE(rights.has_fun_permission("DCHEDULE", 1, 0));
        EXPECT_TRUE(rights.has_fun_permission("CONFIG", 1, 0));
        EXPECT_TRUE(rights.has_permission("DPT", "20", "CREATE", 1, 0));
        rights.closedb();
    }

    // A second run is refused before it touches anything.
    const QString before = snapshot();
    // The list is shared by both runs. Clearing it lets the next check demand exactly one message.
    reporter_.errors.clear();
    EXPECT_FALSE(creation()->CreateRepository());
    EXPECT_EQ(reporter_.errors, QStringList{"Database objects already created !"});
    EXPECT_EQ(snapshot(), before);
}

TEST_P(RepositorySetupTest, MissingRightsLibraryLeavesTheRepositoryEmpty)
{
    auto setup = creation();
    // Only the library folder is wrong, the fields stay valid, so the failure comes from the
    // security step and not from a field check.
    setup->sLibraryFolder = root_.path() + "/nowhere/";
    EXPECT_FALSE(setup->CreateRepository());
    EXPECT_EQ(reporter_.errors, QStringList{"Could not install the system security !"});
    auto db = repo_.open();
    // A half-made repository would make the next attempt stop with "Database objects already
    // created !", so a failed security step must leave no repository behind.
    EXPECT_FALSE(TRepositoryCreator(*db).repositoryExists());
}

INSTANTIATE_TEST_SUITE_P(Backends, RepositorySetupTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

TEST(SetupFields, ChecksInTheWizardsOrder)
{
    // The braces give type, database, user, server and password in that order. A name of one blank
    // counts as missing, and types 3 and 4 pass the user and password checks with both empty.
    struct Case {
        TDatabaseFields fields;
        QString message; // empty: accepted
    };
    const Case cases[] = {
        {{-1, "db", "u", "s", "p"}, "Invalid Database type"},
        {{7, "db", "u", "s", "p"}, "Invalid Database type"},
        {{1, " ", "u", "s", "p"}, "DB Name must be entered !"},
        {{1, "db", "", "s", "p"}, "DB User must be entered !"},
        {{0, "db", "u", "", ""}, "DB Password must be entered !"},
        {{0, "db", "u", "", "p"}, ""},               // Oracle: no server
        {{1, "db", "u", "", "p"}, "DB Server must be entered !"},
        {{3, "db", "", "srv", ""}, ""},              // Windows authentication
        {{4, "db", "", "", ""}, "DB Server must be entered !"},
        {{5, "db", "u", "host:5432", ""}, "DB Password must be entered !"},
        {{5, "db", "u", "", "p"}, "DB Server must be entered !"},
        {{6, "/tmp/x.db", "", "", ""}, ""},          // SQLite: a file
    };
    for (const Case &c : cases) {
        const auto err = CheckDatabaseFields(c.fields);
        // An absent error becomes an empty string, so one comparison serves accepted and refused
        // rows alike.
        EXPECT_EQ(err ? err->message : QString(), c.message) << c.fields.iDBType;
    }

    TSetupFields same;
    same.system.sDatabase = same.security.sDatabase = "verantix";
    ASSERT_TRUE(CheckSeparateDatabases(same));
    EXPECT_EQ(*CheckSeparateDatabases(same),
              " \"Security DB Name\" and \"System DB Name\" must be different!\n"
              "  Security Database and System Database must be in separate databases or schemas.");
    // The names are compared with regard to case: "verantix" twice is refused, "Verantix" beside
    // "verantix" is accepted.
    same.security.sDatabase = "Verantix";
    EXPECT_FALSE(CheckSeparateDatabases(same));
}

TEST(ConfigurationMode, FailedRewriteKeepsTheOldConnection)
{
    vxtest::ScopedRoot root;
    vxtest::SetupDatabase oldRepo(Backend::Sqlite, "old"), newRepo(Backend::Sqlite, "new");
    // Both need the repository tables. The new one in particular must have Imp_Security, since the
    // registration is read from it at the end.
    for (auto *repo : {&oldRepo, &newRepo}) {
        auto db = repo->open();
        TRepositoryCreator(*db).create();
    }
    const QString configPath = root.path() + "/etc/Verantix/Cfg";
    QString shortFile, longFile;
    {
        // Plays an earlier installation of the client alone on the old repository. The server
        // component is not marked as set up, which the last check of this test relies on.
        TSysConfig installed(true, QString());
        installed.SetConfigurationPath(configPath);
        const TDatabaseFields &f = oldRepo.fields();
        installed.SaveDBInfo(f.sPassword, f.sDatabase, f.sDBServer, ProviderForType(6), f.sUserName, 6);
        installed.SetClientSetup(1);
        shortFile = installed.sDBFileFullName;
        longFile = installed.sDBFileFullName2;
    }

    vxtest::RecordingReporter reporter;
    TRepositorySetup setup(TSetupMode::Configuration, reporter, root.path(), configPath, QString());
    ASSERT_TRUE(setup.LoadComponent(0));
    EXPECT_EQ(setup.fields.system.sDatabase, oldRepo.fields().sDatabase);
    setup.fields.system = newRepo.fields();
    setup.fields.security = TDatabaseFields{6, root.path() + "/sec.db", "", "", "pw"};

    // The first file cannot be replaced: the rewrite fails and the old connection still works
    // (the files are not deleted before they are written).
    ASSERT_TRUE(QFile::remove(shortFile));
    // A directory under the file's name cannot be opened for writing, whatever rights the test
    // runs with. Changed file permissions would not stop a privileged user.
    ASSERT_TRUE(QDir().mkdir(shortFile));
    EXPECT_FALSE(setup.Configure());
    EXPECT_EQ(reporter.errors.size(), 1);
    EXPECT_TRUE(QFileInfo(longFile).isFile());
    // A newly built TSysConfig shows what a program started now would find, not the new fields
    // still held in setup.
    EXPECT_EQ(TSysConfig(true, QString()).sDatabase, oldRepo.fields().sDatabase);

    // With the way clear the rewrite goes through, and the security registration with it.
    ASSERT_TRUE(QDir(shortFile).removeRecursively());
    // The same object is used again with the fields it already holds, so a failed rewrite must
    // leave it fit for another try.
    EXPECT_TRUE(setup.Configure()) << reporter.errors.join('\n').toStdString();
    EXPECT_EQ(TSysConfig(true, QString()).sDatabase, newRepo.fields().sDatabase);
    auto db = newRepo.open();
    EXPECT_EQ(scalar(*db, "select sDBSchema from Imp_Security where sRegType = 'SEC'").toString(), root.path() + "/sec.db");

    // A component that is not set up is refused.
    TRepositorySetup server(TSetupMode::Configuration, reporter, root.path(), configPath, QString());
    EXPECT_FALSE(server.LoadComponent(1));
    // The refusal is recorded as information and not as an error.
    EXPECT_EQ(reporter.infos.last(), "Application Processing Server Not Installed");
}
