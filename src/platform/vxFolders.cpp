/*
 * Turns folder numbers into paths through one switch. Shared folders are a fixed ending put after
 * verantixRoot(), while the user's folders come from QStandardPaths and must pass the check in
 * userFolder. Both a number without a folder and a failed user lookup end in an EVxError whose
 * text lookupError picks. Nothing is cached, so a changed environment variable for the root counts
 * from the next call.
 */
#include "platform/vxFolders.h"

#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace vx::platform {

namespace {

// The message a failed lookup of each known number raises.
QString lookupError(int csidl)
{
    // The Windows and system folders have a text here but no case in SpecialFolder: 36 raises its
    // own message, while an unknown 99 gets the default text with the number in it.
    switch (csidl) {
    case kUserDocuments: return QStringLiteral("Could not determine [Current User]\\My Documents Folder");
    case kUserAppData: return QStringLiteral("Could not determine [User Specific]\\Application Data Folder");
    case kUserConfig: return QStringLiteral("Could not determine [User Specific]\\Configuration Folder");
    case kCommonAppData: return QStringLiteral("Could not determine [All Users]\\Application Data Folder");
    case kWindowsFolder: return QStringLiteral("Could not determine Windows Folder");
    case kSystemFolder: return QStringLiteral("Could not determine System Folder");
    case kPrograms: return QStringLiteral("Could not determine Program Files Folder");
    case kCommonPrograms: return QStringLiteral("Could not determine Program Files Common Folder");
    case kCommonDocuments: return QStringLiteral("Could not determine All Users\\Documents Folder");
    default: return QStringLiteral("Could not determine special folder %1: no such folder on this system").arg(csidl);
    }
}

QString withoutTrailingSeparator(QString path)
{
    // Stops at one character so that "/" itself survives.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// A user folder is only usable when it is absolute: an empty or relative answer means the
// process has no home folder to anchor it.
QString userFolder(QStandardPaths::StandardLocation location, int csidl)
{
    const QString path = QStandardPaths::writableLocation(location);
    // Tested before cleaning, so only an absolute path is ever returned.
    if (path.isEmpty() || QDir::isRelativePath(path))
        throw EVxError(lookupError(csidl));
    return withoutTrailingSeparator(QDir::cleanPath(path));
}

} // namespace

QString SpecialFolder(int csidl)
{
    switch (csidl) {
    // The endings start with "/" because the root never ends in one: an unset root gives "/etc",
    // and "/srv/vx/" gives "/srv/vx/etc".
    case kCommonAppData: return verantixRoot() + QStringLiteral("/etc");
    case kPrograms: return verantixRoot() + QStringLiteral("/opt");
    case kCommonPrograms: return verantixRoot() + QStringLiteral("/usr/lib");
    case kCommonDocuments: return verantixRoot() + QStringLiteral("/var/lib");
    case kUserDocuments: return userFolder(QStandardPaths::DocumentsLocation, csidl);
    case kUserAppData: return userFolder(QStandardPaths::GenericDataLocation, csidl);
    case kUserConfig: return userFolder(QStandardPaths::GenericConfigLocation, csidl);
    default: throw EVxError(lookupError(csidl));
    }
}

} // namespace vx::platform
