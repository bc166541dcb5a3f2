// The services as systemd units under a test root: written, enabled through systemctl --root,
// accepted by systemd-analyze verify, and a systemctl that fails makes the step fail.
#include "SetupTestDatabases.h"
#include "setup/ucServiceInstaller.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace vx::setup;

namespace {

// An executable the unit can start, in a folder whose name needs every kind of escaping.
QString makeProgram(const QString &root, const QString &name)
{
    const QString folder = root + "/opt/Quorvale/Verantix/Ser ver %n $HOME";
    QDir().mkpath(folder);
    QFile f(folder + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return f.fileName();
}

TServiceDef serverDef(const QString &program)
{
    return {"VerantixServer", "Verantix Server", "Verantix Server is part of Quorvale ZRB, it is used for ETL, ELT", program};
}

// systemd-analyze verify's verdict on a unit file; nullopt when the tool is missing.
std::optional<TRunResult> verify(const QString &unitFile)
{
    const QString tool = QStandardPaths::findExecutable("systemd-analyze");
    if (tool.isEmpty())
        return std::nullopt;
    return RunProgram(tool, {"verify", unitFile}, 60000);
}

bool haveSystemctl()
{
    return !QStandardPaths::findExecutable("systemctl").isEmpty();
}

} // namespace

TEST(ServiceInstaller, WritesEnablesAndVerifiesTheUnits)
{
    if (!haveSystemctl())
        GTEST_SKIP() << "systemctl is not installed";
    vxtest::TempDir root;
    const QString program = makeProgram(root.path(), "VerantixSvc");
    TServiceInstaller installer(root.path());
    ASSERT_FALSE(installer.systemdRunning());

    ASSERT_TRUE(installer.ControlService(serverDef(program))) << installer.lastError().toStdString();
    const QString unit = installer.unitFolder() + "/VerantixServer.service";
    EXPECT_TRUE(QFileInfo(unit).isFile());
    EXPECT_TRUE(QFileInfo(installer.unitFolder() + "/multi-user.target.wants/VerantixServer.service").isSymLink());
    // Again, as an upgrade does: the unit is replaced and stays enabled.
    ASSERT_TRUE(installer.ControlService(serverDef(program))) << installer.lastError().toStdString();

    ASSERT_TRUE(installer.WriteInstanceTemplate(serverDef(program))) << installer.lastError().toStdString();
    ASSERT_TRUE(installer.EnableInstance("VerantixServer", "ALPHA2")) << installer.lastError().toStdString();
    EXPECT_TRUE(QFileInfo(installer.unitFolder() + "/multi-user.target.wants/VerantixServer@ALPHA2.service").isSymLink());

    QFile t(installer.unitFolder() + "/VerantixServer@.service");
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(t.readAll());
    EXPECT_TRUE(text.contains("Environment=VERANTIX_MACHINE_NAME=%i\n"));
    EXPECT_TRUE(text.contains("\" %i\n"));

    for (const QString &file : {unit, installer.unitFolder() + "/VerantixServer@.service"}) {
        const auto verdict = verify(file);
        if (!verdict)
            GTEST_SKIP() << "systemd-analyze is not installed";
        EXPECT_TRUE(verdict->ok()) << verdict->output.toStdString();
    }
    // The verdict means something: a unit whose program is missing is refused.
    QFile::remove(program);
    EXPECT_FALSE(verify(unit)->ok());
}

TEST(ServiceInstaller, FailuresAreReportedAsFailures)
{
    vxtest::TempDir root;
    const QString program = makeProgram(root.path(), "VerantixSvc");
    TServiceInstaller installer(root.path());

    installer.setSystemctl("/bin/false");
    EXPECT_FALSE(installer.ControlService(serverDef(program)));
    EXPECT_TRUE(installer.lastError().startsWith("systemctl enable VerantixServer.service ended with 1"))
        << installer.lastError().toStdString();

    installer.setSystemctl(root.path() + "/no-such-systemctl");
    EXPECT_FALSE(installer.ControlService(serverDef(program)));
    EXPECT_TRUE(installer.lastError().contains("could not be started")) << installer.lastError().toStdString();

    TServiceDef broken = serverDef(program);
    broken.description = "two\nlines";
    EXPECT_FALSE(installer.ControlService(broken));

    for (const char *name : {"", "a b", "x/y", "A@B", "SIXTEEN_CHARS_XX", "-rf;ls"})
        EXPECT_FALSE(installer.EnableInstance("VerantixServer", name)) << name;
}

// The folders the daemons' sandbox hides from them, as their unit sets it: an SQLite repository
// below one of them is out of the daemons' reach whatever its modes.
TEST(ServiceInstaller, NamesTheFolderTheSandboxHides)
{
    const QString text = TServiceInstaller({}).UnitText(serverDef("/opt/Quorvale/Verantix/Server/VerantixSvc"), "ALPHA");
    const struct {
        const char *path, *hidden, *setting;
    } cases[] = {
        {"/root/verantix/repository.db", "/root", "ProtectHome=yes"},
        {"/home/admin/db/repository.db", "/home", "ProtectHome=yes"},
        {"/run/user/0/repository.db", "/run/user", "ProtectHome=yes"},
        {"/tmp/db/repository.db", "/tmp", "PrivateTmp=yes"},
        {"/var/tmp/repository.db", "/var/tmp", "PrivateTmp=yes"},
        {"/var/lib/verantix/repository.db", "", nullptr},
        {"/rootfs/repository.db", "", nullptr},
        {"/srv/home/repository.db", "", nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SandboxHiddenFolder(c.path), c.hidden) << c.path;
        if (c.setting)
            EXPECT_TRUE(text.contains(QString(c.setting) + "\n")) << c.setting;
    }
}
