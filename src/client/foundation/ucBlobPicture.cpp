/*
 * Finds the format of a stored picture by trial: LoadPicture reads the file under its current name
 * and, after each failure, renames it to the next name in FileNames. current_ follows these
 * renames, so LoadText reads the same bytes wherever the tries ended. Before a new value is shown,
 * Restart must point current_ back to the first name.
 */
#include "client/foundation/ucBlobPicture.h"

#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace vx::client {

const QStringList &TBlobPicture::FileNames()
{
    static const QStringList names{QStringLiteral("blob.jpg"), QStringLiteral("blob.bmp"), QStringLiteral("blob.emf"),
                                   QStringLiteral("blob.wmf"), QStringLiteral("blob.ico"), QStringLiteral("blob.tif"),
                                   QStringLiteral("blob.gif")};
    return names;
}

TBlobPicture::TBlobPicture()
{
    // Without the folder there is nowhere to put the value, so construction fails.
    if (!folder_.isValid())
        throw EInOutError(QStringLiteral("Cannot create the viewer's temporary folder: ") + folder_.errorString());
    current_ = BlobFileName();
}

QString TBlobPicture::pathOf(const QString &name) const { return folder_.filePath(name); }

QString TBlobPicture::BlobFileName() const { return pathOf(FileNames().first()); }

QImage TBlobPicture::LoadPicture()
{
    // The tries end with ".tif"; "blob.gif" is only ever removed.
    const int last = int(FileNames().indexOf(QStringLiteral("blob.tif")));
    for (;;) {
        QImageReader reader(current_, QFileInfo(current_).suffix().toLatin1());
        // The kind comes from the name alone, so a picture under a wrong name is retried.
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (!image.isNull())
            return image;
        const int at = int(FileNames().indexOf(QFileInfo(current_).fileName()));
        // With "blob.tif" at index 5, a file starting as "blob.jpg" is read at most six times and
        // renamed five times.
        if (at < 0 || at >= last)
            return {};
        const QString next = pathOf(FileNames().at(at + 1));
        // QFile::rename refuses an existing target, so a file left from an earlier showing must go
        // first.
        QFile::remove(next);
        if (!QFile::rename(current_, next))
            return {};
        current_ = next;
    }
}

QStringList TBlobPicture::LoadText() const
{
    QFile file(current_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return platform::splitTextLines(platform::fromAnsi(file.readAll()));
}

void TBlobPicture::RemoveFiles() const
{
    for (const QString &name : FileNames())
        QFile::remove(pathOf(name));
}

} // namespace vx::client
