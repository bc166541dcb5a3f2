/*
 * Looks up one system group, creates it through the groupadd program and hands files to it. Ensure
 * belongs before Share, since Share looks the group up again and fails when it is missing. Both
 * clear lastError_ on entry and set it on failure, so its text belongs to the latest of these
 * calls. Advice only builds the equivalent shell commands and changes nothing.
 */
#include "ucClientGroup.h"

#include "ucServiceAccount.h"
#include "ucServiceInstaller.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::setup {

const QString TClientGroup::kDefaultName = QStringLiteral("verantix-users");

// The test reads root_, not the parameter, which has been moved from by then; this relies on root_
// being declared before mayCreate_.
TClientGroup::TClientGroup(QString root, QString name)
    : root_(std::move(root)), name_(std::move(name)), mayCreate_(::geteuid() == 0 && root_.isEmpty())
{
}

bool TClientGroup::exists() const
{
    return ::getgrnam(name_.toLocal8Bit().constData()) != nullptr;
}

QString TClientGroup::SharedWith(const QString &file)
{
    // lstat does not follow a link, so a symbolic link fails the S_ISREG test and gives an empty
    // name.
    struct stat st {};
    if (::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_gid == 0
        || (st.st_mode & S_IRGRP) == 0)
        return QString();
    const struct group *gr = ::getgrgid(st.st_gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString();
}

bool TClientGroup::Ensure()
{
    lastError_.clear();
    if (exists())
        return true;
    if (!mayCreate_) {
        lastError_ = QStringLiteral("The group %1 does not exist").arg(name_);
        return false;
    }
    const QStringList args{QStringLiteral("--system"), name_};
    const TRunResult r = RunProgram(groupadd_, args, 60000);
    // A second installation creating it at the same moment leaves it there too.
    if (r.ok() || exists())
        return true;
    lastError_ = QStringLiteral("%1 %2 failed: %3").arg(groupadd_, args.join(QLatin1Char(' ')), r.output.trimmed());
    return false;
}

bool TClientGroup::Share(const QStringList &files)
{
    lastError_.clear();
    const struct group *gr = ::getgrnam(name_.toLocal8Bit().constData());
    if (!gr) {
        lastError_ = QStringLiteral("The group %1 does not exist").arg(name_);
        return false;
    }
    // Copied out because getgrnam returns static storage that a later lookup may overwrite.
    const gid_t gid = gr->gr_gid;
    for (const QString &file : files) {
        // The group changes before the mode, so group read is not opened to the file's former
        // group; uid -1 keeps the owner. A file at 0600 ends at 0640.
        const int error = ChangeSecretFile(file, [gid](int fd, const struct stat &) {
            return ::fchown(fd, uid_t(-1), gid) == 0 && ::fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP) == 0;
        });
        if (error != 0 && error != ENOENT) {
            lastError_ = error == EINVAL
                ? QStringLiteral("Cannot share %1 with the group %2: it is not a plain file").arg(file, name_)
                : QStringLiteral("Cannot share %1 with the group %2: %3")
                      .arg(file, name_, QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
    }
    return true;
}

QString TClientGroup::Advice(const QStringList &files) const
{
    QString text = QStringLiteral("  groupadd --system ") + ShellWord(name_) + QLatin1Char('\n');
    if (!files.isEmpty())
        text += QStringLiteral("  chgrp ") + ShellWord(name_) + QLatin1Char(' ') + ShellWords(files)
            + QStringLiteral("\n  chmod 640 ") + ShellWords(files) + QLatin1Char('\n');
    return text;
}

} // namespace vx::setup
