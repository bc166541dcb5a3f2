#pragma once
// TucApplication: the per-job service object of the processing server, created with the job's
// engine thread and freed with it. Everything it writes goes through the engine thread's own
// data module. Its duties, one file each:
//   ucApplication.cpp      the job's queue row, chains and parallel groups, journals and logs
//   ucAppPopulate.cpp      writing a record into a destination table by population method
//   ucAppTextAnalysis.cpp  dictionary, word source, q-gram, classification and ontology rows
//   ucAppRejections.cpp    the rejection and database-error logs with their caps
//   ucAppResume.cpp        run statistics and resume information
//   ucAppEmail.cpp         the success and failure notification mail
#include "common/ucAppConstants.h"
#include "server/DataClasses.h"
#include "server/ucDestCommitPoint.h"
#include "server/ucJobLog.h"
#include "server/ucSequenceList.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace vx {
class TExpression;
}

namespace vx::server {

// The template a job notification mail names.
struct TJobMailTemplate {
    QString name, mainCode, version;
};
// A finished job's notification mail, sent with the mail settings (SYS_PROC_SVR_EMAIL) of the
// processing server machineName, read on the repository connection: nothing where they are
// inactive or name no recipients, and a mail that cannot go is dropped. Returns the server's code
// (0 when it is not registered).
double SendJobMail(DbConnection &repository, const QString &machineName, qint64 jobCode, const TJobMailTemplate &tpl,
                   bool success);

class Tdm_Main;

class TucApplication {
public:
    TucApplication(TExpression *pi_OExpression, TdcJobResume *pi_doJobResume, Tdm_Main *pi_dm_Main,
                   TSrcFieldList *pi_lstSrcFld, TSequenceList *pi_fSequence, TdcJobLog *pi_doJobLog,
                   int pi_iRefreshFileEvery, int pi_iFlushFileEvery);
    ~TucApplication();
    TucApplication(const TucApplication &) = delete;
    TucApplication &operator=(const TucApplication &) = delete;

    // ---- Job status and journals ----
    // Marks the job "Waiting" and takes its run sequence. False, with nothing written, when its
    // queue row has gone (a user removed the job after the dispatcher claimed it).
    bool Update_Jobs_Que_Waiting(double pi_iJobCode, const QString &pickedStatus = QString());
    bool CanMainJobRun(double pi_iJobCode, bool pi_bReleaseParallJobs);
    bool CheckIFHastoWait(double pi_iJobCode);
    void Update_Jobs_Que_InProgress(double pi_iJobCode);
    int GetJobStage(double pi_iJobCode);
    void SetJobStage(double pi_iJobCode, int pi_iStage);
    // Writes on the repository connection's open transaction, if any; the success mail is the caller's.
    void Update_Jobs_Que_Complete(double pi_iJobType, double pi_iJobCode);
    void Update_Jobs_Que_Error(double pi_iJobCode);
    void UnlockNextJob(double pi_iNextMainCode, double pi_iNextVer, double pi_jobID);
    void UnlockMainJob(double pi_jobID, double pi_iCallerJobID);
    void UpdateJobHastoWaitToZero(double pi_iJobCode);
    void Insert_Imp_Log(const QString &sActivity, double iMainCode, double iVerNum, double iJobCode);
    void Log_ErrMsg(const QString &sZivSrc, const std::exception &E, double iJobCode, const QString &pi_sJobStatus);
    void Log_DebugMsg(const QString &sZivSrc, double iJobCode, const QString &pi_sJobStatus);
    void Log_Msg(double iJobCode, const QString &sMsg);
    QString GetJobType(SqlStatement &pi_Qry, double pi_iMainCode, double pi_iVersionNo);

    // ---- Destination population ----
    void populate_Destination(TbcImp_Dest_Tbl *pi_boImp_Dest_Tbl, double pi_iJobCode, const QString &sSrcKey1,
                              const QString &sSrcKey2, const QString &sSrcKey3, int &pio_iCount,
                              bool &pio_bSuccessful, int iDebugPosition = 0);
    bool Set_SQLServerIdintity(TbcImp_Dest_Tbl *pi_boImp_Dest_Tbl, const QString &pis_Idntity);

    // ---- Rejections ----
    void Log_Bus_Err(TdcRejected *pi_doRejected, bool pi_bIncCnt);
    void Insert_On_DB_Error(const QString &pi_sTableName, const QString &pi_sAction, const QString &pi_sKey1_Name,
                            const QString &pi_sKey2_Name, const QString &pi_sKey3_Name, const QString &pi_sKey1_Val,
                            const QString &pi_sKey2_Val, const QString &pi_sKey3_Val, const QString &pi_sError);

    // ---- Statistics and resume information ----
    void Insert_Jobs_Stats(double iJobCode, double iCfgCode, double iSourceCnt, double iSrcRejctedCnt,
                           const TDestTableList &lstDestFld);
    void Load_Jobs_Stats(double iJobCode, const TDestTableList &pi_boaImp_Dest_Tbl);
    void Insert_Resume_Job(double iJobCode, double iCfgSeq, double iTblCommited);
    void Update_Resume_Job();
    void Update_Insert_Resume_Job_Seq();
    // Reads the repository's resume point; where the destination holds a commit point further
    // on (see ucDestCommitPoint.h), that point is written into the repository and taken.
    bool isResume();
    // The commit point of the batch being committed: resume position, counts, the destination
    // tables' counts, the sequences and the journal's incremental bounds.
    TCommitPoint CurrentCommitPoint(int cfgCode, const TDestTableList &tables, const Tdc_Cfg_Jnl *jnl) const;
    // Whether the repository's resume row stands at the current resume position with the current
    // counts (the keys aside: a failing record's are set after its batch's commit was sent).
    bool ResumePointStored(DbConnection &repository) const;
    void ResetResumeInfo();
    void ResetResumeSequence();
    // The key values of the failing source record, read from the open source query's current
    // row (given by the engine thread as a row set).
    void PopulateResumeInfo(const TRowSet &pi_Source, const QString &pi_sKey1, const QString &pi_sKey2,
                            const QString &pi_sKey3, bool pi_bHdrFtr, bool pi_bFromQuery);
    void Delete_Resume_Job_info(double iJobCode);
    void Delete_Resume_Job_Seq(double iJobCode);

    // ---- Notification mail (see SendJobMail) ----
    void SendSuccessEmail(double pi_iJobCode);
    void SendFaildEmail(double pi_iJobCode);
    // The failure mail of a job that ended in "Error", sent once however many of the job's
    // failure paths ask for it.
    void SendFailureEmailOnce(double pi_iJobCode);

    // Fields.
    Tdm_Main *ldm_Main = nullptr;
    int iCurrRejCnt = 0;
    int iDBRejCnt = 0;
    int iRowsAffected = 0;
    int iSrcFldPos = 0;
    TSrcFieldList *lstSrcFld = nullptr;
    QStringList lstWordList;
    QStringList lstClassification;
    QStringList lstQ_Grams;
    QString sAction;
    TQVFieldType fDestPrmyKey_Type = ftQVString, fDestKey2_Type = ftQVString, fDestKey3_Type = ftQVString;
    TExpression *OExpression = nullptr;
    TdcJobResume *doJobResumeInfo = nullptr;
    TdcJobLog *doJobLog = nullptr;
    std::unique_ptr<TdcRejected> doRejected;
    QStringList lstTemp;
    bool bSimulation = false;
    QString sRulesTrgOn;
    int iJobRunSeq = 0;
    int iMaxLogErrors = 1000;
    TSequenceList *fSequence = nullptr;
    // Set by isResume when the destination's commit point was further on than the repository's.
    bool bResumeFromDestination = false;
    int iWS_test_Cnt = 0;
    QString sExceptionStr;
    bool bIsNull = false;
    bool bsDestValueIsNull = false;
    // The mapping's value as the UTF-8 bytes a file's field was loaded as, when the mapping
    // only names that field's variable and nothing has set it since; false otherwise (then
    // EvalMapping gives the value).
    bool EvalMappingUtf8(TdcImp_Dest_Fld &f, QByteArrayView &utf8, bool &isNull);
    QString sMachineName;
    double iServerCodeID = 0;
    TFieldType DestFieldType = ftUnknown;
    int iRefreshFileEvery = 50000, iFlushFileEvery = 50;
    int iRefreshFileEveryCounter = 0, iFlushFileEveryCounter = 0;
    // Set when the service stops: a wait for parallel jobs ends within a second.
    std::atomic<bool> *pStopRequested = nullptr;
    // Seconds between two looks at the parallel jobs while waiting (10 as specified; tests
    // shorten it).
    int iWaitPollSeconds = 10;

private:
    // Population methods.
    void Insert(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3, int &count,
                bool &ok);
    void Copy(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3, int &count,
              bool &ok);
    void Update(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3, int &count,
                bool &ok);
    void Update_Insert(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                       int &count, bool &ok);
    void Delete(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3, int &count,
                bool &ok);
    void InsertToFile(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                      int &count, bool &ok);
    void CreateBinaryFile(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                          int &count, bool &ok);
    void CreateGoogleBigQueryTable(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2,
                                   const QString &k3, int &count, bool &ok);
    void InsertIntoPlugin(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                          int &count, bool &ok);
    void Dictionary(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                    int &count, bool &ok);
    void Word_Source(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                     int &count, bool &ok);
    void Q_Grams(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                 int &count, bool &ok);
    void Classification(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                        int &count, bool &ok);
    void Ontology(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                  int &count, bool &ok);
public:
    void Greate_Q_Grams(int pi_q_Gram_Length, const QString &Pi_sColumn_Value, QChar pi_sStart, QChar pi_sEnd);

private:
    void InsertRecord(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3,
                      int &count, bool &ok, bool copy);
    // Evaluates a rule-language text.
    QString Eval(const QString &text, bool &isNull);
    // The value of a destination field's mapping rule (Eval of its sFldMap).
    QString EvalMapping(TdcImp_Dest_Fld &f, bool &isNull);
    // Runs the column's rules against the value; true when one fired (each firing writes its row
    // when the table logs rejections, and sets count to 0).
    bool RunRules(TbcImp_Dest_Tbl *t, TdcImp_Dest_Fld *f, const QString &value, double job, const QString &k1,
                  const QString &k2, const QString &k3, int &count);
    void RejectRecord(TbcImp_Dest_Tbl *t, bool &ok);
    // True when the record is not written: a rule fired (one rejection of the table) or the run
    // is a what-if run (the counter given moves instead).
    bool NotWritten(TbcImp_Dest_Tbl *t, bool fired, bool &ok, int *whatIfCounter);
    void WriteRunLog(TbcImp_Dest_Tbl *t, int rows);
    // The first pass of the dictionary and word-source methods: values, words, rules and the
    // name=value list; true when a rule fired.
    bool WordPass(TbcImp_Dest_Tbl *t, double job, const QString &k1, const QString &k2, const QString &k3, int &count);
    void TrackKeys(TbcImp_Dest_Tbl *t, TdcImp_Dest_Fld *f, const QString &value);
    void SetKeyParams(TbcImp_Dest_Tbl *t, TdcImp_Dest_Fld *f, const QString &value, bool remember, bool &keyFound);
    void KeyExpressionFallback(TbcImp_Dest_Tbl *t);
    void WriteLogRow(double job, const QString &msgType, const QString &msg, const QString *status);
    void takeDestinationCommitPoint();
    QString sProcSvr_;
    QList<qint64> failureMailed_;
};

} // namespace vx::server
