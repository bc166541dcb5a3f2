/*
 * Builds the guide's full name, checks that it is a file and passes it to the desktop, or shows an
 * error box.
 */
#include "ucHelpGuides.h"

#include "client/common/ucPrompter.h"
#include "platform/vxDesktop.h"

#include <QDir>
#include <QFileInfo>

namespace vx::client {

const QString kSecurityGuide = QStringLiteral("Quorvale ZRB Security Guide.pdf");
const QString kUserGuide = QStringLiteral("Verantix User Guide.pdf");

bool OpenHelpGuide(const QString &programFolder, const QString &guide)
{
    const QString fileName = QDir(programFolder).absoluteFilePath(guide);
    // isFile() is also false for a folder of that name, which gets the same message.
    if (!QFileInfo(fileName).isFile()) {
        DisplayErrorBox("File \"" + fileName + "\" \r\nDoes not exist");
        return false;
    }
    platform::OpenWithDesktop(fileName);
    return true;
}

} // namespace vx::client
