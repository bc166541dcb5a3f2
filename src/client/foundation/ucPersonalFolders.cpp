#include "ucPersonalFolders.h"

#include "ucRegisteredRepositories.h"

#include "platform/vxFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace vx::client {

namespace {

// Whether this person may make and change files in the folder (an SQLite file needs its
// journal beside it). Only a refusal sends them elsewhere: a folder that is missing fails
// where it is named, as it always did.
bool mayWriteIn(const QString &folder)
{
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return true;
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

QString personalFolder(const QString &sub)
{
    const QString folder = PersonalDataFolder() + sub;
    // The person's folders are theirs alone: the list holds sealed passwords, the log their work.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

} // namespace

QString PersonalDataFolder()
{
    return platform::SpecialFolder(platform::kUserAppData) + QStringLiteral("/Quorvale/Verantix");
}

QString RepositoriesFileFor(const QString &programFolder)
{
    const QString machine = QDir(programFolder).filePath(QLatin1String(kRepositoriesFileName));
    if (mayWriteIn(programFolder))
        return machine;
    const QString own = personalFolder(QString()) + QLatin1Char('/') + QLatin1String(kRepositoriesFileName);
    if (!QFileInfo::exists(own) && QFileInfo(machine).isFile() && QFile::copy(machine, own))
        QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return own;
}

QString LogFolderFor(const QString &configuredFolder)
{
    if (configuredFolder.isEmpty() || mayWriteIn(configuredFolder))
        return configuredFolder;
    return personalFolder(QStringLiteral("/Log"));
}

} // namespace vx::client
