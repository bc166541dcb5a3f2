/*
 * Finds, inspects, copies, moves and compares files through a mix of Qt and POSIX calls. Looking
 * up a file, reading its state and comparing contents report trouble through their return value,
 * while copying and moving throw EInOutError built by raise from a saved errno. MoveFileTo tries a
 * rename first and falls back on CopyFileTo, deleting the source only after the copy has been
 * closed without error. The functions share no state, so what one learns about a file may be
 * outdated when the next one runs.
 */
#include "plugins/filehop/ucFileOps.h"

#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::plugins {

namespace {

constexpr size_t kBlockSize = 8192;

QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Takes the error number by value because building the message may itself change errno.
[[noreturn]] void raise(const char *pattern, const QString &file, int err)
{
    throw EInOutError(QString::fromLatin1(pattern).arg(file) + QStringLiteral(": ") + reason(err));
}

// Owns one descriptor and closes it on every way out, including a throw from raise; copying is
// disabled so that two owners can't close the same number.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failed flush of the last blocks is seen.
    int release()
    {
        const int rc = ::close(fd_);
        // Marks the descriptor as gone, or the destructor would close a number that may by then
        // belong to another open file.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may accept less than asked: if 5000 of 8192 bytes go out, the next round starts
        // 5000 bytes further on with 3192 left.
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Copies the rest of in to out; 0 or the errno of the failure.
int copyBytes(int in, int out)
{
    // copy_file_range refuses some pairs of file systems (EXDEV between different kinds, EINVAL
    // or ENOSYS on older kernels and special files); the buffered loop then takes over from
    // where the kernel stopped.
    for (;;) {
        // Null offsets make the kernel use and advance both descriptors' own positions, which is
        // what lets the read loop below continue without repeating or skipping bytes.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
            return errno;
        break;
    }
    char buffer[kBlockSize];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (!writeAll(out, buffer, size_t(n)))
            return errno;
    }
}

} // namespace

QString FindFirstFile(const QString &folder, const QString &mask, const QString &prefix)
{
    QDir dir(folder);
    // An empty name must be caught separately, since QDir takes it as the current directory.
    if (folder.isEmpty() || !dir.exists())
        return QString();
    // Qt's own name filters read "[...]" as a character set; the mask is matched here instead.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    // With prefix "12_3_" and mask "*.txt", "12_3_data.txt" is tested as "data.txt" and matches;
    // an empty prefix tests the whole name.
    for (const QString &name : names)
        if (name.startsWith(prefix) && platform::FileMaskMatches(name.mid(prefix.size()), mask))
            return dir.filePath(name);
    return QString();
}

TFileState FileState(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void CopyFileTo(const QString &source, const QString &target)
{
    QString destination = target;
    if (QFileInfo(target).isDir())
        destination = QDir(target).filePath(QFileInfo(source).fileName());

    Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        raise("Can not open file %1", source, errno);
    struct stat st {};
    // Opening a directory for reading succeeds, so it is refused here, before the target is
    // created or truncated.
    if (::fstat(in.get(), &st) != 0 || S_ISDIR(st.st_mode))
        raise("Can not open file %1", source, S_ISDIR(st.st_mode) ? EISDIR : errno);

    const QByteArray destName = QFile::encodeName(destination);
    Fd out(::open(destName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0)
        raise("Can not create file %1", destination, errno);
    int err = copyBytes(in.get(), out.get());
    // The copy's own error wins; a close error counts only when the copy succeeded.
    if (out.release() != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(destName.constData());
        raise("Can not create file %1", destination, err);
    }
}

void MoveFileTo(const QString &source, const QString &target)
{
    QString destination = target;
    if (QFileInfo(target).isDir())
        destination = QDir(target).filePath(QFileInfo(source).fileName());
    const QByteArray from = QFile::encodeName(source);
    if (::rename(from.constData(), QFile::encodeName(destination).constData()) == 0)
        return;
    // Saved because access overwrites errno; a missing or inaccessible source is then reported
    // with the reason the rename failed.
    const int renameError = errno;
    if (::access(from.constData(), R_OK | W_OK) != 0)
        raise("Can not move file %1", source, renameError);
    try {
        CopyFileTo(source, destination);
    } catch (const EInOutError &e) {
        throw EInOutError(QStringLiteral("Can not move file %1: ").arg(source) + e.message());
    }
    if (::unlink(from.constData()) != 0)
        raise("Can not move file %1", source, errno);
}

bool SameFileContents(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    // Equal sizes let the loop below stop at the end of the first file without checking for
    // leftover bytes in the second.
    if (fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray ba = fa.read(64 * 1024);
        if (ba != fb.read(ba.size()))
            return false;
    }
    return true;
}

} // namespace vx::plugins
