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

namespace vx::platform {

namespace {

[[noreturn]] void fail(const QString &what, const QString &path)
{
    throw EInOutError("Cannot create " + what + " \"" + path + "\": " + QString::fromLocal8Bit(std::strerror(errno)));
}

// The folder and its missing parents, each made with mode 0700 (the umask may only narrow it).
void makeFolder(const QString &folder)
{
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return;
    makeFolder(QFileInfo(folder).absolutePath());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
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
    ::close(fd);
}

QString FileRefusalText(const QString &path, int error, const QString &systemReason)
{
    if (error != EACCES && error != EPERM)
        return QStringLiteral("Cannot open %1: %2").arg(path, systemReason);
    // The file, or the first folder above it that may be looked at, tells the group it is for.
    struct stat st {};
    QString at = path;
    while (::stat(QFile::encodeName(at).constData(), &st) != 0) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            return QStringLiteral("Cannot open %1: %2").arg(path, systemReason);
        at = up;
    }
    const struct group *gr = st.st_gid != 0 ? ::getgrgid(st.st_gid) : nullptr;
    if (!gr)
        return QStringLiteral("Cannot open %1: %2. It is not shared with the people who use this program: "
                              "Install --install-client, run as root, shares it with their group.")
            .arg(path, systemReason);
    const struct passwd *pw = ::getpwuid(::geteuid());
    const QString group = QString::fromLocal8Bit(gr->gr_name);
    const QString person = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    return QStringLiteral("Cannot open %1: only members of the group %2 may read it. Ask the administrator to add "
                          "you to the group %2 (adduser %3 %2); it takes effect at your next log-in.")
        .arg(path, group, person);
}

} // namespace vx::platform
