#pragma once
// TEngineJobContext: what the record work of one job needs from its engine thread. The engine
// thread (ZREngineThd) owns the job's objects and one context; it fills the pointers once when
// the job's objects exist, sets the per-configuration fields as it walks the configurations,
// and calls the operations below. The operations own nothing of the job but the source cursor,
// the accepted-key statement and the source's second connection, which the context frees.
//
// Commit points of the readers: destinations and sources first, the repository (statistics,
// resume point, journal bounds) last, through Tdm_Main's batch (BeginBatch / CommitBatch). On a
// failure a reader rolls back the open batch where the destination can roll back (transaction
// control on, a database destination) and keeps the last committed resume point; where it
// cannot (no transaction control, outbound plug-in), it commits what was written and stores the
// failing record as the resume point. Either way the reader leaves no batch open: the stage
// driver's own log rows are written at once.
#include "common/ucAppConstants.h"
#include "server/DataClasses.h"
#include "server/ucAffinityMap.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace vx {
class TExpression;
}

namespace vx::server {

class Tdm_Main;
class TucApplication;
class TdcJobLog;
class TSourceCursor;
class TAcceptedInsert;

struct TEngineJobContext {
    TEngineJobContext();
    ~TEngineJobContext();
    TEngineJobContext(const TEngineJobContext &) = delete;
    TEngineJobContext &operator=(const TEngineJobContext &) = delete;

    // ---- The job's objects (owned by the engine thread; set once) ----
    Tdm_Main *ldm_Main = nullptr;
    TucApplication *uoApplication = nullptr;
    TExpression *OExpression = nullptr;
    // Runs the configuration's after-load script once (the script engine's Run over the text
    // the sequence driver loaded); called after each record is loaded while bCFGHasScripts is
    // set. Empty: no script engine.
    std::function<void()> RunAfterLoadScript;
    TdcJobResume *doJobResumeInfo = nullptr;
    TdcJobStats *doJobStats = nullptr;
    TdcRejected *doRejected = nullptr;
    TdcJobLog *doJobLog = nullptr;
    TSrcFieldList *lstSrcFld = nullptr;      // filled and freed by LoadSourceFields / ClearSourceFields
    TDestTableList *lstDestTbl = nullptr;    // filled and freed by LoadDestTables / ClearDestTables
    Tdc_Cfg_Jnl *do_Cfg_Jnl = nullptr;       // the current configuration's journal (LoadCfgJournal)

    // ---- Job ----
    double iJobCode = 0, iMainCode = 0, iVerNum = 0, iJobRunSeq = 0, iCallerJobID = 0;
    int iJobType = 0;
    int iCommitEvery = 0;                    // IMP_DEST.iCommitEvery
    QString sRulesTrgOn;
    QString wsPath;                          // the program's folder, with a trailing separator
    QString sMachineName, sLogPath, sAppID;  // thread log file parts
    QStringList lstLog;                      // thread log lines not yet written
    int iDebugPosition = 0;                  // check point, written to the thread log on failure

    // Stop and suspend: the dispatcher sets the flag and posts the suspend message. The readers
    // call ProcessThreadMessages after every commit point; it raises "Suspended" (EVxError)
    // when a suspend request is pending. Empty: the readers look at pTerminated instead and
    // raise "Suspended" themselves when it is set.
    std::atomic<bool> *pTerminated = nullptr;
    std::function<void()> ProcessThreadMessages;
    // The cores of the job's helper threads (see Tuc_Main::StageCores). Empty (a job run without
    // the dispatcher): they run wherever the job's thread may.
    std::function<TStageCores()> PlaceStage;

    // ---- Template kind (SetSourceType) ----
    TMyTemplateType TemplateType = myTtDB_DB;
    int iSourceType = 0;

    // ---- Per configuration, set by the sequence driver (PrepareConfigurationState fills the
    // incremental and key fields from the current IMP_CFG row) ----
    QString sSrcDateFmt = QStringLiteral("dd/mm/yyyy"), sSrcTimeFmt = QStringLiteral("hh:nn:ss");
    QString sSrcDBType, sSourceDateTimeFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    bool bDest_UTF8 = false, bDest_UTF8_BOM = false;
    QStringList fGlobalVars;                 // the template's name=value global variables
    bool bIncremental = false;
    QString sIncFldType, sIncFldName, sIncFldValue;
    double dtMinIncField = 0, dtMaxIncField = 0;   // days since 1899-12-30
    qint64 dlMinIncField = 0, dlMaxIncField = 0;
    double dfMinIncField = 0, dfMaxIncField = 0;  // FLOAT fields
    bool bIncFieldSeen = false;              // a value has been tracked in this configuration
    QString sMinIncField, sMaxIncField;      // kept from configuration to configuration
    QString sSrcKey1, sSrcKey2, sSrcKey3;
    bool bSrcKey1 = false, bSrcKey2 = false, bSrcKey3 = false;
    QString sSrcKey1Type, sSrcKey2Type, sSrcKey3Type;
    bool bCFGHasScripts = false;
    bool bFirstAftResume = false;            // cleared by the reader once at the resume point
    // The configuration resumes through the source statement that leaves out the accepted rows
    // (which clears bFirstAftResume before the reader starts): its file destinations still
    // continue from the last commit.
    bool bResumedByAcceptedTbl = false;
    bool bResumed = false;

    // ---- Parameters (SetParameterLists) ----
    QStringList lstParameterNames, lstParameterTypes, lstParameterValues, lstParam_Name_Value, lstParam_Name;

    // ---- Record loop state ----
    bool bCopy = false, bSuccessful = true, bSuccessful_Table = false;
    bool bResumeFromHdrFtr = false, bHdrFtrexception = false;
    int iCommitRecCnt = 0, iIURecCnt = 0, iHdrFtrRecCount = 0;
    QString sHdrFtrWhich;
    QString _FileRecord;                     // the current record of a file source

    // The open source of a query configuration (OpenSourceQuery) and the accepted-key insert
    // (PrepareAcceptedInsert); owned here.
    std::unique_ptr<TSourceCursor> qry_Source;
    std::unique_ptr<TAcceptedInsert> qry_Source_Succ;
    // Closes the source cursor and the accepted-key statement (after the last configuration,
    // and before the job's connections close).
    void CloseSourceQueries();
};

// ---- Source kind and XML source staging ----
void SetSourceType(TEngineJobContext &ctx);             // iSourceType, TemplateType from IMP_SRC/IMP_DEST
void CreateXmlSourceTables(TEngineJobContext &ctx);     // raises
void DropXmlSourceTables(TEngineJobContext &ctx);       // never raises

// ---- Configuration loader ----
// Fills the incremental fields (steps "reset the bounds", bIncremental, names, last value) and
// the source key fields from the current IMP_CFG row.
void PrepareConfigurationState(TEngineJobContext &ctx);
void LoadSourceFields(TEngineJobContext &ctx);
void LoadDestTables(TEngineJobContext &ctx, Tdc_Cfg_Jnl *pi_Cfg_Jnl);
void ClearSourceFields(TEngineJobContext &ctx);
void ClearDestTables(TEngineJobContext &ctx);
void OpenJobCountQueries(TEngineJobContext &ctx, int pi_iCfgCode);

// ---- Configuration journal and incremental extraction ----
std::unique_ptr<Tdc_Cfg_Jnl> LoadCfgJournal(TEngineJobContext &ctx, int pi_iCfgCode, bool pi_bAfterResume);
void UpdateCfgJnlIncBounds(TEngineJobContext &ctx);
// The statement UpdateCfgJnlIncBounds queues, on a repository connection (also used when a
// resume takes its point from the destination).
void WriteCfgJnlIncBounds(DbConnection &conn, qint64 jobCode, qint64 cfgCode, const QString &minValue,
                          const QString &maxValue);
// Advances the configuration's run counter and moves its incremental last value forward, in
// one guarded update of the IMP_CFG row.
void UpdateCfgSequence(TEngineJobContext &ctx);

// ---- Source query preparation ----
void SetParameterLists(TEngineJobContext &ctx);
void OpenSourceQuery(TEngineJobContext &ctx);
void OpenSourceQueryExpress(TEngineJobContext &ctx);
void PrepareAcceptedInsert(TEngineJobContext &ctx);
void PrepareAcceptedInsertExpress(TEngineJobContext &ctx);
// The statements of a configuration's SQL header.
QStringList SplitSqlHeader(const QString &pi_sText);

// ---- Record loading and validation rules (the current record of the open source) ----
bool LoadSourceRecord(TEngineJobContext &ctx);

// ---- Readers: the record work of one configuration. Failures raise with the caught message
// unchanged ("Suspended" stays "Suspended"). ----
void PopulateFromDB(TEngineJobContext &ctx, int pi_iCfgCode);
void PopulateFromFile(TEngineJobContext &ctx, int pi_iCfgCode);
void PopulateFromPlugIn(TEngineJobContext &ctx, int pi_iCfgCode);

// ---- File destination finishing ----
void CreateXmlExportTables(TEngineJobContext &ctx, bool pi_bFirstAftResume);
void DropXmlExportTables(TEngineJobContext &ctx);
void WriteXmlExportFiles(TEngineJobContext &ctx);
int BulkLoadFile(TEngineJobContext &ctx, const QString &pi_sFileName, const QString &pi_sTableName,
                 int pi_iBulkLoaderCode);

// ---- The template's plug-in stages ----
// The file in the program's Template_Plug_Ins folder that the template's plug-in configuration
// name (IMP_MAIN.SBEFOREEXECONFIG) names; the name comes from a template row, so one that would
// leave the folder ("/", "\", "..") is refused.
QString TemplatePlugInConfigFile(const TEngineJobContext &ctx);

// ---- Exploration job copy (the "CLONE_PATHMERE_JOB.DLL" end stage; the exploration
// connection is open) ----
void CopyPathmereJobs(TEngineJobContext &ctx);
bool CopyPathmereJob(TEngineJobContext &ctx, double pi_iPthJobCode);

} // namespace vx::server
