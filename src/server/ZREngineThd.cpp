// The engine thread: its life (latch, start, end), the job's objects, Execute and the stage
// driver. The stages themselves are in ZREngineStages.cpp and ZREngineSequences.cpp, the rule
// engine's set-up in expr/ucJobEngineSetup.cpp, transactions and thread messages in
// ZREngineMessages.cpp.
#include "server/ZREngineThd.h"

#include "common/ucDailyLog.h"
#include "common/ucJobRows.h"
#include "common/ucTemplateDLLInterface.h"
#include "expr/ucEngineTables.h"
#include "expr/ucUniCodeExpression.h"
#include "expr/ucUniCodeScripter.h"
#include "platform/vxError.h"
#include "server/DataClasses.h"
#include "server/dmMain.h"
#include "server/ucAffinityMap.h"
#include "server/ucApplication.h"
#include "server/ucDestCommitPoint.h"
#include "expr/ucJobEngineSetup.h"
#include "server/ucJobLog.h"
#include "server/ucSequenceList.h"

#include <QDateTime>
#include <exception>

namespace vx::server {

namespace {

QString Message(const std::exception &e)
{
    if (const auto *vxe = dynamic_cast<const EVxError *>(&e))
        return vxe->message();
    return QString::fromUtf8(e.what());
}

qint64 Code(double v)
{
    return qint64(v);
}

// Puts the totals of this run into the check-point record, which the completion copies to the
// job's queue and journal rows. The record itself only ever holds the sequence in progress and
// is cleared after each one; the statistics rows hold every sequence of the run, including
// those an earlier, interrupted attempt finished.
void LoadRunTotals(Tdm_Main &dm, TdcJobResume &r)
{
    const auto sums = [&](const char *sql) {
        SqlStatement &q = dm.qry_General();
        q.setSql(QString::fromLatin1(sql));
        q.setValue(u"iJobCode", Code(r.iJobCode));
        q.setValue(u"iJobRunSeq", r.iJobRunSeq);
        q.exec();
        std::pair<int, int> v{0, 0};
        if (q.next())
            v = {int(q.numberValue(0)), int(q.numberValue(1))};
        q.close();
        return v;
    };
    const auto src = sums("select coalesce(sum(iSourceCnt),0), coalesce(sum(iRejcted),0) from Sys_Jobs_SrcCnt\n"
                          "where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    const auto dest = sums("select coalesce(sum(iInserted),0)+coalesce(sum(iUpdated),0)+coalesce(sum(iDeleted),0), "
                           "coalesce(sum(iRejcted),0) from Sys_Jobs_DstCnt\n"
                           "where iJobCode=:iJobCode and iJobRunSeq=:iJobRunSeq");
    r.iSrcAccCnt = src.first;
    r.iSrcRejCnt = src.second;
    r.iDestAccCnt = dest.first;
    r.iDestRejCnt = dest.second;
}

} // namespace

// ---- Message queue ----

void TThreadMessageQueue::Post(unsigned msg, quintptr wParam, quintptr lParam)
{
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back({msg, wParam, lParam});
}

bool TThreadMessageQueue::Take(Message &out)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (queue_.empty())
        return false;
    out = queue_.front();
    queue_.pop_front();
    return true;
}

int TThreadMessageQueue::Count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return int(queue_.size());
}

// ---- Life of the thread ----

ZREngineThd::ZREngineThd(const TEngineJob &job, std::unique_ptr<Tdm_Main> dm)
    : job_(job), ldm_Main_(std::move(dm))
{
    ctx.iJobCode = job.iJobCode;
    ctx.iMainCode = job.iMainCode;
    ctx.iVerNum = job.iVerNum;
    ctx.iJobType = int(job.iJobType);
    ctx.iJobRunSeq = job.iJobRunSeq;
    ctx.iCallerJobID = job.iCallerJobID;
    ctx.wsPath = job.wsPath;
    ctx.ldm_Main = ldm_Main_.get();
    ctx.pTerminated = &terminated_;
    ctx.ProcessThreadMessages = [this] { ProcessThreadMessages(); };

    thread_ = std::thread([this] { threadMain(); });
    handle_ = thread_.native_handle();
    // The kernel id is known once the thread runs; the dispatcher needs it for the priority
    // before the latch opens.
    std::unique_lock<std::mutex> guard(latchLock_);
    latch_.wait(guard, [this] { return tid_.load() != 0; });
}

ZREngineThd::~ZREngineThd()
{
    {
        std::lock_guard<std::mutex> guard(latchLock_);
        if (!started_)
            terminated_.store(true);
        released_ = true;
    }
    latch_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ZREngineThd::Start()
{
    {
        std::lock_guard<std::mutex> guard(latchLock_);
        started_ = true;
        released_ = true;
    }
    latch_.notify_all();
}

void ZREngineThd::WaitFor()
{
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void ZREngineThd::PostThreadMessage(unsigned msg, quintptr wParam, quintptr lParam)
{
    messages_.Post(msg, wParam, lParam);
    // The engine thread reads its messages between records; while it waits in a process
    // plug-in's call the plug-in is asked to end that call.
    if (msg == WM_SUSPEND_JOB) {
        std::lock_guard<std::mutex> guard(plugInLock_);
        if (OTemplateDLLInterface_)
            plugInCancelled_ = OTemplateDLLInterface_->cancel_process();
    }
}

void ZREngineThd::threadMain()
{
    {
        std::unique_lock<std::mutex> guard(latchLock_);
        tid_.store(CurrentThreadId());
        latch_.notify_all();
        latch_.wait(guard, [this] { return released_; });
    }
    // A thread stopped before it began does no work, but still frees what it was given.
    if (!Terminated())
        Execute();
    else
        FreeJobResources();
    finished_.store(true);
    if (OnTerminate)
        OnTerminate(this);
}

// ---- Thread log ----

void ZREngineThd::AddLog(const QString &text)
{
    ctx.lstLog << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + text;
}

QString ZREngineThd::ThreadLogFileName() const
{
    return "JobID_" + QString::number(Code(job_.iJobCode));
}

void ZREngineThd::WriteThreadLog()
{
    if (ctx.lstLog.isEmpty() || ctx.sLogPath.isEmpty())
        return;
    try {
        WriteLogFile(ThreadLogFileName(), ctx.sMachineName, ctx.sLogPath, ctx.sAppID, ctx.lstLog);
    } catch (const std::exception &) {
        // A log folder that cannot be written must not fail the job; the lines wait for the
        // next write, a bounded number of them.
        if (ctx.lstLog.size() > 5000)
            ctx.lstLog.clear();
    }
}

// ---- The job's objects ----

void ZREngineThd::PrepareJob()
{
    Tdm_Main &dm = *ldm_Main_;
    dm.PlaceStage = ctx.PlaceStage;
    fSequence_ = std::make_unique<TSequenceList>();
    LoadEngineSettings();

    TJobEngineSetup setup;
    setup.jobId = job_.iJobCode;
    setup.userName = job_.sUserID;
    setup.engineConfig = sEngineConfig;
    setup.extraFileRoots = job_.lstRuleFileRoots;
    OExpression_ = CreateJobEngine(dm.Main(), setup);
    OScripter_ = std::make_unique<TScripter>(OExpression_.get());

    lstSrcFld_ = std::make_unique<TSrcFieldList>();
    lstDestTbl_ = std::make_unique<TDestTableList>();
    doRejected_ = std::make_unique<TdcRejected>();
    doJobResumeInfo_ = std::make_unique<TdcJobResume>();
    doJobStats_ = std::make_unique<TdcJobStats>();
    doJobLog_ = std::make_unique<TdcJobLog>(&dm, job_.iMainCode, job_.iVerNum, bQVJobLog);
    doJobLog_->iJobCode = job_.iJobCode;
    doJobLog_->SetJobRunSeq(int(job_.iJobRunSeq));

    uoApplication_ = std::make_unique<TucApplication>(OExpression_.get(), doJobResumeInfo_.get(), &dm,
                                                      lstSrcFld_.get(), fSequence_.get(), doJobLog_.get(),
                                                      iRefreshFileEvery, iFlushFileEvery);
    uoApplication_->sMachineName = ctx.sMachineName;
    uoApplication_->iJobRunSeq = int(job_.iJobRunSeq);
    uoApplication_->pStopRequested = &terminated_;
    doJobResumeInfo_->iJobCode = job_.iJobCode;
    doJobResumeInfo_->iJobRunSeq = int(job_.iJobRunSeq);
    doJobResumeInfo_->iCfgCode = 0;
    uoApplication_->ResetResumeInfo();

    ctx.uoApplication = uoApplication_.get();
    ctx.OExpression = OExpression_.get();
    ctx.doJobResumeInfo = doJobResumeInfo_.get();
    ctx.doJobStats = doJobStats_.get();
    ctx.doRejected = doRejected_.get();
    ctx.doJobLog = doJobLog_.get();
    ctx.lstSrcFld = lstSrcFld_.get();
    ctx.lstDestTbl = lstDestTbl_.get();
    ctx.RunAfterLoadScript = [this] { runScript(sAftLdRecScpts); };

    LoadReferenceLists(*OExpression_, dm.Main());
}

void ZREngineThd::LoadEngineSettings()
{
    Tdm_Main &dm = *ldm_Main_;
    const TEngineSettings settings = ReadEngineSettings(dm.Main());
    iRefreshFileEvery = settings.iRefreshFileEvery;
    iFlushFileEvery = settings.iFlushFileEvery;
    sEngineConfig = settings.sEngineConfig;
    bQVJobLog = settings.bQVJobLog;
    if (!bQVJobLog)
        return;
    try {
        const QString table = JobLogTableName(ctx.iMainCode, ctx.iVerNum);
        if (!dm.TableExist(table))
            dm.CreateJobLog(table);
    } catch (const std::exception &) {
        // The run log is optional: a job whose log table cannot be made runs without it.
    }
}

void ZREngineThd::FreeJobResources()
{
    try {
        fSequence_.reset();
    } catch (...) {
    }
    try {
        if (ldm_Main_ && ldm_Main_->bConnected)
            CommitAll();
    } catch (...) {
    }
    try {
        ctx.CloseSourceQueries();
        if (lstSrcFld_)
            ClearSourceFields(ctx);
        if (lstDestTbl_)
            ClearDestTables(ctx);
        ctx.do_Cfg_Jnl = nullptr;
        do_Cfg_Jnl_.reset();
        {
            std::lock_guard<std::mutex> guard(plugInLock_);
            OTemplateDLLInterface_.reset();
        }
        ctx.uoApplication = nullptr;
        uoApplication_.reset();
        ctx.lstSrcFld = nullptr;
        ctx.lstDestTbl = nullptr;
        lstSrcFld_.reset();
        lstDestTbl_.reset();
        ctx.doRejected = nullptr;
        ctx.doJobStats = nullptr;
        ctx.doJobResumeInfo = nullptr;
        ctx.doJobLog = nullptr;
        doRejected_.reset();
        doJobStats_.reset();
        doJobResumeInfo_.reset();
        doJobLog_.reset();
        ctx.OExpression = nullptr;
        ctx.RunAfterLoadScript = nullptr;
        OScripter_.reset();
        OExpression_.reset();
        ctx.ldm_Main = nullptr;
        ldm_Main_.reset();
    } catch (...) {
    }
}

void ZREngineThd::sendFailureMail()
{
    if (!endedInError_ || !uoApplication_)
        return;
    try {
        // A step that fails after the job's completion was written finds its row gone to the
        // journal: the job stands "Completed" and its success mail is out, so no failure mail.
        SqlStatement q(ldm_Main_->Main());
        q.setSql("select sStatus from Sys_Jobs_Que where iJobCode=:iJobCode");
        q.setValue(u"iJobCode", Code(job_.iJobCode));
        q.exec();
        if (!q.next() || q.value(0).toString() != QLatin1String("Error"))
            return;
        q.close();
        uoApplication_->SendFailureEmailOnce(job_.iJobCode);
    } catch (const std::exception &) {
        // The job's status and log rows are written; a mail that cannot be prepared is lost.
    }
}

void ZREngineThd::recordEarlyFailure(const QString &message)
{
    endedInError_ = true;
    if (uoApplication_) {
        const EVxError e(message);
        uoApplication_->Log_ErrMsg(QStringLiteral("[Engine.Execute]: "), e, job_.iJobCode, QStringLiteral("Error"));
        return;
    }
    Tdm_Main &dm = *ldm_Main_;
    dm.Main().inOwnTransaction([&] {
        SqlStatement &q = dm.qry_General();
        q.setSql("insert into Sys_Log (iJobCode,iJobRunSeq,sUser,sProcSvr,sMsgType,sMsg,sModule) \n"
                 "Values(:iJobCode,:iJobRunSeq,:sUser,:sProcSvr,:sMsgType,:sMsg,:sModule) ");
        q.setValue(u"iJobCode", Code(job_.iJobCode));
        q.setValue(u"iJobRunSeq", Code(job_.iJobRunSeq));
        q.setValue(u"sUser", QStringLiteral("Service"));
        q.setValue(u"sProcSvr", ctx.sMachineName);
        q.setValue(u"sMsgType", QStringLiteral("Error"));
        q.setValue(u"sMsg", ("[Engine.Execute]: " + message).left(1000));
        q.setValue(u"sModule", QStringLiteral("Service"));
        q.exec();
        SqlStatement &u = dm.qry_General2();
        u.setSql("update Sys_Jobs_Que set sStatus=:sStatus,iLocked=:iLocked,dtProcCompleted="
                 + dm.Main().dialect().currentTimestamp() + " where iJobCode=:iJobCode");
        u.setValue(u"sStatus", QStringLiteral("Error"));
        u.setValue(u"iLocked", 1);
        u.setValue(u"iJobCode", Code(job_.iJobCode));
        u.exec();
    });
}

void ZREngineThd::recordEnd(const QString &source, const std::exception &e, const QString &status, double mainCode,
                            double verNum)
{
    try {
        uoApplication_->Log_ErrMsg(source, e, job_.iJobCode, status);
    } catch (const std::exception &w) {
        keepStatusWriteFailure(Message(e), w);
        return;
    }
    try {
        uoApplication_->Insert_Imp_Log(status, mainCode, verNum, job_.iJobCode);
    } catch (...) {
    }
}

void ZREngineThd::keepStatusWriteFailure(const QString &jobError, const std::exception &writeError)
{
    jobFailure_ = jobError;
    statusWriteFailure_ = Message(writeError).trimmed();
    if (statusWriteFailure_.isEmpty())
        statusWriteFailure_ = QStringLiteral("The repository refused the write");
    AddLog(":> The job's status could not be written: " + statusWriteFailure_);
}

// ---- Execute ----

void ZREngineThd::Execute()
{
    Tdm_Main &dm = *ldm_Main_;
    dm.CountJobSteps();
    try {
        dm.ConnectToDB();
    } catch (const std::exception &e) {
        // Without its repository the job cannot even record its failure: the dispatcher, which
        // holds a connection of its own, gives the claim back when the thread has ended.
        repositoryFailure_ = Message(e);
        if (repositoryFailure_.isEmpty())
            repositoryFailure_ = QStringLiteral("The repository cannot be reached");
        FreeJobResources();
        Terminate();
        return;
    }
    try {
        PrepareJob();
    } catch (const std::exception &e) {
        try {
            recordEarlyFailure(Message(e));
        } catch (const std::exception &w) {
            keepStatusWriteFailure(Message(e), w);
        }
        sendFailureMail();
        WriteThreadLog();
        FreeJobResources();
        Terminate();
        return;
    }

    bool xmlStaged = false;
    TucApplication &app = *uoApplication_;
    try {
        dm.Open_tables(job_.iMainCode, job_.iVerNum);
        app.sRulesTrgOn = dm.qry_IMP_MAIN.Text("sRulesTrgOn");
        ctx.sRulesTrgOn = app.sRulesTrgOn;

        if (!dm.Set_Src_DB(job_.iJobCode, job_.iJobRunSeq, job_.wsPath) || !dm.Set_Dest_DB(job_.iJobCode, job_.iJobRunSeq)) {
            app.Log_DebugMsg(QStringLiteral("Can’t connect to the source or destination database."), job_.iJobCode,
                             QStringLiteral("Error"));
            endedInError_ = true;
            app.Update_Jobs_Que_Error(job_.iJobCode);
        } else {
            app.bSimulation = dm.qry_IMP_MAIN.Text("sWhatIf") == QLatin1String("Yes");
            SetSourceType(ctx);

            SqlStatement &q = dm.qry_General();
            q.setSql("select * from Sys_ErrorsSet where iErrorSetCode=:iErrorSetCode");
            q.setValue(u"iErrorSetCode", dm.qry_IMP_MAIN.Integer("iErrorSetCode"));
            q.exec();
            if (q.next()) {
                iMaxLogErrors = int(q.numberValue(QStringLiteral("iMaxErrors")));
                app.iMaxLogErrors = iMaxLogErrors;
            }
            q.close();

            AddLog(QStringLiteral(":> Debug point : 3"));
            if (int(ctx.TemplateType) >= 9)
                throw EVxError(QStringLiteral("Invalid source template"));

            bool mayRun = true;
            if (job_.iJobType != 0 && job_.iCallerJobID == 0)
                mayRun = app.CanMainJobRun(job_.iJobCode, true);
            else if (job_.iCallerJobID > 0)
                mayRun = app.CanMainJobRun(job_.iJobCode, false);

            // A job removed from the queue after the dispatcher claimed it has no row to mark:
            // it ends here, before any stage reads a source or writes a destination.
            const bool queued = mayRun && app.Update_Jobs_Que_Waiting(job_.iJobCode, job_.sPickedStatus);
            if (mayRun && !queued)
                AddLog(":> Job " + QString::number(Code(job_.iJobCode)) + " has left the queue: not run");
            if (queued) {
                // The row's run sequence may have moved on with the status.
                job_.iJobRunSeq = app.iJobRunSeq;
                ctx.iJobRunSeq = app.iJobRunSeq;
                dm.iJobRunSeq = app.iJobRunSeq;
                doJobLog_->SetJobRunSeq(app.iJobRunSeq);
                if (!app.CheckIFHastoWait(job_.iJobCode))
                    throw EVxError(QStringLiteral("Maximum waiting time for parallel jobs has been reached"));
                if (job_.iCallerJobID > 0)
                    app.CanMainJobRun(job_.iJobCode, true);
                app.Update_Jobs_Que_InProgress(job_.iJobCode);
                CreateXmlSourceTables(ctx);
                xmlStaged = true;
                if (RunJobStages())
                    app.UpdateJobHastoWaitToZero(job_.iJobCode);
                DropXmlSourceTables(ctx);
                xmlStaged = false;
            }
        }
    } catch (const std::exception &e) {
        endedInError_ = true;
        double mainCode = 0, verNum = 0;
        try {
            mainCode = dm.qry_IMP_MAIN.Number("iMainCode");
            verNum = dm.qry_IMP_MAIN.Number("iVerNum");
        } catch (...) {
        }
        recordEnd(QStringLiteral("[Engine.Execute]: "), e, QStringLiteral("Error"), mainCode, verNum);
        AddLog(":> " + Message(e));
        if (xmlStaged)
            DropXmlSourceTables(ctx);
    }
    sendFailureMail();
    WriteThreadLog();
    FreeJobResources();
    Terminate();
}

// ---- Stage driver ----

bool ZREngineThd::RunJobStages()
{
    Tdm_Main &dm = *ldm_Main_;
    TucApplication &app = *uoApplication_;
    const double mainCode = dm.qry_IMP_MAIN.Number("iMainCode");
    const double verNum = dm.qry_IMP_MAIN.Number("iVerNum");
    try {
        ctx.iCommitEvery = int(dm.qry_IMP_DEST.Integer("iCommitEvery"));
        dm.qry_Imp_Cfg.First();
        if (app.isResume()) {
            ctx.bFirstAftResume = true;
            ctx.bResumed = true;
            app.Insert_Imp_Log(QStringLiteral("Resume"), mainCode, verNum, job_.iJobCode);
            if (app.bResumeFromDestination)
                AddLog(":> Resume point taken from the destination: sequence "
                       + QString::number(doJobResumeInfo_->iCfgSeq) + ", record "
                       + QString::number(doJobResumeInfo_->iResumeSrcCnt));
        } else {
            // A fresh start forgets any commit point an earlier attempt of the job left behind.
            removeDestCommitPoint();
            app.Insert_Resume_Job(job_.iJobCode, 0, 0);
            app.Update_Insert_Resume_Job_Seq();
            app.Insert_Imp_Log(QStringLiteral("Start"), mainCode, verNum, job_.iJobCode);
        }
        iJobStage = app.GetJobStage(job_.iJobCode);
        // A stage outside 1 to 6 would run nothing and leave the job "In Progress" for good.
        if (iJobStage < 1 || iJobStage > 6)
            throw EVxError("Invalid job stage " + QString::number(iJobStage));

        struct Stage {
            int number;
            const char *line;
            std::function<void()> run;
        };
        const Stage stages[] = {
            {1, ":> <StartTemplatePlugIn>", [this] { StartTemplatePlugIn(); }},
            {2, ":> <RunBefore_StoredProc>", [this] { RunBefore_StoredProc(); }},
            {3, ":> <Process_All_CFG>", [this] { Process_All_CFG(); }},
            {4, ":> <RunAfter_StoredProc>", [this] { RunAfter_StoredProc(); }},
            {5, ":> <EndTemplatePlugIn>", [this] { EndTemplatePlugIn(); }},
            {6, ":> <Finalise Job>", [this] { FinaliseJob(); }},
        };
        for (const Stage &s : stages) {
            AddLog(QString::fromUtf8(s.line));
            if (iJobStage == s.number)
                s.run();
        }
        WriteThreadLog();
        return true;
    } catch (const std::exception &e) {
        const QString msg = Message(e);
        const bool suspended = msg == QLatin1String("Suspended");
        const QString status = suspended ? QStringLiteral("Suspended") : QStringLiteral("Error");
        endedInError_ = endedInError_ || !suspended;
        try {
            // The readers leave no batch open; whatever a stage left queued is dropped with
            // its uncommitted destination work.
            if (dm.InBatch())
                dm.RollbackBatch();
            else if (dm.HasDestination() && dm.Destination().inTransaction())
                dm.Destination().rollback();
        } catch (...) {
        }
        recordEnd(QStringLiteral("[Process]: "), e, status, mainCode, verNum);
        AddLog(suspended ? QStringLiteral(":> Job Suspended") : ":> " + msg);
        AddLog(":> Check point : " + QString::number(ctx.iDebugPosition));
        WriteThreadLog();
        return false;
    }
}

void ZREngineThd::FinaliseJob()
{
    Tdm_Main &dm = *ldm_Main_;
    TucApplication &app = *uoApplication_;
    completing_.store(true);
    // The completion's repository writes land together or not at all: a job whose connection
    // dies among them stays at this stage, marked "Error", and a resume does only this stage
    // instead of running the finished ones again or leaving its row locked for good. The run
    // log's line alone may be refused without undoing the completion: the job's work is done,
    // and a resume would meet the same refusal. A refusal that cost the connection or the
    // transaction itself undoes it all.
    std::exception_ptr logRefusal;
    dm.Main().inOwnTransaction([&] {
        app.SetJobStage(job_.iJobCode, 1);
        LoadRunTotals(dm, *doJobResumeInfo_);
        app.Update_Jobs_Que_Complete(job_.iJobType, job_.iJobCode);
        app.Delete_Resume_Job_info(job_.iJobCode);
        app.Delete_Resume_Job_Seq(job_.iJobCode);
        const double mainCode = dm.qry_IMP_MAIN.Number("iMainCode");
        const double verNum = dm.qry_IMP_MAIN.Number("iVerNum");
        const bool logged = dm.Main().tryGuarded([&] {
            try {
                app.Insert_Imp_Log(QStringLiteral("Completed"), mainCode, verNum, job_.iJobCode);
            } catch (...) {
                logRefusal = std::current_exception();
                throw;
            }
        });
        if (!logged && (dm.Main().connectionLost() || dm.Main().transactionTakenBack()))
            std::rethrow_exception(logRefusal);
        const bool hasNext = dm.qry_IMP_MAIN.Number("iNextiImpCode") > 0;
        if (job_.iJobType == 0) {
            if (hasNext)
                app.UnlockNextJob(mainCode, verNum, job_.iJobCode);
        } else if (job_.iCallerJobID >= 0) {
            if (hasNext)
                app.UnlockNextJob(mainCode, verNum, job_.iJobCode);
            else
                app.UnlockMainJob(job_.iJobCode, job_.iCallerJobID);
        }
    });
    // The job is complete from here on: nothing that fails after the commit may mark it otherwise.
    if (logRefusal) {
        QString text = "The run log did not take the job's \"Completed\" line: ";
        try {
            std::rethrow_exception(logRefusal);
        } catch (const std::exception &e) {
            text += Message(e);
        }
        AddLog(":> " + text);
        try {
            app.Log_Msg(job_.iJobCode, text);
        } catch (const std::exception &e) {
            AddLog(":> " + Message(e));
        }
    }
    try {
        app.SendSuccessEmail(job_.iJobCode);
    } catch (const std::exception &e) {
        AddLog(":> The success mail could not be sent: " + Message(e));
    }
    // Only a resume of the loading stage reads the destination's commit point.
    removeDestCommitPoint();
    iJobStage = 1;
}

void ZREngineThd::removeDestCommitPoint()
{
    Tdm_Main &dm = *ldm_Main_;
    if (!dm.HasDestination() || dm.DestinationIsRepository())
        return;
    try {
        TDestCommitPoint::Remove(dm.Destination(), Code(job_.iJobCode));
    } catch (const std::exception &e) {
        // The job is complete all the same; a row left behind is never read again, as a later
        // run of the job has another run sequence, and goes when that run completes.
        AddLog(":> Commit point not removed from the destination: " + Message(e));
    }
}

void ZREngineThd::runScript(const QString &script)
{
    if (script.trimmed().isEmpty())
        return;
    OScripter_->SetScripts(script);
    OScripter_->Run();
}

} // namespace vx::server
