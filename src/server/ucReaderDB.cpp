// The record work of a configuration whose source is a query: moving to the resume position,
// loading and checking each record, writing the destinations, recording accepted keys, and the
// commit points, file finishing and failure handling of TReaderRun.
#include "server/ucReaderRun.h"

#include "common/ucDBRoutines.h"
#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucSourceCursor.h"

namespace vx::server {

namespace {

QString keyValue(TSourceCursor &src, bool set, const QString &name)
{
    if (!set || src.Eof() || !src.HasField(name))
        return {};
    return src.Text(name);
}

void insertAccepted(TEngineJobContext &ctx, TSourceCursor &src)
{
    SqlStatement &q = ctx.qry_Source_Succ->Statement();
    ctx.iDebugPosition = 17;
    SetQueryParamValueFmt(q, "JobID", "INTEGER", QString::number(qint64(ctx.iJobCode)), ctx.sSrcDBType,
                          ctx.sSrcDateFmt, ctx.sSrcTimeFmt);
    const QString names[3] = {ctx.sSrcKey1, ctx.sSrcKey2, ctx.sSrcKey3};
    const bool set[3] = {ctx.bSrcKey1, ctx.bSrcKey2, ctx.bSrcKey3};
    const QString types[3] = {ctx.sSrcKey1Type, ctx.sSrcKey2Type, ctx.sSrcKey3Type};
    for (int i = 0; i < 3; ++i) {
        ctx.iDebugPosition = 18 + i;
        if (set[i])
            SetQueryParamValueFmt(q, names[i].trimmed(), types[i].isEmpty() ? "STRING" : types[i],
                                  src.Text(names[i]), ctx.sSrcDBType, ctx.sSrcDateFmt, ctx.sSrcTimeFmt);
    }
    ctx.iDebugPosition = 21;
    q.exec();
    ctx.iDebugPosition = 22;
}

} // namespace

void PopulateFromDB(TEngineJobContext &ctx, int pi_iCfgCode)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    TReaderRun run(ctx, pi_iCfgCode);
    QString k1, k2, k3;
    try {
        if (!ctx.qry_Source)
            throw EVxError("The source query is not open");
        TSourceCursor &src = *ctx.qry_Source;
        TdcJobResume &r = *ctx.doJobResumeInfo;
        const int st = ctx.iSourceType;
        const bool sqlServer = st == 1 || st == 7 || st == 8 || st == 9;
        const bool accepted = !dm.qry_Imp_Cfg.Text("sSrcAcceptedTbl").trimmed().isEmpty();
        run.Begin(dm.HasSource() && st < 100 && (!sqlServer || accepted));
        const bool fileDest = ctx.TemplateType == myTtDB_File;
        if (fileDest || ctx.TemplateType == myTtDB_PI)
            run.PrepareDestinations();
        ctx.iDebugPosition = 5;
        ctx.bResumeFromHdrFtr = run.ResumeFromHdrFtr();
        ctx.bCopy = run.AllCopy();
        int recNo = 1;
        bool stop = false;
        while (!src.Eof()) {
            ctx.iDebugPosition = 6;
            while (ctx.bFirstAftResume) {
                ctx.iDebugPosition = 7;
                if (ctx.bResumeFromHdrFtr) {
                    stop = true;
                    // Without a count from its check-point: every record before the resume position.
                    run.SetBodyRecCount(r.iResumeSrcCnt - 1);
                    break;
                }
                ctx.iDebugPosition = 8;
                if (recNo >= r.iResumeSrcCnt || src.Eof()) {
                    // The body's record count came back with its check-point.
                    ctx.bFirstAftResume = false;
                    stop = src.Eof();
                    break;
                }
                if (src.Next())
                    recNo += 1;
                ctx.iDebugPosition = 9;
            }
            if (stop)
                break;
            ctx.iDebugPosition = 10;
            ctx.bSuccessful = true;
            TrackIncrementalField(ctx);
            k1 = keyValue(src, ctx.bSrcKey1, ctx.sSrcKey1);
            k2 = keyValue(src, ctx.bSrcKey2, ctx.sSrcKey2);
            k3 = keyValue(src, ctx.bSrcKey3, ctx.sSrcKey3);
            ctx.iDebugPosition = 11;
            const bool passed = LoadSourceRecord(ctx);
            run.TakeRecord(passed, k1, k2, k3);
            if (passed && ctx.bSuccessful && ctx.bSuccessful_Table && ctx.qry_Source_Succ)
                insertAccepted(ctx, src);
            ctx.iDebugPosition = 23;
            src.Next();
            ctx.iDebugPosition = 24;
            // The resume position is the number of the next record, also after the last one:
            // a resume from the configuration's last commit then reads nothing again.
            r.iResumeSrcCnt += 1;
            run.RecordDone();
        }
        if (fileDest)
            run.FinishFileDestinations(true);
        run.End();
    } catch (const std::exception &e) {
        run.Fail(e, k1, k2, k3, true);
    }
}

} // namespace vx::server
