#pragma once
// One run of one job as the Job Details window follows it, without widgets: the run's row
// (read by its key), the source and destination counts and the resume rows as datasets the
// window's grids show, the state of the window's commands, the poll, the suspend and resume
// requests and the elapsed time. A run in the queue is polled; a journal run is read once.
#include "ucJobRunReference.h"

#include "client/common/ucQueryDataSet.h"
#include "common/ucRowSet.h"
#include "common/vxSqlStatement.h"

#include <QDateTime>
#include <functional>
#include <memory>

namespace vx::client {

struct TJobDetailsCommands {
    bool suspend = false;
    bool resume = false;
    bool configuration = false;
    // The destination grid's "Output Files": only for destinations without connection settings.
    bool outputFiles = true;
    // "Rejected " (both menus), "Output Files" and "Database Errors" need source rows.
    bool runMenus = true;
};

class TJobRunMonitor {
public:
    enum class TRefresh {
        Shown,      // the run's rows were read
        LeftQueue,  // the run's queue row has gone: LeftQueueText() says how it ended
    };

    // `userId` and `machineName` go into the request and job log rows.
    TJobRunMonitor(DbConnection &db, const TJobRunReference &run, const QString &userId, const QString &machineName);
    ~TJobRunMonitor();
    // The datasets' writers point into the object: it stays where it was made.
    TJobRunMonitor(const TJobRunMonitor &) = delete;
    TJobRunMonitor &operator=(const TJobRunMonitor &) = delete;

    // Reads the run for the first time and sets the commands as the window shows them. A
    // reference holding only the job code takes the run, template and version from the job's
    // queue row. Raises EVxError for a run that cannot be found, and the database's errors.
    TRefresh Open();
    // Reads the run again (each poll and at opening). A job still waiting as run 0 is followed
    // into run 1. Raises the database's errors.
    TRefresh RefreshDetails();

    // Writes a suspension request (a pending one stays as it is) and the "Suspend" log row.
    void Suspend(const QDateTime &now);
    // Unlocks the queue row so that a processing server takes the job up again, and writes the
    // "UnLock" log row.
    void Resume();

    const TJobRunReference &Reference() const { return run_; }
    bool IsJournal() const { return run_.IsJournal(); }
    // The run's row as the latest refresh read it (the header).
    const TRowSet &Run() const { return row_; }
    // The status when the window opened and the status of the latest refresh.
    const QString &sStatus() const { return sStatus_; }
    const QString &sJobStatus() const { return sJobStatus_; }
    const TJobDetailsCommands &Commands() const { return commands_; }
    bool bDBSrc() const { return bDBSrc_; }
    bool bDBDest() const { return bDBDest_; }
    // An immediate job (iJobType 0) has no active period to show.
    bool HidesActivePeriod() const;
    // The text shown when the run has left the queue: "Job was completed successfully" for a
    // run journaled as "Completed"; otherwise the status it left with.
    const QString &LeftQueueText() const { return leftQueueText_; }

    TQueryDataSet &SourceCounts() { return *srcCnt_; }
    TQueryDataSet &DestinationCounts() { return *dstCnt_; }
    // The two count grids are linked by sequence: the destination counts go to the first row
    // of the source's current sequence, and the source counts to the destination's. Moves made
    // by one link do not set off the other, so a destination row chosen stays chosen.
    void FollowSourceSequence();
    void FollowDestinationSequence();
    // The opener's list (the queue query it shares with this window), reopened and left on this
    // run, or on its end when the run is not listed; an inactive list stays closed. Queue mode
    // only: each poll does it.
    void MoveQueueList(TQueryDataSet &list) const;
    TQueryDataSet &ResumeInformation() { return *resume_; }
    // The template's connection rows (IMP_SRC, IMP_DEST) that "Configuration" edits; open in
    // queue mode. A row posted there is kept until SaveConnectionRows writes both in one short
    // transaction.
    TQueryDataSet &ConnectionRows(bool source) { return source ? *impSrc_ : *impDest_; }
    void SaveConnectionRows();

    // The status line's elapsed time at `now`; empty when the run has no start or no
    // completion time.
    QString ElapsedTime(const QDateTime &now) const;
    static QString ElapsedTimeText(const QDateTime &started, const QDateTime &completed);

    // The source and destination database types whose connection settings this window opens.
    static bool IsSourceWithSettings(const QString &dbType);
    static bool IsDestinationWithSettings(const QString &dbType);

private:
    bool readRun();
    void resolveReference();
    void setDBFlags();
    void setCommandsFromRun();
    void readLeftQueueText();
    void insertJobLog(const QString &activity, bool withRunSeq);
    void openCounts();
    void followSequence(TQueryDataSet &from, TQueryDataSet &to);

    DbConnection &db_;
    TJobRunReference run_;
    QString userId_, machineName_;
    TRowSet row_;
    QString sStatus_, sJobStatus_, leftQueueText_;
    bool bDBSrc_ = false, bDBDest_ = false;
    TJobDetailsCommands commands_;
    std::unique_ptr<TQueryDataSet> srcCnt_, dstCnt_, resume_, impSrc_, impDest_;
    // Per connection row: the row as it was before its first unsaved post (empty: none).
    struct TPendingRow {
        bool posted = false;
        QVariantList before;
        std::function<void(TQueryDataSet &, const QVariantList &)> write;
    };
    TPendingRow pendingSrc_, pendingDest_;
    bool linking_ = false;
};

} // namespace vx::client
