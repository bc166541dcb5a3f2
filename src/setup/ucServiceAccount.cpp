#include "ucServiceAccount.h"

#include "ucServiceInstaller.h"
#include "ucSqliteDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::setup {

namespace {

// Hands everything below the folder open as dirFd (which it takes over) to uid:gid, entry by
// entry relative to the open folder: a folder swapped for a link while the walk runs is never
// entered, and a link is handed over itself, never what it points to.
bool ownBelow(int dirFd, const QString &path, uid_t uid, gid_t gid, QString &error)
{
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        error = QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    while (ok) {
        const struct dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const QString child = path + QLatin1Char('/') + QFile::decodeName(name);
        if (::fchownat(::dirfd(dir), name, uid, gid, AT_SYMLINK_NOFOLLOW) != 0) {
            error = QStringLiteral("Cannot hand over %1: %2").arg(child, QString::fromLocal8Bit(std::strerror(errno)));
            ok = false;
            break;
        }
        const int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0)
            ok = ownBelow(sub, child, uid, gid, error);
    }
    ::closedir(dir);
    return ok;
}

// The plain files in a folder (not below it), by name.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (!entry.isSymLink())
            files << entry.filePath();
    return files;
}

} // namespace

QString ShellWord(const QString &word)
{
    static const QString plain = QStringLiteral("-_./:@%+=,");
    bool safe = !word.isEmpty();
    for (const QChar c : word)
        safe = safe && (c.isLetterOrNumber() || plain.contains(c));
    return safe ? word : QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

QString ShellWords(const QStringList &words)
{
    QStringList out;
    for (const QString &w : words)
        out << ShellWord(w);
    return out.join(QLatin1Char(' '));
}

int ChangeSecretFile(const QString &file, const std::function<bool(int fd, const struct stat &st)> &change)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ELOOP ? EINVAL : errno;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (!change(fd, st))
        error = errno;
    ::close(fd);
    return error;
}

const QString TServiceAccount::kDefaultName = QStringLiteral("verantix");

TServiceAccount::TServiceAccount(QString root, QString name)
    : root_(std::move(root)), name_(std::move(name)), mayManage_(::geteuid() == 0 && root_.isEmpty())
{
}

bool TServiceAccount::exists() const
{
    return ::getpwnam(name_.toLocal8Bit().constData()) != nullptr;
}

bool TServiceAccount::Ensure()
{
    lastError_.clear();
    if (exists())
        return true;
    // A system user without a log-in shell or home of its own, and a group of the same name.
    const QStringList args{QStringLiteral("--system"), QStringLiteral("--group"), QStringLiteral("--no-create-home"),
                           QStringLiteral("--home"), QStringLiteral("/nonexistent"), name_};
    const TRunResult r = RunProgram(adduser_, args, 60000);
    if (r.ok())
        return true;
    lastError_ = QStringLiteral("%1 %2 failed: %3").arg(adduser_, args.join(QLatin1Char(' ')), r.output.trimmed());
    return false;
}

const struct passwd *TServiceAccount::account()
{
    lastError_.clear();
    const struct passwd *pw = ::getpwnam(name_.toLocal8Bit().constData());
    if (!pw)
        lastError_ = QStringLiteral("The account %1 does not exist").arg(name_);
    return pw;
}

bool TServiceAccount::Grant(const QStringList &paths, const QStringList &secretFiles)
{
    const struct passwd *pw = account();
    if (!pw)
        return false;
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    auto own = [&](const QString &path) {
        // lchown: a link in a folder is handed over, never the file it points to.
        if (::lchown(QFile::encodeName(path).constData(), uid, gid) == 0)
            return true;
        lastError_ = QStringLiteral("Cannot hand %1 to %2: %3").arg(path, name_, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (!own(path))
            return false;
        const int dirFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd < 0)
            continue; // a file, or a link: handed over itself above
        QString error;
        if (!ownBelow(dirFd, path, uid, gid, error)) {
            lastError_ = error + QStringLiteral(" (to %1)").arg(name_);
            return false;
        }
    }
    // A file the installer shared with the client's group (the key file, when the client is
    // installed on this machine too) stays readable by that group; any other group loses it.
    const auto keepsGroup = [gid](const struct stat &st) {
        return st.st_gid != 0 && st.st_gid != gid && (st.st_mode & S_IRGRP) != 0;
    };
    for (const QString &file : secretFiles) {
        const int error = ChangeSecretFile(file, [&](int fd, const struct stat &st) {
            return ::fchown(fd, uid, keepsGroup(st) ? gid_t(-1) : gid) == 0
                && ::fchmod(fd, S_IRUSR | S_IWUSR | (keepsGroup(st) ? S_IRGRP : 0)) == 0;
        });
        if (error != 0 && error != ENOENT) {
            lastError_ = error == EINVAL
                ? QStringLiteral("Cannot make %1 private: it is not a plain file").arg(file)
                : QStringLiteral("Cannot make %1 private: %2").arg(file, QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
    }
    return true;
}

bool TServiceAccount::OwnDatabases(const QStringList &paths, const QStringList &wayFolders, const QString &sharedGroup)
{
    const struct passwd *pw = account();
    if (!pw)
        return false;
    const uid_t uid = pw->pw_uid;
    gid_t gid = gid_t(-1);
    if (!sharedGroup.isEmpty()) {
        const struct group *gr = ::getgrnam(sharedGroup.toLocal8Bit().constData());
        if (!gr) {
            lastError_ = QStringLiteral("The group %1 does not exist").arg(sharedGroup);
            return false;
        }
        gid = gr->gr_gid;
    }
    const bool shared = gid != gid_t(-1);
    const auto failed = [this](const QString &path, int error) {
        lastError_ = QStringLiteral("Cannot hand %1 to %2: %3").arg(path, name_, QString::fromLocal8Bit(std::strerror(error)));
        return false;
    };
    // The modes are set, not left to the umask the files and folders were made under: the
    // account must write them, and the group too where they are shared.
    const auto setFileMode = [&](const QString &file) {
        const int error = ChangeSecretFile(file, [shared](int fd, const struct stat &) {
            return ::fchmod(fd, shared ? 0660 : 0600) == 0;
        });
        return error == 0 || error == ENOENT || error == EINVAL ? 0 : error;
    };
    for (const QString &path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        if (::lchown(QFile::encodeName(path).constData(), uid, gid) != 0)
            return failed(path, errno);
        const int dirFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd < 0) {
            if (const int error = setFileMode(path))
                return failed(path, error);
            continue;
        }
        const bool folderMode = ::fchmod(dirFd, shared ? 02770 : 0700) == 0;
        const int error = errno;
        QString walkError;
        if (!ownBelow(dirFd, path, uid, gid, walkError)) {
            lastError_ = walkError + QStringLiteral(" (to %1)").arg(name_);
            return false;
        }
        if (!folderMode)
            return failed(path, error);
        for (const QString &file : filesIn(path))
            if (const int fileError = setFileMode(file))
                return failed(file, fileError);
    }
    // Root's, passable by everyone, through a descriptor opened without following a link: a link
    // in place of a folder is never followed to what it points to.
    for (const QString &folder : wayFolders) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            return failed(folder, errno);
        }
        const bool ok = ::fchown(fd, 0, 0) == 0 && ::fchmod(fd, kWayFolderMode) == 0;
        const int error = errno;
        ::close(fd);
        if (!ok)
            return failed(folder, error);
    }
    return true;
}

bool TServiceAccount::JoinGroup(const QString &group)
{
    lastError_.clear();
    const struct group *gr = ::getgrnam(group.toLocal8Bit().constData());
    if (gr)
        for (char **member = gr->gr_mem; member && *member; ++member)
            if (name_ == QString::fromLocal8Bit(*member))
                return true;
    const QStringList args{name_, group};
    const TRunResult r = RunProgram(adduser_, args, 60000);
    if (r.ok())
        return true;
    lastError_ = QStringLiteral("%1 %2 failed: %3").arg(adduser_, args.join(QLatin1Char(' ')), r.output.trimmed());
    return false;
}

QString TServiceAccount::DatabaseAdvice(const QStringList &paths, const QStringList &wayFolders,
                                        const QString &sharedGroup) const
{
    const bool shared = !sharedGroup.isEmpty();
    QStringList folders, files;
    for (const QString &path : paths) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            folders << path;
            files << filesIn(path);
        } else if (S_ISREG(st.st_mode)) {
            files << path;
        }
    }
    files.removeIf(IsSqliteCompanion);
    QStringList owned = paths;
    owned.removeIf(IsSqliteCompanion);
    QString text;
    if (!owned.isEmpty())
        text += QStringLiteral("  chown -R ") + ShellWord(shared ? name_ + QLatin1Char(':') + sharedGroup : name_)
            + QLatin1Char(' ') + ShellWords(owned) + QLatin1Char('\n');
    if (!folders.isEmpty())
        text += QStringLiteral("  chmod ") + (shared ? QStringLiteral("2770 ") : QStringLiteral("700 "))
            + ShellWords(folders) + QLatin1Char('\n');
    if (!files.isEmpty())
        text += QStringLiteral("  chmod ") + (shared ? QStringLiteral("660 ") : QStringLiteral("600 "))
            + ShellWords(files) + QLatin1Char('\n');
    return text + WayFolderAdvice(wayFolders);
}

QString TServiceAccount::JoinAdvice(const QString &group) const
{
    return QStringLiteral("  adduser ") + ShellWord(name_) + QLatin1Char(' ') + ShellWord(group) + QLatin1Char('\n');
}

QString TServiceAccount::Advice(const QStringList &paths, const QStringList &secretFiles) const
{
    QString text = QStringLiteral("  adduser --system --group --no-create-home --home /nonexistent ") + ShellWord(name_)
        + QLatin1Char('\n');
    if (!paths.isEmpty())
        text += QStringLiteral("  chown -R ") + ShellWord(name_ + QLatin1Char(':') + name_) + QLatin1Char(' ')
            + ShellWords(paths) + QLatin1Char('\n');
    // As Grant: the account owns the secrets (the daemons read them); a group that merely came
    // with a file (root's, readable by it) or the account's own loses it, and the client's group
    // keeps reading a secret it shares. The commands run when the administrator gets to them,
    // maybe after the client's installation shared the key file: the group a file that is not
    // the account's alone has then keeps reading it, whatever it was when they were printed.
    QStringList alone, keepGroup;
    for (const QString &file : secretFiles) {
        struct stat st {};
        const bool exists = ::lstat(QFile::encodeName(file).constData(), &st) == 0;
        const struct group *gr = exists ? ::getgrgid(st.st_gid) : nullptr;
        const bool cameWith = exists && st.st_gid == 0 && (st.st_mode & 077) != 0;
        (cameWith || (gr && QString::fromLocal8Bit(gr->gr_name) == name_) ? alone : keepGroup) << file;
    }
    if (!alone.isEmpty())
        text += QStringLiteral("  chown ") + ShellWord(name_ + QLatin1Char(':') + name_) + QLatin1Char(' ')
            + ShellWords(alone) + QStringLiteral("\n  chmod 600 ") + ShellWords(alone) + QLatin1Char('\n');
    if (!keepGroup.isEmpty())
        text += QStringLiteral("  chown ") + ShellWord(name_) + QLatin1Char(' ') + ShellWords(keepGroup)
            + QStringLiteral("\n  chmod u=rw,g-wx,o= ") + ShellWords(keepGroup) + QLatin1Char('\n');
    return text;
}

} // namespace vx::setup
