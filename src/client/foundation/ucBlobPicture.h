#pragma once
// The value the long-text and picture viewer shows, and the file that holds a blob value while
// it is shown. The file lives in a private folder of this run (never a shared one); it is first
// named "blob.jpg" and renamed through the other picture kinds until one of them reads it,
// because the kind of picture is taken from the name, not from the bytes.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vx::client {

// What a caller puts into the viewer.
enum TDataViewType { vtMemo, vtBlob, vtOthers };

class TBlobPicture {
public:
    TBlobPicture();

    // The file a caller writes the blob value to before showing it ("blob.jpg").
    QString BlobFileName() const;
    // The file that holds the value now; the picture tries rename it.
    const QString &sImageFileName() const { return current_; }
    // Starts a showing: the value is in BlobFileName().
    void Restart() { current_ = BlobFileName(); }

    // Reads the file as a picture of the kind its name gives, renaming it to the next kind
    // (".bmp", ".emf", ".wmf", ".ico", ".tif") after every failure; a null picture when the last
    // try fails too.
    QImage LoadPicture();
    // The file's bytes as lines of text (Windows-1252).
    QStringList LoadText() const;
    // Deletes every file a showing may have left (missing ones are skipped).
    void RemoveFiles() const;

    // The names a showing may give the file, in the order they are tried, and "blob.gif".
    static const QStringList &FileNames();

private:
    QString pathOf(const QString &name) const;
    QTemporaryDir folder_;
    QString current_;
};

} // namespace vx::client
