/*
 * Puts the operations on destination files behind one check: allowed() names the step and the
 * file, without its folder, to the gate. On a refusal the operation is not done and the caller
 * gets the ordinary failure value, false or -1.
 */
#include "ucFileSteps.h"

#include "common/vxStepGate.h"

#include <QFileInfo>

namespace vx::server {

namespace {

bool allowed(const char *step, const QString &name)
{
    return StepGate::Pass(StepRole::Files, StepKind::File, QString::fromLatin1(step) + ' ' + QFileInfo(name).fileName())
        == StepGate::Verdict::Go;
}

} // namespace

qint64 FileStepWrite(QFileDevice &file, const QByteArray &bytes)
{
    if (!allowed("write", file.fileName()))
        return -1;
    return file.write(bytes);
}

bool FileStepFlush(QFileDevice &file)
{
    return allowed("flush", file.fileName()) && file.flush();
}

bool FileStepCommit(QSaveFile &file)
{
    if (!allowed("sync and rename", file.fileName())) {
        // After cancelWriting, commit discards the temporary file and leaves an existing file
        // under the target name as it was.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

bool FileStepRename(const QString &from, const QString &to)
{
    return allowed("rename", from) && QFile::rename(from, to);
}

bool FileStepRemove(const QString &name)
{
    // Nothing to remove is no step.
    if (!QFile::exists(name))
        return false;
    return allowed("remove", name) && QFile::remove(name);
}

bool FileStepResize(QFile &file, qint64 size)
{
    return allowed("cut", file.fileName()) && file.resize(size);
}

bool FileStepResize(const QString &name, qint64 size)
{
    return allowed("cut", name) && QFile::resize(name, size);
}

} // namespace vx::server
