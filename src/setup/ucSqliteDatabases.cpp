/*
 * Sorts the folders of the SQLite databases into those that hold nothing else, those shared with
 * other files and those that merely lead there, and opens them to a group or words the commands
 * that do so. The list of files is fixed at construction, but the folders are read from disk at
 * each call, so two calls can answer differently once something has changed. ownFolders() is the
 * base on which the other lists, Share() and ShareAdvice() rest. Share() works from the own
 * folders to the files and then to the way folders, and leaves its reason in lastError_ when it
 * stops. closedFolders() and ClosedWayText() change nothing: they judge the folders further up for
 * a given account and explain what blocks it.
 */
#include "ucSqliteDatabases.h"

#include "ucClientGroup.h"
#include "ucServiceAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::setup {

namespace {

// What SQLite makes beside a database.
const QStringList kCompanions{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries count too: one left out of the list could make a folder look as if
    // it held the databases alone, and it would then be handed over whole.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Changes a folder's owner, group and mode through a descriptor opened without following a link.
int changeFolder(const QString &folder, uid_t uid, gid_t gid, mode_t mode)
{
    // O_NOFOLLOW refuses a link only as the last part of the name; links earlier in the path are
    // still followed.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Opening a link or a plain file ends in one of these two errors. Both become EINVAL, which
    // Share words as "a link or of another kind" instead of the system's text.
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? EINVAL : errno;
    int error = 0;
    // Owner and group come before the mode: the other way round, 02770 would for a moment give the
    // folder's former group full access. The error is kept before close(), which may set errno
    // itself.
    if (::fchown(fd, uid, gid) != 0 || ::fchmod(fd, mode) != 0)
        error = errno;
    ::close(fd);
    return error;
}

// Whether `who` may pass through the folder: the owner's, the group's or the others' search
// right, whichever the kernel applies to it.
bool passes(const struct stat &st, const TReacher &who)
{
    // The first class that matches decides alone. With mode 0701 and a matching group the answer
    // is no, although others may pass.
    if (who.uid != uid_t(-1) && who.uid == st.st_uid)
        return st.st_mode & S_IXUSR;
    for (const gid_t gid : who.groups)
        if (gid == st.st_gid)
            return st.st_mode & S_IXGRP;
    return st.st_mode & S_IXOTH;
}

QString describe(const QString &folder, const struct stat &st)
{
    // An id without an account or group name is shown as its number. The mode is octal, padded to
    // four digits: 0711 would otherwise read 711, while 02770 already fills them.
    const struct passwd *pw = ::getpwuid(st.st_uid);
    const struct group *gr = ::getgrgid(st.st_gid);
    return QStringLiteral("%1 (owner %2, group %3, mode %4)")
        .arg(folder, pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid),
             gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid),
             QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
}

} // namespace

QString WayFolderAdvice(const QStringList &wayFolders)
{
    // Without folders there must be no text at all, since chown and chmod fail when no file is
    // named.
    if (wayFolders.isEmpty())
        return QString();
    // The 711 is kWayFolderMode written out, so the two have to change together. Each command ends
    // its own line, which lets ShareAdvice append this text as it is.
    return QStringLiteral("  chown root:root ") + ShellWords(wayFolders) + QStringLiteral("\n  chmod 711 ")
        + ShellWords(wayFolders) + QLatin1Char('\n');
}

TReacher TReacher::MemberOf(const QString &group)
{
    // The uid stays uid_t(-1), so passes() skips the owner's right. For an unknown group the list
    // stays empty as well and only the others' right counts.
    TReacher who;
    if (const struct group *gr = ::getgrnam(group.toLocal8Bit().constData()))
        who.groups.push_back(gr->gr_gid);
    return who;
}

TReacher TReacher::Account(const QString &name, const QString &joining)
{
    TReacher who = joining.isEmpty() ? TReacher() : MemberOf(joining);
    const QByteArray user = name.toLocal8Bit();
    const struct passwd *pw = ::getpwnam(user.constData());
    if (!pw)
        return who;
    // Both ids are copied now because the record belongs to the C library and a later lookup may
    // overwrite it.
    who.uid = pw->pw_uid;
    const gid_t own = pw->pw_gid;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small the call fails and sets count to the number needed: an account
    // in 80 groups fails with 64, the array grows to 80 and the second call fills it. For an
    // account in 3 groups the resize below cuts the 64 places down to 3.
    if (::getgrouplist(user.constData(), own, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        ::getgrouplist(user.constData(), own, groups.data(), &count);
    }
    groups.resize(size_t(count));
    // `joining` may now be in the list twice; passes() merely looks for a match, so that changes
    // nothing.
    who.groups.insert(who.groups.end(), groups.begin(), groups.end());
    return who;
}

TSqliteDatabases::TSqliteDatabases(const QStringList &files)
{
    // Names are compared as text, so a file given twice under one spelling is kept once, and the
    // order given is preserved.
    for (const QString &file : files)
        if (QFileInfo(file).isFile() && !files_.contains(file))
            files_ << file;
}

QStringList TSqliteDatabases::ownFolders() const
{
    // An entry belongs to the databases when its name begins with the file name of one of them:
    // main.db also covers main.db-wal. All databases are tried, so two that lie in one folder do
    // not make each other foreign.
    const auto ours = [this](const QString &entry) {
        for (const QString &file : files_)
            if (entry.startsWith(QFileInfo(file).fileName()))
                return true;
        return false;
    };
    QStringList folders;
    for (const QString &file : files_) {
        const QString folder = QFileInfo(file).path();
        bool own = true;
        // One foreign entry is enough: main.db beside notes.txt makes the folder a shared one.
        for (const QString &entry : entriesOf(folder))
            own = own && ours(entry);
        if (own && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QStringList TSqliteDatabases::sharedFolders() const
{
    const QStringList own = ownFolders();
    QStringList folders;
    for (const QString &file : files_)
        if (const QString folder = QFileInfo(file).path(); !own.contains(folder) && !folders.contains(folder))
            folders << folder;
    return folders;
}

QStringList TSqliteDatabases::paths() const
{
    // Own folders go in whole. For a database elsewhere its name and the three companion names are
    // added without a look at the disk, so some of them may not exist.
    QStringList paths = ownFolders();
    for (const QString &file : files_)
        if (!paths.contains(QFileInfo(file).path()))
            for (const QString &suffix : kCompanions)
                paths << file + suffix;
    return paths;
}

QStringList TSqliteDatabases::existingFiles() const
{
    QStringList files;
    const QStringList own = ownFolders();
    // In an own folder every regular file is taken, not just those with a SQLite suffix, so a lock
    // file of the server is shared too.
    for (const QString &folder : own)
        for (const QString &entry : entriesOf(folder))
            if (QFileInfo(folder + QLatin1Char('/') + entry).isFile())
                files << folder + QLatin1Char('/') + entry;
    for (const QString &file : files_)
        if (!own.contains(QFileInfo(file).path()))
            for (const QString &suffix : kCompanions)
                if (QFileInfo(file + suffix).isFile())
                    files << file + suffix;
    return files;
}

QStringList TSqliteDatabases::wayFolders() const
{
    const QStringList own = ownFolders();
    // The slash keeps whole folder names apart: /srv/data is on the way to /srv/data/db but not to
    // /srv/database.
    const auto onTheWay = [&own](const QString &path) {
        for (const QString &folder : own)
            if (folder == path || folder.startsWith(path + QLatin1Char('/')))
                return true;
        return false;
    };
    QStringList way;
    // Climbs from the parent of each own folder and stops at the first one that does not qualify,
    // so nothing above it is considered. With /var/lib/verantix/db as own folder, a closed
    // /var/lib/verantix of root's that holds only db is taken, and the climb ends at /var/lib
    // because others may pass it. A folder already taken for another database ends it too.
    for (const QString &folder : own)
        for (QString f = QFileInfo(folder).path(); f != QStringLiteral("/") && !f.isEmpty() && !way.contains(f);
             f = QFileInfo(f).path()) {
            // Only the installer (root) can have made it; a folder of someone else is theirs.
            struct stat st {};
            // lstat() sees a link as a link, so it fails the directory test. Once Share has set
            // 0711 others may pass, and a later call no longer lists the folder.
            if (::lstat(QFile::encodeName(f).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0
                || (st.st_mode & S_IXOTH))
                break;
            bool made = true;
            for (const QString &entry : entriesOf(f))
                made = made && onTheWay(f + QLatin1Char('/') + entry);
            if (!made)
                break;
            way << f;
        }
    return way;
}

QString TSqliteDatabases::sharedGroup() const
{
    // The first database that has a group answers for all of them.
    for (const QString &file : files_)
        if (const QString group = TClientGroup::SharedWith(file); !group.isEmpty())
            return group;
    return QString();
}

bool TSqliteDatabases::Share(const QString &group)
{
    lastError_.clear();
    // The group is looked up before anything is touched, so an unknown name leaves the disk as it
    // was.
    const struct group *gr = ::getgrnam(group.toLocal8Bit().constData());
    if (!gr) {
        lastError_ = QStringLiteral("The group %1 does not exist").arg(group);
        return false;
    }
    const gid_t gid = gr->gr_gid;
    const auto failed = [&](const QString &path, int error) {
        lastError_ = error == EINVAL
            ? QStringLiteral("Cannot share %1 with the group %2: it is a link or of another kind").arg(path, group)
            : QStringLiteral("Cannot share %1 with the group %2: %3")
                  .arg(path, group, QString::fromLocal8Bit(std::strerror(error)));
        return false;
    };
    // uid_t(-1) leaves the owner unchanged; only group and mode are set.
    for (const QString &folder : ownFolders())
        if (const int error = changeFolder(folder, uid_t(-1), gid, 02770))
            return failed(folder, error);
    for (const QString &file : existingFiles()) {
        // As with the folders, the group changes before 0660 is set, so the former group does not
        // gain write access in between.
        const int error = ChangeSecretFile(file, [gid](int fd, const struct stat &) {
            return ::fchown(fd, uid_t(-1), gid) == 0 && ::fchmod(fd, 0660) == 0;
        });
        // A companion can vanish between the listing and this call, when the last connection
        // closes, so a missing file is no failure.
        if (error != 0 && error != ENOENT)
            return failed(file, error);
    }
    // Comes last: by now the own folders are 02770, so opening the way to everyone does not open
    // the databases.
    for (const QString &folder : wayFolders())
        if (const int error = changeFolder(folder, 0, 0, kWayFolderMode))
            return failed(folder, error);
    return true;
}

bool IsSqliteCompanion(const QString &file)
{
    // Every name ends with an empty suffix, so without the first test the entry for the database
    // itself would make any file a companion.
    for (const QString &suffix : kCompanions)
        if (!suffix.isEmpty() && file.endsWith(suffix))
            return true;
    return false;
}

QString TSqliteDatabases::ShareAdvice(const QString &group) const
{
    const QStringList own = ownFolders(), way = wayFolders();
    QStringList files = existingFiles();
    files.removeIf(IsSqliteCompanion);
    // For an own folder /d with main.db and main.db-wal this gives chgrp for /d and /d/main.db,
    // then chmod 2770 /d and chmod 660 /d/main.db. The group again comes before the modes.
    QString text = QStringLiteral("  chgrp ") + ShellWord(group) + QLatin1Char(' ') + ShellWords(own + files)
        + QLatin1Char('\n');
    if (!own.isEmpty())
        text += QStringLiteral("  chmod 2770 ") + ShellWords(own) + QLatin1Char('\n');
    if (!files.isEmpty())
        text += QStringLiteral("  chmod 660 ") + ShellWords(files) + QLatin1Char('\n');
    return text + WayFolderAdvice(way);
}

QStringList TSqliteDatabases::closedFolders(const TReacher &who) const
{
    // The real folders: a link on the way is passed through to what it points to.
    QStringList way;
    // Made canonical because the climb below runs over canonical names; unresolved ones would not
    // match.
    for (const QString &folder : wayFolders())
        way << QFileInfo(folder).canonicalFilePath();
    QStringList closed;
    for (const QString &file : files_) {
        const QString folder = QFileInfo(file).canonicalPath();
        // canonicalPath() is empty when the folder no longer exists, and there is nothing to climb
        // from.
        if (folder.isEmpty())
            continue;
        // Starts above the database's folder, which is not judged itself. The root is checked too,
        // and the end test stands after the check because the parent of "/" is "/" again. A folder
        // that cannot be examined is not listed.
        for (QString f = QFileInfo(folder).path();; f = QFileInfo(f).path()) {
            struct stat st {};
            if (!way.contains(f) && !closed.contains(f) && ::stat(QFile::encodeName(f).constData(), &st) == 0
                && !passes(st, who))
                closed << f;
            if (f == QStringLiteral("/"))
                break;
        }
    }
    return closed;
}

QString TSqliteDatabases::ClosedWayText(const TReacher &who, const QString &whoText) const
{
    const QStringList closed = closedFolders(who);
    if (closed.isEmpty())
        return QString();
    QStringList described;
    for (const QString &folder : closed) {
        struct stat st {};
        described << (::stat(QFile::encodeName(folder).constData(), &st) == 0 ? describe(folder, st) : folder);
    }
    // One arg() call fills in the values together, so a percent sign in a folder's name is not
    // taken for a place marker. The folders follow outside it, quoted for the shell.
    return QStringLiteral("The SQLite databases %2 cannot be reached by %1: %3 %4 neither %1 nor others through. The "
                          "installation did not make %5 and leaves %5 as %6. Move the databases to a folder of their "
                          "own below folders that others may pass through (such as /var/lib/verantix), or let "
                          "everyone pass through (never list) %5: as root, run:\n  chmod o+x ")
               .arg(whoText, files_.join(QStringLiteral(", ")), described.join(QStringLiteral(", ")),
                    closed.size() == 1 ? QStringLiteral("lets") : QStringLiteral("let"),
                    closed.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                    closed.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"))
        + ShellWords(closed);
}

} // namespace vx::setup
