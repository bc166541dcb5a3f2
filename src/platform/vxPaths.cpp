/*
 * Translates stored paths to local ones, matches file masks and keeps file names within a folder.
 * verantixRoot supplies the prefix that toLocalPath puts before a path that had a drive letter.
 * Apart from executableFolder, which reads a link in /proc, the functions work on text and never
 * look at the file system.
 */
#include "platform/vxPaths.h"
#include "platform/vxError.h"
#include "platform/vxFileInsideFolder.h"

#include <QDir>

#include <QFileInfo>
#include <QRegularExpression>
#include <climits>
#include <unistd.h>

namespace vx::platform {

QString verantixRoot()
{
    QString root = qEnvironmentVariable("VERANTIX_ROOT");
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    // "/" becomes empty so that callers can append "/etc" without doubling the slash.
    return root == "/" ? QString() : root;
}

QString toLocalPath(const QString &path)
{
    if (!path.contains('\\') && !(path.size() >= 2 && path[1] == ':' && path[0].isLetter()))
        return path;
    QString p = path;
    p.replace('\\', '/');
    // A drive letter has no meaning here: the path is placed under the suite's root instead,
    // the way every fixed folder of the suite is.
    if (p.size() >= 2 && p[1] == ':' && p[0].isLetter()) {
        // With the root "/srv/vx", "C:\Data\a.txt" becomes "/srv/vx/Data/a.txt"; "C:a.txt" gets
        // the missing slash first.
        p.remove(0, 2);
        if (!p.startsWith('/'))
            p.prepend('/');
        p.prepend(verantixRoot());
    }
    return p;
}

QString executableFolder()
{
    char buf[PATH_MAX + 1];
    // readlink writes no terminating NUL, so the length n must go along with the buffer.
    const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return QString();
    QString folder = QFileInfo(QString::fromLocal8Bit(buf, n)).path();
    while (folder.size() > 1 && (folder.endsWith('/') || folder.endsWith('\\')))
        folder.chop(1);
    return folder;
}

bool FileMaskMatches(const QString &name, const QString &mask)
{
    // Matches names without a dot too, which the pattern built below would refuse.
    if (mask == u"*.*")
        return true;
    QString pattern;
    for (QChar c : mask) {
        if (c == u'*')
            pattern += QStringLiteral(".*");
        else if (c == u'?')
            pattern += u'.';
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    // Anchored to the whole name: "*.txt" accepts "A.TXT" but not "a.txt.bak".
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(name).hasMatch();
}

QString FileInsideFolder(const QString &folderPath, const QString &name, const QString &kind)
{
    QString rel = name;
    rel.replace('\\', '/');
    const QString folder = folderPath.isEmpty() ? QString() : QDir::cleanPath(folderPath);
    // Joined without a separator, so the folder must bring its own: "/data" with "x" gives
    // "/datax" and raises.
    const QString full = QDir::cleanPath(folderPath + rel);
    bool ok;
    // Cleaning has resolved inner "..", so "a/../../b" shows up as "../b"; the added "/" keeps
    // "/database/x" from passing for "/data".
    if (folder.isEmpty())
        ok = !QDir::isAbsolutePath(full) && full != ".." && !full.startsWith("../");
    else
        ok = full.startsWith(folder == "/" ? folder : folder + "/") && full.size() > folder.size() + 1;
    if (!ok)
        throw EVxError("The file name " + name + " leads outside the " + kind + " folder");
    return folderPath + rel;
}

} // namespace vx::platform
