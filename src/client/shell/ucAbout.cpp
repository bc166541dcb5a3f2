#include "client/shell/ucAbout.h"

#include "common/ucAppConstants.h"
#include "common/ucSysConfig.h"

namespace vx::client {

TAboutTexts AboutTexts(const QString &machineName)
{
    const TSysConfig config(true, QString());
    return {GetAppTitle(true), "Version: " + config.sAppVersion, machineName,
            QStringLiteral("https://www.verantix.org")};
}

} // namespace vx::client
