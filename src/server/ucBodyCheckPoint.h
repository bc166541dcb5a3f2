#pragma once
// TBodyCheckPoint: the file beside a text destination's body (<file>_B.ckpt) that lets a resumed
// run cut the body back to the resume point its repository holds. Each entry keeps, for a job's
// run and configuration sequence at a resume position, the body's length and number of records;
// the last two are kept, so the one the repository holds is always there.
//
// An entry marked finished says that the file under the destination's name was joined from this
// body by that run. Body and check-point stay until the commit that moves the resume point past
// the file has landed: a resume after a lost commit finds them, and its own file, and joins the
// file again; a finished body left by another run is never appended to.
#include <QList>
#include <QString>

namespace vx::server {

struct TBodyCheckPointEntry {
    qint64 job = 0, run = 0;
    int cfgSeq = 0, resumeSrcCnt = 0;
    qint64 length = 0;
    int recCount = -1;  // -1: an entry written before the count was kept holds the length only
    bool finished = false;

    bool SameRun(qint64 pi_job, qint64 pi_run, int pi_cfgSeq) const
    {
        return job == pi_job && run == pi_run && cfgSeq == pi_cfgSeq;
    }
};

class TBodyCheckPoint {
public:
    explicit TBodyCheckPoint(const QString &bodyFileName) : fileName_(bodyFileName + ".ckpt") {}

    // The entries in the order written; none when there is no file.
    QList<TBodyCheckPointEntry> Entries() const;
    // Adds the entry after the others, keeping the last two.
    void Add(const TBodyCheckPointEntry &entry);
    // The entry written as the body was finished, marked so: it takes the newest entry's place
    // when that one is the same run's.
    void AddFinished(TBodyCheckPointEntry entry);
    // The finished entry among those kept, if any.
    bool Finished(TBodyCheckPointEntry &entry) const;
    void Remove() const;
    const QString &FileName() const { return fileName_; }

private:
    void write(QList<TBodyCheckPointEntry> entries) const;

    QString fileName_;
};

} // namespace vx::server
