#pragma once
// TBodyCheckPoint: the file beside a text destination's body (<file>_B.ckpt) that lets a resumed
// run cut the body back to the resume point its repository holds. Each entry keeps, for a job's
// run and configuration sequence at a resume position, the body's length and number of records.
// Entries go only once a commit has landed, those older than the resume point it holds: however
// many commits are lost in a row, the entry of the point a resume starts from is there.
//
// An entry marked finished says that the file under the destination's name was joined from this
// body by that run, and whether a held earlier file was joined in front of it. Body, held file and
// check-point stay until the commit that moves the resume point past the file has landed: a resume
// after a lost commit finds them, and its own file, and joins the file again; a finished body left
// by another run is never appended to. A file the bulk loader has taken is not loaded again when a
// resume joins it again.
#include <QList>
#include <QString>

namespace vx::server {

struct TBodyCheckPointEntry {
    qint64 job = 0, run = 0;
    int cfgSeq = 0, resumeSrcCnt = 0;
    qint64 length = 0;
    int recCount = -1;  // -1: an entry written before the count was kept holds the length only
    bool finished = false;
    bool heldJoined = false;  // of a finished entry: the held earlier file is in the file
    bool loaded = false;  // of a finished entry: the bulk loader has taken the file

    bool SameRun(qint64 pi_job, qint64 pi_run, int pi_cfgSeq) const
    {
        return job == pi_job && run == pi_run && cfgSeq == pi_cfgSeq;
    }
};

class TBodyCheckPoint {
public:
    explicit TBodyCheckPoint(const QString &bodyFileName)
        : bodyFileName_(bodyFileName), fileName_(bodyFileName + ".ckpt")
    {
    }

    // The entries in the order written; none when there is no file.
    QList<TBodyCheckPointEntry> Entries() const;
    // Adds the entry after the others.
    void Add(const TBodyCheckPointEntry &entry);
    // The repository holds the entry's resume point: the entries before the newest at that point go.
    void Landed(const TBodyCheckPointEntry &entry);
    // The entry written as the body was finished, marked so: it takes the newest entry's place
    // when that one is the same run's.
    void AddFinished(TBodyCheckPointEntry entry);
    // The newest finished entry's file was taken by the bulk loader.
    void MarkLoaded();
    // The finished entry among those kept, if any.
    bool Finished(TBodyCheckPointEntry &entry) const;
    void Remove() const;
    // Once the finished file is journalled: the body goes, the held earlier file when the finished
    // entry says it was joined, and the check-point last, so that a stop between them leaves the
    // mark to finish by.
    void RemoveFinished(const QString &heldFileName) const;
    const QString &FileName() const { return fileName_; }

private:
    void write(const QList<TBodyCheckPointEntry> &entries) const;

    QString bodyFileName_, fileName_;
};

} // namespace vx::server
