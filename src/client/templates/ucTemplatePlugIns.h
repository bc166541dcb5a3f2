#pragma once
// The template plug-in choices: the plug-in libraries and the configuration files found in the
// program's "Template_Plug_Ins" folder, file names only, the folder not searched below. The
// stored names keep their Windows form (".dll"); the processing server loads the ".so" of the
// same name, so the libraries of this platform are offered too.
#include <QString>
#include <QStringList>

namespace vx::client {

class TPrompter;

// The plug-in folder under the client program's folder.
QString TemplatePlugInFolder(const QString &programPath);
// Whether a file name is a plug-in library (".DLL" anywhere in its upper-case form, or ".so"
// at its end).
bool IsTemplatePlugInLibrary(const QString &fileName);
// The libraries, or every other file, of the folder, sorted. A missing folder is told with
// "Directory not found" ("Get File Name") and gives an empty list.
QStringList ListTemplatePlugIns(const QString &folder, TPrompter &prompter);
QStringList ListTemplatePlugInConfigs(const QString &folder, TPrompter &prompter);

} // namespace vx::client
