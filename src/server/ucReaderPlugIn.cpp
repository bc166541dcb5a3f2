// The record work of a configuration whose source is an inbound data plug-in.
#include "server/ucReaderRun.h"

#include "common/DLLInterface.h"
#include "platform/vxDynamicLibrary.h"
#include "platform/vxError.h"
#include "server/dmMain.h"

namespace vx::server {

void PopulateFromPlugIn(TEngineJobContext &ctx, int pi_iCfgCode)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    TReaderRun run(ctx, pi_iCfgCode);
    std::unique_ptr<TDLLInterface> plugIn;
    try {
        TdcJobResume &r = *ctx.doJobResumeInfo;
        const TRowSet &cfg = dm.qry_Imp_Cfg;
        run.Begin(false);
        run.PrepareDestinations();
        // The plug-in's name comes from a template row: a bare name inside the source folder.
        const QString library = platform::ResolveLibraryInFolder(dm.sSrcDirPath, cfg.Text("sSrcFileName"));
        plugIn = std::make_unique<TDLLInterface>(library, true, 5);
        ctx.bResumeFromHdrFtr = run.ResumeFromHdrFtr();
        const QString query = cfg.Text("sSrcSqlQry");
        bool stop = false;
        if (!ctx.bFirstAftResume) {
            plugIn->Open(query, 0);
        } else if (ctx.bResumeFromHdrFtr) {
            // The body holds every record before the resume position.
            run.SetBodyRecCount(r.iResumeSrcCnt - 1);
            stop = true;
        } else {
            // The plug-in is told how many records were read before the resume point, so that
            // the record at the resume point is the first one it hands back.
            plugIn->Open(query, r.iResumeSrcCnt - 1);
            ctx.bFirstAftResume = false;  // the body's record count came back with its check-point
        }
        while (!stop && !plugIn->IsEOF()) {
            ctx.bSuccessful = true;
            run.TakeRecord(LoadPlugInRecord(ctx, *plugIn));
            plugIn->Next();
            // The number of the next record, also after the last one (see the query reader).
            r.iResumeSrcCnt += 1;
            run.RecordDone();
        }
        try {
            plugIn->Close();
        } catch (...) {
            if (plugIn->bOpened())
                throw;
        }
        plugIn.reset();
        if (ctx.TemplateType == myTtPI_File)
            run.FinishFileDestinations(false);
        run.End();
    } catch (const std::exception &e) {
        if (plugIn) {
            try {
                plugIn->Close();
            } catch (...) {
            }
            plugIn.reset();
        }
        run.Fail(e, QString(), QString(), QString(), false);
    }
}

} // namespace vx::server
