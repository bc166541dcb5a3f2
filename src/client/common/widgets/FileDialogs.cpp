/*
 * Builds the open, save and folder dialogs on one helper, pick, which resolves the start folder,
 * puts the name-only icon provider in place and runs the dialog modally. The provider answers Qt's
 * questions about icons and type names from a file's name, so listing a folder reads no file's
 * contents.
 */
#include "FileDialogs.h"

#include "platform/vxFolders.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

namespace vx::client {

namespace {

// Icons and type names from the file's name: the theme's icon for the type its extension gives,
// a plain file icon where the name tells nothing.
class TNameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    // Overriding this overload would hide the one taking an icon kind, which the using-declaration
    // keeps callable for the fallbacks below.
    QIcon icon(const QFileInfo &info) const override
    {
        // A root is a directory too, so it has to be tested first to get the drive icon.
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        const QMimeType type = typeByName(info);
        QIcon themed = QIcon::fromTheme(type.iconName());
        if (themed.isNull())
            themed = QIcon::fromTheme(type.genericIconName());
        return themed.isNull() ? icon(File) : themed;
    }

    QString type(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return QFileDialog::tr("Drive");
        if (info.isDir())
            return QFileDialog::tr("Folder");
        const QMimeType type = typeByName(info);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    static QMimeType typeByName(const QFileInfo &info)
    {
        // MatchExtension keeps Qt from opening the file, and passing the bare name leaves it no
        // path to open.
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
};

} // namespace

void NameOnlyFileTypes(QFileDialog &dialog)
{
    // The dialog does not take ownership of its provider, so one static object serves every dialog
    // and outlives them.
    static TNameOnlyIconProvider provider;
    // A platform's own dialog lies outside this process's control over what it reads.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&provider);
}

QString StartFolder(const QString &dir)
{
    if (!dir.isEmpty() && QFileInfo(dir).isAbsolute())
        return dir;
    const QString documents = platform::SpecialFolder(platform::kUserDocuments);
    // Creates the documents folder if it is missing, so the dialog has a folder to show. A
    // relative `dir` such as "a.sql" then becomes a path inside it.
    QDir().mkpath(documents);
    return dir.isEmpty() ? documents : QDir(documents).filePath(dir);
}

// Shows a name-only dialog of this mode and answers the first name picked (empty when cancelled).
static QString pick(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                    QFileDialog::Options options, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    QFileDialog dialog(parent, caption, StartFolder(dir), filter);
    NameOnlyFileTypes(dialog);
    // setOptions replaces the whole set. Without the dialog's current options, DontUseNativeDialog
    // would be lost and the icon provider with it.
    dialog.setOptions(dialog.options() | options);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString OpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     QFileDialog::Options options)
{
    return pick(parent, caption, dir, filter, options, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

QString SaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     QFileDialog::Options options)
{
    // AnyFile accepts a name that does not exist yet, which ExistingFile would refuse.
    return pick(parent, caption, dir, filter, options, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

QString ExistingDirectory(QWidget *parent, const QString &caption, const QString &dir, QFileDialog::Options options)
{
    return pick(parent, caption, dir, QString(), options, QFileDialog::Directory, QFileDialog::AcceptOpen);
}

} // namespace vx::client
