#pragma once
// ZREngineThd: runs one job from start to end on a thread of its own. The dispatcher creates it
// with a data module made for the job; the thread is created at once but waits behind a start
// latch, so that the dispatcher can set its CPU affinity and priority before it runs a single
// statement. Everything the job needs (connections, rule engine, application layer, data
// objects) is created on the engine thread itself, because a database connection belongs to
// the thread that opened it, and freed there before the thread ends.
//
// The stages of a job, recorded on the queue row (iStage) so that a suspended or failed job
// resumes where it stopped: 1 the template plug-in's start_process, 2 the before stored
// procedures, 3 the processing sequences, 4 the after stored procedures, 5 the template
// plug-in's end_process, 6 finalisation.
//
// The only inputs from other threads are the termination flag and the thread message that asks
// the job to suspend; the record loops look at them between batches.
#include "common/ucAppConstants.h"
#include "server/ucEngineContext.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/types.h>
#include <thread>

namespace vx {
class TExpression;
class TTemplateDLLInterface;
class TScripter;
}

namespace vx::server {

class Tdm_Main;
class TucApplication;
class TSequenceList;

// The thread message that suspends a job (the user message base 1024 + 258) and the first
// parameter that makes it one.
constexpr unsigned WM_SUSPEND_JOB = 1282;

// A thread's message queue: posted from any thread, taken by the owner.
class TThreadMessageQueue {
public:
    struct Message {
        unsigned msg = 0;
        quintptr wParam = 0;
        quintptr lParam = 0;
    };
    void Post(unsigned msg, quintptr wParam, quintptr lParam);
    // Takes the oldest message; false when there is none.
    bool Take(Message &out);
    int Count() const;

private:
    mutable std::mutex lock_;
    std::deque<Message> queue_;
};

// The queue row's values that the dispatcher hands to a new engine thread.
struct TEngineJob {
    QString wsPath;           // the program's folder, with a trailing separator
    double iJobCode = 0, iMainCode = 0, iVerNum = 0, iJobType = 0, iJobRunSeq = 0, iCallerJobID = 0;
    // The row's status when the dispatcher claimed it (the claim marks it "Waiting"); empty when
    // the job was not claimed from the queue.
    QString sPickedStatus;
    TThreadPriority ThdPrty = tpNormal;
    QString sUserID;
    // Folders of the server's settings the job's rules may open files in, besides the data
    // folders of Sys_Dir.
    QStringList lstRuleFileRoots;
};

class ZREngineThd {
public:
    // CreateImpThread: keeps the data module (unconnected: the engine thread connects it) and
    // creates the thread, which waits until Start().
    ZREngineThd(const TEngineJob &job, std::unique_ptr<Tdm_Main> dm);
    // Opens the latch when Start was never called (the thread then ends without work) and
    // waits for the thread.
    ~ZREngineThd();
    ZREngineThd(const ZREngineThd &) = delete;
    ZREngineThd &operator=(const ZREngineThd &) = delete;

    // Set before Start (the dispatcher's thread).
    void SetMachineName(const QString &pi_sMachineName) { ctx.sMachineName = pi_sMachineName; }
    void SetLog(const QString &sLogPath, const QString &sAppID)
    {
        ctx.sLogPath = sLogPath;
        ctx.sAppID = sAppID;
    }
    // The termination handler: runs on the engine thread when the job's work has ended and
    // everything it owned is freed.
    std::function<void(ZREngineThd *)> OnTerminate;
    // Stops an engine that waits for parallel jobs within a second (the service's stop flag).
    std::atomic<bool> *pServiceStop = nullptr;

    void Start();
    pthread_t Handle() const { return handle_; }
    pid_t ThreadId() const { return tid_; }

    // Any thread.
    void PostThreadMessage(unsigned msg, quintptr wParam, quintptr lParam);
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    bool Finished() const { return finished_.load(); }
    // The job has reached its completion: it finishes whatever it is told from here on.
    bool Completing() const { return completing_.load(); }
    // Waits until the thread has ended.
    void WaitFor();

    // Why the thread could not connect to the repository; empty when it could. Read once the
    // thread has ended: the dispatcher then gives the job's claim back.
    QString RepositoryFailure() const { return repositoryFailure_; }
    // Why the record of how the job ended (its status with the message row: "Error" or
    // "Suspended") did not reach the repository, the job's repository connection lost, say; empty
    // when it did, or when the job ended with nothing to record. JobFailure: the error that ended
    // the job. Read once the thread has ended: the dispatcher then records the end on its own
    // connection.
    QString StatusWriteFailure() const { return statusWriteFailure_; }
    QString JobFailure() const { return jobFailure_; }

    double JobCode() const { return job_.iJobCode; }
    const TEngineJob &Job() const { return job_; }

    // ---- The thread's work (engine thread; public for the tests that drive one stage) ----
    void Execute();
    bool RunJobStages();
    // Objects of the job: engine settings, rule engine, data objects, application layer,
    // reference lists (CreateImpThread's steps 3 to 8).
    void PrepareJob();
    void FreeJobResources();

    // Stages.
    void StartTemplatePlugIn();
    void RunBefore_StoredProc();
    bool Process_All_CFG();
    void RunAfter_StoredProc();
    void EndTemplatePlugIn();
    void FinaliseJob();

    // Engine settings (ReadEngineSettings), and the run log table when the settings ask for
    // one.
    void LoadEngineSettings();

    // Transactions and thread messages.
    void BeginDestTransaction();
    void BeginSourceTransaction();
    // Commits the job's open transactions (sources and destination, then the repository's
    // queued writes). Raises when a commit fails: a batch that did not reach its database must
    // not count as written.
    void CommitAll();
    void SetIdentityInsert(const QString &pi_sOnOff);
    // Takes at most one message; the suspend message raises "Suspended". A stop of the service
    // (termination flag) raises it too, so that a lost message cannot keep a job running.
    void ProcessThreadMessages();

    void AddLog(const QString &text);
    void WriteThreadLog();
    QString ThreadLogFileName() const;

    // The job's objects and state; the context is what the record readers work on.
    TEngineJobContext ctx;
    int iJobStage = 1;
    int iRefreshFileEvery = 50000;
    int iFlushFileEvery = 100;
    QString sEngineConfig;
    bool bQVJobLog = false;
    int iMaxLogErrors = 0;
    int iTemplatePlugin_JobCode = 0;
    QString sSrcEncoding, sENCODING_INFO, sDestEncoding;
    QStringList lstServerScripts;
    QStringList lstProcParamNames, lstProcParamTypes, lstProcParamValues;
    QString sAftLdRecScpts;

    Tdm_Main *DataModule() const { return ldm_Main_.get(); }
    TucApplication *Application() const { return uoApplication_.get(); }
    TExpression *Expression() const { return OExpression_.get(); }

private:
    void threadMain();
    void runScript(const QString &script);
    // Removes the job's commit point rows from a destination other than the repository (on
    // completion and on a fresh start).
    void removeDestCommitPoint();
    // Stages 2 and 4 for one side.
    void runStoredProc(bool source, bool before);
    void runTemplatePlugIn(bool start);
    // Drops the process plug-in adapter; true when a suspend request cancelled its call.
    bool dropTemplatePlugIn();
    // A failure before the application layer exists: a Sys_Log row and the row in "Error",
    // locked.
    void recordEarlyFailure(const QString &message);
    // Writes the end of a failed or suspended job (the message row and the row's status, then the
    // activity row); a status that cannot be written is kept for the dispatcher.
    void recordEnd(const QString &source, const std::exception &e, const QString &status, double mainCode,
                   double verNum);
    void keepStatusWriteFailure(const QString &jobError, const std::exception &writeError);
    // A job that ended in "Error" by any road sends the failure mail (once).
    void sendFailureMail();
    void prepareSequence();

    TEngineJob job_;
    std::unique_ptr<Tdm_Main> ldm_Main_;
    std::unique_ptr<TExpression> OExpression_;
    std::unique_ptr<TScripter> OScripter_;
    std::unique_ptr<TSequenceList> fSequence_;
    std::unique_ptr<TdcRejected> doRejected_;
    std::unique_ptr<TdcJobResume> doJobResumeInfo_;
    std::unique_ptr<TdcJobStats> doJobStats_;
    std::unique_ptr<TdcJobLog> doJobLog_;
    std::unique_ptr<TSrcFieldList> lstSrcFld_;
    std::unique_ptr<TDestTableList> lstDestTbl_;
    std::unique_ptr<Tdc_Cfg_Jnl> do_Cfg_Jnl_;
    std::unique_ptr<TucApplication> uoApplication_;
    std::unique_ptr<TTemplateDLLInterface> OTemplateDLLInterface_;
    // A suspend request reaches a running process plug-in call from the dispatcher's thread:
    // the adapter is made and dropped under this lock, and the request is remembered.
    std::mutex plugInLock_;
    bool plugInCancelled_ = false;
    // Set where the job's row is written "Error".
    bool endedInError_ = false;

    TThreadMessageQueue messages_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> completing_{false};
    QString repositoryFailure_;
    QString statusWriteFailure_, jobFailure_;
    std::mutex latchLock_;
    std::condition_variable latch_;
    bool started_ = false;
    bool released_ = false;
    pthread_t handle_{};
    std::atomic<pid_t> tid_{0};
    std::thread thread_;
};

// The processing sequences' SQL header with its placeholders filled: "@_JOBID" and
// "@_JOB_RUN_SEQ" (any letter case) by the numbers between single quotes, then the global
// variables by their values.
QString FillSqlHeader(const QString &header, double jobCode, double runSeq, const QStringList &globalVars);

// A stored procedure run marker as a number: "No", "Yes" and an empty text are -1.
int RunMarkerValue(const QString &marker);

} // namespace vx::server
