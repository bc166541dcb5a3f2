// The client and server installation steps under a test root: folders, files from a setup
// medium, the sample tree and its Sys_Dir rows, registration, services, the set-up flags, and
// the failures that must not read as success.
#include "RecordingReporter.h"
#include "SetupTestDatabases.h"
#include "common/vxSqlStatement.h"
#include "setup/ucInstallSteps.h"
#include "setup/ucRegistration.h"
#include "setup/ucRepositoryCreator.h"

#include <QStandardPaths>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx;
using namespace vx::setup;
using vxtest::Backend;
using vxtest::scalar;
using vxtest::ScopedMachine;

namespace {

QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class InstallStepsTest : public testing::TestWithParam<Backend> {
protected:
    InstallStepsTest() : repo_(GetParam(), "repo"), medium_(root_.path() + "/medium")
    {
        auto db = repo_.open();
        TRepositoryCreator(*db).create();
        vxtest::writeMediumSide(medium_, "Server");
        vxtest::writeFile(medium_ + "/Server/Samples/Source/Comma_Delimited/customers.csv", "id,name\n");
        vxtest::writeMediumSide(medium_, "Client", "#!/bin/sh\n");
        vxtest::writeFile(medium_ + "/Client/VerantixRepositories.dbx", "delivered");
        vxtest::writeFile(medium_ + "/Client/Guide.pdf", "pdf");
    }

    std::unique_ptr<TRepositorySetup> setup(TSetupMode mode, int component)
    {
        auto s = std::make_unique<TRepositorySetup>(mode, reporter_, medium_, root_.path() + "/etc/Verantix/Cfg", QString());
        s->LoadComponent(component);
        s->fields.system = repo_.fields();
        return s;
    }

    vxtest::ScopedRoot root_;
    vxtest::SetupDatabase repo_;
    QString medium_;
    vxtest::RecordingReporter reporter_;
};

} // namespace

TEST_P(InstallStepsTest, ServerInstallationRegistersLaysOutAndCreatesServices)
{
    if (QStandardPaths::findExecutable("systemctl").isEmpty())
        GTEST_SKIP() << "systemctl is not installed";
    ScopedMachine machine("alpha_longname1"); // 15 characters
    auto s = setup(TSetupMode::ServerInstall, 1);
    const QString app = s->fields.sAppPath;
    EXPECT_EQ(app, root_.path() + "/opt/Quorvale/Verantix/Server");
    s->fields.sNetworkPath = "//fileserver/verantix/";
    TServiceInstaller services(root_.path());
    TInstallSteps steps(*s, services);
    ASSERT_TRUE(steps.RunServerMode()) << reporter_.errors.join('\n').toStdString();
    ASSERT_EQ(reporter_.infos.size(), 3) << reporter_.infos.join('\n').toStdString();
    EXPECT_EQ(reporter_.infos[0], "Verantix Application Processing Server was installed successfully");
    // Not root on the machine itself (a test root): the account is left to the administrator.
    EXPECT_TRUE(reporter_.infos[1].contains("adduser --system --group --no-create-home --home /nonexistent verantix"))
        << reporter_.infos[1].toStdString();
    EXPECT_TRUE(reporter_.infos[2].startsWith("This machine is registered as ALPHA_LONGNAME1 (Sys_Proc_Svr)\n"
                                              "No service was started. To start them: systemctl daemon-reload"))
        << reporter_.infos[2].toStdString();

    auto db = repo_.open();
    EXPECT_EQ(scalar(*db, "select sBrokerType from Sys_Proc_Broker where sProcSvr = 'ALPHA_LONGNAME1'").toString(), "Master");
    EXPECT_EQ(scalar(*db, "select count(*) from Sys_Dir").toInt(), 10);
    EXPECT_EQ(scalar(*db, "select min(iDirCode) from Sys_Dir").toInt(), 1001);
    EXPECT_EQ(scalar(*db, "select max(iDirCode) from Sys_Dir").toInt(), 1010);
    EXPECT_EQ(scalar(*db, "select sDirName from Sys_Dir where iDirCode = 1001").toString(), "Src Comma Delimited ALPHA_LONG");
    EXPECT_EQ(scalar(*db, "select sPath from Sys_Dir where iDirCode = 1001").toString(),
              app + "/Samples/Source/Comma_Delimited");
    EXPECT_EQ(scalar(*db, "select sClientPath from Sys_Dir where iDirCode = 1007").toString(),
              "//fileserver/verantix/Samples/Source/Outbound_Plug_in");

    EXPECT_EQ(readFile(app + "/Samples/Source/Comma_Delimited/customers.csv"), "id,name\n");
    EXPECT_EQ(readFile(app + "/Design/Samples/Source/Comma_Delimited/customers.csv"), "id,name\n");
    EXPECT_TRUE(QFileInfo(app + "/VerantixSvc").isExecutable());
    EXPECT_EQ(readFile(app + "/Lib/permgate.so"), "lib");
    EXPECT_TRUE(QFileInfo(root_.path() + "/opt/Quorvale/Verantix/Utils/VerantixCfg").isFile());
    for (const char *unit : {"VerantixServer.service", "VerantixManager.service", "VerantixServer@.service"})
        EXPECT_TRUE(QFileInfo(services.unitFolder() + "/" + unit).isFile()) << unit;
    EXPECT_EQ(s->mainConfig().GetServerSetup(), 1);
    EXPECT_EQ(s->mainConfig().GetDBSetup(), 1);
    EXPECT_EQ(TSysConfig(false, QString()).sDatabase, repo_.fields().sDatabase);

    // Installing again repairs: the machine stays registered once and its sample folders'
    // rows stay as they are, none written twice.
    reporter_.infos.clear();
    auto again = setup(TSetupMode::ServerInstall, 1);
    TInstallSteps steps2(*again, services);
    EXPECT_TRUE(steps2.RunServerMode()) << reporter_.errors.join('\n').toStdString();
    EXPECT_TRUE(reporter_.errors.isEmpty());
    EXPECT_EQ(reporter_.infos.value(0), "Verantix Application Processing Server was installed successfully");
    EXPECT_EQ(scalar(*db, "select count(*) from Sys_Dir").toInt(), 10);
    EXPECT_EQ(scalar(*db, "select count(*) from Sys_Proc_Svr").toInt(), 1);
    EXPECT_EQ(scalar(*db, "select sequence_id from Sequences where SEQUENCE_NAME = 'SEQ_DirCode'").toInt(), 1010);

    // Without the sample folders an upgrade goes through.
    reporter_.errors.clear();
    reporter_.infos.clear();
    auto third = setup(TSetupMode::ServerUpgrade, 1);
    third->fields.bCreateSampleFolders = false;
    TInstallSteps steps3(*third, services);
    EXPECT_TRUE(steps3.RunServerMode()) << reporter_.errors.join('\n').toStdString();
    EXPECT_EQ(reporter_.infos.value(0), "Verantix Application Processing Server was Upgraded successfully");
}

// A server installed with its sample folders upgrades again and again: the folders' rows stay
// as they are and the configuration and the units are written anew. A step of an upgrade that
// fails is named, and nothing after it is changed.
TEST_P(InstallStepsTest, ServerUpgradeKeepsSampleFoldersAndStopsAtAFailedStep)
{
    if (QStandardPaths::findExecutable("systemctl").isEmpty())
        GTEST_SKIP() << "systemctl is not installed";
    ScopedMachine machine("ALPHA");
    TServiceInstaller services(root_.path());
    {
        auto s = setup(TSetupMode::ServerInstall, 1);
        ASSERT_TRUE(s->fields.bCreateSampleFolders);
        TInstallSteps steps(*s, services);
        ASSERT_TRUE(steps.RunServerMode()) << reporter_.errors.join('\n').toStdString();
    }
    auto db = repo_.open();
    const auto folderRows = [&] {
        SqlStatement q(*db);
        q.setSql("select iDirCode, sDirName, sPath from Sys_Dir order by iDirCode");
        q.exec();
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
        return rows;
    };
    const QStringList installed = folderRows();
    ASSERT_EQ(installed.size(), 10);
    const QStringList units{services.unitFolder() + "/VerantixServer.service",
                            services.unitFolder() + "/VerantixManager.service"};
    const auto upgrade = [&](const QString &pollEvery) {
        for (const QString &unit : units)
            QFile::remove(unit);
        reporter_.errors.clear();
        reporter_.infos.clear();
        auto up = setup(TSetupMode::ServerUpgrade, 1);
        up->fields.bCreateSampleFolders = true;
        up->fields.sPollEvery = pollEvery;
        TInstallSteps steps(*up, services);
        return steps.RunServerMode();
    };

    for (const char *poll : {"30", "40"}) {
        SCOPED_TRACE(poll);
        EXPECT_TRUE(upgrade(poll)) << reporter_.errors.join('\n').toStdString();
        EXPECT_EQ(reporter_.infos.value(0), "Verantix Application Processing Server was Upgraded successfully");
        EXPECT_EQ(folderRows(), installed);
        EXPECT_EQ(TSysConfig(false, QString()).iPollEvery, QString(poll).toInt());
        for (const QString &unit : units)
            EXPECT_TRUE(QFileInfo(unit).isFile()) << unit.toStdString();
    }

    // A missing folder row is added again; here its new code is taken already, so recording
    // the sample folders fails: the configuration and the units stay as they were.
    db->exec("delete from Sys_Dir where iDirCode = 1005");
    db->exec("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr) "
             "values (1011, 'Other', '/x', '/x', 'BETA')");
    EXPECT_FALSE(upgrade("50"));
    ASSERT_EQ(reporter_.errors.size(), 1);
    EXPECT_TRUE(reporter_.errors[0].endsWith("The server upgrade stopped at the step \"recording the sample data "
                                             "folders\"; the steps after it were not run."))
        << reporter_.errors[0].toStdString();
    EXPECT_TRUE(reporter_.infos.isEmpty());
    EXPECT_EQ(TSysConfig(false, QString()).iPollEvery, 40);
    for (const QString &unit : units)
        EXPECT_FALSE(QFileInfo::exists(unit)) << unit.toStdString();
    EXPECT_EQ(scalar(*db, "select count(*) from Sys_Dir").toInt(), 10);
}

TEST_P(InstallStepsTest, FailedServiceCreationFailsTheInstallation)
{
    ScopedMachine machine("ALPHA");
    auto s = setup(TSetupMode::ServerInstall, 1);
    TServiceInstaller services(root_.path());
    services.setSystemctl("/bin/false");
    TInstallSteps steps(*s, services);
    EXPECT_FALSE(steps.RunServerMode());
    ASSERT_EQ(reporter_.errors.size(), 1);
    EXPECT_TRUE(reporter_.errors[0].startsWith("Could not create the service VerantixManager: systemctl enable"))
        << reporter_.errors[0].toStdString();
    EXPECT_TRUE(reporter_.infos.isEmpty());
    EXPECT_NE(s->mainConfig().GetServerSetup(), 1);
}

TEST_P(InstallStepsTest, ClientInstallationAndUpgradeKeepTheUsersRegistrations)
{
    auto s = setup(TSetupMode::ClientInstall, 0);
    TServiceInstaller services(root_.path());
    TInstallSteps steps(*s, services);
    steps.clientGroup.setName("vx_no_such_group");
    // Installed under the narrowest umask, what was laid out is everyone's to read (programs to
    // run); a file of someone else's in the application folder keeps its mode.
    const QString app = root_.path() + "/opt/Quorvale/Verantix/Client";
    const QString foreign = vxtest::writeFile(app + "/private.txt", "mine");
    ASSERT_EQ(::chmod(QFile::encodeName(foreign).constData(), 0600), 0);
    const mode_t umaskBefore = ::umask(077);
    const bool installed = steps.RunClientMode();
    ::umask(umaskBefore);
    ASSERT_TRUE(installed) << reporter_.errors.join('\n').toStdString();
    const auto mode = [](const QString &path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    };
    for (const QString &folder : {root_.path() + "/opt", app, app + "/Lib", root_.path() + "/opt/Quorvale/Verantix/Utils",
                                  steps.startMenuFolder(), s->config()->sConfigKeyPath})
        EXPECT_EQ(mode(folder), 0755u) << folder.toStdString();
    for (const QString &file : {app + "/Guide.pdf", steps.startMenuFolder() + "/Verantix.desktop",
                                s->config()->sIniFileFullName})
        EXPECT_EQ(mode(file), 0644u) << file.toStdString();
    EXPECT_EQ(mode(root_.path() + "/opt/Quorvale/Verantix/Utils/VerantixCfg") & 0555, 0555u);
    EXPECT_EQ(mode(s->config()->sDBFileFullName2), 0600u); // the group's to read only once it is there
    EXPECT_EQ(mode(foreign), 0600u);
    // A group that is not there is not made on a VERANTIX_ROOT: the administrator is told how.
    ASSERT_EQ(reporter_.infos.size(), 2);
    EXPECT_EQ(reporter_.infos[0], "Verantix was installed successfully");
    EXPECT_TRUE(reporter_.infos[1].contains("\n  groupadd --system vx_no_such_group\n")) << reporter_.infos[1].toStdString();
    for (const char *sub : {"/Log", "/Reports", "/Lib", "/Doc", "/Temp", "/Utils", "/Template_Plug_Ins",
                            "/Plug_In_Samples/C/Inbound", "/Plug_In_Samples/CPP/Outbound"})
        EXPECT_TRUE(QFileInfo(app + sub).isDir()) << sub;
    EXPECT_EQ(readFile(app + "/Guide.pdf"), "pdf");
    EXPECT_TRUE(QFileInfo(root_.path() + "/opt/Quorvale/Verantix/Utils/VerantixCfg").isFile());
    EXPECT_TRUE(QFileInfo(steps.startMenuFolder() + "/System Configuration.desktop").isFile());
    EXPECT_FALSE(QFileInfo::exists(steps.startMenuFolder() + "/Uninstall.desktop"));
    EXPECT_EQ(s->config()->GetClientSetup(), 1);

    // The user's list of repositories survives an upgrade; a missing one is supplied.
    vxtest::writeFile(app + "/VerantixRepositories.dbx", "mine");
    reporter_.infos.clear();
    auto up = setup(TSetupMode::ClientUpgrade, 0);
    EXPECT_EQ(up->fields.sAppPath, app);
    TInstallSteps upgrade(*up, services);
    upgrade.clientGroup.setName("vx_no_such_group");
    ASSERT_TRUE(upgrade.RunClientMode()) << reporter_.errors.join('\n').toStdString();
    EXPECT_EQ(reporter_.infos.value(0), "Verantix was Upgraded successfully");
    EXPECT_EQ(readFile(app + "/VerantixRepositories.dbx"), "mine");
    QFile::remove(app + "/VerantixRepositories.dbx");
    ASSERT_TRUE(upgrade.RunClientMode());
    EXPECT_EQ(readFile(app + "/VerantixRepositories.dbx"), "delivered");

    // A repair or an upgrade that names no group (the installer's window never does) keeps the
    // group the client's files are shared with: the people of a group chosen once keep their
    // way in, and no other group is made.
    if (::geteuid() != 0)
        return; // handing files to a group needs root
    const struct group *users = ::getgrnam("users");
    ASSERT_NE(users, nullptr);
    const gid_t usersGid = users->gr_gid;
    TInstallSteps chosen(*up, services);
    chosen.clientGroup.setName("users");
    ASSERT_TRUE(chosen.RunClientMode()) << reporter_.errors.join('\n').toStdString();
    const QString calls = root_.path() + "/groupadd-calls";
    const QString groupadd = vxtest::writeFile(root_.path() + "/groupadd", "#!/bin/sh\necho \"$@\" >>" + calls.toUtf8() + "\n", true);
    for (const bool upgrading : {true, false}) {
        reporter_.infos.clear();
        auto again = setup(upgrading ? TSetupMode::ClientUpgrade : TSetupMode::ClientInstall, 0);
        TInstallSteps unnamed(*again, services);
        unnamed.clientGroup.setGroupadd(groupadd);
        unnamed.clientGroup.setMayCreate(true);
        ASSERT_TRUE(unnamed.RunClientMode()) << reporter_.errors.join('\n').toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(again->config()->sDBFileFullName2).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, usersGid) << upgrading;
        EXPECT_EQ(st.st_mode & 0777, 0640u) << upgrading;
        EXPECT_TRUE(reporter_.infos.value(1).contains("must be members of the group users,"))
            << upgrading << ": " << reporter_.infos.value(1).toStdString();
    }
    EXPECT_FALSE(QFile::exists(calls));
}

INSTANTIATE_TEST_SUITE_P(Backends, InstallStepsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

TEST(InstallSteps, ClientNeedsTheSystemTables)
{
    vxtest::ScopedRoot root;
    vxtest::SetupDatabase empty(Backend::Sqlite, "empty");
    empty.open(); // the file exists, without tables: an installation opens no missing file
    vxtest::RecordingReporter reporter;
    vxtest::writeMediumSide(root.path(), "Client", "#!/bin/sh\n"); // the medium holds the client
    TRepositorySetup s(TSetupMode::ClientInstall, reporter, root.path(), root.path() + "/cfg", QString());
    s.LoadComponent(0);
    s.fields.system = empty.fields();
    TServiceInstaller services(root.path());
    EXPECT_FALSE(TInstallSteps(s, services).RunClientMode());
    ASSERT_EQ(reporter.errors.size(), 1);
    EXPECT_TRUE(reporter.errors[0].endsWith(", System tables must be created !"));
}

TEST(InstallSteps, UtilitiesFolderAndFileCopies)
{
    const std::pair<const char *, const char *> folders[] = {
        {"/opt/Quorvale/Verantix/Client", "/opt/Quorvale/Verantix/Utils"},
        {"/opt/Quorvale/Verantix/Client/", "/opt/Quorvale/Verantix/Utils"},
        {"Client", "Utils"},
        {"/Client", "/Utils"},
    };
    for (const auto &[app, utils] : folders)
        EXPECT_EQ(UtilitiesFolder(app), utils) << app;

    vxtest::TempDir dir;
    vxtest::writeFile(dir.file("src/a.txt"), "a");
    vxtest::writeFile(dir.file("src/README"), "r");
    vxtest::writeFile(dir.file("src/sub/deep.txt"), "d");
    vxtest::writeFile(dir.file("dst/a.txt"), "old");
    QDir().mkpath(dir.file("dst"));
    vxtest::RecordingReporter reporter;
    TRepositorySetup s(TSetupMode::ClientInstall, reporter, dir.path(), QString(), QString());
    TServiceInstaller services(dir.path());
    TInstallSteps steps(s, services);

    steps.CopyFiles(dir.file("src"), "*.txt", dir.file("dst"), true);
    EXPECT_EQ(readFile(dir.file("dst/a.txt")), "old");
    steps.CopyFiles(dir.file("src"), "*.*", dir.file("dst"));
    EXPECT_EQ(readFile(dir.file("dst/a.txt")), "a");
    EXPECT_EQ(readFile(dir.file("dst/README")), "r");
    EXPECT_FALSE(QFileInfo::exists(dir.file("dst/deep.txt")));
    steps.CopyFiles(dir.file("src"), "missing.bin", dir.file("dst"));
    EXPECT_TRUE(reporter.messages.isEmpty());
    // A missing folder is named once, by its highest missing folder.
    steps.CopyFiles(dir.file("nowhere"), "*.*", dir.file("dst"));
    steps.CopyFiles(dir.file("nowhere/deeper/still"), "*.*", dir.file("dst"));
    steps.CopyFiles(dir.file("nowhere"), "*.txt", dir.file("dst"));
    EXPECT_EQ(reporter.messages, QStringList{"Get File Name: Directory not found: " + dir.file("nowhere")});
}

// Run as root, the installer hands the services' account what the daemons open: with SQLite
// that is the repository and the security database (known from the repository's registration
// on a fresh machine) and a folder to create their -wal and -shm files in. A folder of the
// databases' own is handed over whole; a shared one keeps its owner and is named.
TEST(InstallSteps, AccountIsHandedBothSqliteDatabasesAndTheirFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    if (QStandardPaths::findExecutable("systemctl").isEmpty())
        GTEST_SKIP() << "systemctl is not installed";
    const struct passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ScopedMachine machine("ALPHA");
    vxtest::ScopedRoot root;
    const QString medium = root.path() + "/medium";
    vxtest::writeMediumSide(medium, "Server");

    TDatabaseFields repository, security;
    repository.iDBType = security.iDBType = 6;
    repository.sDatabase = root.path() + "/var/lib/verantix/repo.db";
    security.sDatabase = root.path() + "/srv/shared/security.db";
    const QString other = vxtest::writeFile(root.path() + "/srv/shared/someone-else.txt", "not ours");
    // A server ran here before: its instance lock lies beside the repository.
    vxtest::writeFile(root.path() + "/var/lib/verantix/repo.db.ALPHA.server.lock", "");
    {
        DbConnection db(6, ConnectStringFor(repository));
        TRepositoryCreator(db).create();
        TRegistration(db).WriteSecurityRegistration(security, false);
        DbConnection sec(6, ConnectStringFor(security));
        sec.exec("create table t (i integer)");
    }

    vxtest::RecordingReporter reporter;
    TRepositorySetup s(TSetupMode::ServerInstall, reporter, medium, root.path() + "/etc/Verantix/Cfg", QString());
    s.LoadComponent(1);
    s.fields.system = repository; // a fresh machine is given the repository only
    TServiceInstaller services(root.path());
    TInstallSteps steps(s, services);
    steps.account = TServiceAccount(root.path(), "nobody");
    steps.account.setMayManage(true);
    ASSERT_TRUE(steps.RunServerMode()) << reporter.errors.join('\n').toStdString();

    const auto owner = [](const QString &path) {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_uid;
    };
    for (const QString &path : {root.path() + "/var/lib/verantix", repository.sDatabase, security.sDatabase})
        EXPECT_EQ(owner(path), nobody->pw_uid) << path.toStdString();
    for (const QString &path : {root.path() + "/srv/shared", other})
        EXPECT_EQ(owner(path), 0u) << path.toStdString();
    EXPECT_TRUE(reporter.infos.join('\n').contains("shares the folder " + root.path() + "/srv/shared"))
        << reporter.infos.join('\n').toStdString();
    // Files made in that folder must take the group that shares it (set-group-ID).
    EXPECT_TRUE(reporter.infos.join('\n').contains("chmod 2770 " + root.path() + "/srv/shared"))
        << reporter.infos.join('\n').toStdString();
    const QByteArray unit = readFile(services.unitFolder() + "/VerantixManager.service");
    for (const QString &folder : {root.path() + "/var/lib/verantix", root.path() + "/srv/shared"})
        EXPECT_TRUE(unit.contains(("ReadWritePaths=\"-" + folder + "\"\n").toUtf8())) << unit.toStdString();
}
