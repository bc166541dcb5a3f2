// Stage 3 of a job: the processing sequences in iCfgSeq order. Each is prepared here (resume
// state, scripts, keys, source fields, destination tables, journal, counters, SQL header) and
// its records are handed to the reader of the template's source kind.
#include "server/ZREngineThd.h"

#include "common/ucTextRoutines.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucApplication.h"

namespace vx::server {

// Works in a fixed order: job code, then run number, then the job's global variables. Since the
// globals go in last, an @_JOBID that arrives inside a global's value is not replaced. Both
// numbers are put in with single quotes around them, so the template must not add its own.
QString FillSqlHeader(const QString &header, double jobCode, double runSeq, const QStringList &globalVars)
{
    // The cast to qint64 matters because QString::number on a double keeps six significant digits:
    // 1234567 would come out as 1.23457e+06 instead of '1234567'.
    QString text = ReplaceAllOccurrences(header, QStringLiteral("@_JOBID"),
                                         "'" + QString::number(qint64(jobCode)) + "'", false);
    text = ReplaceAllOccurrences(text, QStringLiteral("@_JOB_RUN_SEQ"), "'" + QString::number(qint64(runSeq)) + "'",
                                 false);
    return ReplaceNamesWithValues(text, globalVars);
}

// Despite its name this runs once per job, before the loop in Process_All_CFG, and sets what all
// sequences share: source formats, global variables and encodings. It reads the current rows of
// qry_IMP_SRC, qry_IMP_MAIN and qry_IMP_DEST.
void ZREngineThd::prepareSequence()
{
    Tdm_Main &dm = *DataModule();
    TExpression &e = *Expression();
    // A blank format falls back to a default, so with both columns blank sSourceDateTimeFormat
    // becomes "dd/mm/yyyy hh:nn:ss".
    ctx.sSrcDateFmt = IsBlank(dm.qry_IMP_SRC.Text("sSrcDateFmt")) ? QStringLiteral("dd/mm/yyyy")
                                                                 : dm.qry_IMP_SRC.Text("sSrcDateFmt");
    ctx.sSrcTimeFmt = IsBlank(dm.qry_IMP_SRC.Text("sSrcTimeFmt")) ? QStringLiteral("hh:nn:ss")
                                                                 : dm.qry_IMP_SRC.Text("sSrcTimeFmt");
    ctx.sSrcDBType = dm.qry_IMP_SRC.Text("sDBType");
    ctx.sSourceDateTimeFormat = ctx.sSrcDateFmt + " " + ctx.sSrcTimeFmt;
    e.SetSrcDateTimeFormat(ctx.sSrcDateFmt, ctx.sSrcTimeFmt);

    const QString globals = dm.qry_IMP_MAIN.Text("sCustFld2");
    e.SetAllGlobalVariable(globals);
    // The globals are kept twice: the expression engine gets the whole string, while this
    // comma-split list is what FillSqlHeader later substitutes into the SQL header.
    SplitText(globals, QLatin1Char(','), ctx.fGlobalVars);

    e.bFileOutput = dm.qry_IMP_DEST.Text("SDBTYPE") == QLatin1String("File");

    sSrcEncoding = dm.qry_IMP_SRC.Text("sEncoding");
    sENCODING_INFO = dm.qry_IMP_SRC.Text("SENCODING_INFO");
    sDestEncoding = dm.qry_IMP_DEST.Text("sEncoding");
    // UTF8_BOM sets both flags and UTF8 only the first. The comparison is exact, so another
    // spelling or letter case sets neither.
    ctx.bDest_UTF8 = sDestEncoding == QLatin1String("UTF8") || sDestEncoding == QLatin1String("UTF8_BOM");
    ctx.bDest_UTF8_BOM = sDestEncoding == QLatin1String("UTF8_BOM");
    e.SetEncoding(sSrcEncoding, sDestEncoding);
    AddLog(QStringLiteral(":> Loop through configuration"));
}

// Walks the configuration rows and returns true when all are done; failures and suspend orders
// leave as exceptions, so false is never returned. A resumed job passes over rows below the saved
// sequence: with resume.iCfgSeq at 3, rows 1 and 2 are left out and row 3 is entered again. This
// relies on the rows arriving in ascending iCfgSeq order.
bool ZREngineThd::Process_All_CFG()
{
    Tdm_Main &dm = *DataModule();
    TucApplication &app = *Application();
    TdcJobResume &resume = *ctx.doJobResumeInfo;
    prepareSequence();

    TRowSet &cfg = dm.qry_Imp_Cfg;
    for (cfg.First(); !cfg.Eof(); cfg.Next()) {
        const int cfgSeq = int(cfg.Integer("iCfgSeq"));
        const int cfgCode = int(cfg.Integer("iCFGCode"));
        if (cfg.Integer("iFileSkipRecs") == 1) {
            AddLog(":> Skip sequence # " + QString::number(cfgSeq));
            continue;
        }
        // A suspend order is taken here, before the resume position moves on to this sequence.
        ProcessThreadMessages();
        PrepareConfigurationState(ctx);
        if (cfgSeq < resume.iCfgSeq)
            continue;

        ctx.iDebugPosition = 28;
        resume.iCfgSeq = cfgSeq;
        AddLog(":> [Configuration Sequence]: " + QString::number(cfgSeq));
        bool firstAfterResume = false;
        // The answer is copied to firstAfterResume for the journal load further down. The resume
        // fields are filled before the two Application() calls that follow.
        if (ctx.bFirstAftResume) {
            resume.iCfgCode = cfgCode;
            firstAfterResume = true;
            AddLog(QStringLiteral(":> First After Resume"));
        } else {
            resume.iCfgCode = 0;
        }
        app.Update_Resume_Job();
        app.Update_Insert_Resume_Job_Seq();

        ctx.iDebugPosition = 29;
        runScript(cfg.Text("sBfrScpts"));
        ctx.iDebugPosition = 30;
        sAftLdRecScpts = cfg.Text("sAftLdRecScpts");
        ctx.bCFGHasScripts = !IsBlank(sAftLdRecScpts);

        ctx.iDebugPosition = 31;
        dm.RefershCFGTables();
        // Fields and tables of the previous sequence are cleared before the new ones are loaded,
        // so they do not carry over.
        ClearSourceFields(ctx);
        ClearDestTables(ctx);

        ctx.iDebugPosition = 32;
        LoadSourceFields(ctx);
        // do_Cfg_Jnl_ owns the journal and ctx only borrows a raw pointer. The borrowed pointer is
        // nulled before the owner is replaced, so a throwing load cannot leave it pointing at a
        // destroyed journal.
        ctx.do_Cfg_Jnl = nullptr;
        do_Cfg_Jnl_ = LoadCfgJournal(ctx, cfgCode, firstAfterResume);
        ctx.do_Cfg_Jnl = do_Cfg_Jnl_.get();
        LoadDestTables(ctx, do_Cfg_Jnl_.get());

        ctx.iDebugPosition = 33;
        OpenJobCountQueries(ctx, cfgCode);

        ctx.iDebugPosition = 34;
        if (ctx.bFirstAftResume)
            app.Load_Jobs_Stats(ctx.iJobCode, *ctx.lstDestTbl);
        else
            app.ResetResumeInfo();

        const QString header = cfg.Text("sSqlHeader");
        // The header applies to database-to-database templates only. Placeholders are filled
        // before the text is split, and the statements run before the first record is read.
        if (ctx.TemplateType == myTtDB_DB && !IsBlank(header)) {
            ctx.iDebugPosition = 35;
            lstServerScripts = SplitSqlHeader(FillSqlHeader(header, ctx.iJobCode, ctx.iJobRunSeq, ctx.fGlobalVars));
            // The header is the template's own SQL for its destination; it runs as written.
            for (const QString &statement : lstServerScripts)
                if (!IsBlank(statement))
                    dm.Destination().exec(statement);
        }

        // Only the source half of the template type picks the reader. Database sources need their
        // parameters, source query and accepted insert ready before PopulateFromDB, and
        // bDBExpressOra must select the same variant for both the query and the insert.
        switch (ctx.TemplateType) {
        case myTtDB_DB:
        case myTtDB_File:
        case myTtDB_PI:
            AddLog(QStringLiteral(":> Set Parameters Lists"));
            SetParameterLists(ctx);
            AddLog(QStringLiteral(":> Open Source Query"));
            if (dm.bDBExpressOra)
                OpenSourceQueryExpress(ctx);
            else
                OpenSourceQuery(ctx);
            AddLog(QStringLiteral(":> Set Source Accepted Tabel"));
            if (dm.bDBExpressOra)
                PrepareAcceptedInsertExpress(ctx);
            else
                PrepareAcceptedInsert(ctx);
            AddLog(QStringLiteral(":> Populate From DB"));
            PopulateFromDB(ctx, cfgCode);
            // Position numbers do not rise with execution: 26 and 27 come after 28 to 35.
            ctx.iDebugPosition = 26;
            break;
        case myTtFile_DB:
        case myTtFile_File:
        case myTtFile_PI:
            PopulateFromFile(ctx, cfgCode);
            break;
        case myTtPI_DB:
        case myTtPI_File:
        case myTtPI_PI:
            PopulateFromPlugIn(ctx, cfgCode);
            break;
        default:
            throw EVxError(QStringLiteral("Invalid source template"));
        }

        ctx.iDebugPosition = 27;
        runScript(cfg.Text("sAftScpts"));
        AddLog(QStringLiteral(":> Update configuration sequence"));
        UpdateCfgSequence(ctx);

        // Same order as at loading: the borrowed pointer goes before the owner frees the journal.
        ctx.do_Cfg_Jnl = nullptr;
        do_Cfg_Jnl_.reset();
        app.ResetResumeInfo();
        WriteThreadLog();
    }

    // Reached only when the loop ends normally; an exception skips this cleanup and leaves the
    // stage short of 4.
    ClearSourceFields(ctx);
    ClearDestTables(ctx);
    ctx.CloseSourceQueries();
    app.SetJobStage(ctx.iJobCode, 4);
    iJobStage = 4;
    return true;
}

} // namespace vx::server
