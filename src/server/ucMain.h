#pragma once
// Tuc_Main: the processing server's job dispatcher. The service's poll loop calls it on the
// service thread: in each cycle it may claim the next queued job assigned to this server, create
// the job's engine thread with a data module of its own, pin the thread to its cores, set its
// priority and start it; and it carries out the suspend requests written for this server's
// running jobs. It keeps the list of running engine threads, which each thread's termination
// handler updates, and the dispatcher's text log.
//
// The dispatcher owns the thread objects only so that it can wait for them: each job's own
// objects belong to its engine thread. A thread that has ended is dropped from the list by its
// termination handler and joined by the next call on the service thread.
#include "common/vxSqlStatement.h"
#include "server/ZREngineThd.h"
#include "server/ucAffinityMap.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vx::server {

class Tdm_Main;

class Tuc_Main {
public:
    Tuc_Main(const QString &pi_sMachineName, const QString &pi_sLogPath, const QString &pi_sAppID);
    // Waits for the engine threads still running (the service suspended them first).
    ~Tuc_Main();
    Tuc_Main(const Tuc_Main &) = delete;
    Tuc_Main &operator=(const Tuc_Main &) = delete;

    void SetConfig(const QString &pi_sLogPath, const QString &pi_sAppID);
    // The shared data module of the service thread (queue, suspend requests, logs).
    void SetDataModule(Tdm_Main *dm) { dm_ = dm; }
    // Makes the data module of each new job (unconnected: its engine thread connects it).
    using DataModuleFactory = std::function<std::unique_ptr<Tdm_Main>()>;
    void SetDataModuleFactory(DataModuleFactory factory) { factory_ = std::move(factory); }
    // The program's folder with a trailing separator, handed to every engine thread.
    QString wsAppPath;
    // Folders of the settings the rules of every job may open files in (see TEngineJob).
    QStringList lstRuleFileRoots;
    // Tests: new threads are listed but wait behind their latch until ReleaseHeldThreads.
    bool bHoldThreads = false;
    void ReleaseHeldThreads();
    // Tests: runs in Suspend_Job between the look at the job's thread and the write that marks
    // the job suspended.
    std::function<void(qint64)> BeforeSuspendWrite;

    // Affinity set-up for the cores the server was started on (see CallingThreadCores);
    // applies the server mask to the calling thread, which the engine threads inherit.
    void SetupAffinity(int64_t startCores);
    QString ProcessAffinityText() const;

    // Claims and starts the next job of this server, if any; always true.
    bool Preccess_Svc();
    // Suspends one running job; false when it has no thread here, is completing or has been
    // suspended already. bServiceStopping records the suspension as the service's own, so
    // that the service takes the job up again when it starts (see ResumeStopSuspendedJobs).
    bool Suspend_Job(qint64 pi_iJobID, bool bServiceStopping = false);
    // The service is stopping: every running job is suspended as the service's own.
    bool Suspend_AllJobs();
    bool Suspend_Requests();
    // Records the stop of a running job: its row's status (only while the job is this server's
    // and not completed), a Sys_Imp_Log and a Sys_Log row. True when the row was changed.
    bool Log_ErrMsg(qint64 pi_iJobCode, const QString &pi_sJobStatus, bool bServiceStopping = false);
    // Unlocks this server's jobs that its service suspended when it stopped (and nobody
    // suspended since), so that the poll loop resumes them from their resume points. Returns
    // their codes.
    QList<qint64> ResumeStopSuspendedJobs();
    // Who a suspension by the stopping service is recorded as (Sys_Suspend_Job.sSubmitedBy).
    static const QString StopSuspender;
    void UnLock_Job(qint64 pi_iJobID);

    // The termination handler of every engine thread (runs on that thread).
    void JobThreadTerminated(ZREngineThd *Sender);

    // Running jobs (entries of the thread list).
    int ThreadCount() const;
    QList<qint64> RunningJobs() const;
    // Joins the threads that have ended.
    void ReapFinished();
    // Waits until every engine thread has ended.
    void WaitForAll();
    // The cores a running job's helper thread gets: the job's own when they are several, else a
    // core the map shows free, counted in the map until the hold is dropped; none when no core
    // is free or the job does not run here.
    TStageCores StageCores(qint64 jobCode);
    // The affinity map and the job texts, for the status row and tests.
    QString CurrentJobsAffinityMap() const;
    QString JobAffinity(qint64 jobCode) const;
    // Writes the dispatcher's pending log lines.
    void WriteLog();
    void AddLog(const QString &line);

private:
    struct Entry {
        qint64 jobCode = 0;
        std::unique_ptr<ZREngineThd> thread;
        QString affinity;
        bool suspended = false;  // told to suspend: told once only
    };
    bool claim(qint64 jobCode, const QString &status);
    void prepareClaimRelease(SqlStatement &q, qint64 jobCode, qint64 runSeq, const QString &status);
    // A Sys_Log error row written by the service.
    void insertServiceLog(SqlStatement &q, qint64 jobCode, qint64 runSeq, const QString &message);
    // The end of a job that its engine thread could not record, which the dispatcher writes on
    // its own connection: the claim given back (the thread could not reach the repository) or the
    // job marked "Error" (the thread could not write its status; see
    // ZREngineThd::StatusWriteFailure). Kept and written again each cycle while the write fails,
    // until it goes through or finds the row moved on.
    struct UnwrittenEnd {
        enum Kind { ReleaseClaim, MarkError } kind;
        qint64 jobCode = 0, runSeq = 0, mainCode = 0, verNum = 0;
        QString cause;
        QString pickedStatus;  // ReleaseClaim: the status the row had when it was claimed
    };
    static UnwrittenEnd unwrittenEnd(const ZREngineThd &thread);
    // True when done: written, or left because the row has moved on.
    bool writeEnd(const UnwrittenEnd &end);
    // Gives back the claim and logs why (see UnwrittenEnd).
    bool releaseClaim(const UnwrittenEnd &end);
    // Marks the job "Error" and logs why (see UnwrittenEnd), and sends the failure mail a job
    // ending in "Error" gets, which the job's thread could not.
    bool recordUnwrittenEnd(const UnwrittenEnd &end);
    void sendFailureMail(const UnwrittenEnd &end);
    // Posts the suspend message to the job's thread and sets its termination flag.
    void tellToSuspend(qint64 jobCode);
    void recordStopSuspension(qint64 jobCode);
    bool toldToSuspend(qint64 jobCode);
    void startThread(const TRowSet &row);
    Entry *find(qint64 jobCode);

    QString sMachineName_, sLogPath_, sAppID_;
    Tdm_Main *dm_ = nullptr;
    DataModuleFactory factory_;

    // Guards the thread list, the affinity map and the finished list: the engine threads'
    // termination handlers change them from their own threads.
    mutable QMutex lock_;
    std::vector<Entry> threads_;
    std::vector<std::unique_ptr<ZREngineThd>> finished_;
    std::vector<UnwrittenEnd> unwrittenEnds_;  // the service thread's alone
    TAffinityMap map_;
    QStringList lstLog_;
    bool priorityRefusedLogged_ = false;
};

} // namespace vx::server
