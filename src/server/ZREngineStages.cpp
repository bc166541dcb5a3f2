// Stages 1, 2, 4 and 5 of a job: the template's process plug-in before and after the job, and
// the before and after stored procedures of its source and destination.
#include "server/ZREngineThd.h"

#include "common/ucDBRoutines.h"
#include "common/ucTemplateDLLInterface.h"
#include "common/ucTextRoutines.h"
#include "platform/vxDynamicLibrary.h"
#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucApplication.h"

namespace vx::server {

namespace {

// Must stay in upper case, because the plug-in name is upper-cased before it is compared with
// this.
const QString ClonePathmereJob = QStringLiteral("CLONE_PATHMERE_JOB.DLL");

// An EVxError gives its own QString message; other exceptions are read from what() as UTF-8.
QString Message(const std::exception &e)
{
    if (const auto *vxe = dynamic_cast<const EVxError *>(&e))
        return vxe->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// Turns a journal marker into the number of the run that last executed the procedure. Blank, "No"
// and "Yes" give -1, which lies below any real run number, so the procedure is due. "7" gives 7;
// other text, including lower-case "no", throws.
int RunMarkerValue(const QString &marker)
{
    const QString m = marker.trimmed();
    if (m.isEmpty() || m == QLatin1String("No") || m == QLatin1String("Yes"))
        return -1;
    bool ok = false;
    const int v = m.toInt(&ok);
    if (!ok)
        throw EConvertError("'" + marker + "' is not a valid integer value");
    return v;
}

// ---- Process plug-in stages ----

QString TemplatePlugInConfigFile(const TEngineJobContext &ctx)
{
    // The name is joined to the folder as plain text, so separators of either kind, ".." and an
    // embedded NUL are refused first. An empty name passes and yields the folder path with its
    // trailing slash.
    const QString name = ctx.ldm_Main->qry_IMP_MAIN.Text("SBEFOREEXECONFIG").trimmed();
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")
        || name.contains(QChar(0)))
        throw EVxError("Invalid plug-in configuration file name: " + name);
    return ctx.wsPath + QStringLiteral("Template_Plug_Ins/") + name;
}

// Serves both plug-in stages. The name in sBeforeExe selects the built-in job copy, a library call
// or, when empty, nothing; in all three cases the stage then advances to 2 or 6. An exception
// leaves iJobStage as it was and is rethrown with a prefix naming the stage.
void ZREngineThd::runTemplatePlugIn(bool start)
{
    Tdm_Main &dm = *DataModule();
    const QString prefix = start ? QStringLiteral("[On Template Plug-in start_process]: ")
                                 : QStringLiteral("[On Template Plug-in end_process]: ");
    try {
        const QString name = dm.qry_IMP_MAIN.Text("sBeforeExe").trimmed();
        if (name.toUpper() == ClonePathmereJob) {
            // The job copy belongs to the start stage alone; at the end this name has no work and
            // only the stage moves.
            if (!start) {
                if (!dm.OpenPathmereConnection(JobCode()))
                    throw EVxError(QStringLiteral("Pathmere is not registered! "));
                CopyPathmereJobs(ctx);
            }
        } else if (!name.isEmpty()) {
            iTemplatePlugin_JobCode = int(JobCode());
            // The names come from the template row: each must be a bare file name inside the
            // plug-in folder.
            const QString folder = ctx.wsPath + QStringLiteral("Template_Plug_Ins");
            const QString dll = platform::ResolveLibraryInFolder(folder, name);
            const QString config = TemplatePlugInConfigFile(ctx);
            auto plugIn = std::make_unique<TTemplateDLLInterface>(
                iTemplatePlugin_JobCode, int(ctx.iJobRunSeq), dll, config, dm.qry_IMP_SRC.Text("sDBType"),
                dm.qry_IMP_DEST.Text("sDBType"), dm.sSrcDirPath, dm.sDestDirPath, 1000);
            // The raw pointer is taken before the move below, which leaves plugIn empty.
            TTemplateDLLInterface *call = plugIn.get();
            {
                // The lock covers only the hand-over of the object and the reset of the flag.
                // Holding it through start_process or end_process would make another thread that
                // needs plugInLock_ wait for the whole call.
                std::lock_guard<std::mutex> guard(plugInLock_);
                OTemplateDLLInterface_ = std::move(plugIn);
                plugInCancelled_ = false;
            }
            if (start)
                call->start_process();
            else
                call->end_process();
            dropTemplatePlugIn();
        }
        const int next = start ? 2 : 6;
        Application()->SetJobStage(JobCode(), next);
        iJobStage = next;
    } catch (const std::exception &e) {
        // A call the suspend request ended is a suspension (the stage runs again on resume).
        if (dropTemplatePlugIn())
            throw EVxError(QStringLiteral("Suspended"));
        throw EVxError(prefix + Message(e));
    }
}

// Destroys the plug-in object and reads and clears the cancel flag under one lock, so a
// cancellation is reported once and does not carry into the next call. Only the error path uses
// the result.
bool ZREngineThd::dropTemplatePlugIn()
{
    std::lock_guard<std::mutex> guard(plugInLock_);
    OTemplateDLLInterface_.reset();
    const bool cancelled = plugInCancelled_;
    plugInCancelled_ = false;
    return cancelled;
}

void ZREngineThd::StartTemplatePlugIn()
{
    runTemplatePlugIn(true);
}

void ZREngineThd::EndTemplatePlugIn()
{
    runTemplatePlugIn(false);
}

// ---- Stored-procedure stages ----

void ZREngineThd::runStoredProc(bool source, bool before)
{
    Tdm_Main &dm = *DataModule();
    const QString side = source ? QStringLiteral("Src") : QStringLiteral("Dest");
    const QString when = before ? QStringLiteral("Before") : QStringLiteral("After");
    // Gives column names such as sSrcBeforeRun and sDestAfterValue, so the journal row holds a
    // separate marker and value for each of the four procedures.
    const QString markerCol = "s" + side + when + "Run";
    const QString valueCol = "s" + side + when + "Value";
    TRowSet &tpl = source ? dm.qry_IMP_SRC : dm.qry_IMP_DEST;

    SqlStatement &q = dm.qry_General();
    q.setSql("select * from Sys_Proc_Jnl where iJobCode=:iJobCode");
    q.setValue(u"iJobCode", qint64(JobCode()));
    TRowSet jnl;
    jnl.Open(q);
    const bool hasRow = !jnl.IsEmpty();

    // A job without its journal row runs the procedure as if the row held the default markers,
    // and writes no marker.
    const int marker = hasRow ? RunMarkerValue(jnl.Text(markerCol)) : -1;
    // The lists are members shared by all four calls, so they are emptied first. Without a journal
    // row they stay empty and the procedure gets no parameters.
    lstProcParamNames.clear();
    lstProcParamTypes.clear();
    lstProcParamValues.clear();
    if (hasRow) {
        // Values are split at bars, names and types at commas, so a value may itself contain a
        // comma.
        SplitText(jnl.Text(valueCol), QLatin1Char('|'), lstProcParamValues);
        SplitText(tpl.Text("s" + when + "ParamName"), QLatin1Char(','), lstProcParamNames);
        SplitText(tpl.Text("s" + when + "ParamType"), QLatin1Char(','), lstProcParamTypes);
    }
    // A marker equal to the current run means the procedure already finished in it: in run 5,
    // marker 5 skips it while 4 or -1 runs it. The marker was parsed earlier, so an invalid one
    // throws even when no procedure is configured.
    const QString proc = tpl.Text("s" + when + "Proc").trimmed();
    if (proc.isEmpty() || marker >= int(ctx.iJobRunSeq))
        return;
    SqlStatement sp(source ? dm.Source() : dm.Destination());
    ExecStoredProcWithParams(sp, proc, lstProcParamNames, lstProcParamTypes, lstProcParamValues);
    // The marker is written only after the procedure returns. If it throws, the old marker stays
    // and a resumed run executes it again.
    if (hasRow) {
        SqlStatement &u = dm.qry_General();
        u.setSql("update Sys_Proc_Jnl set " + markerCol + "=:" + markerCol + " where iJobCode=:iJobCode");
        u.setValue(markerCol, QString::number(qint64(ctx.iJobRunSeq)));
        u.setValue(u"iJobCode", qint64(JobCode()));
        u.exec();
    }
}

// The stage becomes 3 only after both sides are done. If the destination procedure fails, the
// source marker is already written, so a resume of the same run does not repeat the source
// procedure.
void ZREngineThd::RunBefore_StoredProc()
{
    runStoredProc(true, true);
    runStoredProc(false, true);
    Application()->SetJobStage(JobCode(), 3);
    iJobStage = 3;
}

// Source before destination again, with the same markers against repetition. Stage 5 lies between
// the 4 set by Process_All_CFG and the 6 set by the closing plug-in stage.
void ZREngineThd::RunAfter_StoredProc()
{
    runStoredProc(true, false);
    runStoredProc(false, false);
    Application()->SetJobStage(JobCode(), 5);
    iJobStage = 5;
}

} // namespace vx::server
