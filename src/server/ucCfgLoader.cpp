// The configuration loader: the source-field list with its rules, the destination-table list of
// writers with their columns and rules, the purge of destination tables, and the two count
// queries of a configuration run.
#include "server/ucEngineInternal.h"

#include "common/ucTextRoutines.h"
#include "common/vxSqlDialect.h"
#include "expr/ucUniCodeExpression.h"
#include "server/dmMain.h"
#include "server/ucApplication.h"

namespace vx::server {

namespace {

void readRules(Tdm_Main &dm, double cfgCode, double fldCode, double verNum, TRuleList &rules)
{
    TRowSet rows = dm.OpenRules(cfgCode, fldCode, verNum);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        auto r = std::make_unique<TdcImpRules>();
        r->SetFieldsValues(rows);
        rules.push_back(std::move(r));
    }
}

} // namespace

void PrepareConfigurationState(TEngineJobContext &ctx)
{
    const TRowSet &cfg = ctx.ldm_Main->qry_Imp_Cfg;
    // The bounds start from 01/01/1900 00:00:00 and 0 for every configuration.
    ctx.dtMinIncField = ctx.dtMaxIncField = 2.0;  // 1900-01-01 as days since 1899-12-30
    ctx.dlMinIncField = ctx.dlMaxIncField = 0;
    ctx.dfMinIncField = ctx.dfMaxIncField = 0;
    ctx.bIncFieldSeen = false;
    ctx.bResumedByAcceptedTbl = false;
    const QString incName = cfg.Text("sIncFieldName");
    ctx.bIncremental = IsNotBlank(incName);
    // Set for every configuration: a configuration without an incremental field must not hand
    // the previous configuration's last value to ":_INC_FLD_VAL".
    ctx.sIncFldType = ctx.bIncremental ? cfg.Text("sIncFieldType").toUpper() : QString();
    ctx.sIncFldName = ctx.bIncremental ? incName.toUpper() : QString();
    ctx.sIncFldValue = ctx.bIncremental ? cfg.Text("sIncFieldLastValue") : QString();
    const QString keys[3] = {cfg.Text("sSrcKey1"), cfg.Text("sSrcKey2"), cfg.Text("sSrcKey3")};
    const QString types[3] = {cfg.Text("sSrcKey1Type"), cfg.Text("sSrcKey2Type"), cfg.Text("sSrcKey3Type")};
    QString *names[3] = {&ctx.sSrcKey1, &ctx.sSrcKey2, &ctx.sSrcKey3};
    bool *set[3] = {&ctx.bSrcKey1, &ctx.bSrcKey2, &ctx.bSrcKey3};
    QString *typeOut[3] = {&ctx.sSrcKey1Type, &ctx.sSrcKey2Type, &ctx.sSrcKey3Type};
    for (int i = 0; i < 3; ++i) {
        *names[i] = keys[i];
        *set[i] = IsNotBlank(keys[i]);
        *typeOut[i] = *set[i] ? types[i] : QString();
    }
}

void LoadSourceFields(TEngineJobContext &ctx)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    // An empty variable set: the columns of earlier configurations go, the system variables
    // come back.
    ctx.OExpression->SetVariables(QString());
    ctx.OExpression->SetVariable(" JOBID_ ", QString::number(qint64(ctx.iJobCode)), ftFloat, false);
    const double cfgCode = double(dm.qry_Imp_Cfg.Integer("iCfgCode"));
    TRowSet &rows = dm.qry_Imp_Src_Fld;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        auto f = std::make_unique<TdcImp_Src_Fld>();
        f->SetFieldsValues(rows);
        readRules(dm, cfgCode, f->iFldCode, f->iVerNum, f->doaImpRules);
        ctx.lstSrcFld->append(f.release());
    }
}

void LoadDestTables(TEngineJobContext &ctx, Tdc_Cfg_Jnl *pi_Cfg_Jnl)
{
    Tdm_Main &dm = *ctx.ldm_Main;
    const QString destType = dm.qry_IMP_DEST.Text("sDBType");
    const double cfgCode = double(dm.qry_Imp_Cfg.Integer("iCfgCode"));
    TRowSet &tables = dm.qry_Imp_Dest_Tbl;
    for (tables.First(); !tables.Eof(); ) {
        const QString name = tables.Text("sTblName");
        const bool simulation = ctx.uoApplication && ctx.uoApplication->bSimulation;
        if (tables.Text("sPurge") == "Yes" && tables.Integer("iCFGCode") != ctx.doJobResumeInfo->iCfgCode
            && !simulation) {
            static const QStringList truncating{"Oracle", "SQL Server", "SQL Server Native", "SQL Azure"};
            const QString sql = (truncating.contains(destType) ? "truncate table " : "delete from ") + name;
            // A file destination runs no statement, and its table names a file's records, not an
            // SQL table. Where the statement runs, the name (from a template row) must be a plain,
            // possibly qualified, SQL name.
            if (destType != "File") {
                CheckSqlIdentifier(name, "table");
                dm.Destination().exec(sql);
            }
        }
        auto t = std::make_unique<TbcImp_Dest_Tbl>(pi_Cfg_Jnl, &dm, ctx.sSrcDBType, ctx.sSrcDateFmt, ctx.sSrcTimeFmt,
                                                   destType, ctx.lstSrcFld, ctx.bDest_UTF8, ctx.bDest_UTF8_BOM);
        t->SetFieldsValues(tables);
        t->bStopOnDBError = dm.bStopOnDBError;
        t->bUseSQLParams = dm.bUseSQLParams;
        for (TRowSet &f = dm.qry_Imp_Dest_Fld; !f.Eof(); f.Next()) {
            auto fld = std::make_unique<TdcImp_Dest_Fld>();
            fld->SetFieldsValues(f);
            readRules(dm, cfgCode, fld->iFldCode, fld->iVerNum, fld->doaImpRules);
            t->AddField(std::move(fld));
        }
        t->Set_Method();
        t->iJobCode = ctx.iJobCode;
        t->iJobRunSeq = ctx.iJobRunSeq;
        ctx.lstDestTbl->append(t.release());
        tables.Next();
        if (!tables.Eof())
            dm.RefreshDestFlds();
    }
}

void ClearSourceFields(TEngineJobContext &ctx)
{
    if (!ctx.lstSrcFld)
        return;
    qDeleteAll(*ctx.lstSrcFld);
    ctx.lstSrcFld->clear();
}

void ClearDestTables(TEngineJobContext &ctx)
{
    if (!ctx.lstDestTbl)
        return;
    for (TbcImp_Dest_Tbl *t : *ctx.lstDestTbl) {
        t->ClearDLLInterface();
        delete t;
    }
    ctx.lstDestTbl->clear();
}

void OpenJobCountQueries(TEngineJobContext &ctx, int pi_iCfgCode)
{
    ctx.ldm_Main->OpenJobCounts(ctx.iJobCode, pi_iCfgCode, ctx.iJobRunSeq);
}

} // namespace vx::server
