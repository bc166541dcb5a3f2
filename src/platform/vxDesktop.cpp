/*
 * Sends a target either to the opener set by SetDesktopOpener() or, when none is set, to xdg-open.
 * The replacement is shared by the whole process and guarded by openerMutex.
 */
#include "platform/vxDesktop.h"

#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <mutex>

namespace vx::platform {

namespace {

std::mutex openerMutex;
DesktopOpener replacedOpener;

// "https://...", "mailto:...": a scheme of two letters or more, so that a drive letter ("C:")
// still reads as a file.
bool isUrl(const QString &target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

void openWithXdg(const QString &target)
{
    // URLs pass unchanged, since making one absolute would turn it into a file path.
    const QString argument = isUrl(target) ? target : QFileInfo(toLocalPath(target)).absoluteFilePath();
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {argument}))
        throw EVxError("Cannot open \"" + target + "\" with the desktop's default program (xdg-open did not start)");
}

} // namespace

void OpenWithDesktop(const QString &target)
{
    DesktopOpener opener;
    {
        // The lock covers only the copy, so an opener may itself call SetDesktopOpener() without a
        // deadlock.
        std::lock_guard lock(openerMutex);
        opener = replacedOpener;
    }
    if (opener)
        opener(target);
    else
        openWithXdg(target);
}

DesktopOpener SetDesktopOpener(DesktopOpener opener)
{
    std::lock_guard lock(openerMutex);
    // After the swap the parameter holds the previous opener, which a caller can pass back later
    // to restore it.
    std::swap(opener, replacedOpener);
    return opener;
}

} // namespace vx::platform
