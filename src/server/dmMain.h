#pragma once
// Tdm_Main: the processing server's data module. One instance serves the service's poll loop;
// the dispatcher makes one more per job and hands it to the job's engine thread, which alone
// uses it from then on. It owns the repository connections, the job's source, destination,
// bulk-load and exploration connections, the template row sets of one template version, the
// general repository statements, and a few repository helpers (job error log, event log row,
// server folders, table-exists probe, the per-template run log table).
//
// A QSqlDatabase belongs to the thread that opened it: a per-job instance is created without
// connecting (connect = false) and the engine thread calls ConnectToDB, Set_Src_DB and
// Set_Dest_DB itself.
//
// Repository writes of a batch: between BeginBatch and CommitBatch the writes the application
// layer makes per record (rejections, database errors, run-log rows, statistics, resume point)
// are queued and written in one short transaction at the commit point, after the destination
// and source commits, so that an SQLite repository is held by this job only for a moment and
// the resume point never runs ahead of committed destination rows. When the destination is the
// repository database itself, one connection and one transaction hold both.
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"
#include "common/vxTextDriver.h"
#include "common/ucRowSet.h"
#include "server/ucAffinityMap.h"
#include "server/ucDestCommitPoint.h"
#include "server/ucLogAhead.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vx::server {

class TBulkInsert;
class TbcImp_Dest_Tbl;

class Tdm_Main {
public:
    using ConnectionHook = std::function<void(DbConnection &)>;

    // Reads the server configuration (pointer file, initial configuration file) for the
    // repository's type and connection string, then connects when asked; a failed connection
    // is swallowed (bConnected stays false).
    explicit Tdm_Main(bool connect = true);
    // The repository given directly; onOpen runs on each repository connection after it opened
    // (a schema search path, for instance).
    Tdm_Main(int dbType, const QString &connectString, bool connect = true, ConnectionHook onOpen = {});
    ~Tdm_Main();
    Tdm_Main(const Tdm_Main &) = delete;
    Tdm_Main &operator=(const Tdm_Main &) = delete;

    // The data module is a job's: every connection it opens from now on passes its steps
    // through the step gate under its role (see StepGate).
    void CountJobSteps() { jobSteps_ = true; }
    // A connection this data module opened for the job, tagged with its role.
    void TagJobConnection(DbConnection &conn, StepRole role) const
    {
        if (jobSteps_)
            conn.setStepRole(role);
    }

    // Repository.
    void ConnectToDB();
    void Open_tables(double pi_MainCode, double pi_version);
    void RefershCFGTables();
    void RefreshDestFlds();
    void Refresh_Tables();
    // The dispatcher's queue: unlocked rows for this server not in the three statuses.
    void OpenJobsQueue(const QString &procSvr, const QString &status1, const QString &status2,
                       const QString &status3);
    void OpenProcJob(const QString &procSvr, const QString &status1, const QString &status2, double jobCode);
    void OpenSuspendRequests(double jobCode);
    // The two count queries of one job, configuration and run.
    void OpenJobCounts(double jobCode, double cfgCode, double runSeq);
    // Rules of one column: "select * from Imp_Rules where iCfgCode=... and iFldCode=... and iVerNum=...".
    TRowSet OpenRules(double cfgCode, double fldCode, double verNum);

    void LogEvent(const QString &pi_sMsg, const QString &pi_sModule, const QString &pi_sEventType,
                  const QString &pi_sUser);
    QString GetServerDir(int pi_iDirCode);
    bool TableExist(const QString &pi_sTableName);
    void LogDBError(const QString &prefix, const std::exception &e, double jobCode);
    void LogJobError(const QString &message, double jobCode);

    // Source and destination connections.
    bool Set_Src_DB(double iJobCode, double pi_iJobRunSeq, const QString &pi_sAppPath);
    bool Set_Src_DB_Express(double iJobCode);
    bool Set_Dest_DB(double iJobCode, double pi_iJobRunSeq);
    bool Set_DestBulkLoader_DB(double iJobCode, double pi_iBulkLoaderCode);
    bool OpenPathmereConnection(double pi_iJobCode);
    double dbPathmere_get_sequence(const QString &pi_sSeq_name);
    double dbPathmere_Get_Current_Sequence(const QString &pi_sSeq_name);

    // Per-template run log (its name: JobLogTableName of common/ucJobRows.h).
    bool CreateJobLog(const QString &pi_sTableName);
    bool PrepareJobLog(const QString &pi_sTableName);

    // Repository writes of a batch (see above).
    void RepositoryWrite(const std::function<void(DbConnection &)> &write);
    // A rejection or database-error row: queued like the other writes, and with the
    // destination's commit point too (BatchRejections, BatchDBRejections). When the batch then
    // fails because these rows reached their cap (KeepLogWritesOfFailedBatch), they are what
    // explains the failure, and they are written on their own after the roll-back, as the
    // text log is, with the count of them that the resumed run, repeating the batch, meets
    // before it writes again (LogAhead). A batch that fails for another reason takes them back
    // with it: it is repeated when the job resumes, and writes them again then.
    void RepositoryRejectedWrite(const TRejectedRow &row);
    void RepositoryDBRejectedWrite(const TDBRejectedRow &row);
    // The log rows the batch has queued so far, in order.
    std::vector<TRejectedRow> BatchRejections() const;
    std::vector<TDBRejectedRow> BatchDBRejections() const;
    TLogAhead &LogAhead() { return logAhead_; }
    void KeepLogWritesOfFailedBatch() { keepLogWrites_ = true; }
    void BeginBatch();
    // Commits sources and destination, then the queued repository writes; a failure raises
    // and ends the job in "Error". The resume point it writes moves past the rows LogAhead
    // counted.
    // afterDestination commits what must follow the destination (the source's accepted records).
    void CommitBatch(const std::function<void()> &afterDestination = {});
    // The repository connection broke as CommitBatch wrote the queued repository writes: a new
    // connection of their own writes them, with the counts of LogAhead, unless `landed`, asked on
    // it, together with the counts, shows that the commit whose answer the broken link lost had
    // gone through (its rows are then in the logs already). Raises when the repository cannot be
    // reached, the writes staying queued. The broken connection stays as it is: the job ends.
    void CommitBatchOnNewConnection(const std::function<bool(DbConnection &)> &landed);
    // Writes the queued repository writes now (in their own short transaction) and leaves
    // batch mode.
    void EndBatch();
    // Rolls the batch back (see RepositoryRejectedWrite for the rows that stay).
    void RollbackBatch();
    // Runs `action` once the repository writes queued so far have committed (at once outside a
    // batch); a roll-back drops it. Files a resume would need go so only with the commit that
    // passes them.
    void AfterRepositoryCommit(std::function<void()> action);
    bool InBatch() const { return batch_; }
    // CommitBatch committed the batch in a destination of its own and then failed in the
    // repository: the destination keeps the rows, so the batch can no longer be rolled back.
    bool DestinationCommittedBatch() const { return destinationCommitted_; }
    // The destination's writer for Insert tables (created on first use): COPY into PostgreSQL,
    // the writing thread's inserts into SQLite; null for other destinations or without
    // transaction control.
    TBulkInsert *BulkInsert();
    // Where the job's helper threads run (the engine's placement); empty outside a job.
    std::function<TStageCores()> PlaceStage;
    // Ends the open COPY or the writing thread's rows and settles them: the commit point calls
    // it before it reads the counts of the batch.
    void FinishBulkWrites();
    void ForgetBulkRows(const TbcImp_Dest_Tbl *t) noexcept;
    int PendingRepositoryWrites() const { return int(pending_.size()); }
    // Drops the batch's repository writes queued from position from up to (not including) to.
    void DropPendingRepositoryWrites(int from, int to);

    // Connections. Destination(): the destination connection (the repository's own when they
    // are the same database); raises when none is open.
    DbConnection &Main();
    DbConnection &Admin();
    DbConnection &Destination();
    DbConnection &Source();
    DbConnection &DestinationBulk();
    DbConnection &Pathmere();
    bool HasDestination() const { return destIsRepository_ || dbDestination_ != nullptr; }
    bool DestinationIsRepository() const { return destIsRepository_; }
    bool HasSource() const { return dbSource_ || textSource_; }

    // The general repository statements; their text is set per call.
    SqlStatement &qry_General();
    SqlStatement &qry_General2();
    SqlStatement &qry_General_Detail();
    SqlStatement &qry_Main_Hdr_Ftr();
    SqlStatement &qry_Job_Log();
    SqlStatement &qry_Destination_BULK();

    // Template and queue rows.
    TRowSet qry_IMP_MAIN, qry_IMP_SRC, qry_IMP_DEST, qry_Imp_Cfg, qry_xml_List;
    TRowSet qry_Imp_Src_Fld, qry_Imp_Dest_Tbl, qry_Imp_Dest_Fld;
    TRowSet tb_Sys_ErrorsSet, tb_Sys_Errors, tb_Sys_Grp_Hdr, tb_Sys_Grp_Det, tb_Sys_Dic_Hdr, tb_Sys_Dic_Det;
    TRowSet qry_Sys_Jobs_Que, qry_Proc_Job, qry_Susp_Job, qry_Sys_Jobs_SrcCnt, qry_Sys_Jobs_DstCnt, qry_IMP_DEST_BULK;

    // Fields.
    QString sSrcConn_Str, sDestConn_Str;
    QString sSrcUser, sSrcPwd, sSrcSchm, sSrcProvider, sSrcDBServer;
    QString sDestUser, sDestPwd, sDestSchm, sDestProvider, sDestDBServer;
    double iJobRunSeq = 0;
    int iDBType = 0;
    int dbPathmere_iDBType = 0;
    bool bConnected = false;
    QString sNativeSQL;
    QString sSrcDirPath, sDestDirPath, sSrcBkUpDirPath;
    QString sSrcFieldHdr, sSrcFieldSep;
    QString sADOString;
    QString sDestDBType;
    QString sSrcDBType;
    bool bTransactionControl = true;
    bool bStopOnDBError = true;
    bool bUseSQLParams = true;
    bool bDBExpressOra = false;
    // Rows a COPY should carry at least (see TBulkInsert::iMinRows).
    int iBulkInsertMinRows = 16;
    QStringList lstInitailConfigFile;

private:
    void openRepository();
    std::unique_ptr<DbConnection> openRepositoryConnection();
    SqlStatement &general(std::unique_ptr<SqlStatement> &slot);
    void openTemplateRows(TRowSet &rows, const QString &sql, const QList<QPair<QString, QVariant>> &params);
    QString dirPath(const QVariant &dirCode);
    void flushPending(DbConnection &conn);

    QString sProcSvr_;
    ConnectionHook onOpen_;
    bool jobSteps_ = false;
    std::unique_ptr<DbConnection> dbMain_, dbMain_Admin_;
    std::unique_ptr<DbConnection> dbSource_, dbSourceExpress_, dbDestination_, dbDestination_Bulk_, dbPathmere_;
    std::unique_ptr<TextFolderSource> textSource_;
    bool destIsRepository_ = false;
    std::unique_ptr<SqlStatement> general_, general2_, generalDetail_, mainHdrFtr_, jobLog_, destBulk_;
    struct PendingWrite {
        std::function<void(DbConnection &)> write;
        std::optional<TLogKind> log;  // a log row, kept when the batch fails at a cap
        std::optional<TRejectedRow> rejected;
        std::optional<TDBRejectedRow> dbRejected;
    };
    std::vector<PendingWrite> pending_;
    std::vector<std::function<void()>> afterCommit_;
    void queueOrWrite(PendingWrite w);
    void runAfterCommit();
    bool keepLogWrites_ = false;
    TLogAhead logAhead_;
    bool batch_ = false;
    bool destinationCommitted_ = false;
    // Declared after the connections: it goes before them.
    std::unique_ptr<TBulkInsert> bulkInsert_;
    bool bulkChecked_ = false;
};

// The folder of a Sys_Dir row in local form (empty without a row).
QString ReadDirPath(SqlStatement &query, const QVariant &dirCode);

// Whether the table can be read on the connection (a name that is no identifier: false).
bool TableExists(DbConnection &conn, const QString &table);

// Runs fn; while a transaction is open on the connection a savepoint surrounds it, so that on
// PostgreSQL a failed statement does not spoil the transaction. The error is raised again.
void RunGuarded(DbConnection &conn, const std::function<void()> &fn);

} // namespace vx::server
