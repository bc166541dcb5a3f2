#include "server/ucMain.h"

#include "common/ucDailyLog.h"
#include "common/ucDateRoutines.h"
#include "common/ucFormatSettings.h"
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucApplication.h"
#include "server/ucEngineInternal.h"

#include <QMutexLocker>
#include <cmath>

namespace vx::server {

namespace {

const QString InProgress = QStringLiteral("In Progress");
const QString Completed = QStringLiteral("Completed");
const QString Waiting = QStringLiteral("Waiting");
// Lines kept for a later write while the log folder cannot be written.
constexpr int MaxPendingLines = 1000;

QString Stamp()
{
    const TFormatSettings fs = FormatSettingsDefaults();
    return FormatDateTimeText(fs.ShortDateFormat + " " + fs.LongTimeFormat, NowDateTime());
}

} // namespace

const QString Tuc_Main::StopSuspender = QStringLiteral("Service Stopped");

Tuc_Main::Tuc_Main(const QString &pi_sMachineName, const QString &pi_sLogPath, const QString &pi_sAppID)
    : sMachineName_(pi_sMachineName.trimmed().toUpper()), sLogPath_(pi_sLogPath), sAppID_(pi_sAppID)
{
}

Tuc_Main::~Tuc_Main()
{
    WaitForAll();
}

void Tuc_Main::SetConfig(const QString &pi_sLogPath, const QString &pi_sAppID)
{
    QMutexLocker guard(&lock_);
    sLogPath_ = pi_sLogPath;
    sAppID_ = pi_sAppID;
}

void Tuc_Main::SetupAffinity(int64_t startCores)
{
    QMutexLocker guard(&lock_);
    map_.SetupForCores(startCores);
    if (!SetProcessAffinity(map_.iServerAffinity()))
        lstLog_ << Stamp() + ":- Process CPU Affinity:[" + TrimLeadingZeros(map_.aProcessAffinity()) + "] Not Set !!!";
}

QString Tuc_Main::ProcessAffinityText() const
{
    QMutexLocker guard(&lock_);
    return map_.aProcessAffinity();
}

void Tuc_Main::AddLog(const QString &line)
{
    QMutexLocker guard(&lock_);
    lstLog_ << Stamp() + line;
}

void Tuc_Main::WriteLog()
{
    QMutexLocker guard(&lock_);
    if (lstLog_.isEmpty() || sLogPath_.isEmpty())
        return;
    try {
        WriteDailyLogFile(sMachineName_, sLogPath_, sAppID_, lstLog_);
    } catch (const std::exception &) {
        while (lstLog_.size() > MaxPendingLines)
            lstLog_.removeFirst();
    }
}

Tuc_Main::Entry *Tuc_Main::find(qint64 jobCode)
{
    for (Entry &e : threads_)
        if (e.jobCode == jobCode)
            return &e;
    return nullptr;
}

int Tuc_Main::ThreadCount() const
{
    QMutexLocker guard(&lock_);
    return int(threads_.size());
}

QList<qint64> Tuc_Main::RunningJobs() const
{
    QMutexLocker guard(&lock_);
    QList<qint64> jobs;
    for (const Entry &e : threads_)
        jobs << e.jobCode;
    return jobs;
}

QString Tuc_Main::CurrentJobsAffinityMap() const
{
    QMutexLocker guard(&lock_);
    return map_.aCurrentjobsAffinityMap();
}

QString Tuc_Main::JobAffinity(qint64 jobCode) const
{
    QMutexLocker guard(&lock_);
    for (const Entry &e : threads_)
        if (e.jobCode == jobCode)
            return e.affinity;
    return {};
}

// The claim is one conditional statement because two dispatchers (two servers given the same
// job by a stale assignment, or a restarted process) may poll at the same moment: only the one
// whose update changed the row runs the job.
// The claim marks the row "Waiting" with its lock, so that a process that ends before its engine
// has written anything leaves a row that its next start marks "Error" (see resetInterruptedJobs),
// not a locked row that nothing would ever take up. The status it had goes to the engine, which
// numbers the run by it.
bool Tuc_Main::claim(qint64 jobCode, const QString &status)
{
    SqlStatement &q = dm_->qry_General();
    q.setSql("update Sys_Jobs_Que set iLocked = 1, sStatus = :sWaiting where iJobCode=:iJobCode and iLocked=0 and "
             "sProcSvr=:sProcSvr and sStatus=:sStatus");
    q.setValue(u"sWaiting", Waiting);
    q.setValue(u"iJobCode", jobCode);
    q.setValue(u"sProcSvr", sMachineName_);
    q.setValue(u"sStatus", status);
    return dm_->Main().inOwnTransaction([&] {
        q.exec();
        return q.rowsAffected() == 1;
    });
}

// Gives a claim back: only a row still as the claim left it, with the status it had before.
void Tuc_Main::prepareClaimRelease(SqlStatement &q, qint64 jobCode, qint64 runSeq, const QString &status)
{
    q.setSql("update Sys_Jobs_Que set iLocked = 0, sStatus = :sStatus where iJobCode=:iJobCode and iLocked=1 and "
             "sProcSvr=:sProcSvr and sStatus=:sWaiting and iJobRunSeq=:iJobRunSeq");
    q.setValue(u"sStatus", status);
    q.setValue(u"iJobCode", jobCode);
    q.setValue(u"sProcSvr", sMachineName_);
    q.setValue(u"sWaiting", Waiting);
    q.setValue(u"iJobRunSeq", runSeq);
}

void Tuc_Main::insertServiceLog(SqlStatement &q, qint64 jobCode, qint64 runSeq, const QString &message)
{
    q.setSql("insert into Sys_Log (iJobCode,iJobRunSeq,sUser,sProcSvr,sMsgType,sMsg,sModule) "
             "Values(:iJobCode,:iJobRunSeq,:sUser,:sProcSvr,:sMsgType,:sMsg,:sModule) ");
    q.setValue(u"iJobCode", jobCode);
    q.setValue(u"iJobRunSeq", runSeq);
    q.setValue(u"sUser", QStringLiteral("Service"));
    q.setValue(u"sProcSvr", sMachineName_);
    q.setValue(u"sMsgType", QStringLiteral("Error"));
    q.setValue(u"sMsg", message.left(1000));
    q.setValue(u"sModule", QStringLiteral("Service"));
    q.exec();
}

Tuc_Main::UnwrittenEnd Tuc_Main::unwrittenEnd(const ZREngineThd &thread)
{
    UnwrittenEnd end;
    end.jobCode = std::llround(thread.JobCode());
    end.runSeq = std::llround(thread.Job().iJobRunSeq);
    end.mainCode = std::llround(thread.Job().iMainCode);
    end.verNum = std::llround(thread.Job().iVerNum);
    if (!thread.RepositoryFailure().isEmpty()) {
        end.kind = UnwrittenEnd::ReleaseClaim;
        end.pickedStatus = thread.Job().sPickedStatus;
        end.cause = "The job's engine could not connect to the repository: " + thread.RepositoryFailure();
        return end;
    }
    end.kind = UnwrittenEnd::MarkError;
    end.cause = "The job ended without its status written: " + thread.StatusWriteFailure();
    if (!thread.JobFailure().isEmpty() && thread.JobFailure() != thread.StatusWriteFailure())
        end.cause += "; the job had stopped on: " + thread.JobFailure();
    return end;
}

bool Tuc_Main::writeEnd(const UnwrittenEnd &end)
{
    return end.kind == UnwrittenEnd::ReleaseClaim ? releaseClaim(end) : recordUnwrittenEnd(end);
}

// One conditional statement: only a row still as the claim left it is unlocked, so that a later
// cycle picks the job up again.
bool Tuc_Main::releaseClaim(const UnwrittenEnd &end)
{
    bool released = false;
    try {
        dm_->Main().inOwnTransaction([&] {
            SqlStatement &q = dm_->qry_General();
            prepareClaimRelease(q, end.jobCode, end.runSeq, end.pickedStatus);
            q.exec();
            released = q.rowsAffected() == 1;
            insertServiceLog(q, end.jobCode, end.runSeq,
                             end.cause + (released ? "; the job waits for a later cycle" : ""));
        });
    } catch (const std::exception &e) {
        AddLog(":- Job#[" + QString::number(end.jobCode) + "] " + end.cause
               + "; its claim could not be given back: " + ErrorText(e) + "; tried again next cycle");
        return false;
    }
    AddLog(":- Job#[" + QString::number(end.jobCode) + "] " + end.cause
           + (released ? "; released for a later cycle" : "; the row has changed since, left as it is"));
    return true;
}

// A job whose engine lost its repository connection while it recorded how the job ended would
// keep the status its engine last wrote ("In Progress", locked) until the service reconnects,
// which it need not do for a connection of the job's. The dispatcher writes "Error", locked, as a
// reconnection does, on its own connection; the statement leaves a row that has reached an end
// meanwhile (completed, suspended by the dispatcher, failed) or is no longer this server's.
bool Tuc_Main::recordUnwrittenEnd(const UnwrittenEnd &end)
{
    bool marked = false;
    try {
        dm_->Main().inOwnTransaction([&] {
            SqlStatement &q = dm_->qry_General();
            q.setSql("update Sys_Jobs_Que set sStatus=:sStatus,dtProcCompleted=:dtProcCompleted,iLocked=1 "
                     "where iJobCode=:iJobCode and sProcSvr=:sProcSvr and sStatus not in (:sStatus1,:sStatus2,:sStatus3)");
            q.setValue(u"sStatus", QStringLiteral("Error"));
            q.setWallClock(u"dtProcCompleted", {QDate::currentDate(), QTime::currentTime()});
            q.setValue(u"iJobCode", end.jobCode);
            q.setValue(u"sProcSvr", sMachineName_);
            q.setValue(u"sStatus1", Completed);
            q.setValue(u"sStatus2", QStringLiteral("Error"));
            q.setValue(u"sStatus3", QStringLiteral("Suspended"));
            q.exec();
            marked = q.rowsAffected() == 1;
            if (marked)
                insertServiceLog(q, end.jobCode, end.runSeq, end.cause);
        });
    } catch (const std::exception &e) {
        AddLog(":- Job#[" + QString::number(end.jobCode) + "] " + end.cause + "; marking it Error failed too: "
               + ErrorText(e) + "; tried again next cycle");
        return false;
    }
    AddLog(":- Job#[" + QString::number(end.jobCode) + "] " + end.cause
           + (marked ? "; marked Error" : "; the row has reached an end since, left as it is"));
    if (marked) {
        // The log does not wait for the mail server.
        WriteLog();
        sendFailureMail(end);
    }
    return true;
}

void Tuc_Main::sendFailureMail(const UnwrittenEnd &end)
{
    try {
        SqlStatement &q = dm_->qry_General();
        q.setSql("select sName from IMP_MAIN where iMainCode=:iMainCode and iVerNum=:iVerNum");
        q.setValue(u"iMainCode", end.mainCode);
        q.setValue(u"iVerNum", end.verNum);
        q.exec();
        const QString name = q.next() ? q.value(0).toString() : QString();
        q.close();
        SendJobMail(dm_->Main(), sMachineName_, end.jobCode,
                    {name, QString::number(end.mainCode), QString::number(end.verNum)}, false);
    } catch (const std::exception &e) {
        AddLog(":- Job#[" + QString::number(end.jobCode) + "] The failure mail could not be prepared: " + ErrorText(e));
    }
}

void Tuc_Main::UnLock_Job(qint64 pi_iJobID)
{
    SqlStatement &q = dm_->qry_General();
    q.setSql("Update Sys_Jobs_Que set iLocked = 0 where iJobCode = :iJobCode");
    q.setValue(u"iJobCode", pi_iJobID);
    q.exec();
}

bool Tuc_Main::Preccess_Svc()
{
    ReapFinished();
    dm_->OpenJobsQueue(sMachineName_, InProgress, Completed, Waiting);
    const QList<qint64> running = RunningJobs();
    TRowSet &rows = dm_->qry_Sys_Jobs_Que;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const qint64 jobCode = rows.Integer("iJobCode");
        // A job that a live thread of this process holds is never started twice.
        if (running.contains(jobCode))
            continue;
        const QString status = rows.Text("sStatus");
        if (!claim(jobCode, status))
            continue;
        try {
            startThread(rows);
        } catch (...) {
            // Nothing runs the job: give the claim back so that a later cycle can.
            try {
                dm_->Main().inOwnTransaction([&] {
                    SqlStatement &q = dm_->qry_General();
                    prepareClaimRelease(q, jobCode, rows.Integer("iJobRunSeq"), status);
                    q.exec();
                });
            } catch (...) {
            }
            throw;
        }
        break;
    }
    return true;
}

void Tuc_Main::startThread(const TRowSet &row)
{
    TEngineJob job;
    job.wsPath = wsAppPath;
    job.lstRuleFileRoots = lstRuleFileRoots;
    job.iJobCode = row.Number("iJobCode");
    job.iMainCode = row.Number("iMainCode");
    job.iVerNum = row.Number("iVerNum");
    job.iJobType = row.Number("iJobType");
    job.iCallerJobID = row.Number("ICALLERJOBCODE");
    job.iJobRunSeq = row.Number("iJobRunSeq");
    job.sPickedStatus = row.Text("sStatus");
    const QString aJobAffinity = row.Text("sJobAffinity");
    const QString sThreadsPriority = row.Text("sThreadsPriority");
    job.ThdPrty = ThreadPriorityFromName(sThreadsPriority);
    job.sUserID = row.Text("SSUBMITEDBY");
    const qint64 jobCode = qint64(job.iJobCode);
    const QString key = QString::number(jobCode);

    std::unique_ptr<Tdm_Main> dm = factory_();
    auto thread = std::make_unique<ZREngineThd>(job, std::move(dm));
    ZREngineThd *t = thread.get();
    t->OnTerminate = [this](ZREngineThd *sender) { JobThreadTerminated(sender); };
    t->ctx.PlaceStage = [this, jobCode] { return StageCores(jobCode); };
    t->SetMachineName(sMachineName_);
    {
        QMutexLocker guard(&lock_);
        t->SetLog(sLogPath_, sAppID_);
        const QString cores = map_.JobCores(aJobAffinity);
        threads_.push_back({jobCode, std::move(thread), cores});
        const int64_t v = CoreTextValue(cores);
        if (map_.PinThread(t->Handle(), v))
            lstLog_ << Stamp() + ":- Job#[" + key + "] CPU Affinity:[" + TrimLeadingZeros(cores) + "]";
        else
            lstLog_ << Stamp() + ":- Job#[" + key + "]" + " CPU Affinity:[" + TrimLeadingZeros(cores) + "] Not Set !!!";
        lstLog_ << Stamp() + ":- Job#[" + key + "] CPU Processing Priority:[" + sThreadsPriority + "]";
        // Raising a thread above normal needs privileges; without them the thread runs at the
        // normal priority, and that is said once.
        if (!SetThreadNice(t->ThreadId(), ThreadNiceValue(job.ThdPrty)) && !priorityRefusedLogged_) {
            priorityRefusedLogged_ = true;
            lstLog_ << Stamp() + ":- Thread priorities cannot be raised without privileges; jobs run at normal priority";
        }
    }
    if (!bHoldThreads)
        t->Start();
    AddLog(":- Job#[" + key + (job.iJobType == 0 ? "] Started as Immediate Job" : "] Started as Scheduled Job"));
    WriteLog();
}

bool Tuc_Main::Suspend_Job(qint64 pi_iJobID, bool bServiceStopping)
{
    {
        QMutexLocker guard(&lock_);
        Entry *e = find(pi_iJobID);
        // A job already completing is not suspended (nor logged as terminated); one already told
        // keeps the first suspension's record.
        if (!e || e->suspended || e->thread->Finished() || e->thread->Completing())
            return false;
    }
    if (BeforeSuspendWrite)
        BeforeSuspendWrite(pi_iJobID);
    // The engine completes the job without the dispatcher's lock, so the look above can be
    // overtaken: the write itself decides, changing the row only while the job is not complete.
    // A write the repository refuses still tells the thread: the service stops when its
    // repository is gone, and waits for every job it has told.
    bool written = false;
    try {
        written = Log_ErrMsg(pi_iJobID, QStringLiteral("Suspended"), bServiceStopping);
    } catch (...) {
        tellToSuspend(pi_iJobID);
        throw;
    }
    if (!written)
        return false;
    tellToSuspend(pi_iJobID);
    AddLog(":- Job#[" + QString::number(pi_iJobID) + "] Suspended");
    WriteLog();
    return true;
}

void Tuc_Main::tellToSuspend(qint64 jobCode)
{
    QMutexLocker guard(&lock_);
    if (Entry *e = find(jobCode)) {
        e->thread->PostThreadMessage(WM_SUSPEND_JOB, WM_SUSPEND_JOB, WM_SUSPEND_JOB);
        e->thread->Terminate();
        e->suspended = true;
    }
}

bool Tuc_Main::Suspend_AllJobs()
{
    // Every thread is told, also when the repository cannot take the log rows of one.
    for (qint64 job : RunningJobs()) {
        try {
            Suspend_Job(job, true);
        } catch (const std::exception &) {
        }
    }
    return true;
}

bool Tuc_Main::Suspend_Requests()
{
    bool any = false;
    for (qint64 job : RunningJobs()) {
        dm_->OpenSuspendRequests(double(job));
        if (dm_->qry_Susp_Job.IsEmpty())
            continue;
        // Several pending requests for one job are one order: carried out once, all marked. So is
        // a request that comes while the job is still on its way to the stop it was told before:
        // left pending, it would suspend the job again as soon as somebody resumed it.
        const bool suspendedNow = Suspend_Job(job);
        if (suspendedNow || toldToSuspend(job)) {
            any = any || suspendedNow;
            SqlStatement &q = dm_->qry_General();
            q.setSql("update Sys_Suspend_Job set iExecuted = 1 where iJobCode=:iJobCode and iExecuted = 0");
            q.setValue(u"iJobCode", job);
            dm_->Main().inOwnTransaction([&] { q.exec(); });
        }
    }
    return any;
}

bool Tuc_Main::Log_ErrMsg(qint64 pi_iJobCode, const QString &pi_sJobStatus, bool bServiceStopping)
{
    DbConnection &conn = dm_->Main();
    return conn.inOwnTransaction([&] {
        SqlStatement &q = dm_->qry_General();
        // Check and write in one statement: a job that has completed meanwhile (its row removed,
        // or back in "Standby" without a server) keeps what its completion wrote.
        q.setSql("update Sys_Jobs_Que set sStatus=:sStatus,dtProcCompleted=:dtProcCompleted,"
                 "iLocked =:iLocked where iJobCode=:iJobCode and sProcSvr=:sProcSvr and sStatus<>:sCompleted");
        q.setValue(u"sStatus", pi_sJobStatus);
        q.setWallClock(u"dtProcCompleted", {QDate::currentDate(), QTime::currentTime()});
        q.setValue(u"iLocked", 1);
        q.setValue(u"iJobCode", pi_iJobCode);
        q.setValue(u"sProcSvr", sMachineName_);
        q.setValue(u"sCompleted", Completed);
        q.exec();
        if (q.rowsAffected() != 1)
            return false;

        q.setSql("select * from Sys_Jobs_Que where iJobCode=:iJobCode");
        q.setValue(u"iJobCode", pi_iJobCode);
        TRowSet row;
        row.Open(q);
        const qint64 runSeq = row.IsEmpty() ? 0 : row.Integer("iJobRunSeq");
        const qint64 mainCode = row.IsEmpty() ? 0 : row.Integer("iMainCode");
        const qint64 verNum = row.IsEmpty() ? 0 : row.Integer("iVerNum");

        q.setSql("Insert into Sys_Imp_Log (iMainCode,iVerNum,iJobCode,iJobRunSeq,sUser,sProcSvr,sActivity) "
                 "Values(:iMainCode,:iVerNum,:iJobCode,:iJobRunSeq,:sUser,:sProcSvr,:sActivity) ");
        q.setValue(u"iMainCode", mainCode);
        q.setValue(u"iVerNum", verNum);
        q.setValue(u"iJobCode", pi_iJobCode);
        q.setValue(u"iJobRunSeq", runSeq);
        q.setValue(u"sUser", QStringLiteral("Service"));
        q.setValue(u"sProcSvr", sMachineName_);
        q.setValue(u"sActivity", QStringLiteral("Suspend"));
        q.exec();

        insertServiceLog(q, pi_iJobCode, runSeq, QStringLiteral("Job was terminated!"));
        if (bServiceStopping)
            recordStopSuspension(pi_iJobCode);
        return true;
    });
}

// The job's suspend request row records who suspended it last: a request that somebody wrote
// and the server has not yet carried out is carried out now and stays theirs; otherwise the
// carried-out row (one per job, reused by every request) or a new one names the stopping service.
void Tuc_Main::recordStopSuspension(qint64 jobCode)
{
    SqlStatement &q = dm_->qry_General();
    q.setSql("update Sys_Suspend_Job set iExecuted = 1 where iJobCode=:iJobCode and iExecuted = 0");
    q.setValue(u"iJobCode", jobCode);
    q.exec();
    if (q.rowsAffected() > 0)
        return;
    q.setSql("update Sys_Suspend_Job set sSubmitedBy=:sSubmitedBy, dtSubmited=:dtSubmited "
             "where iJobCode=:iJobCode and iExecuted = 1");
    q.setValue(u"sSubmitedBy", StopSuspender);
    q.setWallClock(u"dtSubmited", {QDate::currentDate(), QTime::currentTime()});
    q.setValue(u"iJobCode", jobCode);
    q.exec();
    if (q.rowsAffected() > 0)
        return;
    // The three values bound above stay with the new text.
    q.setSql("insert into Sys_Suspend_Job (iJobCode, sSubmitedBy, dtSubmited, iExecuted) "
             "values (:iJobCode, :sSubmitedBy, :dtSubmited, 1)");
    q.exec();
}

QList<qint64> Tuc_Main::ResumeStopSuspendedJobs()
{
    SqlStatement &q = dm_->qry_General();
    q.setSql("select q.iJobCode from Sys_Jobs_Que q where q.sProcSvr=:sProcSvr and q.sStatus=:sStatus and q.iLocked=1 "
             "and exists (select 1 from Sys_Suspend_Job s where s.iJobCode=q.iJobCode and s.sSubmitedBy=:sStopped) "
             "and not exists (select 1 from Sys_Suspend_Job s where s.iJobCode=q.iJobCode and "
             "(s.sSubmitedBy<>:sStopped2 or s.iExecuted=0))");
    q.setValue(u"sProcSvr", sMachineName_);
    q.setValue(u"sStatus", QStringLiteral("Suspended"));
    q.setValue(u"sStopped", StopSuspender);
    q.setValue(u"sStopped2", StopSuspender);
    q.exec();
    QList<qint64> jobs;
    while (q.next())
        jobs << std::llround(q.numberValue(0));
    q.close();
    QList<qint64> resumed;
    for (qint64 job : jobs) {
        // Conditional: a person who changed the row meanwhile keeps their change.
        q.setSql("update Sys_Jobs_Que set iLocked = 0 where iJobCode=:iJobCode and sStatus=:sStatus and iLocked = 1");
        q.setValue(u"iJobCode", job);
        q.setValue(u"sStatus", QStringLiteral("Suspended"));
        const bool unlocked = dm_->Main().inOwnTransaction([&] {
            q.exec();
            return q.rowsAffected() == 1;
        });
        if (!unlocked)
            continue;
        resumed << job;
        AddLog(":- Job#[" + QString::number(job) + "] Suspended by the service's stop; taken up again");
    }
    WriteLog();
    return resumed;
}

bool Tuc_Main::toldToSuspend(qint64 jobCode)
{
    QMutexLocker guard(&lock_);
    const Entry *e = find(jobCode);
    return e && e->suspended;
}

TStageCores Tuc_Main::StageCores(qint64 jobCode)
{
    QMutexLocker guard(&lock_);
    const Entry *e = find(jobCode);
    if (!e)
        return {};
    // A job's own cores that its thread was refused left that thread on the server's cores: its
    // helper runs there too, never on a core outside them.
    int64_t own = CoreTextValue(e->affinity);
    if (own & ~map_.iServerAffinity())
        own = map_.iServerAffinity();
    if (__builtin_popcountll(uint64_t(own)) > 1)
        return {own, nullptr};
    // A second thread on the job's one core only slows the job: a free core, or none.
    const QString core = map_.FreeCore();
    const int64_t mask = CoreTextValue(core);
    if (mask == 0)
        return {};
    map_.UpdateCurrentjobsAffinityMap(core);
    return {mask, std::shared_ptr<void>(nullptr, [this, core](void *) {
                QMutexLocker releasing(&lock_);
                map_.ReleasejobsAffinityMap(core);
            })};
}

void Tuc_Main::JobThreadTerminated(ZREngineThd *Sender)
{
    QMutexLocker guard(&lock_);
    for (auto it = threads_.begin(); it != threads_.end(); ++it) {
        if (it->thread.get() != Sender)
            continue;
        const QString key = QString::number(it->jobCode);
        map_.ReleasejobsAffinityMap(it->affinity);
        lstLog_ << Stamp() + ":- Job#[" + key + "] Terminated";
        lstLog_ << Stamp() + ":- Current Jobs CPU Affinity:[" + TrimLeadingZeros(map_.aCurrentjobsAffinityMap()) + "]";
        // The thread cannot join itself: the service thread does it in its next cycle.
        finished_.push_back(std::move(it->thread));
        threads_.erase(it);
        break;
    }
}

void Tuc_Main::ReapFinished()
{
    std::vector<std::unique_ptr<ZREngineThd>> done;
    {
        QMutexLocker guard(&lock_);
        done.swap(finished_);
    }
    for (const auto &t : done) {
        t->WaitFor();
        if (!t->RepositoryFailure().isEmpty() || !t->StatusWriteFailure().isEmpty())
            unwrittenEnds_.push_back(unwrittenEnd(*t));
    }
    done.clear();
    if (dm_)
        std::erase_if(unwrittenEnds_, [this](const UnwrittenEnd &end) { return writeEnd(end); });
    WriteLog();
}

void Tuc_Main::ReleaseHeldThreads()
{
    QMutexLocker guard(&lock_);
    for (Entry &e : threads_)
        e.thread->Start();
}

void Tuc_Main::WaitForAll()
{
    ReleaseHeldThreads();
    for (;;) {
        ZREngineThd *t = nullptr;
        {
            QMutexLocker guard(&lock_);
            if (!threads_.empty())
                t = threads_.front().thread.get();
        }
        if (!t)
            break;
        t->WaitFor();
        // Its termination handler has moved it to the finished list by now.
    }
    ReapFinished();
}

} // namespace vx::server
