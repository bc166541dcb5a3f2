// The set-up wizard's rules without a display: which fields each database kind uses and when
// OK and Test are enabled, the field checks and the field they point at, the settings lists
// chosen from loaded settings, the pointer file, and what each mode shows.
#include "RecordingReporter.h"
#include "SetupTestDatabases.h"
#include "common/ucSysConfig.h"
#include "setup/ucRepositoryCreator.h"
#include "setup/ucSetConfigRules.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::setup;

namespace {

// The ASSERT ends only this helper, not the test that called it, so after a failed open the test
// goes on without the file. The bytes reach the disk when `f` is destroyed on return, which is why
// callers can read the file straight away.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An installed client (and optionally server) configuration under the test root.
void install(const QString &configPath, bool server, const QString &pollEvery, const QString &maxThreads)
{
    TSysConfig client(true, QString());
    client.SetConfigurationPath(configPath);
    // The order is password, database, server, provider, user, type. The type is an index into
    // DatabaseTypeItems(), so 6 goes with the QSQLITE provider.
    client.SaveDBInfo("pw", "/data/repo.db", "", "QSQLITE", "", 6);
    // Both limits are kept as text, so a test can store a value the wizard's lists do not offer,
    // such as 100 threads.
    client.SetPollEvery(pollEvery);
    client.SetMaxThreads(maxThreads);
    client.SetPath("/opt/app/Client");
    // The set-up marks decide which component the wizard lets one choose: without the server's
    // mark, chooseComponent(1) is refused.
    client.SetClientSetup(1);
    if (server)
        client.SetServerSetup(1);
}

} // namespace

TEST(SetConfigRules, FieldsAndButtonsOfEveryKind)
{
    // Seven items make 0 to 6 the valid types. The cases use -1 and 7, the nearest values outside
    // at either end.
    ASSERT_EQ(DatabaseTypeItems().size(), 7);
    EXPECT_EQ(DatabaseTypeItems()[5], "PostgreSQL");
    EXPECT_EQ(DatabaseTypeItems()[6], "SQLite");

    // `filled` is what the buttons go by and `refused` is what the field check says. They are
    // separate columns because they can differ, as they do for type 3 without a user and password.
    struct Case {
        TDatabaseFields fields;
        bool serverUsed, userUsed, filled;
        std::optional<TDbField> refused; // the field the check points at
        QString message;
    };
    // Each row's fields are type, database, user, server, password. The row with type 4 and three
    // empty fields fixes the order of the check: the server is named before the user or password.
    // A single blank counts as empty, as the password of type 2 and the database name of type 5
    // show.
    const Case cases[] = {
        {{-1, "db", "u", "s", "p"}, false, true, false, TDbField::Type, "Invalid Database type"},
        {{0, "orcl", "u", "", "p"}, false, true, true, std::nullopt, ""},
        {{0, "orcl", "", "", "p"}, false, true, false, TDbField::User, "DB User must be entered !"},
        {{1, "db", "u", "host", "p"}, true, true, true, std::nullopt, ""},
        {{1, "db", "u", "", "p"}, true, true, false, TDbField::Server, "DB Server must be entered !"},
        {{2, "db", "u", "host", " "}, true, true, false, TDbField::Password, "DB Password must be entered !"},
        // Windows authentication: the check needs no user or password, the buttons still want them.
        {{3, "db", "", "host", ""}, true, true, false, std::nullopt, ""},
        {{4, "db", "u", "host", "p"}, true, true, true, std::nullopt, ""},
        {{4, "db", "", "", ""}, true, true, false, TDbField::Server, "DB Server must be entered !"},
        {{5, "verantix", "u", "localhost:5432", "p"}, true, true, true, std::nullopt, ""},
        {{5, " ", "u", "localhost", "p"}, true, true, false, TDbField::Database, "DB Name must be entered !"},
        {{6, "/data/repo.db", "", "", ""}, false, false, true, std::nullopt, ""},
        {{7, "db", "u", "s", "p"}, false, true, false, TDbField::Type, "Invalid Database type"},
    };
    for (const Case &c : cases) {
        // The trace gives only the type, which several rows share; the values in the failure
        // message tell those rows apart.
        SCOPED_TRACE(c.fields.iDBType);
        const TSideState s = SideState(c.fields);
        EXPECT_EQ(s.serverUsed, c.serverUsed);
        EXPECT_EQ(s.userUsed, c.userUsed);
        // There is no column for the password: it is used exactly when the user name is.
        EXPECT_EQ(s.passwordUsed, c.userUsed);
        EXPECT_EQ(s.filled, c.filled);
        const auto err = CheckSide(TFieldSide::Security, c.fields);
        // This has to be an ASSERT: if the check refused a row that expects no refusal,
        // `*c.refused` below would read an empty optional.
        ASSERT_EQ(err.has_value(), c.refused.has_value());
        if (err) {
            EXPECT_EQ(err->side, TFieldSide::Security);
            EXPECT_EQ(err->field, *c.refused);
            EXPECT_EQ(err->message, c.message);
        }
    }

    // SQLite empties server, user and password; Oracle the server.
    TDatabaseFields sqlite{6, "repo.db", "sa", "host", "pw"}, oracle{0, "orcl", "u", "host", "p"};
    ClearUnusedFields(sqlite);
    ClearUnusedFields(oracle);
    EXPECT_TRUE(sqlite.sUserName.isEmpty() && sqlite.sDBServer.isEmpty() && sqlite.sPassword.isEmpty());
    EXPECT_TRUE(oracle.sDBServer.isEmpty());
    // Oracle uses a user but no server, so clearing must take the one and leave the other.
    EXPECT_EQ(oracle.sUserName, "u");
}

TEST(SetConfigRules, CreationChecksAndTheAdministratorsPassword)
{
    vxtest::RecordingReporter reporter;
    TSetConfigRules rules(reporter, QDir::tempPath());
    rules.begin(TSetupMode::RepositoryCreation, "Create Tables", QString());
    // A reference into the rules' own settings: every change made through `f` is seen by the next
    // CheckCreation without being handed back.
    TSetupFields &f = rules.setup().fields;
    // The system side is complete, since SQLite needs only a path, while the security side lacks
    // its user. The first refusal must therefore come from the security side.
    f.system = {6, "repo.db", "", "", ""};
    f.security = {5, "security", "", "localhost", "p"};

    // System fields first, then security, then the password typed twice.
    auto err = rules.CheckCreation("secret", "secret");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->side, TFieldSide::Security);
    EXPECT_EQ(err->field, TDbField::User);
    f.security.sUserName = "u";
    struct Case {
        const char *password, *confirmation;
        std::optional<TAdminField> refused;
    } const cases[] = {{"", "", TAdminField::Password}, {"secret", "Secret", TAdminField::Confirmation},
                       {"secret", "", TAdminField::Confirmation}, {"secret", "secret", std::nullopt}};
    // Both databases' fields are complete by now, so a refusal here can only concern the
    // administrator's password. "secret" against "Secret" shows that upper and lower case count,
    // and two empty entries are refused at the password although they match.
    for (const Case &c : cases) {
        err = rules.CheckCreation(c.password, c.confirmation);
        ASSERT_EQ(err.has_value(), c.refused.has_value()) << c.password << "/" << c.confirmation;
        if (err) {
            EXPECT_EQ(err->side, TFieldSide::Administrator);
            EXPECT_EQ(err->adminField, *c.refused);
            // An empty password is left out because every string contains the empty string, so the
            // check below would fail for it.
            if (*c.password)
                EXPECT_FALSE(err->message.contains(c.password)) << "the password is never shown";
        }
    }
    f.system.iDBType = -1;
    EXPECT_EQ(rules.CheckCreation("secret", "secret")->side, TFieldSide::System);
}

TEST(SetConfigRules, SqlitePathsAreComparedAbsolute)
{
    // The current folder belongs to the whole process and is put back on the last line. Keep the
    // checks in between as EXPECT: a failing ASSERT would return early and leave later tests in
    // the temporary folder.
    const QString before = QDir::currentPath();
    vxtest::TempDir dir;
    QDir::setCurrent(dir.path());
    TSetupFields f;
    f.system = {6, "repo.db", "", "", ""};
    f.security = {6, QDir::currentPath() + "/sub/../repo.db", "", "", ""};
    // A true result is the complaint that both sides name one database, so false means they pass
    // as separate.
    EXPECT_FALSE(CheckSeparateDatabases(f)) << "told apart while one is relative";
    // This must run before the comparison. "repo.db" gets the current folder in front and
    // "/sub/../repo.db" is reduced to "/repo.db", so both sides end up as the same text.
    MakeSqlitePathsAbsolute(f);
    EXPECT_EQ(f.system.sDatabase, QDir::currentPath() + "/repo.db");
    EXPECT_EQ(QFileInfo(f.security.sDatabase).canonicalPath(), QFileInfo(f.system.sDatabase).canonicalPath());
    EXPECT_FALSE(f.security.sDatabase.contains(".."));
    EXPECT_TRUE(CheckSeparateDatabases(f));
    // A server database's name is a name, not a file.
    TSetupFields pg;
    pg.system = {5, "repo.db", "u", "h", "p"};
    MakeSqlitePathsAbsolute(pg);
    EXPECT_EQ(pg.system.sDatabase, "repo.db");
    QDir::setCurrent(before);
}

TEST(SetConfigRules, ListsFollowTheLoadedSettings)
{
    EXPECT_EQ(PollItems(), (QStringList{"10", "20", "30", "40", "50", "60"}));
    EXPECT_EQ(ThreadItems().size(), 64);
    // A listed poll time n has index n/10 - 1, so "60" gives 5; anything else falls back to item
    // 0. A thread count n from 1 to 64 has index n - 1, so "64" gives 63; anything else falls back
    // to item 10, which is not the item for "10" (that is 9).
    const struct {
        const char *text;
        int poll, threads;
    } cases[] = {{"10", 0, 9}, {"60", 5, 59}, {"25", 0, 24}, {"70", 0, 10}, {"64", 0, 63}, {"0", 0, 10}, {"100", 0, 10}, {"x", 0, 10}};
    for (const auto &c : cases) {
        EXPECT_EQ(PollItemIndex(c.text), c.poll) << c.text;
        EXPECT_EQ(ThreadItemIndex(c.text), c.threads) << c.text;
    }

    // Loaded from an installation: poll 60 s is item 5, an unlisted thread limit item 10.
    vxtest::ScopedRoot root;
    // An ASSERT, so that the test stops before install() could write to a configuration folder
    // outside the test root.
    ASSERT_EQ(DefaultConfigurationFolder(), root.path() + "/etc/Verantix/Cfg");
    install(DefaultConfigurationFolder(), false, "60", "100");
    vxtest::RecordingReporter reporter;
    TSetConfigRules rules(reporter, root.path() + "/bin");
    // With no configuration folder given and no pointer file in the program folder, the settings
    // come from the default folder filled above.
    rules.begin(TSetupMode::Configuration, "OK", QString());
    // chooseComponent returns the component in force after the call, 0 for the client and 1 for
    // the server, not success or failure. A refused choice returns the earlier one.
    ASSERT_EQ(rules.chooseComponent(0), 0);
    EXPECT_EQ(PollItemIndex(rules.setup().fields.sPollEvery), 5);
    EXPECT_EQ(ThreadItemIndex(rules.setup().fields.sMaxThreads), 10);
    EXPECT_EQ(rules.setup().fields.system.sDatabase, "/data/repo.db");
    EXPECT_EQ(rules.setup().fields.sAppPath, "/opt/app/Client");

    // The server is not set up: the box, and the client stays chosen.
    EXPECT_EQ(rules.chooseComponent(1), 0);
    EXPECT_EQ(reporter.infos, QStringList{"Application Processing Server Not Installed"});
    EXPECT_EQ(rules.lastComponent(), 0);

    // An empty pointer file acts as a missing one.
    writeFile(root.path() + "/bin/ZRInitailConfigFile.cfg", "");
    EXPECT_EQ(InitialConfigFileIn(root.path() + "/bin"), "");
    rules.begin(TSetupMode::Configuration, "OK", QString());
    EXPECT_EQ(rules.chooseComponent(0), 0);
    EXPECT_EQ(rules.setup().fields.system.sDatabase, "/data/repo.db");
    // Only the first line counts, and its carriage return must go too, or the path would name
    // another file.
    writeFile(root.path() + "/bin/ZRInitailConfigFile.cfg", "/elsewhere/init.cfg\r\nsecond\r\n");
    EXPECT_EQ(InitialConfigFileIn(root.path() + "/bin"), "/elsewhere/init.cfg");
}

TEST(SetConfigRules, WhatEachModeShows)
{
    // Component -1 means none is preselected. The security tab is hidden in the two server modes,
    // the only ones that offer the samples.
    const struct {
        TSetupMode mode;
        const char *ok;
        int component;
        bool componentGroup, security, samples, appPath, connection, admin;
    } cases[] = {
        {TSetupMode::RepositoryCreation, "Create Tables", -1, false, true, false, true, true, true},
        {TSetupMode::ClientInstall, "Install", 0, true, true, false, true, true, false},
        {TSetupMode::ServerInstall, "Install", 1, true, false, true, true, true, false},
        {TSetupMode::ClientUpgrade, "Upgrade", 0, true, true, false, false, false, false},
        {TSetupMode::ServerUpgrade, "Upgrade", 1, true, false, true, false, false, false},
        {TSetupMode::Configuration, "OK", 0, true, true, false, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ok);
        const TWizardLayout l = LayoutFor(c.mode, c.ok);
        EXPECT_EQ(l.component, c.component);
        EXPECT_EQ(l.componentGroupVisible, c.componentGroup);
        // The group can be visible yet disabled: installing and upgrading show the component but
        // fix it, and only Configuration lets the user switch.
        EXPECT_EQ(l.componentGroupEnabled, c.mode == TSetupMode::Configuration);
        EXPECT_EQ(l.securityTabVisible, c.security);
        EXPECT_EQ(l.createSamplesVisible, c.samples);
        EXPECT_EQ(l.appPathEnabled, c.appPath);
        EXPECT_EQ(l.connectionEnabled, c.connection);
        EXPECT_EQ(l.adminPasswordVisible, c.admin);
        EXPECT_EQ(l.mainPanelVisible, c.mode != TSetupMode::RepositoryCreation);
        EXPECT_EQ(l.windowCaption, "Verantix System Configuration");
    }
    EXPECT_EQ(ApplicationFolderFor("/srv/x", TSetupMode::ClientInstall), "/srv/x/Client");
    EXPECT_EQ(ApplicationFolderFor("/srv/x", TSetupMode::ServerUpgrade), "/srv/x/Server");

    vxtest::TempDir dir;
    EXPECT_TRUE(PausesBetweenSteps(dir.path()));
    // The file's presence alone turns the pauses off; it is empty here.
    writeFile(dir.path() + "/dontcheck.cfg", "");
    EXPECT_FALSE(PausesBetweenSteps(dir.path()));
}

namespace {

// An installed client whose connection files lead to a new SQLite repository.
void installOn(const vxtest::SetupDatabase &repo, const QString &appPath)
{
    // The repository has to exist before the client's settings lead to it, because RunOk fails on
    // one it cannot open.
    TRepositoryCreator(*repo.open()).create();
    TSysConfig client(true, QString());
    client.SetConfigurationPath(DefaultConfigurationFolder());
    const TDatabaseFields &f = repo.fields();
    client.SaveDBInfo(f.sPassword, f.sDatabase, f.sDBServer, ProviderForType(f.iDBType), f.sUserName, f.iDBType);
    client.SetPath(appPath);
    client.SetClientSetup(1);
}

} // namespace

// A refused component choice leaves the one chosen before ready for OK.
TEST(SetConfigRules, OkAfterARefusedComponentChoice)
{
    vxtest::ScopedRoot root;
    vxtest::SetupDatabase repo(vxtest::Backend::Sqlite, "okrepo");
    installOn(repo, root.path() + "/opt/Client");
    vxtest::RecordingReporter reporter;
    TSetConfigRules rules(reporter, root.path() + "/bin");
    rules.begin(TSetupMode::Configuration, "OK", QString());
    ASSERT_EQ(rules.chooseComponent(0), 0);
    ASSERT_EQ(rules.chooseComponent(1), 0) << "the server is not set up";
    // installOn saves only the repository's connection, so the security side is filled in by hand,
    // with a file of its own.
    rules.setup().fields.security = {6, root.path() + "/security.db", "", "", ""};
    EXPECT_TRUE(rules.RunOk(nullptr)) << reporter.errors.join('\n').toStdString();
    EXPECT_TRUE(reporter.errors.isEmpty()) << reporter.errors.join('\n').toStdString();
}

// An installation whose repository cannot be opened says why and leaves the wizard open.
TEST(SetConfigRules, InstallationOnAnUnreachableRepository)
{
    vxtest::ScopedRoot root;
    vxtest::RecordingReporter reporter;
    TSetConfigRules rules(reporter, root.path() + "/bin");

    // A mistyped repository file.
    const QString typo = root.path() + "/okrepo_typo.db";
    for (TSetupMode mode : {TSetupMode::ClientInstall, TSetupMode::ServerInstall}) {
        // One reporter serves both modes, so without clearing, the second pass would count the
        // first one's error as well.
        reporter.errors.clear();
        rules.begin(mode, "Install", DefaultConfigurationFolder());
        const int component = mode == TSetupMode::ClientInstall ? 0 : 1;
        // Nothing is set up under this root, yet the choice is accepted: the set-up mark that
        // Configuration asks for is not needed when installing.
        ASSERT_EQ(rules.chooseComponent(component), component);
        // A path is all SQLite needs, so the field check passes and the refusal comes from opening
        // the repository.
        rules.setup().fields.system = {6, typo, "", "", ""};
        EXPECT_FALSE(rules.RunOk(nullptr)) << "the wizard stays open";
        ASSERT_EQ(reporter.errors.size(), 1);
        EXPECT_TRUE(reporter.errors[0].contains("okrepo_typo.db")) << reporter.errors[0].toStdString();
        // SQLite normally creates a missing file when it opens one. A mistyped name must not leave
        // an empty database behind, which the next attempt would then find.
        EXPECT_FALSE(QFileInfo::exists(typo));
    }
}
