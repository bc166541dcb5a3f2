#pragma once
// The steps of a job's destination files: each write, flush, sync, rename, cut and removal
// passes the step gate first (see StepGate), and a step the gate refuses fails as the disk
// would fail it (no space left), without being done.
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace vx::server {

// Bytes written, or -1 when the write failed.
qint64 FileStepWrite(QFileDevice &file, const QByteArray &bytes);
bool FileStepFlush(QFileDevice &file);
// Writes a saved file's bytes to the disk and puts it under its name.
bool FileStepCommit(QSaveFile &file);
bool FileStepRename(const QString &from, const QString &to);
bool FileStepRemove(const QString &name);
bool FileStepResize(QFile &file, qint64 size);
bool FileStepResize(const QString &name, qint64 size);

} // namespace vx::server
