#pragma once
// The file operations of the move and rename plug-in. Failures raise vx::EInOutError with
// "Can not open file %s", "Can not create file %s" or "Can not move file %s" (the file's name),
// followed by the system's reason.
#include <QString>
#include <QtGlobal>

namespace vx::plugins {

// The first regular file in the folder whose name matches the mask (platform::FileMaskMatches:
// only "*" and "?" are wildcards), in name order, as folder/name; empty when there is none.
// With a prefix, the name must begin with it and the rest match the mask, so a claimed file is
// found by the very mask that claimed it ("*.*" matches a name without a dot).
QString FindFirstFile(const QString &folder, const QString &mask, const QString &prefix = QString());

// What tells that a file is still being written: its size and modification time.
struct TFileState {
    qint64 size = -1;
    qint64 modifiedNs = -1;
    bool operator==(const TFileState &) const = default;
};
// The file's state; size -1 when it cannot be read (gone, no right).
TFileState FileState(const QString &file);

// Copies source to target, creating or replacing it; when target is an existing folder the copy
// goes into it under the source's name. The kernel copies where it can (copy_file_range) and the
// bytes go through a buffer where it cannot (across file systems of different kinds). A failed
// copy leaves no partial target behind.
void CopyFileTo(const QString &source, const QString &target);

// Renames source to target; when the rename fails (another file system) and the source is
// readable and writable, copies it and deletes the source.
void MoveFileTo(const QString &source, const QString &target);

// True when both files exist and hold the same bytes.
bool SameFileContents(const QString &a, const QString &b);

} // namespace vx::plugins
