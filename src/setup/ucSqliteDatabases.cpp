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
#include <sys/stat.h>
#include <unistd.h>

namespace vx::setup {

namespace {

// What SQLite makes beside a database.
const QStringList kCompanions{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Changes a folder's group and mode through a descriptor opened without following a link.
int changeFolder(const QString &folder, gid_t gid, mode_t mode)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? EINVAL : errno;
    int error = 0;
    if (::fchown(fd, uid_t(-1), gid) != 0 || ::fchmod(fd, mode) != 0)
        error = errno;
    ::close(fd);
    return error;
}

} // namespace

TSqliteDatabases::TSqliteDatabases(const QStringList &files)
{
    for (const QString &file : files)
        if (QFileInfo(file).isFile() && !files_.contains(file))
            files_ << file;
}

QStringList TSqliteDatabases::ownFolders() const
{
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
    const auto onTheWay = [&own](const QString &path) {
        for (const QString &folder : own)
            if (folder == path || folder.startsWith(path + QLatin1Char('/')))
                return true;
        return false;
    };
    QStringList way;
    for (const QString &folder : own)
        for (QString f = QFileInfo(folder).path(); f != QStringLiteral("/") && !f.isEmpty() && !way.contains(f);
             f = QFileInfo(f).path()) {
            struct stat st {};
            if (::lstat(QFile::encodeName(f).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH))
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
    for (const QString &file : files_)
        if (const QString group = TClientGroup::SharedWith(file); !group.isEmpty())
            return group;
    return QString();
}

bool TSqliteDatabases::Share(const QString &group)
{
    lastError_.clear();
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
    for (const QString &folder : ownFolders())
        if (const int error = changeFolder(folder, gid, 02770))
            return failed(folder, error);
    for (const QString &file : existingFiles()) {
        const int error = ChangeSecretFile(file, [gid](int fd, const struct stat &) {
            return ::fchown(fd, uid_t(-1), gid) == 0 && ::fchmod(fd, 0660) == 0;
        });
        if (error != 0 && error != ENOENT)
            return failed(file, error);
    }
    for (const QString &folder : wayFolders())
        if (const int error = changeFolder(folder, gid, 0710))
            return failed(folder, error);
    return true;
}

QString TSqliteDatabases::ShareAdvice(const QString &group) const
{
    const QStringList own = ownFolders(), way = wayFolders(), files = existingFiles();
    QString text = QStringLiteral("  chgrp ") + ShellWord(group) + QLatin1Char(' ') + ShellWords(own + way + files)
        + QLatin1Char('\n');
    if (!own.isEmpty())
        text += QStringLiteral("  chmod 2770 ") + ShellWords(own) + QLatin1Char('\n');
    if (!files.isEmpty())
        text += QStringLiteral("  chmod 660 ") + ShellWords(files) + QLatin1Char('\n');
    if (!way.isEmpty())
        text += QStringLiteral("  chmod 710 ") + ShellWords(way) + QLatin1Char('\n');
    return text;
}

} // namespace vx::setup
