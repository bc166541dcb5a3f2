#pragma once
// Tdm_main: the client's data module. One instance, dm_main, made by the start-up after the main
// window: it reads the client configuration, lets the person pick a registered repository (or
// takes the configured one), connects the repository and its key-counter connection, reads the
// security database's registration, and owns the datasets every window shares. It checks the
// pairing of repository and security database and the schema version, and offers the services
// the windows share: key counters, the message catalogue, the save questions, the action logs,
// the record-level filters, record moves and folder look-ups.
//
// It shows no window itself: boxes go through the prompter, the repositories list through its
// chooser interface, the main window's fields through TMainWindowLink.
#include "ucActionLog.h"
#include "ucRecordFilters.h"

#include "client/common/ucQueryDataSet.h"
#include "common/vxDbConnection.h"

#include <QObject>
#include <QUuid>
#include <memory>
#include <vector>

namespace vx::client {

class TMainWindowLink;
class TRepositoryChooser;

// The families of reference lists the rule editor loads into its engine once and reloads after
// a window changed them.
enum class TReferenceList { TransTables, BusGroups, PatternGroups, ParseAddress };

class Tdm_main : public QObject {
    Q_OBJECT
public:
    // The instance becomes dm_main until it is destroyed.
    Tdm_main(TMainWindowLink &main, TRepositoryChooser &chooser, TClock clock = {});
    ~Tdm_main() override;

    // Creation: configuration, repository choice, connections, security registration, standing
    // datasets. bConnected false afterwards ends the start-up.
    void DataModuleCreate();
    // Closes the connections, rolling back a transaction left open on dbMain.
    void DataModuleDestroy();
    // Runs every time dbMain connects: reads the software update folder.
    void dbMainAfterConnect();

    // Pairing of the repository with the security database; false after its error box.
    bool CheckSecuritySystem();
    bool Create_Sec_SysInfo();
    bool Create_SEC_REG_Oracle();
    bool Create_SEC_REG_SQLServer();
    // The marker table for the kinds added here (PostgreSQL, SQLite), as the rights library
    // renders it.
    bool Create_SEC_REG_Rendered();
    // The statement that creates the marker table on a database of the type code.
    static QString SecSysInfoCreateSql(int dbType);
    // True when the repository schema version is 940.
    bool isValidVerNum();
    // (Re)opens dbPathmere or dbMDM from the "PTH" or "MDM" registration.
    bool SetPathmereConnection();
    bool SetMDMConnection();
    bool ParallelTablesExist();
    // Reconnects dbMain when its link is gone; a failure shows its error and ends the program.
    void CheckDBConnection();
    // Replaces the repository connection and the key-counter connection with new ones to the
    // same repository, moving every dataset over (closed); raises when either cannot connect,
    // leaving the old connections in place. The standing datasets are reopened by the caller.
    void ReconnectRepository();
    static QString GetSrcOracleDrv(const QString &pi_Drv);

    // Key counters.
    double get_sequence(const QString &pi_sSeq_name);
    double Set_sequence(const QString &pi_sSeq_name);
    // The connection counters are drawn on: the key-counter connection, except on SQLite while
    // dbMain holds a write transaction (one writer per file): then dbMain.
    DbConnection &counterConnection();

    QString Get_Message(int pi_iMsgNum, const QString &pi_sParam1 = QString(), const QString &pi_sParam2 = QString(),
                        const QString &pi_sParam3 = QString());
    int CloseWithoutSave(bool bTerminate);
    int CloseDataChanged(bool bDataChanged);

    void InsertTemplateLog(const QString &pi_sActionType, double pi_iMainCode, double pi_iVerNum);
    void InsertActionLog(const QString &pi_sActionType, const QString &sAction);
    // The same rows on another connection: a worker's own, or the one a template store works on,
    // so that the row joins that connection's transaction.
    void InsertTemplateLog(DbConnection &db, const QString &pi_sActionType, double pi_iMainCode, double pi_iVerNum);
    void InsertActionLog(DbConnection &db, const QString &pi_sActionType, const QString &sAction);
    // pi_bRowAlways: the Sys_Imp_Log row belongs to the action itself (a job moved out of the
    // queue) and is written whatever DBLog says.
    void InsertJobLog(int pi_iMainCode, int pi_iVerNum, int pi_iJobCode, int pi_iJobRunSeq, const QString &pi_sAction,
                      bool pi_bRowAlways = false);

    // Fills the record-level filters of the shared statements (once, after log-on). Raises
    // EVxError, changing nothing, for a level that is no integer or a caveat list that is not
    // "(n,n,...)". pi_sClass is not used.
    void SetTemplateSecurity(const QString &pi_sClass, const QString &pi_sCveates, const TTemplateSecurityLevels &levels);
    void Set_Qry_Sys_Jobs_Jnl(const QString &pi_sClass, const QString &pi_sCveates,
                              const TTemplateSecurityLevels &levels);

    // Swap the current record with its neighbour (the prior, or the next) in a sequence column
    // whose values are one apart; on the first (last) record nothing changes. The cursor ends on
    // the moved record, or past the last one when there is none. The dataset's WriteRow writes
    // the two posts. The result has no meaning.
    bool MoveRecUp(TQueryDataSet &pi_ADODataset, const QString &pi_sFieldName);
    bool MoveRecDown(TQueryDataSet &pi_ADODataset, const QString &pi_sFieldName);

    QString GetClientDir(double pi_iDirCode);
    QString GetClientDirByName(const QString &pi_sDirName);
    QString GetFolderName(double pi_iDirCode);
    double GetFolderCode(const QString &pi_sFoderName);
    bool isTemplateFinalised(double pi_iMainCode, double pi_iVerNum);
    // True when the dataset is given, open and holds at least one record.
    static bool CanEditOrViewDataset(TQueryDataSet *pi_DataSource);

    // The edit state that stands for "dbMain is in a transaction": a template editor is open in
    // new or edit mode (its edit buffer sets it), or dbMain really holds a transaction.
    bool bEditTransaction = false;
    bool InTransaction() const;

    // Connections (null while not connected).
    std::unique_ptr<DbConnection> dbMain;
    std::unique_ptr<DbConnection> dbSequences;
    std::unique_ptr<DbConnection> dbPathmere;
    std::unique_ptr<DbConnection> dbMDM;

    // Public state.
    bool bConnected = true;
    int iDBType = 0;
    int iPollEvery = 5000;
    int iMaxThreads = 0;
    QString sNativeSQL, sADOString, sPassword, sDatabase, sDBServer, sProvider, sUser_ID;
    bool bDBLog = true;
    QString sApplicationName, sPath, sApplicationData, sRepository, sSoftwareUpdatePath;
    bool bPrallelTables = false;
    int iSecDBType = 0;
    QString sSecPassword, sSecDatabase, sSecDBServer, sSecDBUser_ID;
    int iLoginWithPWD = 0;
    int iDatabaseVerNo = 0;
    QString sMachineName;
    QUuid UID;
    QString sSessionGUID;
    QString sOriginalJobJrnlSQL;
    QString _iclass_level, _icaveat_id, sIMP_MAIN_OrigQry, sIMP_MAIN_FldrQry;

private:
    std::vector<std::unique_ptr<TQueryDataSet>> owned_;  // declared after the connections: freed first

public:
    // The shared datasets (made once dbMain and dbSequences are connected; null before).
    TQueryDataSet *qry_Imp_Main = nullptr, *qry_Imp_Main_fdr = nullptr, *qry_Imp_Main_Export = nullptr,
                  *qry_Imp_Main_Deleted = nullptr;
    TQueryDataSet *qry_Sys_Temp_Grps = nullptr, *qry_Sys_Temp_Grps_Det = nullptr;
    TQueryDataSet *qry_Sys_Jobs_Que = nullptr, *qry_Sys_Jobs_Jnl = nullptr, *qry_Sys_SchJobs_Que = nullptr,
                  *qry_Sys_Jobs_Que_sub = nullptr;
    TQueryDataSet *qry_IMP_SRC = nullptr, *qry_IMP_DEST = nullptr;
    TQueryDataSet *qry_SubmitNextJob_IMP_Main = nullptr, *qry_SubmitNextJob_IMP_SRC = nullptr,
                  *qry_SubmitNextJob_qry_IMP_DEST = nullptr, *qry_SubmitNextJob_IMP_CFG = nullptr,
                  *qry_SubmitNextJob_IMP_Main_PRL = nullptr, *qry_SubmitNextJob_IMP_SRC_PRL = nullptr,
                  *qry_SubmitNextJob_qry_IMP_DEST_PRL = nullptr, *qry_SubmitNextJob_IMP_CFG_PRL = nullptr;
    TQueryDataSet *qry_General = nullptr, *qry_ParellelList = nullptr, *qry_OneUse = nullptr;
    TQueryDataSet *sql_General = nullptr, *sql_General2 = nullptr, *qry_General2 = nullptr,
                  *qry_Insert_Log = nullptr;
    TQueryDataSet *qry_Expr = nullptr;  // on dbSequences
    TQueryDataSet *qry_Sys_Dir = nullptr, *qry_Sys_Dir_code = nullptr, *qry_SysMsg = nullptr,
                  *qry_DBConfig = nullptr, *qry_Temp_Log = nullptr, *qry_Action_Log = nullptr,
                  *qry_Imp_Security = nullptr, *qry_userSequence = nullptr, *qry_Sys_Pattrn_Det = nullptr;
    TQueryDataSet *tb_Sys_ErrorsSet = nullptr, *tb_Sys_Errors = nullptr, *tb_Sys_Grp_Hdr = nullptr,
                  *tb_Sys_Grp_Det = nullptr, *tb_Sys_Dic_Hdr = nullptr, *tb_Sys_Dic_Det = nullptr,
                  *tb_Sys_Pattrn_Grp = nullptr, *tb_Cfg_Jnl = nullptr, *tb_Sys_Proc_Jnl = nullptr;

    // Opens the standing datasets in their order (creation and the main window's reconnection).
    void OpenStandingDataSets();

    // The design text of the job journal statement, placeholders included.
    static const QString kJobJournalSql;

signals:
    // A reference-list window changed lists of this family: the rule editor loads them again
    // before it next evaluates a rule that uses them.
    void ReferenceListChanged(vx::client::TReferenceList list);

private:
    // Opens a connection of the repository's kind; SQLite files must exist.
    std::unique_ptr<DbConnection> openRepository(const QString &connectString) const;
    // Moves the datasets of `old` onto `fresh`, which then takes its place.
    void replaceConnection(std::unique_ptr<DbConnection> &old, std::unique_ptr<DbConnection> fresh);
    void createDataSets();
    TQueryDataSet *makeDataSet(DbConnection &db, const QString &sql);
    void bindHandlers();
    void readSecurityRegistration();
    // Opens the registration of a type ("PTH", "MDM") into `target`; false without a row.
    bool openRegistration(const QString &regType, std::unique_ptr<DbConnection> &target, const QString &errorPrefix);
    // The filled statement, with sRecord_Type "DPT" where asked.
    static void fillFilters(TQueryDataSet &ds, const QString &level, const QString &caveats, bool recordType);
    bool moveRec(TQueryDataSet &ds, const QString &field, int step);

    TMainWindowLink &main_;
    TRepositoryChooser &chooser_;
    TActionLog log_;
    QString connectString_;  // the repository's connection string: a secret, never shown
};

// The one data module of the client (null when none exists).
extern Tdm_main *dm_main;

} // namespace vx::client
