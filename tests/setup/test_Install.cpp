// The Install program run unattended, as an administrator would: a repository on SQLite and on
// the PostgreSQL test server, a refused second run, two machines registered, a server
// installation whose units systemd-analyze accepts, and passwords kept off the command line.
#include "SetupTestDatabases.h"
#include "common/vxSqlStatement.h"
#include "setup/ucRepositoryCreator.h"
#include "setup/ucServiceInstaller.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx;
using namespace vx::setup;
using vxtest::Backend;

namespace {

// The unattended runs need no display: every run starts without a display variable.
class NoDisplay : public testing::Environment {
public:
    void SetUp() override
    {
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            qunsetenv(name);
    }
};
[[maybe_unused]] testing::Environment *const kNoDisplay = testing::AddGlobalTestEnvironment(new NoDisplay);

struct ProgramRun {
    int exitCode = -1;
    QString out, err;
};

// Install run as an administrator runs it, on a private root as machine `machine` (a null name:
// the host's own), with the secrets on standard input.
ProgramRun runInstall(const QString &root, const QStringList &args, const QByteArray &secrets = {},
                      const QString &machine = "ALPHA", const QString &workingDirectory = {})
{
    QProcess p;
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VERANTIX_ROOT", root);
    if (machine.isNull())
        env.remove("VERANTIX_MACHINE_NAME");
    else
        env.insert("VERANTIX_MACHINE_NAME", machine);
    p.setProcessEnvironment(env);
    p.start(VX_INSTALL_PROGRAM, args);
    p.write(secrets);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A setup medium with the server's files (stand-in programs that only end) and nothing else.
QString writeServerMedium(const QString &folder, const QByteArray &programText = "#!/bin/sh\nexit 0\n")
{
    vxtest::writeMediumSide(folder, "Server", programText);
    return folder;
}

// Every file below the root, so that a refused run can show it changed nothing. Choosing the
// component writes the pointer to the configuration folder (and makes its empty folders), as
// the installer's window does on that choice: that file is left out.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(root.size());
    files.removeAll("/etc/Verantix/VerantixiniCfg.cfg");
    files.sort();
    return files;
}

// The first value of the query's first row in the database (null without a row).
QVariant scalarOf(const vxtest::SetupDatabase &database, const QString &sql)
{
    auto db = database.open();
    SqlStatement q(*db);
    q.setSql(sql);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

class InstallProgramTest : public testing::TestWithParam<Backend> {
protected:
    InstallProgramTest() : repo_(GetParam(), "repo"), sec_(GetParam(), "sec") {}

    ProgramRun install(const QStringList &args, const QByteArray &secrets = {}, const QString &machine = "ALPHA")
    {
        return runInstall(root_.path(), args, secrets, machine);
    }

    QStringList dbArgs(const TDatabaseFields &f, const QString &prefix)
    {
        QStringList a{"--" + prefix + "db-type", QString::number(f.iDBType), "--" + prefix + "db-name", f.sDatabase};
        if (!f.sUserName.isEmpty())
            a << "--" + prefix + "db-user" << f.sUserName;
        if (!f.sDBServer.isEmpty())
            a << "--" + prefix + "db-server" << f.sDBServer;
        return a;
    }

    QByteArray secrets() const
    {
        return "db-password=" + repo_.fields().sPassword.toUtf8() + "\nsec-password=" + sec_.fields().sPassword.toUtf8()
            + "\nadmin-password=Adm1n-Passw0rd!\n";
    }

    QVariant scalar(const QString &sql) { return scalarOf(repo_, sql); }

    int tableCount()
    {
        return scalar(GetParam() == Backend::Sqlite
                          ? "select count(*) from sqlite_master where type = 'table'"
                          : "select count(*) from information_schema.tables where table_schema = 'public'")
            .toInt();
    }

    vxtest::TempDir root_;
    vxtest::SetupDatabase repo_, sec_;
};

} // namespace

TEST_P(InstallProgramTest, CreatesOnceAndRegistersMachines)
{
    const QStringList create = QStringList{"--create-repository", "--secrets", "-"} + dbArgs(repo_.fields(), "")
        + dbArgs(sec_.fields(), "sec-");
    ProgramRun r = install(create, secrets());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(tableCount(), 64); // the 63 tables and the suspend/resume window table
    EXPECT_EQ(scalar("select count(*) from Sys_msg").toInt(), 86);
    EXPECT_EQ(scalar("select max(iVerNum) from Sys_Info").toInt(), 940);

    r = install(create, secrets());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), "Error: Database objects already created !");
    EXPECT_EQ(scalar("select count(*) from Sys_ErrorsSet").toInt(), 1);

    const QStringList reg = QStringList{"--register", "--secrets", "-"} + dbArgs(repo_.fields(), "");
    ASSERT_EQ(install(reg, secrets(), "ALPHA").exitCode, 0);
    ASSERT_EQ(install(reg, secrets(), "beta").exitCode, 0);
    r = install(reg, secrets(), "ALPHA");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.trimmed(), "ALPHA is registered already");

    auto db = repo_.open();
    SqlStatement q(*db);
    q.setSql("select sProcSvr, sBrokerType, sStatus, sLocked from Sys_Proc_Broker order by iOrder");
    q.exec();
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join('|');
    EXPECT_EQ(rows, (QStringList{"ALPHA|Master|Processing|No", "BETA|Slave2|Idle|Yes"}));
}

// A second repository made on a security database that has the rights tables already keeps them
// and leaves their administrator as it is (password, lock-out), and says so.
TEST_P(InstallProgramTest, ASecondRepositoryLeavesTheSecurityAdministratorAlone)
{
    ProgramRun r = install(QStringList{"--create-repository", "--secrets", "-"} + dbArgs(repo_.fields(), "")
                               + dbArgs(sec_.fields(), "sec-"),
                           secrets());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto administrator = [this] {
        return scalarOf(sec_, "select pwd_hash || '|' || must_change_pwd || '|' || failed_count || '|' || locked_until "
                              "from sec_agent where login_id = 'ADMIN'")
            .toString();
    };
    {
        auto sec = sec_.open();
        sec->exec("update sec_agent set failed_count = 4, locked_until = 99999999999 where login_id = 'ADMIN'");
    }
    const QString before = administrator();

    vxtest::SetupDatabase second(GetParam(), "second");
    QByteArray otherSecrets = secrets();
    otherSecrets.replace("Adm1n-Passw0rd!", "An0ther-Passw0rd!");
    otherSecrets.replace("db-password=" + repo_.fields().sPassword.toUtf8(), "db-password=" + second.fields().sPassword.toUtf8());
    r = install(QStringList{"--create-repository", "--secrets", "-"} + dbArgs(second.fields(), "")
                    + dbArgs(sec_.fields(), "sec-"),
                otherSecrets);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("The security database " + sec_.fields().sDatabase
                               + " holds the rights tables already: its administrator ADMIN keeps the password it has"))
        << r.out.toStdString();
    EXPECT_EQ(administrator(), before);
    EXPECT_FALSE(r.out.contains("An0ther") || r.err.contains("An0ther"));
}

// --add-web-user is all or nothing: refused (here: the domain is not there), it leaves no user
// behind, so the same command succeeds once the cause is mended.
TEST_P(InstallProgramTest, AddWebUserLeavesNothingWhenItFails)
{
    ASSERT_EQ(install(QStringList{"--create-repository", "--secrets", "-"} + dbArgs(repo_.fields(), "")
                          + dbArgs(sec_.fields(), "sec-"),
                      secrets())
                  .exitCode,
              0);
    const QStringList add = QStringList{"--add-web-user", "SOAPUSER", "--secrets", "-"} + dbArgs(sec_.fields(), "sec-");
    const QByteArray userSecrets = "sec-password=" + sec_.fields().sPassword.toUtf8() + "\nuser-password=Soap-Us3r-Pass\n";
    const auto users = [this] { return scalarOf(sec_, "select count(*) from sec_agent where login_id = 'SOAPUSER'").toInt(); };
    const auto renameDomain = [this](const char *name) {
        auto sec = sec_.open();
        sec->exec(QString("update sec_domain set Call_id = '%1' where domain_id = 1").arg(name));
    };
    // The name an earlier client gave the installation's domain.
    renameDomain("DEFAULT_DOMAIN");
    ProgramRun r = install(add, userSecrets);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("link_agent_domain")) << r.err.toStdString();
    EXPECT_EQ(users(), 0);

    renameDomain("DEFAULT_DOMIAN");
    r = install(add, userSecrets);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(users(), 1);
}

// A server installation tells the name the repository knows the machine by, the name its server
// row has: VERANTIX_MACHINE_NAME when set, else the short host name; in upper case, cut to 15
// characters.
TEST_P(InstallProgramTest, ServerInstallationTellsTheRegisteredName)
{
    ASSERT_EQ(install(QStringList{"--create-repository", "--secrets", "-"} + dbArgs(repo_.fields(), "")
                          + dbArgs(sec_.fields(), "sec-"),
                      secrets())
                  .exitCode,
              0);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const QString hostName = QString::fromLocal8Bit(host).section('.', 0, 0).toUpper().left(15);
    vxtest::TempDir media;
    const QString medium = writeServerMedium(media.file("medium"));
    const struct {
        QString machine;
        QString registered;
    } cases[] = {
        {"ALPHA", "ALPHA"},
        {"beta-2", "BETA-2"},
        {"  gamma  ", "GAMMA"},
        {"averyveryverylongname", "AVERYVERYVERYLO"},
        {QString(), hostName},
    };
    for (const auto &c : cases) {
        vxtest::TempDir root;
        const ProgramRun r = runInstall(root.path(), QStringList{"--install-server", "--medium", medium, "--secrets", "-"}
                                                         + dbArgs(repo_.fields(), ""),
                                        secrets(), c.machine);
        const std::string context = c.registered.toStdString() + ": " + r.out.toStdString() + r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << context;
        EXPECT_TRUE(r.out.split('\n').contains("This machine is registered as " + c.registered + " (Sys_Proc_Svr)"))
            << context;
        EXPECT_EQ(scalar("select count(*) from Sys_Proc_Svr where sProcSvr = '" + c.registered + "'").toInt(), 1)
            << context;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, InstallProgramTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

TEST(InstallProgram, ServerUnitsPassSystemdVerify)
{
    if (QStandardPaths::findExecutable("systemctl").isEmpty())
        GTEST_SKIP() << "systemctl is not installed";
    vxtest::TempDir root;
    vxtest::SetupDatabase repo(Backend::Sqlite, "repo");
    {
        auto db = repo.open();
        TRepositoryCreator(*db).create();
    }
    const QString medium = writeServerMedium(root.file("medium"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VERANTIX_ROOT", root.path());
    env.insert("VERANTIX_MACHINE_NAME", "ALPHA");
    p.setProcessEnvironment(env);
    p.start(VX_INSTALL_PROGRAM, {"--install-server", "--medium", medium, "--db-type", "6", "--db-name",
                                 repo.fields().sDatabase, "--instance", "ALPHA2"});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // The administrator is told what is left to do: the account, and how to start the services.
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains("adduser --system --group")) << out.toStdString();
    EXPECT_TRUE(out.contains("systemctl daemon-reload")) << out.toStdString();

    const QString units = root.path() + "/etc/systemd/system/";
    const QString app = root.path() + "/opt/Quorvale/Verantix/Server";
    const QString unitText = QString::fromUtf8(readAll(units + "VerantixServer.service"));
    for (const QString &line : {QString("User=verantix"), QString("Group=verantix"),
                                "ReadWritePaths=\"-" + app + "\"", QString("ProtectSystem=strict")})
        EXPECT_TRUE(unitText.contains(line + "\n")) << line.toStdString() << "\n" << unitText.toStdString();
    const QString tool = QStandardPaths::findExecutable("systemd-analyze");
    if (tool.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    // The exposure score (0 safe .. 10 unsafe) is computed from the files alone (--offline):
    // the units as first written scored 9.6.
    static const QRegularExpression score("Overall exposure level for \\S+: (\\d+\\.\\d)");
    for (const char *unit : {"VerantixServer.service", "VerantixServer@.service", "VerantixManager.service"}) {
        const TRunResult r = RunProgram(tool, {"verify", units + unit}, 60000);
        EXPECT_TRUE(r.ok()) << unit << ": " << r.output.toStdString();
        const TRunResult security = RunProgram(tool, {"security", "--offline=true", units + unit}, 60000);
        const auto m = score.match(security.output);
        ASSERT_TRUE(m.hasMatch()) << unit << ": " << security.output.toStdString();
        EXPECT_LT(m.captured(1).toDouble(), 5.0) << unit << ": " << security.output.toStdString();
    }
    EXPECT_TRUE(QFileInfo(units + "multi-user.target.wants/VerantixServer@ALPHA2.service").isSymLink());
    auto db = repo.open();
    SqlStatement q(*db);
    q.setSql("select count(*) from Sys_Proc_Svr where sProcSvr in ('ALPHA', 'ALPHA2')");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

// The SQLite repository and security database (password hashes, sealed passwords) are their
// owner's only, and so are the folders the installer makes for them, whatever the umask the
// installer runs under (one that takes the owner's writing would leave them read-only).
TEST(InstallProgram, SqliteDatabasesArePrivate)
{
    for (const mode_t mask : {mode_t(022), mode_t(0227)}) {
        SCOPED_TRACE(mask);
        vxtest::TempDir root;
        const QString folder = root.file("private/dbs");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VERANTIX_ROOT", root.path());
        env.insert("VERANTIX_MACHINE_NAME", "ALPHA");
        p.setProcessEnvironment(env);
        const mode_t umaskBefore = ::umask(mask);
        p.start(VX_INSTALL_PROGRAM, {"--create-repository", "--secrets", "-", "--db-type", "6", "--db-name",
                                     folder + "/repo.db", "--sec-db-type", "6", "--sec-db-name", folder + "/sec.db"});
        ::umask(umaskBefore);
        p.write("admin-password=Adm1n-Passw0rd!\n");
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const auto mode = [](const QString &path) {
            struct stat st {};
            EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
            return st.st_mode & 07777;
        };
        for (const char *file : {"/repo.db", "/sec.db"})
            EXPECT_EQ(mode(folder + file), 0600u) << file;
        EXPECT_EQ(mode(folder), 0700u);
        EXPECT_EQ(mode(root.file("private")), 0700u);
    }
}

// An installer whose umask is 077 still makes the folders everyone passes through: the services'
// account and the client's people reach the programs below them.
TEST(InstallProgram, FoldersItMakesLetEveryoneThroughWhateverTheUmask)
{
    vxtest::SetupDatabase repo(Backend::Sqlite, "repo");
    {
        auto db = repo.open();
        TRepositoryCreator(*db).create();
    }
    vxtest::TempDir media;
    vxtest::writeMediumSide(media.path(), "Server");
    vxtest::writeMediumSide(media.path(), "Client");
    const struct {
        const char *action, *app;
    } cases[] = {{"--install-server", "Server"}, {"--install-client", "Client"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        vxtest::TempDir root;
        const mode_t umaskBefore = ::umask(077);
        const ProgramRun r = runInstall(root.path(), {c.action, "--medium", media.path(), "--db-type", "6", "--db-name",
                                                      repo.fields().sDatabase});
        ::umask(umaskBefore);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString app = QString("/opt/Quorvale/Verantix/") + c.app;
        for (const QString &folder : {QString("/opt"), QString("/opt/Quorvale"), QString("/opt/Quorvale/Verantix"), app,
                                      app + "/Lib"}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(root.path() + folder).constData(), &st), 0) << folder.toStdString();
            EXPECT_EQ(st.st_mode & 07777, 0755u) << folder.toStdString();
        }
    }
}

// The SQLite databases below a folder the installation did not make: where that folder keeps the
// services' account or the client's group out, the server and the client installation say so,
// naming it and the command that lets them through, and leave it as it is; a folder that others
// may pass through is not named.
TEST(InstallProgram, AFolderAboveTheDatabasesThatKeepsThemOutIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    const struct group *users = ::getgrnam("users"), *other = ::getgrnam("nogroup");
    ASSERT_TRUE(users && other);
    vxtest::TempDir media;
    vxtest::writeMediumSide(media.path(), "Server");
    vxtest::writeMediumSide(media.path(), "Client");
    const struct {
        const char *what;
        mode_t mode;
        gid_t group;
        bool closed;
    } cases[] = {
        {"root's alone", 0700, 0, true},
        {"another group's", 0750, other->gr_gid, true},
        {"others pass through", 0711, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TempDir root, top;
        for (const QString &folder : {root.path(), top.path()})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        // The folder holds other files: the installation did not make it for the databases.
        const QString upper = top.file("upper"), folder = upper + "/var/lib/verantix";
        vxtest::writeFile(upper + "/notes.txt", "mine");
        ASSERT_EQ(::chown(QFile::encodeName(upper).constData(), 0, c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(upper).constData(), c.mode), 0);
        const QStringList databases{"--db-type", "6", "--db-name", folder + "/repo.db", "--sec-db-type", "6",
                                    "--sec-db-name", folder + "/sec.db"};
        ProgramRun r = runInstall(root.path(), QStringList{"--create-repository", "--secrets", "-"} + databases,
                                  "admin-password=Adm1n-Passw0rd!\n");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const struct {
            QStringList action;
            QString who;
        } steps[] = {{{"--install-server"}, "the account verantix"},
                     {{"--install-client", "--client-group", "users"}, "the group users"}};
        for (const auto &step : steps) {
            r = runInstall(root.path(), step.action + databases + QStringList{"--medium", media.path()});
            const std::string context = step.action.first().toStdString() + ":\n" + r.out.toStdString() + r.err.toStdString();
            EXPECT_EQ(r.exitCode, 0) << context;
            EXPECT_EQ(r.out.contains("cannot be reached by " + step.who + ": " + upper + " (owner root"), c.closed)
                << context;
            EXPECT_EQ(r.out.contains("run:\n  chmod o+x " + upper + "\n"), c.closed) << context;
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(upper).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_gid, c.group);
    }
}

// SQLite databases in a folder that holds other files stay there, and the client's installation
// says how the folder must be shared: the files SQLite makes in it must take the group whichever
// side makes them (set-group-ID), or the other side is shut out of them.
TEST(InstallProgram, ADatabaseFolderHoldingOtherFilesIsToldToBeSetGroupId)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing groups needs root";
    vxtest::TempDir media, root, top;
    vxtest::writeMediumSide(media.path(), "Client");
    for (const QString &folder : {root.path(), top.path()})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QString folder = top.file("shared");
    vxtest::writeFile(folder + "/notes.txt", "mine");
    const QStringList databases{"--db-type", "6", "--db-name", folder + "/repo.db", "--sec-db-type", "6",
                                "--sec-db-name", folder + "/sec.db"};
    ProgramRun r = runInstall(root.path(), QStringList{"--create-repository", "--secrets", "-"} + databases,
                              "admin-password=Adm1n-Passw0rd!\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = runInstall(root.path(), QStringList{"--install-client", "--client-group", "users", "--medium", media.path()}
                                    + databases);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("set-group-ID")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("  chgrp users " + folder + "\n  chmod 2770 " + folder)) << r.out.toStdString();
    // The server's installation, which here prints the account's commands, says it too: they do
    // not give the account a folder that holds other files.
    vxtest::writeMediumSide(media.path(), "Server");
    r = runInstall(root.path(), QStringList{"--install-server", "--medium", media.path()} + databases);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("the account verantix must be able to create files in it")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("  chgrp users " + folder + "\n  chmod 2770 " + folder)) << r.out.toStdString();
}

TEST(InstallProgram, PasswordsStayOffTheCommandLine)
{
    QProcess p;
    p.start(VX_INSTALL_PROGRAM, {"--create-repository", "--db-type", "6", "--db-name", "x.db", "--db-password", "pw"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("Unknown option 'db-password'"));

    p.start(VX_INSTALL_PROGRAM, QStringList{});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
}

// A repository out of reach: Install names the step, gives the database's own reason and what
// to check, never shows the password, ends non-zero and leaves the machine as it was.
TEST(InstallProgram, ConnectionFailuresSayWhyAndChangeNothing)
{
    const vxtest::PgServer pg = vxtest::pgServer();
    vxtest::SetupDatabase repo(Backend::Postgres, "repo"), sec(Backend::Postgres, "sec");
    const QString server = QString("%1:%2").arg(pg.host).arg(pg.port);
    const int closedPort = vxtest::freeLoopbackPort();
    const QString wrongPassword = "Wr0ng-Passw0rd-4711";
    struct Case {
        const char *what;
        QString database, server, password;
        const char *reason; // the database's own words
    };
    const Case cases[] = {
        {"missing database", "vx_no_such_database", server, pg.password, "does not exist"},
        {"wrong password", repo.fields().sDatabase, server, wrongPassword, "password authentication failed"},
        {"wrong port", repo.fields().sDatabase, QString("%1:%2").arg(pg.host).arg(closedPort), pg.password,
         "Connection refused"},
    };
    vxtest::TempDir media;
    const QString medium = writeServerMedium(media.file("medium"));
    for (const Case &c : cases) {
        const QStringList db{"--db-type", "5", "--db-name", c.database, "--db-user", pg.user, "--db-server", c.server};
        const QStringList actions[] = {
            {"--install-server", "--register", "--medium", medium},
            QStringList{"--create-repository", "--sec-db-type", "5", "--sec-db-name", sec.fields().sDatabase,
                        "--sec-db-user", pg.user, "--sec-db-server", server},
        };
        for (const QStringList &action : actions) {
            vxtest::TempDir root;
            const QByteArray secrets = "db-password=" + c.password.toUtf8() + "\nsec-password=" + pg.password.toUtf8()
                + "\nadmin-password=Adm1n-Passw0rd!\n";
            const ProgramRun r = runInstall(root.path(), action + db + QStringList{"--secrets", "-"}, secrets);
            const std::string context = std::string(c.what) + " / " + action.first().toStdString() + ":\n"
                + r.err.toStdString();
            EXPECT_EQ(r.exitCode, 1) << context;
            EXPECT_TRUE(r.err.contains("Connecting to the repository")) << context;
            EXPECT_TRUE(r.err.contains(c.reason)) << context;
            EXPECT_TRUE(r.err.contains("Check that the database exists")) << context;
            for (const QString &password : {pg.password, wrongPassword})
                EXPECT_FALSE((r.out + r.err).contains(password)) << context;
            EXPECT_EQ(filesBelow(root.path()), QStringList{}) << context;
        }
    }
    EXPECT_EQ(scalarOf(repo, "select count(*) from information_schema.tables where table_schema = 'public'").toInt(), 0);
}

// A medium that is missing or holds no programs is refused before anything is registered,
// copied or written; without --medium the Install program's own folder is the medium.
TEST(InstallProgram, MediumWithoutTheProgramsIsRefusedFirst)
{
    vxtest::SetupDatabase repo(Backend::Sqlite, "repo");
    {
        auto db = repo.open();
        TRepositoryCreator(*db).create();
    }
    vxtest::TempDir media;
    vxtest::writeFile(media.file("empty/Server/Lib/permgate.so"), "lib");
    struct Case {
        QStringList medium;
        QString named; // the folder the refusal names
    };
    const Case cases[] = {
        {{"--medium", media.file("nowhere")}, media.file("nowhere")},
        {{"--medium", media.file("empty")}, media.file("empty/Server")},
        {{}, QFileInfo(VX_INSTALL_PROGRAM).absolutePath() + "/Server"},
    };
    for (const Case &c : cases) {
        vxtest::TempDir root;
        const ProgramRun r = runInstall(root.path(), QStringList{"--install-server", "--register", "--db-type", "6",
                                                                 "--db-name", repo.fields().sDatabase}
                                                         + c.medium);
        const std::string context = c.named.toStdString() + ":\n" + r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1) << context;
        EXPECT_TRUE(r.err.contains("Checking the setup medium: " + c.named)) << context;
        EXPECT_FALSE(r.out.contains("successfully")) << context;
        EXPECT_EQ(filesBelow(root.path()), QStringList{}) << context;
    }
    EXPECT_EQ(scalarOf(repo, "select (select count(*) from Sys_Proc_Svr) + (select count(*) from Sys_Dir)").toInt(), 0);

    // Every file the installed programs need is checked, not the programs only: each side
    // without one of them is refused, naming it.
    const struct {
        const char *action, *side, *file;
    } lacking[] = {{"--install-client", "Client", "Lib/permgate_ui.so"},
                   {"--install-client", "Client", "VerantixCfg"},
                   {"--install-server", "Server", "Lib/permgate.so"}};
    for (const auto &c : lacking) {
        vxtest::TempDir root, medium;
        vxtest::writeMediumSide(medium.path(), c.side);
        ASSERT_TRUE(QFile::remove(medium.path() + "/" + c.side + "/" + c.file));
        const ProgramRun r = runInstall(root.path(), {c.action, "--medium", medium.path(), "--db-type", "6", "--db-name",
                                                      repo.fields().sDatabase});
        EXPECT_EQ(r.exitCode, 1) << c.file;
        EXPECT_TRUE(r.err.contains("Checking the setup medium: " + medium.path() + "/" + c.side + " holds no " + c.file))
            << r.err.toStdString();
        EXPECT_EQ(filesBelow(root.path()), QStringList{}) << c.file;
    }
}

// SQLite files and the medium named relative to the folder Install runs in are taken as full
// names: two spellings of one file are one file, and what was stored is found from any folder.
TEST(InstallProgram, RelativeNamesAreTakenFromTheWorkingFolder)
{
    vxtest::TempDir root, work;
    QDir().mkpath(work.file("elsewhere"));
    ProgramRun r = runInstall(root.path(),
                              {"--create-repository", "--secrets", "-", "--db-type", "6", "--db-name", "sq/same.db",
                               "--sec-db-type", "6", "--sec-db-name", "./sq/same.db"},
                              "admin-password=Adm1n-Passw0rd!\n", "ALPHA", work.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("must be different")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work.file("sq/same.db")));

    r = runInstall(root.path(),
                   {"--create-repository", "--secrets", "-", "--db-type", "6", "--db-name", "sq/repo.db",
                    "--sec-db-type", "6", "--sec-db-name", "./sq/sec.db"},
                   "admin-password=Adm1n-Passw0rd!\n", "ALPHA", work.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    {
        auto db = DbConnection::openSqliteFile(work.file("sq/repo.db"));
        SqlStatement q(*db);
        q.setSql("select sDBSchema from Imp_Security where sRegType = 'SEC'");
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), work.file("sq/sec.db"));
    }

    // The client installed from another folder, from a medium named relative to it.
    vxtest::writeMediumSide(work.file("elsewhere/med2"), "Client");
    r = runInstall(root.path(), {"--install-client", "--medium", "med2"}, {}, "ALPHA", work.file("elsewhere"));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char *file : {"Verantix", "Lib/permgate.so", "Lib/permgate_ui.so"})
        EXPECT_TRUE(QFileInfo(root.path() + "/opt/Quorvale/Verantix/Client/" + file).isFile()) << file;
}

// Installing the server again repairs the machine: the programs are refreshed from the
// medium, the registration and the sample folders' rows stay as they were. Folders the medium
// lacks are named once each, with their path.
TEST(InstallProgram, SecondServerInstallationRefreshesProgramsAndKeepsRows)
{
    vxtest::TempDir root, media;
    vxtest::SetupDatabase repo(Backend::Sqlite, "repo");
    {
        auto db = repo.open();
        TRepositoryCreator(*db).create();
    }
    const QString medium = writeServerMedium(media.file("medium"), "#!/bin/sh\n# first\n");
    const QStringList args{"--install-server", "--medium", medium, "--db-type", "6", "--db-name", repo.fields().sDatabase};
    const auto rows = [&] {
        auto db = repo.open();
        SqlStatement q(*db);
        q.setSql("select (select count(*) from Sys_Proc_Svr), (select count(*) from Sys_Dir), "
                 "(select sequence_id from Sequences where SEQUENCE_NAME = 'SEQ_DirCode')");
        q.exec();
        EXPECT_TRUE(q.next());
        return QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    };
    ProgramRun r = runInstall(root.path(), args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList first = rows();
    EXPECT_EQ(first.mid(0, 2), (QStringList{"1", "10"}));

    writeServerMedium(medium, "#!/bin/sh\n# second\n");
    r = runInstall(root.path(), args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Application Processing Server was installed successfully")) << r.out.toStdString();
    EXPECT_EQ(rows(), first);
    EXPECT_EQ(readAll(root.path() + "/opt/Quorvale/Verantix/Server/VerantixSvc"), "#!/bin/sh\n# second\n");

    QStringList missing;
    for (const QString &line : r.err.split('\n', Qt::SkipEmptyParts))
        if (line.contains("Directory not found"))
            missing << line;
    EXPECT_EQ(missing.size(), QSet<QString>(missing.begin(), missing.end()).size()) << r.err.toStdString();
    for (const QString &line : missing)
        EXPECT_TRUE(line.startsWith("Get File Name: Directory not found: " + medium + "/Server/")) << line.toStdString();
    EXPECT_TRUE(missing.contains("Get File Name: Directory not found: " + medium + "/Server/Samples")) << r.err.toStdString();
}
