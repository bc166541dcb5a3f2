#include "platform/vxPrivateFile.h"

#include "platform/vxError.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace vx::platform
