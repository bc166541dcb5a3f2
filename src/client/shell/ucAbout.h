#pragma once
// What the about box shows besides the database type its caller hands over.
#include <QString>

namespace vx::client {

struct TAboutTexts {
    QString sProductName;   // the product title
    QString sVersion;       // "Version: " and the program version
    QString sComputerName;  // the computer name the main window holds
    QString sWebAddress;    // the product's web address, opened by the link
};

TAboutTexts AboutTexts(const QString &machineName);

} // namespace vx::client
