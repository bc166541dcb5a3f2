// The services' system account: created through adduser only when missing, handed the
// daemons' folders (links handed over, never followed) with the secrets made private, and the
// commands for an administrator when the installer may not do it itself.
#include "TestSupport.h"
#include "setup/ucClientGroup.h"
#include "setup/ucServiceAccount.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx::setup;

TEST(ServiceAccount, CreatesAMissingAccountThroughAdduserOnly)
{
    vxtest::TempDir dir;
    const QString calls = dir.file("calls");
    const QString ok = vxtest::writeFile(dir.file("adduser-ok"), "#!/bin/sh\necho \"$@\" >>" + calls.toUtf8() + "\n", true);
    const QString refuses = vxtest::writeFile(dir.file("adduser-refuses"), "#!/bin/sh\necho 'adduser: refused' >&2\nexit 1\n", true);

    TServiceAccount missing(dir.path(), "vx_no_such_account");
    missing.setAdduser(ok);
    EXPECT_TRUE(missing.Ensure()) << missing.lastError().toStdString();
    EXPECT_EQ(dir.read("calls"), "--system --group --no-create-home --home /nonexistent vx_no_such_account\n");

    missing.setAdduser(refuses);
    EXPECT_FALSE(missing.Ensure());
    EXPECT_TRUE(missing.lastError().contains("adduser: refused")) << missing.lastError().toStdString();

    TServiceAccount existing(dir.path(), "root");
    existing.setAdduser(refuses);
    EXPECT_TRUE(existing.Ensure()) << existing.lastError().toStdString();
    EXPECT_FALSE(existing.mayManage()); // a VERANTIX_ROOT is never this machine's own

    const QString advice = missing.Advice({"/opt/my app"}, {"/etc/Verantix/secret.key"});
    EXPECT_EQ(advice, "  adduser --system --group --no-create-home --home /nonexistent vx_no_such_account\n"
                      "  chown -R vx_no_such_account:vx_no_such_account '/opt/my app'\n"
                      "  chown vx_no_such_account /etc/Verantix/secret.key\n"
                      "  chmod u=rw,g-wx,o= /etc/Verantix/secret.key\n");
}

// The commands do what Grant does: the daemons can read the secrets afterwards, and a secret the
// client's group shares (the key file, with the client on this machine too) stays that group's.
TEST(ServiceAccount, AdviceHandsTheSecretsToTheAccountAndKeepsASharedOnesGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing groups needs root";
    vxtest::TempDir dir;
    const QString shared = vxtest::writeFile(dir.file("secret.key"), "key");
    const QString plain = vxtest::writeFile(dir.file("VerantixDBCfg.dat"), "record");
    const QString ownGroup = vxtest::writeFile(dir.file("VerantixDBCfg2.dat"), "record");
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, ::getgrnam("users")->gr_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0640), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0640), 0); // root's group: not shared
    ASSERT_EQ(::chown(QFile::encodeName(ownGroup).constData(), 0, ::getgrnam("nogroup")->gr_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(ownGroup).constData(), 0640), 0); // the account's own group

    const TServiceAccount account(dir.path(), "nogroup");
    EXPECT_EQ(account.Advice({}, {shared, plain, ownGroup}),
              "  adduser --system --group --no-create-home --home /nonexistent nogroup\n"
              "  chown nogroup:nogroup " + plain + " " + ownGroup + "\n"
              "  chmod 600 " + plain + " " + ownGroup + "\n"
              "  chown nogroup " + shared + "\n"
              "  chmod u=rw,g-wx,o= " + shared + "\n");
}

TEST(ServiceAccount, GrantHandsOverFoldersAndMakesSecretsPrivate)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    const struct passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    vxtest::TempDir dir, outside;
    const QString app = dir.file("app");
    vxtest::writeFile(app + "/Log/today.log", "log");
    const QString target = outside.write("elsewhere", "not the account's");
    ASSERT_TRUE(QFile::link(target, app + "/link"));
    const QString secret = vxtest::writeFile(dir.file("cfg/secret.key"), "key");
    QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    TServiceAccount account(dir.path(), "nobody");
    ASSERT_TRUE(account.Grant({app, dir.file("not-there")}, {secret})) << account.lastError().toStdString();
    const auto owner = [](const QString &path) {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return std::pair{st.st_uid, st.st_mode & 0777};
    };
    for (const QString &path : {app, app + "/Log", app + "/Log/today.log", app + "/link", secret})
        EXPECT_EQ(owner(path).first, nobody->pw_uid) << path.toStdString();
    EXPECT_EQ(owner(target).first, 0u);
    EXPECT_EQ(owner(secret).second, 0600u);
}

// On a machine with the client too, the key file is shared with the client's group: handing it
// to the account keeps that group's reading; a group that merely came with the file loses it.
TEST(ServiceAccount, GrantKeepsTheClientGroupsReadingOfASharedSecret)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    const struct group *clients = ::getgrnam("users"); // not the account's own group
    ASSERT_NE(clients, nullptr);
    vxtest::TempDir dir;
    const QString shared = vxtest::writeFile(dir.file("secret.key"), "key");
    const QString plain = vxtest::writeFile(dir.file("VerantixDBCfg.dat"), "record");
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, clients->gr_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0660), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0640), 0);

    TServiceAccount account(dir.path(), "nobody");
    ASSERT_TRUE(account.Grant({}, {shared, plain})) << account.lastError().toStdString();
    const auto stated = [](const QString &path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return std::pair{st.st_gid, st.st_mode & 0777};
    };
    EXPECT_EQ(stated(shared), (std::pair{clients->gr_gid, mode_t(0640)}));
    EXPECT_EQ(stated(plain).second, 0600u);
}

// A link put in place of a secret file (the configuration folder is the account's own) is
// refused: the file it points to keeps its owner and mode.
TEST(ServiceAccount, GrantRefusesALinkInPlaceOfASecret)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    vxtest::TempDir dir, outside;
    const QString target = outside.write("passwd", "root:x:0:0");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    const QString secret = dir.file("VerantixDBCfg.dat");
    ASSERT_TRUE(QFile::link(target, secret));

    TServiceAccount account(dir.path(), "nobody");
    EXPECT_FALSE(account.Grant({}, {secret}));
    EXPECT_TRUE(account.lastError().contains("not a plain file")) << account.lastError().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The account owns its databases' folder and what is in it, with the modes they need whatever
// the umask they were made under: theirs alone, or shared with the client's group (the folder
// set-group-ID). A database in a folder that holds other files is handed over alone. The folders
// made on the way are root's and let everyone through without a group (whichever installation
// runs first, and whatever groups running daemons have), also where an earlier installation
// handed them to the account or gave them a group. The commands for an administrator do the same.
TEST(ServiceAccount, OwnsTheDatabasesTheFoldersOnTheWayStayRoots)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    const struct passwd *nobody = ::getpwnam("nobody");
    const struct group *users = ::getgrnam("users");
    ASSERT_TRUE(nobody && users);
    const struct {
        const char *what;
        QString sharedGroup;
        uid_t wayOwnerBefore;
        gid_t wayGroupBefore;
        mode_t wayModeBefore;
    } cases[] = {
        {"not shared", "", 0, 0, 0700},
        {"shared with the client's group", "users", 0, 0, 0700},
        {"handed to the account before", "users", nobody->pw_uid, 0, 0700},
        {"given the client's group before", "users", 0, users->gr_gid, 0710},
        {"given the account's group before", "", 0, nobody->pw_gid, 0710},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TempDir dir;
        const QString way = dir.file("var"), lib = way + "/lib", db = lib + "/verantix";
        const QString repo = vxtest::writeFile(db + "/repo.db", ""), wal = vxtest::writeFile(db + "/repo.db-wal", "");
        const QString shared = vxtest::writeFile(dir.file("srv/security.db"), "");
        vxtest::writeFile(dir.file("srv/notes.txt"), "not ours");
        for (const QString &folder : {way, lib}) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.wayOwnerBefore, c.wayGroupBefore), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.wayModeBefore), 0);
        }
        // As made under the umask 0227.
        ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0500), 0);
        for (const QString &file : {repo, wal, shared})
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0400), 0);

        TServiceAccount account(dir.path(), "nobody");
        ASSERT_TRUE(account.OwnDatabases({db, shared}, {lib, way}, c.sharedGroup)) << account.lastError().toStdString();
        const bool isShared = !c.sharedGroup.isEmpty();
        struct stat st {};
        for (const QString &path : {db, repo, wal, shared}) {
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, nobody->pw_uid) << path.toStdString();
            if (isShared)
                EXPECT_EQ(st.st_gid, users->gr_gid) << path.toStdString();
            EXPECT_EQ(st.st_mode & 07777, path == db ? (isShared ? 02770u : 0700u) : (isShared ? 0660u : 0600u))
                << path.toStdString();
        }
        for (const QString &folder : {way, lib}) {
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, 0u) << folder.toStdString();
            EXPECT_EQ(st.st_gid, 0u) << folder.toStdString();
            EXPECT_EQ(st.st_mode & 07777, 0711u) << folder.toStdString();
        }
        // A -wal goes with the last connection: a command naming it would fail once it has gone.
        // Install names the companions of a database in a folder that holds other files.
        const QString sharedWal = vxtest::writeFile(shared + "-wal", "");
        const QString owner = isShared ? QString("nobody:users ") : QString("nobody ");
        EXPECT_EQ(account.DatabaseAdvice({db, shared, sharedWal}, {lib, way}, c.sharedGroup),
                  "  chown -R " + owner + db + " " + shared + "\n  chmod " + (isShared ? "2770 " : "700 ") + db
                      + "\n  chmod " + (isShared ? "660 " : "600 ") + repo + " " + shared
                      + "\n  chown root:root " + lib + " " + way + "\n  chmod 711 " + lib + " " + way + "\n");
    }
}

// The printed commands are run when the administrator gets to them: the client's installation may
// have shared the key file with its group by then (or do it afterwards). Either way the account
// owns the key, the client's group keeps reading it, and others do not.
TEST(ServiceAccount, AdvisedCommandsKeepTheClientGroupsKeyWhenTheyRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    const struct passwd *nobody = ::getpwnam("nobody");
    const struct group *users = ::getgrnam("users");
    ASSERT_TRUE(nobody && users);
    const auto runPrinted = [](const QString &printed) {
        for (const QString &line : printed.split('\n', Qt::SkipEmptyParts)) {
            QStringList words = line.split(' ', Qt::SkipEmptyParts);
            words.replaceInStrings(QRegularExpression("^nobody:nobody$"), "nobody:nogroup"); // its group's name
            if (words.first() == "adduser")
                continue; // the account is there
            QProcess p;
            p.start(words.first(), words.mid(1));
            ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << line.toStdString() << ": "
                                                                        << p.readAllStandardError().toStdString();
        }
    };
    enum Order { SharedBeforePrinting, SharedBeforeRunning, SharedAfterRunning };
    const struct {
        const char *what;
        Order order;
    } cases[] = {{"shared before printing", SharedBeforePrinting},
                 {"shared before the commands run", SharedBeforeRunning},
                 {"shared after the commands ran", SharedAfterRunning}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TempDir dir;
        const QString key = vxtest::writeFile(dir.file("secret.key"), "key");
        ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0600), 0);
        TClientGroup clients(dir.path(), "users");
        if (c.order == SharedBeforePrinting)
            ASSERT_TRUE(clients.Share({key}));
        const QString printed = TServiceAccount(dir.path(), "nobody").Advice({}, {key});
        if (c.order == SharedBeforeRunning)
            ASSERT_TRUE(clients.Share({key}));
        runPrinted(printed);
        if (c.order == SharedAfterRunning)
            ASSERT_TRUE(clients.Share({key}));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, nobody->pw_uid) << printed.toStdString();
        EXPECT_EQ(st.st_gid, users->gr_gid) << printed.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0640u) << printed.toStdString();
    }
}
