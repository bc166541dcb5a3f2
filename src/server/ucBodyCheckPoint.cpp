/*
 * Stores check-point entries as lines of text, one entry a line, its fields split by single
 * spaces. Nothing is cached between calls: a change reads the whole list back, edits it in memory
 * and writes it out again. The order of lines is the order of age, oldest first, and the searches
 * for the newest entry rely on it. Removal deletes the files themselves through the file steps.
 */
#include "server/ucBodyCheckPoint.h"

#include "platform/vxError.h"

#include <QFile>
#include <QSaveFile>
#include "ucFileSteps.h"
#include <QStringList>

namespace vx::server {

namespace {

const QString FinishedMark = QStringLiteral("finished");
const QString HeldJoinedMark = QStringLiteral("held");
const QString LoadedMark = QStringLiteral("loaded");

bool parse(const QString &line, TBodyCheckPointEntry &e)
{
    const QStringList p = line.split(' ');
    // Five fields are the form without a record count; nine are the six numbers and all three
    // marks.
    if (p.size() < 5 || p.size() > 9)
        return false;
    e.job = p[0].toLongLong();
    e.run = p[1].toLongLong();
    e.cfgSeq = p[2].toInt();
    e.resumeSrcCnt = p[3].toInt();
    e.length = p[4].toLongLong();
    e.recCount = p.size() >= 6 ? p[5].toInt() : -1;
    e.finished = p.size() >= 7 && p[6] == FinishedMark;
    // The marks after the finished one are matched by word, so "loaded" is found whether or not
    // "held" stands before it.
    for (qsizetype i = 7; e.finished && i < p.size(); ++i) {
        e.heldJoined = e.heldJoined || p[i] == HeldJoinedMark;
        e.loaded = e.loaded || p[i] == LoadedMark;
    }
    return true;
}

QString text(const TBodyCheckPointEntry &e)
{
    // The count is written even when it is -1, because parse() looks for the finished mark in the
    // seventh field: "7 3 1 200 4096 -1 finished".
    QString line = QString("%1 %2 %3 %4 %5 %6")
                       .arg(e.job)
                       .arg(e.run)
                       .arg(e.cfgSeq)
                       .arg(e.resumeSrcCnt)
                       .arg(e.length)
                       .arg(e.recCount);
    if (e.finished)
        line += " " + FinishedMark;
    if (e.finished && e.heldJoined)
        line += " " + HeldJoinedMark;
    if (e.finished && e.loaded)
        line += " " + LoadedMark;
    return line;
}

} // namespace

QList<TBodyCheckPointEntry> TBodyCheckPoint::Entries() const
{
    QList<TBodyCheckPointEntry> entries;
    QFile f(fileName_);
    if (!f.open(QIODevice::ReadOnly))
        return entries;
    for (const QString &line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
        TBodyCheckPointEntry e;
        if (parse(line, e))
            entries << e;
    }
    return entries;
}

void TBodyCheckPoint::Add(const TBodyCheckPointEntry &entry)
{
    QList<TBodyCheckPointEntry> entries = Entries();
    entries << entry;
    write(entries);
}

void TBodyCheckPoint::Landed(const TBodyCheckPointEntry &entry)
{
    QList<TBodyCheckPointEntry> entries = Entries();
    // Stops above index 0, since a match there has nothing before it to drop. With resume points
    // 0, 100 and 200 kept, landing 100 drops only the first; without a match the file is not
    // rewritten.
    for (qsizetype i = entries.size() - 1; i > 0; --i) {
        const TBodyCheckPointEntry &e = entries[i];
        if (e.SameRun(entry.job, entry.run, entry.cfgSeq) && e.resumeSrcCnt == entry.resumeSrcCnt) {
            entries.remove(0, i);
            write(entries);
            return;
        }
    }
}

void TBodyCheckPoint::AddFinished(TBodyCheckPointEntry entry)
{
    entry.finished = true;
    QList<TBodyCheckPointEntry> entries = Entries();
    // A last entry already finished stays, even from the same run, and the new one follows it.
    if (!entries.isEmpty() && entries.last().SameRun(entry.job, entry.run, entry.cfgSeq) && !entries.last().finished)
        entries.removeLast();
    entries << entry;
    write(entries);
}

void TBodyCheckPoint::MarkLoaded()
{
    QList<TBodyCheckPointEntry> entries = Entries();
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (entries[i].finished) {
            entries[i].loaded = true;
            write(entries);
            return;
        }
}

bool TBodyCheckPoint::Finished(TBodyCheckPointEntry &entry) const
{
    bool found = false;
    // Runs to the end so that the last finished entry wins; without one the caller's entry is left
    // as it was.
    for (const TBodyCheckPointEntry &e : Entries())
        if (e.finished) {
            entry = e;
            found = true;
        }
    return found;
}

void TBodyCheckPoint::Remove() const
{
    FileStepRemove(fileName_);
}

void TBodyCheckPoint::RemoveFinished(const QString &heldFileName) const
{
    // Without a finished entry, body, held file and check-point all stay.
    TBodyCheckPointEntry finished;
    if (!Finished(finished))
        return;
    FileStepRemove(bodyFileName_);
    if (finished.heldJoined)
        FileStepRemove(heldFileName);
    Remove();
}

// Written whole and put in the old file's place in one step: a crash leaves the old entries or the
// new.
void TBodyCheckPoint::write(const QList<TBodyCheckPointEntry> &entries) const
{
    QStringList lines;
    for (const TBodyCheckPointEntry &e : entries)
        lines << text(e);
    QSaveFile out(fileName_);
    if (!out.open(QIODevice::WriteOnly) || FileStepWrite(out, (lines.join('\n') + '\n').toUtf8()) < 0
        || !FileStepCommit(out))
        throw EInOutError("Cannot write file " + fileName_);
}

} // namespace vx::server
