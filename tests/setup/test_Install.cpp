// The Install program run unattended, as an administrator would: a repository on SQLite and on
// the PostgreSQL test server, a refused second run, two machines registered, a server
// installation whose units systemd-analyze accepts, and passwords kept off the command line.
#include "SetupTestDatabases.h"
#include "common/vxSqlStatement.h"
#include "setup/ucRepositoryCreator.h"
#include "setup/ucServiceInstaller.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

class InstallProgramTest : public testing::TestWithParam<Backend> {
protected:
    InstallProgramTest() : repo_(GetParam(), "repo"), sec_(GetParam(), "sec") {}

    ProgramRun install(const QStringList &args, const QByteArray &secrets = {}, const QString &machine = "ALPHA")
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VERANTIX_ROOT", root_.path());
        env.insert("VERANTIX_MACHINE_NAME", machine);
        p.setProcessEnvironment(env);
        p.start(VX_INSTALL_PROGRAM, args);
        p.write(secrets);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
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

    QVariant scalar(const QString &sql)
    {
        auto db = repo_.open();
        SqlStatement q(*db);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }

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
    const QString medium = root.file("medium");
    for (const char *program : {"VerantixSvc", "VerantixMgr"}) {
        QDir().mkpath(medium + "/Server");
        QFile f(medium + "/Server/" + program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VERANTIX_ROOT", root.path());
    env.insert("VERANTIX_MACHINE_NAME", "ALPHA");
    p.setProcessEnvironment(env);
    p.start(VX_INSTALL_PROGRAM, {"--install-server", "--medium", medium, "--db-type", "6", "--db-name",
                                 repo.fields().sDatabase, "--instance", "ALPHA2"});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QString units = root.path() + "/etc/systemd/system/";
    const QString tool = QStandardPaths::findExecutable("systemd-analyze");
    if (tool.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    for (const char *unit : {"VerantixServer.service", "VerantixServer@.service", "VerantixManager.service"}) {
        const TRunResult r = RunProgram(tool, {"verify", units + unit}, 60000);
        EXPECT_TRUE(r.ok()) << unit << ": " << r.output.toStdString();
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
// owner's only, and so are the folders the installer makes for them.
TEST(InstallProgram, SqliteDatabasesArePrivate)
{
    vxtest::TempDir root;
    const QString folder = root.file("private/dbs");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VERANTIX_ROOT", root.path());
    env.insert("VERANTIX_MACHINE_NAME", "ALPHA");
    p.setProcessEnvironment(env);
    p.start(VX_INSTALL_PROGRAM, {"--create-repository", "--secrets", "-", "--db-type", "6", "--db-name",
                                 folder + "/repo.db", "--sec-db-type", "6", "--sec-db-name", folder + "/sec.db"});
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
