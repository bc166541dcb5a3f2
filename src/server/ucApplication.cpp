// TucApplication: construction and the life of the job's queue row (statuses, run sequence,
// stage, chains and parallel groups, the journal copy, the activity and message logs).
#include "ucApplication.h"

#include "common/ucDateRoutines.h"
#include "common/ucJobRows.h"
#include "common/ucTextRoutines.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"
#include "server/dmMain.h"

#include <QThread>
#include <cmath>

namespace vx::server {

namespace {

// Job and version codes travel as doubles. Rounding, not truncating, keeps a value such as
// 41.9999999 at 42 when it is bound as a key.
qint64 code(double v) { return qint64(std::llround(v)); }
QVariant now() { return QVariant(DateTimeToQDateTime(NowDateTime())); }

// EVxError carries its text as a QString, which is taken as it is; the what() of other exceptions
// is read as UTF-8.
QString errorText(const std::exception &e)
{
    const auto *vxe = dynamic_cast<const EVxError *>(&e);
    return vxe ? vxe->message() : QString::fromUtf8(e.what());
}

// Goes through the text of the value, so it does not matter whether the column arrives as an
// integer, a decimal or a string: "2.0" gives 2. Null-like blank text and text that is no number
// give 0.
int intValue(const QVariant &v)
{
    const QString t = TRowSet::VariantText(v).trimmed();
    return t.isEmpty() ? 0 : int(std::llround(t.toDouble()));
}

} // namespace

// The objects passed in are kept as plain pointers and are not freed here, so they must outlive
// this one; doRejected alone is created and owned. The engine may be null, in which case
// evaluating a mapping throws.
TucApplication::TucApplication(TExpression *pi_OExpression, TdcJobResume *pi_doJobResume, Tdm_Main *pi_dm_Main,
                               TSrcFieldList *pi_lstSrcFld, TSequenceList *pi_fSequence, TdcJobLog *pi_doJobLog,
                               int pi_iRefreshFileEvery, int pi_iFlushFileEvery)
    : ldm_Main(pi_dm_Main), lstSrcFld(pi_lstSrcFld), OExpression(pi_OExpression), doJobResumeInfo(pi_doJobResume),
      doJobLog(pi_doJobLog), doRejected(std::make_unique<TdcRejected>()), fSequence(pi_fSequence),
      iRefreshFileEvery(pi_iRefreshFileEvery), iFlushFileEvery(pi_iFlushFileEvery)
{
    sProcSvr_ = GetComputerNameUpper().trimmed();
}

TucApplication::~TucApplication() = default;

QString TucApplication::Eval(const QString &text, bool &isNull)
{
    if (!OExpression)
        throw EVxError("No expression engine for the job");
    // Reset before the call, so that a true left in a shared flag by an earlier evaluation cannot
    // pass for this one's result.
    isNull = false;
    return OExpression->ExecExpression(text, isNull);
}

// A mapping that only names a column (or another variable) is recognised once per field and
// then read from the variable store for each record rather than run as a rule.
static void compileMapping(TExpression *engine, TdcImp_Dest_Fld &f)
{
    if (!engine)
        throw EVxError("No expression engine for the job");
    // Compares buffers, not characters, which costs the same for a mapping of any length. mapText
    // shares the buffer of sFldMap and so keeps it alive; assigning or editing sFldMap gives it
    // another buffer and leads to a new compile. The engine is compared too, because mapNamed was
    // made by that engine.
    if (f.mapEngine != engine || !f.mapText.data_ptr().isSharedWith(f.sFldMap.data_ptr())) {
        f.mapNamed = engine->CompileNamed(f.sFldMap);
        f.mapText = f.sFldMap;
        f.mapEngine = engine;
    }
}

// False means the caller must take the value from EvalMapping. For a mapping that is a rule,
// neither utf8 nor isNull has been touched by then.
bool TucApplication::EvalMappingUtf8(TdcImp_Dest_Fld &f, QByteArrayView &utf8, bool &isNull)
{
    compileMapping(OExpression, f);
    if (!f.mapNamed) {
        f.bytesTaken = 0;  // a rule: its value is always a text
        return false;
    }
    isNull = false;
    return OExpression->ExecNamedUtf8(f.mapNamed, utf8, isNull);
}

// Gives the mapping's value as text by one of two ways: a plain name is read from the variable
// store through the compiled handle, anything else runs as a rule through Eval.
QString TucApplication::EvalMapping(TdcImp_Dest_Fld &f, bool &isNull)
{
    compileMapping(OExpression, f);
    if (!f.mapNamed)
        return Eval(f.sFldMap, isNull);
    isNull = false;
    return OExpression->ExecNamed(f.sFldMap, f.mapNamed, isNull);
}

// Reads the queue row under a lock, settles the run number and marks the row "Waiting", all in one
// transaction. It has to run before the log methods, which write the iJobRunSeq set here.
// pickedStatus is the status before the claim; when it is empty, the row's own status decides.
bool TucApplication::Update_Jobs_Que_Waiting(double pi_iJobCode, const QString &pickedStatus)
{
    DbConnection &conn = ldm_Main->Main();
    return conn.inOwnTransaction([&]() -> bool {
        // The row is locked from this read to the mark, as a client's removal locks it: either
        // the removal waits and then finds "Waiting", or this read finds the row gone.
        SqlStatement &q = ldm_Main->qry_General();
        q.setSql(conn.dialect().selectForUpdateSql(QStringLiteral("select * from Sys_Jobs_Que where iJobCode=:iJobCode")));
        q.setValue(u"iJobCode", code(pi_iJobCode));
        TRowSet row;
        row.Open(q);
        if (row.IsEmpty())
            return false;
        int seq = intValue(row.Value("iJobRunSeq"));
        // The dispatcher's claim has marked the row "Waiting": the run is numbered by the status
        // the row had when it was claimed.
        QString status = row.Text("sStatus");
        if (status == "Waiting" && !pickedStatus.isEmpty())
            status = pickedStatus;
        // A new run takes the next number; a resumed one keeps its own, unless it failed before
        // its first start got one.
        if (status == "Submitted" || status == "Standby" || seq < 1)
            seq += 1;
        // A job at run 3 that was "Submitted" or "Standby" becomes run 4; one picked with another
        // status stays at 3, and at 0 it becomes 1. The resume information and the expression
        // engine get the same number, so that all three agree on the run.
        iJobRunSeq = seq;
        if (doJobResumeInfo)
            doJobResumeInfo->iJobRunSeq = seq;
        if (OExpression)
            OExpression->iJobRunSeq = seq;
        SqlStatement &u = ldm_Main->qry_General();
        u.setSql("update Sys_Jobs_Que set iJobRunSeq=:iJobRunSeq,sStatus=:sStatus,dtProcStarted=:dtProcStarted,\n"
                 "dtProcCompleted=:dtProcCompleted where iJobCode=:iJobCode");
        u.setValue(u"iJobRunSeq", qint64(seq));
        u.setValue(u"sStatus", QStringLiteral("Waiting"));
        u.setValue(u"dtProcStarted", now());
        // Clears the end time of the previous run, which would otherwise stand beside the new
        // start time.
        u.setNull(u"dtProcCompleted");
        u.setValue(u"iJobCode", code(pi_iJobCode));
        u.exec();
        return u.rowsAffected() > 0;
    });
}

// Decides whether the main job may start while its parallel jobs from before may still be
// unfinished. The parallel jobs are the rows whose caller code is the negative of the main job's
// code: for job 42, those with -42. One of them "In Progress" or "Error" postpones the main job
// and gives false; otherwise they are unlocked if asked for, and the result is true.
bool TucApplication::CanMainJobRun(double pi_iJobCode, bool pi_bReleaseParallJobs)
{
    DbConnection &conn = ldm_Main->Main();
    return conn.inOwnTransaction([&]() -> bool {
        SqlStatement &q = ldm_Main->qry_General();
        q.setSql("select * from Sys_Jobs_Que where iJobCode=:iJobCode");
        q.setValue(u"iJobCode", code(pi_iJobCode));
        q.exec();
        WallClock nextRun;
        if (q.next())
            nextRun = q.wallClockValue(q.columnIndex("dtNextRunAt"));
        q.close();
        q.setSql("select * from Sys_Jobs_Que where ICALLERJOBCODE=:ICALLERJOBCODE");
        q.setValue(u"ICALLERJOBCODE", -code(pi_iJobCode));
        TRowSet prl;
        prl.Open(q);
        bool busy = false;
        for (prl.First(); !prl.Eof(); prl.Next()) {
            const QString s = prl.Text("sStatus");
            if (s == "In Progress" || s == "Error") {
                busy = true;
                break;
            }
        }
        if (busy) {
            SqlStatement &u = ldm_Main->qry_General();
            // The dispatcher's claim locked the row: the same update unlocks it, or the postponed
            // job never runs again.
            u.setSql("update Sys_Jobs_Que set DTNEXTRUNAT=:DTNEXTRUNAT ,sProcSvr=:sProcSvr ,iLocked=0 \nwhere iJobCode=:iJobCode");
            WallClock later = nextRun;
            if (!later.isNull()) {
                // Postpones by five minutes counted from the planned time, not from now. Date and
                // time are joined first so that midnight carries over: 23:58 becomes 00:03 of the
                // next day. A job without a planned time keeps none.
                const QDateTime t = QDateTime(later.date, later.time).addSecs(300);
                later = {t.date(), t.time()};
            }
            u.setWallClock(u"DTNEXTRUNAT", later);
            // Empties the server name along with the lock, so the postponed row no longer belongs
            // to this server.
            u.setValue(u"sProcSvr", QString(""));
            u.setValue(u"iJobCode", code(pi_iJobCode));
            u.exec();
            return false;
        }
        if (pi_bReleaseParallJobs && prl.RecordCount() > 0) {
            SqlStatement &u = ldm_Main->qry_General();
            u.setSql("update Sys_Jobs_Que set ILOCKED = 0 \nwhere ICALLERJOBCODE=:ICALLERJOBCODE");
            u.setValue(u"ICALLERJOBCODE", -code(pi_iJobCode));
            u.exec();
        }
        return true;
    });
}

// Waits until no row of this invoked job has iWaitforPrlJobs = 1; the parallel jobs clear their
// own rows through UpdateJobHastoWaitToZero. True means go on, at once if no flag was set to begin
// with; false means the longest wait has passed. A stopping service ends the wait with an
// exception.
bool TucApplication::CheckIFHastoWait(double pi_iJobCode)
{
    const auto armed = [&](int &maxWait) {
        SqlStatement &q = ldm_Main->qry_General();
        q.setSql("select * from Sys_Jobs_Que_Prl where iInvokedJobCode=:iInvokedJobCode and iWaitforPrlJobs = 1");
        q.setValue(u"iInvokedJobCode", code(pi_iJobCode));
        TRowSet rows;
        rows.Open(q);
        // With several rows, the limit comes from the row the set stands on after opening, not
        // from the largest value.
        if (!rows.IsEmpty())
            maxWait = int(rows.Integer("iMaxWaittime"));
        return !rows.IsEmpty();
    };
    int maxWait = 0;
    if (!armed(maxWait))
        return true;
    // The column counts minutes. With 1 minute and a poll of 10 seconds the loop looks at 0, 10,
    // 20, 30, 40 and 50 seconds and gives up at 60. A limit of 0 gives up before the first look in
    // the loop.
    const int limit = maxWait * 60;
    int elapsed = 0;
    for (;;) {
        if (elapsed >= limit)
            return false;
        int ignored = 0;
        if (!armed(ignored)) {
            DbConnection &conn = ldm_Main->Main();
            // Sets the flags again once all have been cleared, so that the next run of this job
            // finds them set and waits in its turn.
            conn.inOwnTransaction([&] {
                SqlStatement &u = ldm_Main->qry_General();
                u.setSql("update Sys_Jobs_Que_Prl set iWaitforPrlJobs = 1\nwhere iInvokedJobCode=:iInvokedJobCode");
                u.setValue(u"iInvokedJobCode", code(pi_iJobCode));
                u.exec();
            });
            return true;
        }
        // Sleep in one-second steps so that a stopping service is not held up for long.
        for (int s = 0; s < iWaitPollSeconds; ++s) {
            if (pStopRequested && pStopRequested->load())
                throw EVxError("The service is stopping");
            QThread::sleep(1);
        }
        // Counts the seconds slept, not the time spent in queries. iWaitPollSeconds must be above
        // 0, or elapsed would stand still and the limit would never be reached.
        elapsed += iWaitPollSeconds;
    }
}

// Replaces the start time written with "Waiting", so the row shows when processing began rather
// than when the job was taken.
void TucApplication::Update_Jobs_Que_InProgress(double pi_iJobCode)
{
    ldm_Main->Main().inOwnTransaction([&] {
        SqlStatement &u = ldm_Main->qry_General();
        u.setSql("update Sys_Jobs_Que set sStatus=:sStatus,dtProcStarted=:dtProcStarted,\n"
                 "dtProcCompleted=:dtProcCompleted where iJobCode=:iJobCode");
        u.setValue(u"sStatus", QStringLiteral("In Progress"));
        u.setValue(u"dtProcStarted", now());
        u.setNull(u"dtProcCompleted");
        u.setValue(u"iJobCode", code(pi_iJobCode));
        u.exec();
    });
}

// Gives 0 both for a job whose stage is empty and for one whose queue row is gone; a caller cannot
// tell the two apart.
int TucApplication::GetJobStage(double pi_iJobCode)
{
    SqlStatement &q = ldm_Main->qry_General();
    q.setSql("select * from Sys_Jobs_Que where iJobCode=:iJobCode");
    q.setValue(u"iJobCode", code(pi_iJobCode));
    q.exec();
    int stage = 0;
    if (q.next())
        stage = intValue(q.value(QStringLiteral("iStage")));
    q.close();
    return stage;
}

// A missing queue row is no error here: the update then changes nothing, and GetJobStage goes on
// giving 0.
void TucApplication::SetJobStage(double pi_iJobCode, int pi_iStage)
{
    ldm_Main->Main().inOwnTransaction([&] {
        SqlStatement &u = ldm_Main->qry_General();
        u.setSql("update Sys_Jobs_Que set iStage=:iStage\nwhere iJobCode=:iJobCode");
        u.setValue(u"iStage", pi_iStage);
        u.setValue(u"iJobCode", code(pi_iJobCode));
        u.exec();
    });
}

// Closes a successful run in one transaction, in a fixed order: the final status and counts, then
// the journal copy, then the removal or reset of the queue row. Copying earlier would miss the
// "Completed" values, and copying after the delete would find no row. doJobResumeInfo must be set,
// since the counts come from it.
void TucApplication::Update_Jobs_Que_Complete(double pi_iJobType, double pi_iJobCode)
{
    ldm_Main->Main().inOwnTransaction([&] {
        SqlStatement &u = ldm_Main->qry_General();
        u.setSql("update Sys_Jobs_Que set sStatus=:sStatus,dtProcCompleted=:dtProcCompleted,\n"
                 "iSrcRejCnt=:iSrcRejCnt,iSrcAccCnt=:iSrcAccCnt,iDestRejCnt=:iDestRejCnt,iDestAccCnt=:iDestAccCnt\n"
                 "where iJobCode=:iJobCode");
        u.setValue(u"sStatus", QStringLiteral("Completed"));
        u.setValue(u"dtProcCompleted", now());
        u.setValue(u"iSrcRejCnt", doJobResumeInfo->iSrcRejCnt);
        u.setValue(u"iSrcAccCnt", doJobResumeInfo->iSrcAccCnt);
        u.setValue(u"iDestRejCnt", doJobResumeInfo->iDestRejCnt);
        u.setValue(u"iDestAccCnt", doJobResumeInfo->iDestAccCnt);
        // The key comes from the resume information here and from the parameter in the later
        // steps; both must name the same job.
        u.setValue(u"iJobCode", code(doJobResumeInfo->iJobCode));
        u.exec();
        CopyJobToJournal(ldm_Main->Main(), code(pi_iJobCode));
        bool remove = true;
        // Job type 0 is removed without a look at the row. Other types are removed when their run
        // type is "Once" and are otherwise kept for another run.
        if (pi_iJobType != 0) {
            SqlStatement &q = ldm_Main->qry_General();
            q.setSql("select * from Sys_Jobs_Que where iJobCode=:iJobCode");
            q.setValue(u"iJobCode", code(pi_iJobCode));
            TRowSet row;
            row.Open(q);
            remove = row.Text("sRunType") == "Once";
        }
        SqlStatement &w = ldm_Main->qry_General();
        if (remove) {
            w.setSql("delete from Sys_Jobs_Que where iJobCode=:iJobCode");
        } else {
            // The kept row goes to "Standby", locked and without a server. That status makes
            // Update_Jobs_Que_Waiting give the next run a new number.
            w.setSql("update Sys_Jobs_Que set iCalculated= 0,iLocked=:iLocked,\n"
                     "sStatus=:sStatus,sProcSvr=:sProcSvr where iJobCode=:iJobCode");
            w.setValue(u"iLocked", 1);
            w.setValue(u"sStatus", QStringLiteral("Standby"));
            w.setValue(u"sProcSvr", QString(""));
        }
        w.setValue(u"iJobCode", code(pi_iJobCode));
        w.exec();
    });
}

// Marks the job failed and locks its row, so it does not run again until something clears iLocked.
void TucApplication::Update_Jobs_Que_Error(double pi_iJobCode)
{
    ldm_Main->Main().inOwnTransaction([&] {
        SqlStatement &u = ldm_Main->qry_General();
        u.setSql("update Sys_Jobs_Que set sStatus=:sStatus,dtProcCompleted=:dtProcCompleted,\n"
                 "iLocked =:iLocked where iJobCode=:iJobCode");
        u.setValue(u"sStatus", QStringLiteral("Error"));
        u.setValue(u"dtProcCompleted", now());
        u.setValue(u"iLocked", 1);
        u.setValue(u"iJobCode", code(pi_iJobCode));
        u.exec();
    });
    // Asked for after the status has been written: if that update throws, no mail goes out, and
    // trouble with the mail cannot undo the status.
    SendFailureEmailOnce(pi_iJobCode);
}

// Releases the jobs chained behind this one, found by its positive code as their caller. Parallel
// jobs carry the negative code, so they are not touched here; CanMainJobRun releases those.
void TucApplication::UnlockNextJob(double, double, double pi_jobID)
{
    ldm_Main->Main().inOwnTransaction([&] {
        SqlStatement &u = ldm_Main->qry_General();
        u.setSql("update Sys_Jobs_Que set iLocked=0 \nwhere iCallerJobCode=:iCallerJobCode");
        u.setValue(u"iCallerJobCode", QString::number(code(pi_jobID)));
        u.exec();
    });
}

// Unlocks the first job of a chain. A job without a caller is the head itself; for others the head
// is looked up through the chain text in sJobsList.
void TucApplication::UnlockMainJob(double pi_jobID, double pi_iCallerJobID)
{
    qint64 head = code(pi_jobID);
    if (pi_iCallerJobID != 0) {
        SqlStatement &q = ldm_Main->qry_General();
        q.setSql("select * from Sys_Jobs_Que where iJobCode=:iJobCode");
        q.setValue(u"iJobCode", code(pi_jobID));
        TRowSet row;
        row.Open(q);
        QStringList pieces;
        SplitText(row.Text("sJobsList"), '>', pieces);
        head = 0;
        // Walks the chain from its end and takes the nearest job that is still queued and has no
        // caller. For "10>11>12" it tries 12, 11, then 10, and stops at the first with
        // iCallerJobCode = 0. Pieces that are not numbers are passed over. If none fits, head
        // stays 0 and the update below addresses job code 0.
        for (int i = int(pieces.size()) - 1; i >= 0; --i) {
            bool ok = false;
            const qint64 candidate = pieces[i].trimmed().toLongLong(&ok);
            if (!ok)
                continue;
            SqlStatement &c = ldm_Main->qry_General();
            c.setSql("select * from Sys_Jobs_Que where iJobCode=:iJobCode\n and iCallerJobCode = 0");
            c.setValue(u"iJobCode", candidate);
            TRowSet found;
            found.Open(c);
            if (found.RecordCount() == 1) {
                head = candidate;
                break;
            }
        }
    }
    ldm_Main->Main().inOwnTransaction([&] {
        SqlStatement &u = ldm_Main->qry_General();
        u.setSql("update Sys_Jobs_Que set iLocked= 0 where iJobCode=:iJobCode");
        u.setValue(u"iJobCode", head);
        u.exec();
    });
}

// The other half of CheckIFHastoWait: a parallel job clears the flag in the rows that name it as
// iPrlJobCode, while the waiting job looks at the same table by iInvokedJobCode. The waiting job
// goes on when none of its rows is still set.
void TucApplication::UpdateJobHastoWaitToZero(double pi_iJobCode)
{
    ldm_Main->Main().inOwnTransaction([&] {
        SqlStatement &u = ldm_Main->qry_General();
        u.setSql("update Sys_Jobs_Que_Prl set iWaitforPrlJobs = 0\nwhere iPrlJobCode=:iPrlJobCode");
        u.setValue(u"iPrlJobCode", code(pi_iJobCode));
        u.exec();
    });
}

// Journals one activity of the job under the run number in iJobRunSeq, which
// Update_Jobs_Que_Waiting sets. Called before that, it would write the number the object held
// until then.
void TucApplication::Insert_Imp_Log(const QString &sActivity, double iMainCode, double iVerNum, double iJobCode)
{
    ldm_Main->Main().inOwnTransaction([&] {
        SqlStatement &u = ldm_Main->qry_General();
        u.setSql("Insert into Sys_Imp_Log (iMainCode,iVerNum,iJobCode,iJobRunSeq,sUser,sProcSvr,sActivity) \n"
                 "Values(:iMainCode,:iVerNum,:iJobCode,:iJobRunSeq,:sUser,:sProcSvr,:sActivity) ");
        u.setValue(u"iMainCode", code(iMainCode));
        u.setValue(u"iVerNum", code(iVerNum));
        u.setValue(u"iJobCode", code(iJobCode));
        u.setValue(u"iJobRunSeq", iJobRunSeq);
        u.setValue(u"sUser", QStringLiteral("Service"));
        u.setValue(u"sProcSvr", sProcSvr_);
        u.setValue(u"sActivity", sActivity);
        u.exec();
    });
}

// Writes the message and, when status is given, the job's new status in the same transaction, so a
// failed job does not change status without its log row. A status also sets the end time and locks
// the queue row; a null pointer leaves the queue row alone.
void TucApplication::WriteLogRow(double job, const QString &msgType, const QString &msg, const QString *status)
{
    ldm_Main->Main().inOwnTransaction([&] {
        SqlStatement &u = ldm_Main->qry_General();
        u.setSql("insert into Sys_Log (iJobCode,iJobRunSeq,sUser,sProcSvr,sMsgType,sMsg,sModule) \n"
                 "Values(:iJobCode,:iJobRunSeq,:sUser,:sProcSvr,:sMsgType,:sMsg,:sModule) ");
        u.setValue(u"iJobCode", code(job));
        u.setValue(u"iJobRunSeq", iJobRunSeq);
        u.setValue(u"sUser", QStringLiteral("Service"));
        u.setValue(u"sProcSvr", sProcSvr_);
        u.setValue(u"sMsgType", msgType);
        // The column holds 1024 characters; a longer message would lose the whole row.
        u.setValue(u"sMsg", msg.left(1024));
        u.setValue(u"sModule", QStringLiteral("Service"));
        u.exec();
        if (status) {
            SqlStatement &s = ldm_Main->qry_General();
            s.setSql("update Sys_Jobs_Que set sStatus=:sStatus,dtProcCompleted=:dtProcCompleted,\n"
                     "iLocked =:iLocked where iJobCode=:iJobCode");
            s.setValue(u"sStatus", *status);
            s.setValue(u"dtProcCompleted", now());
            s.setValue(u"iLocked", 1);
            s.setValue(u"iJobCode", code(job));
            s.exec();
        }
    });
}

// Logs the exception's text behind the caller's prefix and sets the job to the given status.
// Prefix and text together are cut to 1000 characters, below the limit of WriteLogRow. It sends no
// mail; Update_Jobs_Que_Error does that.
void TucApplication::Log_ErrMsg(const QString &sZivSrc, const std::exception &E, double iJobCode,
                                const QString &pi_sJobStatus)
{
    QString message = errorText(E);
    if (message.contains("The Microsoft Jet database engine"))
        message.remove("The Microsoft Jet database engine", Qt::CaseInsensitive);
    WriteLogRow(iJobCode, "Error", (sZivSrc + message).left(1000), &pi_sJobStatus);
}

// Despite its name this writes a row of type "Error" and changes the job's status, end time and
// lock just as Log_ErrMsg does. For a plain note that leaves the job alone there is Log_Msg.
void TucApplication::Log_DebugMsg(const QString &sZivSrc, double iJobCode, const QString &pi_sJobStatus)
{
    WriteLogRow(iJobCode, "Error", sZivSrc, &pi_sJobStatus);
}

void TucApplication::Log_Msg(double iJobCode, const QString &sMsg) { WriteLogRow(iJobCode, "Log", sMsg, nullptr); }

// Classes both ends of a configuration version as "DB" or "FILE" by their stored type, for example
// "DB -> FILE". The caller's query serves both lookups in turn, so whatever it held before is
// lost.
QString TucApplication::GetJobType(SqlStatement &pi_Qry, double pi_iMainCode, double pi_iVersionNo)
{
    const auto typeOf = [&](const QString &table) {
        pi_Qry.setSql("select * from " + table + " where iMainCode=:iMainCode and iVerNum=:iVerNum");
        pi_Qry.setValue(u"iMainCode", code(pi_iMainCode));
        pi_Qry.setValue(u"iVerNum", code(pi_iVersionNo));
        TRowSet row;
        row.Open(pi_Qry);
        return row.Text("sDBType");
    };
    const QString src = typeOf("Imp_Src");
    const QString dest = typeOf("Imp_Dest");
    // Names must match exactly, case included; a type in neither list counts as "FILE". The lists
    // differ on purpose of use: "Delimited", "Fixed-Length" and the XML types count as "DB" for a
    // source but as "FILE" for a destination, so "Delimited" at both ends gives "DB -> FILE".
    static const QStringList srcDb{"Oracle", "SQL Server", "Microsoft Access", "Delimited", "Fixed-Length",
                                   "XML-ADO-RS", "XML-RS", "DB2", "MySQL", "ODBC", "BigQuery"};
    static const QStringList destDb{"Oracle", "SQL Server", "Microsoft Access", "DB2", "MySQL", "ODBC", "BigQuery"};
    const bool srcFile = src == "File" || !srcDb.contains(src);
    const bool destFile = dest == "File" || !destDb.contains(dest);
    return QString(srcFile ? "FILE" : "DB") + " -> " + (destFile ? "FILE" : "DB");
}

} // namespace vx::server
