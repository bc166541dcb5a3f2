// The group of the client's people: created through groupadd only when missing and when this
// run may, the client's secrets shared with it (readable by it, by nobody else; a link in place
// of a file refused), and the commands for an administrator otherwise.
#include "TestSupport.h"
#include "setup/ucClientGroup.h"

#include <QFile>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx::setup;

// The two scripts stand in for groupadd, so the test needs no root and leaves the machine's groups
// alone. One records its arguments and succeeds, the other prints to stderr and exits with 1.
TEST(ClientGroup, CreatesAMissingGroupThroughGroupaddOnlyWhenItMay)
{
    vxtest::TempDir dir;
    const QString calls = dir.file("calls");
    // The script only appends its arguments to the calls file and creates nothing, so the group is
    // still missing at each later Ensure().
    const QString ok = vxtest::writeFile(dir.file("groupadd-ok"), "#!/bin/sh\necho \"$@\" >>" + calls.toUtf8() + "\n", true);
    const QString refuses = vxtest::writeFile(dir.file("groupadd-refuses"), "#!/bin/sh\necho 'groupadd: refused' >&2\nexit 1\n", true);

    TClientGroup missing(QString(), "vx_no_such_group");
    missing.setGroupadd(ok);
    missing.setMayCreate(false);
    EXPECT_FALSE(missing.Ensure());
    EXPECT_EQ(missing.lastError(), "The group vx_no_such_group does not exist");
    // No calls file means the script was never started: without permission, Ensure() has to fail
    // before it runs the command.
    EXPECT_FALSE(QFile::exists(calls));

    missing.setMayCreate(true);
    EXPECT_TRUE(missing.Ensure()) << missing.lastError().toStdString();
    EXPECT_EQ(dir.read("calls"), "--system vx_no_such_group\n");
    missing.setGroupadd(refuses);
    EXPECT_FALSE(missing.Ensure());
    EXPECT_TRUE(missing.lastError().contains("groupadd: refused")) << missing.lastError().toStdString();

    // setMayCreate() is not called here, so this checks what an object built on a root does by
    // default.
    TClientGroup onARoot(dir.path(), "vx_no_such_group");
    onARoot.setGroupadd(ok);
    EXPECT_FALSE(onARoot.Ensure()); // a VERANTIX_ROOT is never this machine's own

    // The path with a space is quoted in both commands, so a shell still reads it as one argument.
    EXPECT_EQ(onARoot.Advice({"/etc/Verantix/secret.key", "/etc/my cfg/VerantixDBCfg.dat"}),
              "  groupadd --system vx_no_such_group\n"
              "  chgrp vx_no_such_group /etc/Verantix/secret.key '/etc/my cfg/VerantixDBCfg.dat'\n"
              "  chmod 640 /etc/Verantix/secret.key '/etc/my cfg/VerantixDBCfg.dat'\n");
}

TEST(ClientGroup, ShareLetsTheGroupReadAndNobodyElse)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing files to a group needs root";
    const struct group *nogroup = ::getgrnam("nogroup");
    ASSERT_NE(nogroup, nullptr);
    vxtest::TempDir dir, outside;
    const QString secret = vxtest::writeFile(dir.file("cfg/VerantixDBCfg2.dat"), "record");
    // Starting from 0664 shows both removals: Share() has to take away the group's write bit and
    // everyone else's read bit to reach 0640.
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0664), 0);
    const QString target = outside.write("passwd", "root:x:0:0");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    const QString link = dir.file("cfg/secret.key");
    ASSERT_TRUE(QFile::link(target, link));
    const auto stated = [](const QString &path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return std::pair{st.st_gid, st.st_mode & 07777};
    };

    TClientGroup group(dir.path(), "nogroup");
    // The second path does not exist, and Share() still succeeds: a missing file is passed over,
    // while a link is an error.
    ASSERT_TRUE(group.Share({secret, dir.file("cfg/not-there")})) << group.lastError().toStdString();
    EXPECT_EQ(stated(secret), (std::pair{nogroup->gr_gid, mode_t(0640)}));

    EXPECT_FALSE(group.Share({link}));
    EXPECT_TRUE(group.lastError().contains("not a plain file")) << group.lastError().toStdString();
    // stat() follows links, so the target is read directly. Had Share() followed the link, the
    // target would now have the group nogroup and mode 0640.
    EXPECT_EQ(stated(target), (std::pair{gid_t(0), mode_t(0600)}));
}
