/*
 * Keeps a resumed run from logging twice the rows its predecessor already wrote. Start clears the
 * counts and Load fills them from the resume rows, so Start comes first. Met then numbers each row
 * as it occurs, Committed or RolledBack turns those numbers into a new count ahead, and Write
 * stores what changed.
 */
#include "server/ucLogAhead.h"

#include "common/vxSqlStatement.h"
#include "expr/ucSequenceFunctions.h"

#include <algorithm>

namespace vx::server {

namespace {

// No counter takes these names (CheckCheckPointCounterName refuses them).
const QString (&CountNames)[2] = kCheckPointLogCountNames;

} // namespace

bool TLogAhead::IsCountName(const QString &name) { return name == CountNames[0] || name == CountNames[1]; }

void TLogAhead::Start(qint64 jobCode, int runSeq)
{
    jobCode_ = jobCode;
    runSeq_ = runSeq;
    started_ = true;
    for (int k = 0; k < 2; ++k)
        ahead_[k] = stored_[k] = met_[k] = atRecord_[k] = 0;
}

// Setting both arrays makes a freshly loaded count read as unchanged. Negative values become 0,
// and other names are ignored.
void TLogAhead::Load(const QString &name, double value)
{
    for (int k = 0; k < 2; ++k)
        if (name == CountNames[k])
            ahead_[k] = stored_[k] = std::max(0, int(value));
}

// The row is counted before the comparison: with 2 rows ahead, the first two calls return true and
// the third false.
bool TLogAhead::Met(TLogKind kind)
{
    const int k = int(kind);
    met_[k] += 1;
    return met_[k] <= ahead_[k];
}

void TLogAhead::RecordDone()
{
    for (int k = 0; k < 2; ++k)
        atRecord_[k] = met_[k];
}

// With 5 rows ahead, 3 met and 2 of them by finished records, an ordinary commit leaves 5 - 3 = 2
// ahead. A commit that resumes at the record in work leaves max(5, 3) - 2 = 3, because that
// record's rows will be met again. The maximum covers both rows logged earlier and rows this run
// added.
void TLogAhead::Committed()
{
    for (int k = 0; k < 2; ++k) {
        ahead_[k] = atRecordInWork_ ? std::max(ahead_[k], met_[k]) - atRecord_[k] : std::max(ahead_[k] - met_[k], 0);
        met_[k] = atRecord_[k] = 0;
    }
    atRecordInWork_ = false;
}

// Met rows are not subtracted, since the next run repeats them from the same point: 2 ahead plus 3
// kept gives 5.
void TLogAhead::RolledBack(const int kept[2])
{
    for (int k = 0; k < 2; ++k) {
        ahead_[k] += kept[k];
        met_[k] = atRecord_[k] = 0;
    }
    atRecordInWork_ = false;
}

bool TLogAhead::Changed() const
{
    return started_ && (ahead_[0] != stored_[0] || ahead_[1] != stored_[1]);
}

void TLogAhead::Write(DbConnection &repository)
{
    if (!started_)
        return;
    for (int k = 0; k < 2; ++k) {
        if (ahead_[k] == stored_[k])
            continue;
        // stored_ follows only after this returns, so a write that throws leaves the count marked
        // as changed.
        writeCount(repository, k, ahead_[k]);
        stored_[k] = ahead_[k];
    }
}

bool TLogAhead::IsStored(DbConnection &repository) const
{
    if (!started_)
        return true;
    // A count without a row reads as 0, matching writeCount, which deletes the row for a zero
    // count.
    int held[2] = {0, 0};
    SqlStatement q(repository);
    q.setSql("select sSequenceName, iSequence from SysResumeJobsSeq\n"
             "where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq and sSequenceName in (:sName1, :sName2)");
    q.setValue(u"iJobCode", jobCode_);
    q.setValue(u"iJobRunSeq", runSeq_);
    q.setValue(u"sName1", CountNames[0]);
    q.setValue(u"sName2", CountNames[1]);
    q.exec();
    while (q.next())
        held[q.value(0).toString() == CountNames[0] ? 0 : 1] = std::max(0, int(q.numberValue(1)));
    return held[0] == ahead_[0] && held[1] == ahead_[1];
}

void TLogAhead::Forget(DbConnection &repository)
{
    if (!started_)
        return;
    // Both rows are deleted whatever stored_ says, and the counts in memory restart from zero.
    for (int k = 0; k < 2; ++k) {
        writeCount(repository, k, 0);
        ahead_[k] = stored_[k] = met_[k] = atRecord_[k] = 0;
    }
}

void TLogAhead::writeCount(DbConnection &repository, int kind, int count) const
{
    if (count > 0) {
        WriteResumeSequence(repository, jobCode_, runSeq_, CountNames[kind], double(count));
        return;
    }
    SqlStatement q(repository);
    q.setSql("delete from SysResumeJobsSeq\n"
             "where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq and sSequenceName=:sSequenceName");
    q.setValue(u"iJobCode", jobCode_);
    q.setValue(u"iJobRunSeq", runSeq_);
    q.setValue(u"sSequenceName", CountNames[kind]);
    q.exec();
}

void WriteResumeSequence(DbConnection &conn, qint64 job, int run, const QString &name, double value)
{
    SqlStatement u(conn);
    u.setSql("update SysResumeJobsSeq set iSequence=:iSequence\n"
             "where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq and sSequenceName=:sSequenceName");
    u.setValue(u"iSequence", value);
    u.setValue(u"iJobCode", job);
    u.setValue(u"iJobRunSeq", run);
    u.setValue(u"sSequenceName", name);
    u.exec();
    if (u.rowsAffected() > 0)
        return;
    // Reached only when the update matched no row, so an existing counter is not inserted a second
    // time.
    SqlStatement q(conn);
    q.setSql("Insert into SysResumeJobsSeq (iJobCode,iJobRunSeq,iSequence,sSequenceName) \n"
             "Values(:iJobCode,:iJobRunSeq,:iSequence,:sSequenceName) ");
    q.setValue(u"iJobCode", job);
    q.setValue(u"iJobRunSeq", run);
    q.setValue(u"iSequence", value);
    q.setValue(u"sSequenceName", name);
    q.exec();
}

} // namespace vx::server
