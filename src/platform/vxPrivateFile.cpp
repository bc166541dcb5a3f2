#include "platform/vxPrivateFile.h"

#include "platform/vxError.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vx::platform {

namespace {

// The account the installer makes for the daemons.
constexpr char kServiceAccount[] = "verantix";

[[noreturn]] void fail(const QString &what, const QString &path)
{
    throw EInOutError("Cannot create " + what + " \"" + path + "\": " + QString::fromLocal8Bit(std::strerror(errno)));
}

// The folder and its missing parents, each made with mode 0700 whatever the umask (one that
// takes the owner's writing would leave them read-only).
void makeFolder(const QString &folder)
{
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return;
    makeFolder(QFileInfo(folder).absolutePath());
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0) {
        if (errno != EEXIST)
            fail("the folder", folder);
        return;
    }
    if (::chmod(name.constData(), 0700) != 0)
        fail("the folder", folder);
}

} // namespace

void CreatePrivateFile(const QString &path)
{
    const QFileInfo info(path);
    makeFolder(info.absolutePath());
    const int fd = ::open(QFile::encodeName(info.absoluteFilePath()).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return;
        fail("the file", path);
    }
    const bool ok = ::fchmod(fd, 0600) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) {
        errno = error;
        fail("the file", path);
    }
}

QString FileRefusalText(const QString &path, int error, const QString &systemReason, FileReaders readers)
{
    if (error != EACCES && error != EPERM)
        return QStringLiteral("Cannot open %1: %2").arg(path, systemReason);
    if (readers == FileReaders::ServiceAccount) {
        // The installation hands the server's files to the account; sharing them with the
        // client's group would hand the repository's password to everyone in it.
        const struct passwd *account = ::getpwnam(kServiceAccount);
        struct stat st {};
        const bool handedOver = account && ::stat(QFile::encodeName(path).constData(), &st) == 0
            && st.st_uid == account->pw_uid;
        if (handedOver && account->pw_uid == ::geteuid())
            return QStringLiteral("Cannot open %1: %2").arg(path, systemReason);
        const QString runAs = QStringLiteral("run them as it (runuser -u %1 -- VerantixSvc)").arg(kServiceAccount);
        if (handedOver)
            return QStringLiteral("Cannot open %1: %2. The server's files are the account %3's, which VerantixSvc "
                                  "and VerantixMgr run as: %4.")
                .arg(path, systemReason, QLatin1String(kServiceAccount), runAs);
        return QStringLiteral("Cannot open %1: %2. The server's files are for the account %3, which VerantixSvc and "
                              "VerantixMgr run as: Install --install-server, run as root, makes the account and hands "
                              "them to it; then %4.")
            .arg(path, systemReason, QLatin1String(kServiceAccount), runAs);
    }
    // The file, or the first folder above it that may be looked at, tells the group it is for.
    struct stat st {};
    QString at = path;
    while (::stat(QFile::encodeName(at).constData(), &st) != 0) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            return QStringLiteral("Cannot open %1: %2").arg(path, systemReason);
        at = up;
    }
    // Shared only when its group may read it (pass through it, for a folder).
    const mode_t groupMay = S_ISDIR(st.st_mode) ? S_IXGRP : S_IRGRP;
    const struct group *gr = st.st_gid != 0 && (st.st_mode & groupMay) ? ::getgrgid(st.st_gid) : nullptr;
    if (!gr)
        return QStringLiteral("Cannot open %1: %2. It is not shared with the people who use this program: "
                              "Install --install-client, run as root, shares it with their group.")
            .arg(path, systemReason);
    const gid_t gid = st.st_gid;
    const QString group = QString::fromLocal8Bit(gr->gr_name);
    const struct passwd *pw = ::getpwuid(::geteuid());
    const QByteArray name = pw ? QByteArray(pw->pw_name) : QByteArray();
    bool listed = pw && pw->pw_gid == gid;
    for (char **member = gr->gr_mem; member && *member && !listed; ++member)
        listed = name == *member;
    // The groups of this process are those of the person's log-in: a group joined since counts
    // from the next one.
    bool inSession = ::getegid() == gid;
    if (const int count = ::getgroups(0, nullptr); count > 0 && !inSession) {
        std::vector<gid_t> groups(static_cast<size_t>(count));
        const int got = ::getgroups(count, groups.data());
        for (int i = 0; i < got && !inSession; ++i)
            inSession = groups[size_t(i)] == gid;
    }
    if (inSession)
        return QStringLiteral("Cannot open %1: %2").arg(path, systemReason);
    if (listed)
        return QStringLiteral("Cannot open %1: only members of the group %2 may read it. You were made one after you "
                              "logged in: log out and log in again.")
            .arg(path, group);
    const QString person = pw ? QString::fromLocal8Bit(name) : QString::number(::geteuid());
    return QStringLiteral("Cannot open %1: only members of the group %2 may read it. Ask the administrator to add "
                          "you to the group %2 (adduser %3 %2); it takes effect at your next log-in.")
        .arg(path, group, person);
}

} // namespace vx::platform
