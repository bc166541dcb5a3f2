#pragma once
// The two guides the main window's help buttons open from the program folder with the desktop's
// program for PDF files.
#include <QString>

namespace vx::client {

extern const QString kSecurityGuide;  // "Quorvale ZRB Security Guide.pdf"
extern const QString kUserGuide;      // "Verantix User Guide.pdf"

// Opens the guide of the program folder; a missing file shows "File \"<full name>\" " + line
// break + "Does not exist" in the error box and opens nothing. False when nothing was opened
// (the desktop opener's own failure is raised).
bool OpenHelpGuide(const QString &programFolder, const QString &guide);

} // namespace vx::client
