#include "ucServiceAccount.h"

#include "ucServiceInstaller.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::setup {

namespace {

// Shell words for the advice text only; nothing here is run through a shell.
QString shellWord(const QString &word)
{
    static const QString plain = QStringLiteral("-_./:@%+=,");
    bool safe = !word.isEmpty();
    for (const QChar c : word)
        safe = safe && (c.isLetterOrNumber() || plain.contains(c));
    return safe ? word : QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

QString shellWords(const QStringList &words)
{
    QStringList out;
    for (const QString &w : words)
        out << shellWord(w);
    return out.join(QLatin1Char(' '));
}

} // namespace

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

bool TServiceAccount::Grant(const QStringList &paths, const QStringList &secretFiles)
{
    lastError_.clear();
    const struct passwd *pw = ::getpwnam(name_.toLocal8Bit().constData());
    if (!pw) {
        lastError_ = QStringLiteral("The account %1 does not exist").arg(name_);
        return false;
    }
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
        if (!info.isDir() || info.isSymLink())
            continue;
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (!own(it.next()))
                return false;
    }
    for (const QString &file : secretFiles) {
        if (!QFileInfo::exists(file))
            continue;
        if (!own(file) || ::chmod(QFile::encodeName(file).constData(), S_IRUSR | S_IWUSR) != 0) {
            if (lastError_.isEmpty())
                lastError_ = QStringLiteral("Cannot make %1 private: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

QString TServiceAccount::Advice(const QStringList &paths, const QStringList &secretFiles) const
{
    QString text = QStringLiteral("  adduser --system --group --no-create-home --home /nonexistent ") + shellWord(name_)
        + QLatin1Char('\n');
    if (!paths.isEmpty())
        text += QStringLiteral("  chown -R ") + shellWord(name_ + QLatin1Char(':') + name_) + QLatin1Char(' ')
            + shellWords(paths) + QLatin1Char('\n');
    if (!secretFiles.isEmpty())
        text += QStringLiteral("  chmod 600 ") + shellWords(secretFiles) + QLatin1Char('\n');
    return text;
}

} // namespace vx::setup
