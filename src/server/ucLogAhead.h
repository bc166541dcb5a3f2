#pragma once
// TLogAhead: how many rows of the rejection log (Sys_Rejected) and of the database-error log
// (Sys_DB_Rejected) are already in the repository beyond the job's resume point.
//
// A batch that ends at a log's cap is rolled back, yet the rows that reached the cap are written
// (they say why the job stopped) while the resume point stays at the last commit; a reader that
// cannot roll back commits the record that failed with the rows it had logged and resumes at that
// record. Either way the resumed run meets those rows again, in the same order, since it repeats
// the same records from the same committed state. So the count of rows of each log already
// written from the resume point goes with them, in the same repository transaction, and the
// resumed run writes a row only once it has met that many; the next commit point moves the resume
// point past them, and the count with it. The counts are kept beside the run's key counters, in
// SysResumeJobsSeq, under two names of their own, and go with the other resume rows when the job
// completes.
#include "common/vxDbConnection.h"

#include <QString>

namespace vx::server {

enum class TLogKind { Rejected = 0, DBRejected = 1 };

// Sets the value of the run's SysResumeJobsSeq row of the name, adding the row when it is missing.
void WriteResumeSequence(DbConnection &repository, qint64 jobCode, int runSeq, const QString &name, double value);

class TLogAhead {
public:
    // The names under which the counts are kept; not key counters.
    static bool IsCountName(const QString &name);

    // The job's run whose counts are kept; none are ahead until Load says so.
    void Start(qint64 jobCode, int runSeq);
    // A count read from the run's resume rows (a name IsCountName accepts).
    void Load(const QString &name, double value);
    // A row of the log met by the run: true when it is already in the log, and is not written.
    bool Met(TLogKind kind);
    // The rows met so far belong to records that are done.
    void RecordDone();
    // The next commit keeps a failed batch and puts the resume point at the record in work, whose
    // rows met so far are then ahead of it.
    void ResumeAtRecordInWork() { atRecordInWork_ = true; }
    // The batch commits, with the resume point after every row met (rows of held destination
    // writes are met as they settle, after their records are done) or at the record in work.
    void Committed();
    // The batch went back, the resume point stays; kept[kind] of its rows were written all the same.
    void RolledBack(const int kept[2]);
    // Whether the counts differ from the repository's; Write stores them (inside the caller's
    // transaction).
    bool Changed() const;
    void Write(DbConnection &repository);
    // Whether the repository holds the counts as Write would leave them.
    bool IsStored(DbConnection &repository) const;
    // A resume that takes a point further on than the repository's has passed every such row:
    // removes the counts (inside the caller's transaction).
    void Forget(DbConnection &repository);

private:
    void writeCount(DbConnection &repository, int kind, int count) const;

    qint64 jobCode_ = 0;
    int runSeq_ = 0;
    bool started_ = false;
    int ahead_[2] = {0, 0};     // rows already in the log from the resume point
    int stored_[2] = {0, 0};    // as the repository holds it
    int met_[2] = {0, 0};       // rows met since the resume point
    int atRecord_[2] = {0, 0};  // of them, by records that are done
    bool atRecordInWork_ = false;
};

} // namespace vx::server
