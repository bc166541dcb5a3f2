// The record work of a configuration whose source is a "Text" or "Binary" file: each record is
// the variable " Record_ " from which the source columns cut their values.
#include "server/ucReaderRun.h"

#include "common/ucSystemFile.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"
#include "server/dmMain.h"

namespace vx::server {

namespace {

void setRecord(TEngineJobContext &ctx, const QString &record)
{
    ctx._FileRecord = record;
    ctx.OExpression->SetVariable(" Record_ ", record, ftWideString, false);
}

} // namespace

void PopulateFromFile(TEngineJobContext &ctx, int pi_iCfgCode)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    TReaderRun run(ctx, pi_iCfgCode);
    std::unique_ptr<TSystemFile> file;
    try {
        TdcJobResume &r = *ctx.doJobResumeInfo;
        const TRowSet &cfg = dm.qry_Imp_Cfg;
        run.Begin(false);
        const QString name = FileInsideFolder(dm.sSrcDirPath, cfg.Text("sSrcFileName"), QStringLiteral("source"));
        const int base = int(cfg.Integer("iNumberBase"));
        file = std::make_unique<TSystemFile>();
        if (dm.qry_IMP_SRC.Text("sDBType") == "Binary")
            file->FInitBin(name, int(cfg.Integer("iSrcFileRecLen")), cfg.Text("sRecInd"), cfg.Text("sRecTerm"));
        else
            file->FInitText(name);
        const qint64 skip = cfg.Integer("iFileSkipRecs");
        for (qint64 i = 0; skip >= 0 && i < skip + 1 && !file->_Eof; ++i)
            file->FNext(base);
        if (ctx.TemplateType == myTtFile_File || ctx.TemplateType == myTtFile_PI)
            run.PrepareDestinations();
        if (!file->_Eof)
            setRecord(ctx, file->FFirst(base));
        ctx.bResumeFromHdrFtr = run.ResumeFromHdrFtr();
        ctx.bCopy = run.AllCopy();
        int i = 1;
        while (!file->_Eof) {
            bool stop = false;
            while (ctx.bFirstAftResume) {
                if (ctx.bResumeFromHdrFtr) {
                    // Without a count from its check-point: every record before the resume position.
                    run.SetBodyRecCount(r.iResumeSrcCnt - 1);
                    stop = true;
                    break;
                }
                if (i >= r.iResumeSrcCnt || file->_Eof) {
                    // The body's record count came back with its check-point.
                    ctx.bFirstAftResume = false;
                    stop = file->_Eof;
                    break;
                }
                const QString next = file->FNext(base);
                if (!file->_Eof)
                    setRecord(ctx, next);
                i += 1;
            }
            if (stop)
                break;
            ctx.bSuccessful = true;
            run.TakeRecord(LoadRecordFrom(ctx, TRecordView{}));
            const QString next = file->FNext(base);
            if (!file->_Eof)
                setRecord(ctx, next);
            // The number of the next record, also after the last one (see the query reader).
            r.iResumeSrcCnt += 1;
            run.RecordDone();
        }
        file->FCloseFile();
        file.reset();
        if (ctx.TemplateType == myTtFile_File)
            run.FinishFileDestinations(false);
        run.End();
    } catch (const std::exception &e) {
        if (file) {
            try {
                file->FCloseFile();
            } catch (...) {
            }
            file.reset();
        }
        run.Fail(e, QString(), QString(), QString(), true);
    }
}

} // namespace vx::server
