#include "client/shell/ucAbout.h"

#include "client/common/ucVisualLib.h"
#include "common/ucAppConstants.h"

namespace vx::client {

// The version is the program's own: the box reads no configuration or connection file, so a
// damaged one cannot stop it from opening and nothing process-wide is set again by showing it.
TAboutTexts AboutTexts(const QString &machineName)
{
    return {GetAppTitle(true), "Version: " + GetClientVersionText(), machineName,
            QStringLiteral("https://www.verantix.org")};
}

} // namespace vx::client
