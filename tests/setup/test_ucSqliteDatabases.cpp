// The SQLite databases of a machine shared with the client's group: their own folder the
// group's with the set-group-ID bit, the databases 0660, the folders the installer made for them
// on the way root's and passable by everyone (never listed), nothing else open to others, and a
// folder that holds anything else or is someone else's left as it is, but named where it keeps
// the group or the services' account out.
#include "TestSupport.h"
#include "setup/ucSqliteDatabases.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx::setup;

namespace {

struct Stated {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

Stated stated(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

void makeFolder(const QString &path, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

TEST(SqliteDatabases, SharedWithTheGroupUpToTheFoldersMadeForThem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing groups needs root";
    const struct group *users = ::getgrnam("users");
    const struct passwd *nobody = ::getpwnam("nobody"); // a person who made a folder of their own
    ASSERT_TRUE(users && nobody);
    const gid_t group = users->gr_gid;
    const uid_t person = nobody->pw_uid;
    // Below a folder others may pass: a/b/db holds the databases; what a and b hold besides the
    // way to them, and who made them (the installer runs as root), decides whether they are
    // opened. A folder left as it was that keeps the group out is named.
    const struct {
        const char *what;
        mode_t aMode;
        uid_t aOwner, bOwner;
        bool aHoldsMore, bHoldsMore;
        bool aOpened, bOpened;
        bool aNamed, bNamed;
    } cases[] = {
        {"both made for the databases", 0700, 0, 0, false, false, true, true, false, false},
        {"a holds something else", 0700, 0, 0, true, false, false, true, true, false},
        {"b holds something else", 0700, 0, 0, false, true, false, false, true, true},
        {"others may pass a", 0755, 0, 0, false, false, false, true, false, false},
        {"a is a person's own", 0700, person, 0, false, false, false, true, true, false},
        {"b is a person's own", 0700, 0, person, false, false, false, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString a = dir.file("a"), b = a + "/b", db = b + "/db";
        makeFolder(db, 0700);
        ASSERT_EQ(::chmod(QFile::encodeName(b).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(a).constData(), c.aMode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(a).constData(), c.aOwner, 0), 0);
        ASSERT_EQ(::chown(QFile::encodeName(b).constData(), c.bOwner, 0), 0);
        if (c.aHoldsMore)
            vxtest::writeFile(a + "/notes.txt", "mine");
        if (c.bHoldsMore)
            vxtest::writeFile(b + "/notes.txt", "mine");
        const QStringList files{vxtest::writeFile(db + "/repo.db", ""), vxtest::writeFile(db + "/sec.db", ""),
                                vxtest::writeFile(db + "/repo.db-wal", "")};
        for (const QString &file : files)
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);

        TSqliteDatabases databases({db + "/repo.db", db + "/sec.db"});
        EXPECT_EQ(databases.sharedGroup(), QString());
        // The commands for an administrator do the same: no group on the way.
        QStringList way;
        for (const auto &[folder, opened] : {std::pair{b, c.bOpened}, std::pair{a, c.aOpened}})
            if (opened)
                way << folder;
        EXPECT_EQ(databases.wayFolders(), way);
        const QString advice = databases.ShareAdvice("users");
        EXPECT_TRUE(advice.startsWith("  chgrp users " + db + " " + db + "/repo.db")) << advice.toStdString();
        EXPECT_EQ(advice.contains("  chown root:root " + way.join(' ') + "\n  chmod 711 " + way.join(' ') + "\n"),
                  !way.isEmpty())
            << advice.toStdString();
        for (const QString &folder : way)
            EXPECT_FALSE(advice.section('\n', 0, 0).contains(folder + " ")) << advice.toStdString();
        ASSERT_TRUE(databases.Share("users")) << databases.lastError().toStdString();
        EXPECT_EQ(databases.sharedGroup(), "users");
        EXPECT_EQ(stated(db).gid, group);
        EXPECT_EQ(stated(db).mode, 02770u);
        for (const QString &file : files) {
            EXPECT_EQ(stated(file).gid, group) << file.toStdString();
            EXPECT_EQ(stated(file).mode, 0660u) << file.toStdString();
        }
        // Opened: root's, no group on the way, everyone passes.
        const auto expectOpened = [&](const QString &folder, bool opened, uid_t owner, mode_t before) {
            const Stated s = stated(folder);
            EXPECT_EQ(s.uid, owner) << folder.toStdString();
            EXPECT_EQ(s.gid, gid_t(0)) << folder.toStdString();
            EXPECT_EQ(s.mode, opened ? 0711u : before) << folder.toStdString();
        };
        expectOpened(b, c.bOpened, c.bOwner, 0700);
        expectOpened(a, c.aOpened, c.aOwner, c.aMode);
        EXPECT_EQ(stated(dir.path()).mode, 0755u);
        QStringList named;
        if (c.bNamed)
            named << b;
        if (c.aNamed)
            named << a;
        EXPECT_EQ(databases.closedFolders(TReacher::MemberOf("users")), named);
        // Shared again (a repair): nothing changes.
        ASSERT_TRUE(databases.Share("users")) << databases.lastError().toStdString();
        expectOpened(b, c.bOpened, c.bOwner, 0700);
        expectOpened(a, c.aOpened, c.aOwner, c.aMode);
    }
}

// A folder above the databases that the installation did not make stays as it is; where it keeps
// the group's members or the services' account out, it is named with the command that lets
// everyone pass through it. The account passes as its daemons run: as its owner, through its own
// group, or through the client's group it joins.
TEST(SqliteDatabases, NamesTheFoldersAboveThatKeepTheGroupOrTheAccountOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    const struct group *users = ::getgrnam("users");
    const struct passwd *nobody = ::getpwnam("nobody"); // the account; its own group is nogroup
    ASSERT_TRUE(users && nobody);
    const struct {
        const char *what;
        mode_t mode;
        uid_t owner;
        gid_t group;
        bool membersOut, accountOut;
    } cases[] = {
        {"root's alone", 0700, 0, 0, true, true},
        {"another group's", 0750, 0, nobody->pw_gid, true, false},
        {"others pass through", 0711, 0, 0, false, false},
        {"the client's group's", 0710, 0, users->gr_gid, false, false},
        {"the account's own", 0700, nobody->pw_uid, 0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        // upper holds other files: it is not the databases' way; a was made for them.
        const QString upper = dir.file("upper"), a = upper + "/a", db = a + "/db";
        makeFolder(db, 0700);
        ASSERT_EQ(::chmod(QFile::encodeName(a).constData(), 0700), 0);
        vxtest::writeFile(upper + "/notes.txt", "mine");
        ASSERT_EQ(::chown(QFile::encodeName(upper).constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(upper).constData(), c.mode), 0);
        const QString repo = vxtest::writeFile(db + "/repo.db", "");

        const TSqliteDatabases databases({repo});
        ASSERT_EQ(databases.wayFolders(), QStringList{a});
        const TReacher members = TReacher::MemberOf("users"), account = TReacher::Account("nobody", "users");
        EXPECT_EQ(databases.closedFolders(members), c.membersOut ? QStringList{upper} : QStringList{});
        EXPECT_EQ(databases.closedFolders(account), c.accountOut ? QStringList{upper} : QStringList{});
        const QString text = databases.ClosedWayText(members, "the group users");
        EXPECT_EQ(text.endsWith("as root, run:\n  chmod o+x " + upper), c.membersOut) << text.toStdString();
        EXPECT_EQ(text.isEmpty(), !c.membersOut) << text.toStdString();
        EXPECT_EQ(stated(upper).mode, c.mode);
    }
}
