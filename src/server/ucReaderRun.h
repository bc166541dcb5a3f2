#pragma once
// TReaderRun: what the three record readers (query, file, plug-in) share for one configuration:
// the batch of transactions with its commit points, the destination writes of one record, the
// preparation and finishing of file and plug-in destinations, and the failure handling.
//
// Commit point: statistics, resume point and journal bounds are queued as repository writes;
// the source-side writes and the destination commit first, the repository last (Tdm_Main's
// batch). On a failure inside a batch the reader rolls the batch back when every destination
// can roll back (database tables under transaction control, text files whose body is cut back
// to its length at the last check-point when the job resumes) and keeps the last committed
// resume point; otherwise (outbound plug-ins, binary files, no transaction control, or a failed
// file header or footer, where every record is already written) it commits what was written
// and stores the failing record as the resume point, with the counts as they stood before that
// record, which the resumed run counts.
//
// Where every destination table lies in a database other than the repository, each commit point
// is also written into that database (TDestCommitPoint): under transaction control inside the
// batch's transaction, so that a crash between the two commits repeats no batch; without it
// after the batch's rows, so that a repository commit that fails for good repeats none either.
#include "server/ucEngineInternal.h"
#include "server/ucBodyCheckPoint.h"
#include "server/ucDestCommitPoint.h"

#include <QSet>
#include <optional>
#include <array>
#include <memory>
#include <vector>

namespace vx::server {

class TAcceptedInsert;

class TReaderRun {
public:
    TReaderRun(TEngineJobContext &ctx, int cfgCode);
    ~TReaderRun();

    // Start: repository batch, destination transaction and identity switch, the source-side
    // transaction (query reader) .
    void Begin(bool sourceTransaction);
    // File and plug-in destinations: XML tables, text files (cut back to the check-point on a
    // resume), binary files, outbound plug-ins.
    void PrepareDestinations();
    // Writes the current record into every destination table.
    void WriteDestinations(const QString &srcKey1, const QString &srcKey2, const QString &srcKey3);
    // Counts a loaded record and, when it passed the rules, writes it into every destination
    // table.
    void TakeRecord(bool passed, const QString &srcKey1 = QString(), const QString &srcKey2 = QString(),
                    const QString &srcKey3 = QString());
    // One more record done; a commit point when iCommitEvery records have been done.
    void RecordDone();
    // Headers, footers, XML files and bulk loads of file destinations.
    void FinishFileDestinations(bool bulkLoad);
    // Statistics, resume point, commit and identity switch off.
    void End();
    // Handles a failure as described above and raises it again with the same message.
    [[noreturn]] void Fail(const std::exception &e, const QString &key1, const QString &key2, const QString &key3,
                           bool fromQuery);

    // Every destination table whose count did not come back with its check-point sets its
    // iBodyRecCount.
    void SetBodyRecCount(int count);
    bool AllCopy() const;
    bool ResumeFromHdrFtr() const;
    // The connection for source-side statements beside a streamed source (header and footer
    // queries).
    SqlStatement &SourceSideQuery();

private:
    void commitPoint(bool betweenRecords = true);
    void writeCheckPoint();
    void writeDestCommitPoint();
    void beginBatch();
    void identity(const QString &onOff);
    bool canRollBack() const;
    // After a failed commit of a batch that cannot roll back: true when the repository connection
    // was lost and a new one wrote the batch's resume point.
    bool commitOnNewRepositoryConnection();
    // Whether the destination can hold the commit point (see above); creates its table there.
    bool prepareDestCommitPoint();
    void recordBodyLengths();
    void restoreBodyLengths();
    TBodyCheckPointEntry bodyEntry(const TbcImp_Dest_Tbl *t, qint64 length) const;
    void settleFinishedBody(const TbcImp_Dest_Tbl *t, bool resumed);
    // The file this run's export journal holds, if any: the commit after it was finished landed.
    std::optional<QString> journalledFile(const TbcImp_Dest_Tbl *t) const;
    void logAnsiReplacements(const TbcImp_Dest_Tbl *t);
    // The source, destination and table counts of the records done, kept when each is done.
    void keepDoneCounts();
    void restoreDoneCounts();

    TEngineJobContext &ctx_;
    int cfgCode_;
    bool batchOpen_ = false;
    bool sourceTransaction_ = false;
    bool destCommitPoint_ = false;
    TCommitLogTables destLogTables_;  // the tables in which the batch's log rows go beside the point
    std::unique_ptr<TAcceptedInsert> sourceSide_;
    std::unique_ptr<SqlStatement> sourceSideQuery_;
    QSet<const TbcImp_Dest_Tbl *> countRestored_;
    QSet<const TbcImp_Dest_Tbl *> journalledFiles_;
    QSet<const TbcImp_Dest_Tbl *> loadedFiles_;  // a resume joins these again, loaded already
    struct DoneCounts {
        int srcAcc = 0, srcRej = 0, destAcc = 0, destRej = 0;
        std::vector<std::array<int, 4>> tables;  // inserted, updated, deleted, rejected; in list order
    } doneCounts_;
};

} // namespace vx::server
