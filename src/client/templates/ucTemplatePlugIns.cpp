/*
 * Reads the plug-in folder and splits its file names by suffix into libraries and other files,
 * each list fetching the names afresh through the same helper.
 */
#include "ucTemplatePlugIns.h"

#include "client/common/ucVisualLib.h"

namespace vx::client {

QString TemplatePlugInFolder(const QString &programPath)
{
    return programPath + QStringLiteral("/Template_Plug_Ins");
}

bool IsTemplatePlugInLibrary(const QString &fileName)
{
    const QString upper = fileName.toUpper();
    return upper.contains(QLatin1String(".DLL")) || upper.endsWith(QLatin1String(".SO"));
}

namespace {

QStringList FolderFiles(const QString &folder, TPrompter &prompter)
{
    QStringList names;
    GetFileList(folder, QStringLiteral("*.*"), names, false, prompter);
    return names;
}

} // namespace

QStringList ListTemplatePlugIns(const QString &folder, TPrompter &prompter)
{
    QStringList libraries;
    for (const QString &name : FolderFiles(folder, prompter)) {
        const QString upper = name.toUpper();
        // The suffix has to end the name here, while IsTemplatePlugInLibrary accepts ".DLL"
        // anywhere. A name such as "x.dll.cfg" is therefore in neither list: it fails this test
        // and is also kept out of the configurations.
        if (upper.endsWith(QLatin1String(".DLL")) || upper.endsWith(QLatin1String(".SO")))
            libraries << name;
    }
    return libraries;
}

QStringList ListTemplatePlugInConfigs(const QString &folder, TPrompter &prompter)
{
    QStringList configs;
    for (const QString &name : FolderFiles(folder, prompter)) {
        if (!IsTemplatePlugInLibrary(name))
            configs << name;
    }
    return configs;
}

} // namespace vx::client
