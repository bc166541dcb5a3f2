/*
 * Holds the client's shared database state: the connections, the data sets with their SQL and
 * handlers, and the lookups built on them. DataModuleCreate comes first; it reads the
 * configuration, settles on a repository, opens two connections to it and prepares the data sets.
 * SetTemplateSecurity then fills the filter placeholders that the record queries need before they
 * can open. The data sets refer to their connections, so a connection is replaced only after they
 * have moved to the new one, and at the end they are destroyed before it.
 */
#include "dmMain.h"

#include "ucKeyCounter.h"
#include "ucMainWindowLink.h"
#include "ucPersonalFolders.h"
#include "ucRepositoryChooser.h"
#include "ucTableRowWriter.h"

#include "client/common/ucPrompter.h"
#include "common/ucAppConstants.h"
#include "common/ucConnector.h"
#include "common/ucStoredValues.h"
#include "common/ucSysConfig.h"
#include "common/ucTextRoutines.h"
#include "common/vxSqlStatement.h"
#include "permgate/pgSchema.h"
#include "platform/vxError.h"
#include "setup/ucSchemaModel.h"

#include <QDateTime>
#include <QDir>

namespace vx::client {

// Set by the constructor, so the module built last is the one seen here; null when that one is
// gone.
Tdm_main *dm_main = nullptr;

namespace {

// The user id of the pairing marker rows in SYS_INFO and Sec_Sys_Info.
const QString kPairingMarker = QStringLiteral("VXPAIRING");
const QString kInvalidSecurity = QStringLiteral("Invalid Security System, No Security Information");

// The record type is a bound parameter, but the two #_ marks are replaced in the text by
// fillFilters, since the second stands for a whole list. A statement holding them cannot run until
// that is done.
const char *const kImpMainFilters = "and A.sRecord_Type =:sRecord_Type\n"
                                    "and A.iclass_level <= #_iclass_level\n"
                                    "and A.icaveat_id in #_icaveat_id";
// Limits the templates to those in one temporary group. The text ends in a line break so that the
// filters can be added directly.
const char *const kImpMainFdrSql = "Select A.*,B.iTempGrpCode from IMP_MAIN A,\n"
                                   "(select * from Sys_Temp_Grps_Det  where iTempGrpCode=:iTempGrpCode) B \n"
                                   "where A.ideleted =0 and A.iMainCode = B.iMainCode \n"
                                   "and A.iVerNum = B.iVerNum\n";

// Serves both the job queue and the job journal. The filters apply to the template joined as B,
// not to the job row, so a job is listed only if its template passes them. Ordering is left to the
// caller.
QString JobsSql(const QString &table)
{
    return "select A.*, B.sSrcDest,B.sName\nfrom " + table
        + " A, Imp_Main B\n"
          "where A.iJobType = :iJobType\n"
          "and B.iMainCode = A.iMainCode\n"
          "and B.iVerNum = A.iVerNum\n"
          "and B.sRecord_Type =:sRecord_Type\n"
          "and B.iclass_level <= #_iclass_level\n"
          "and B.icaveat_id in #_icaveat_id  ";
}

// The text ends without a line break, so a caller adding an order clause has to begin with one.
QString CodeSql(const QString &table)
{
    return "Select * from " + table + "\nwhere \n   IMAINCODE  = :IMAINCODE\nand\n   IVERNUM  = :IVERNUM";
}

// Opens and closes the statement; true when it ran.
bool Probe(DbConnection &db, const QString &sql)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.exec();
    q.close();
    return true;
}

// An EVxError carries its message as Unicode text; other exceptions give only bytes, which are
// read in the local 8-bit encoding.
QString ErrorText(const std::exception &e)
{
    if (auto *vx = dynamic_cast<const EVxError *>(&e))
        return vx->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

const QString Tdm_main::kJobJournalSql = JobsSql(QStringLiteral("Sys_Jobs_Jnl"));

// Opens nothing: the connections and data sets appear only in DataModuleCreate.
Tdm_main::Tdm_main(TMainWindowLink &main, TRepositoryChooser &chooser, TClock clock)
    : main_(main), chooser_(chooser), log_(main, std::move(clock))
{
    dm_main = this;
    // "select *" columns are titled as the schema spells them, whatever the database folds.
    for (const setup::TableDef &t : setup::RepositorySchema::instance().tables()) {
        QStringList names;
        for (const setup::ColumnDef &c : t.columns)
            names << c.name;
        TQueryDataSet::SetColumnSpellings(t.name, names);
    }
}

Tdm_main::~Tdm_main()
{
    DataModuleDestroy();
    // Another module may have taken over the global pointer, which then has to stay.
    if (dm_main == this)
        dm_main = nullptr;
}

// ---- creation and destruction ------------------------------------------------------------

std::unique_ptr<DbConnection> Tdm_main::openRepository(const QString &connectString) const
{
    // Uses iDBType as it stands at the call, so DataModuleCreate sets it from the chosen
    // repository before opening.
    return std::make_unique<DbConnection>(iDBType, connectString, GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
}

// Reports its outcome in bConnected rather than by an exception. A failure to read the
// configuration, to connect or to prepare the data sets shows a message and leaves it false; a
// cancelled repository choice does the same without a message.
void Tdm_main::DataModuleCreate()
{
    bConnected = true;
    bDBLog = true;
    std::unique_ptr<TSysConfig> config;
    try {
        const QStringList initial = main_.lstInitailConfigFile();
        config = std::make_unique<TSysConfig>(true, initial.isEmpty() ? QString() : initial.first());
    } catch (const std::exception &e) {
        main_.hideSplash();
        DisplayErrorBox("Unable to connect to the system database !.\r\n" + ErrorText(e));
        bConnected = false;
        return;
    }
    // The configured value is multiplied by 1000 and held to at least 5000: 3 gives 5000, 30 gives
    // 30000.
    iPollEvery = qMax(config->iPollEvery * 1000, 5000);
    iDBType = config->iDBType;
    iMaxThreads = config->iMaxThreads;
    sNativeSQL = config->sNativeSQL;
    sADOString = config->sConnectString;
    sMachineName = GetComputerNameUpper();
    main_.setMachineName(sMachineName);
    main_.setLogPath(LogFolderFor(config->sLog_path));
    main_.setAppID(config->sAppClientID);
    main_.setApplicationName(config->sAppClientName);
    bDBLog = config->bDBLog;
    sApplicationName = config->sAppClientName;
    sPath = config->sPath;
    sApplicationData = config->sConfigKeyPath;
    sPassword = config->sPassword;
    sDatabase = config->sDatabase;
    sDBServer = config->sDBServer;
    sProvider = config->sProvider;
    sUser_ID = config->sUser_ID;

    // The repositories file is found through sPath, which therefore has to be set first.
    chooser_.setRepositoriesFile(RepositoriesFileFor(sPath));
    chooser_.InitRegRepositories();
    dbSequences.reset();
    dbMain.reset();
    // With registered repositories the user has to choose one; without them the configuration's
    // own connection string is used, together with its database type.
    if (chooser_.registrationsCount() > 0) {
        TChosenRepository chosen;
        if (!chooser_.chooseForLogin(chosen) || chosen.connectString.isEmpty()) {
            chooser_.closeFile();
            bConnected = false;
            return;
        }
        connectString_ = chosen.connectString;
        sRepository = chosen.name;
        iDBType = chosen.dbType;
    } else {
        connectString_ = sADOString;
        sRepository = QStringLiteral("Default Repository");
    }
    sOriginalJobJrnlSQL = kJobJournalSql;

    try {
        // Connecting first keeps the probe and the after-connect reading apart.
        dbMain = openRepository(connectString_);
        // The second connection lets key counters advance outside a transaction open on dbMain;
        // see counterConnection.
        dbSequences = openRepository(connectString_);
        // Needs both connections, because one data set is bound to dbSequences.
        createDataSets();
        dbMainAfterConnect();
        bPrallelTables = ParallelTablesExist();
        readSecurityRegistration();
        config.reset();
        // The same id serves as the session's name and, on a first pairing, as the token
        // CheckSecuritySystem writes. Id128 gives 32 hex digits without braces or dashes.
        UID = QUuid::createUuid();
        sSessionGUID = UID.toString(QUuid::Id128).toUpper();
    } catch (const std::exception &e) {
        main_.hideSplash();
        DisplayErrorBox("Unable to connect to the system database !.\r\n" + ErrorText(e));
        bConnected = false;
        return;
    }
    // An error here is shown but leaves bConnected true, since the connections themselves are up.
    try {
        OpenStandingDataSets();
    } catch (const std::exception &e) {
        DisplayErrorBox(ErrorText(e));
    }
}

// Copies the SEC registration into the fields; without such a row they keep the values they had.
void Tdm_main::readSecurityRegistration()
{
    SqlStatement q(*dbMain);
    q.setSql("select * from Imp_Security where SREGTYPE =:SREGTYPE");
    q.setValue(u"SREGTYPE", QStringLiteral("SEC"));
    q.exec();
    if (!q.next())
        return;
    // SEC rows are read with the Configuration key, here and in Create_Sec_SysInfo, while
    // openRegistration reads its rows with the Password key.
    sSecPassword = ReadStoredPassword(q.value(QStringLiteral("sDBPassword")), TStoredPasswordKey::Configuration);
    sSecDatabase = q.value(QStringLiteral("sDBSchema")).toString();
    sSecDBServer = q.value(QStringLiteral("sDBServer")).toString();
    sSecDBUser_ID = q.value(QStringLiteral("sDBUserName")).toString();
    iLoginWithPWD = int(q.numberValue(QStringLiteral("iPSWDLogin")));
    iSecDBType = int(q.numberValue(QStringLiteral("iDBType")));
}

// Each master stands before its detail, because the detail's parameter comes from the master's
// current row. The first failure ends the loop and leaves the later data sets closed.
void Tdm_main::OpenStandingDataSets()
{
    for (TQueryDataSet *ds : {tb_Sys_ErrorsSet, tb_Sys_Errors, tb_Sys_Grp_Hdr, tb_Sys_Grp_Det, tb_Sys_Dic_Hdr,
                              tb_Sys_Dic_Det, tb_Cfg_Jnl, tb_Sys_Proc_Jnl, qry_DBConfig, tb_Sys_Pattrn_Grp})
        ds->Open();
}

// Tears down in the order of dependence: data sets first, then the connections they refer to. A
// second call finds null pointers and an empty list and does nothing, which matters because the
// destructor calls this too.
void Tdm_main::DataModuleDestroy()
{
    dbPathmere.reset();
    dbMDM.reset();
    for (auto &ds : owned_)
        ds->Close();
    owned_.clear();
    dbSequences.reset();
    if (dbMain && dbMain->inTransaction()) {
        // An unfinished transaction is undone. An error is swallowed because this also runs in the
        // destructor, where an escaping exception would end the program.
        try {
            dbMain->rollback();
        } catch (const std::exception &) {
        }
    }
    dbMain.reset();
}

// Runs after the first connect and after each reconnect of dbMain. If the parameter row is
// missing, the update path keeps its earlier value.
void Tdm_main::dbMainAfterConnect()
{
    SqlStatement q(*dbMain);
    q.setSql("select * from SYS_PARAMS where SPARAM_NAME=:SPARAM_NAME and SPARAM_CAT=:SPARAM_CAT ");
    q.setValue(u"SPARAM_NAME", QStringLiteral("SW_UPDATE_PATH"));
    q.setValue(u"SPARAM_CAT", QStringLiteral("SW_UPDATE_CAT"));
    q.exec();
    if (q.next())
        sSoftwareUpdatePath = q.value(QStringLiteral("SPARAM_VAL")).toString();
}

// The list owns the data set; the returned pointer stays valid while the list grows, because the
// list holds pointers, and ends in DataModuleDestroy. Nothing is opened here.
TQueryDataSet *Tdm_main::makeDataSet(DbConnection &db, const QString &sql)
{
    owned_.push_back(std::make_unique<TQueryDataSet>(db));
    owned_.back()->SetSQL(sql);
    return owned_.back().get();
}

// Gives every data set its SQL and links but opens none, so the statements with #_ marks can wait
// for SetTemplateSecurity.
void Tdm_main::createDataSets()
{
    DbConnection &m = *dbMain;
    const QString filters = QString::fromLatin1(kImpMainFilters);
    qry_Imp_Main = makeDataSet(m, "Select A.* from IMP_MAIN A where A.ideleted =0 \n" + filters);
    qry_Imp_Main_fdr = makeDataSet(m, QString::fromLatin1(kImpMainFdrSql) + filters);
    qry_Imp_Main_Export = makeDataSet(m, QString::fromLatin1(kImpMainFdrSql) + filters);
    qry_Imp_Main_Deleted =
        makeDataSet(m, "Select A.* from IMP_MAIN A where A.ideleted =1 \n" + filters + "\norder by A.IMAINCODE,A.IVERNUM");
    qry_Sys_Temp_Grps = makeDataSet(m, "select * from Sys_Temp_Grps \nwhere iNodeLevel=:iNodeLevel\norder by iParentCode");
    qry_Sys_Temp_Grps_Det = makeDataSet(
        m, "select A.*,B.sStatus as sStatus ,B.iDeleted as iDeleted from Sys_Temp_Grps_Det A, Imp_Main B\n"
           "where A.iTempGrpCode =:iTempGrpCode\nand A.iMainCode=B.iMainCode \nand A.iVerNum=B.iVerNum\n"
           "and B.sRecord_Type =:sRecord_Type\nand B.iclass_level <= #_iclass_level\n"
           "and B.icaveat_id in #_icaveat_id\norder by A.iMainCode,A.iVerNum");
    qry_Sys_Jobs_Que = makeDataSet(m, JobsSql("Sys_Jobs_Que") + "\norder by A.iJobCode ASC");
    qry_Sys_Jobs_Que->SetParam("iJobType", qint64(1));
    qry_Sys_Jobs_Jnl = makeDataSet(m, kJobJournalSql);
    qry_Sys_Jobs_Jnl->SetParam("iJobType", qint64(1));
    qry_Sys_SchJobs_Que = makeDataSet(m, "select A.*, B.sSrcDest,B.sName\nfrom Sys_Jobs_Que A, Imp_Main B\n"
                                         "where A.iJobType = 1\nand B.iMainCode = A.iMainCode\n"
                                         "and B.iVerNum = A.iVerNum\norder by A.dtNextRunAt");
    qry_Sys_Jobs_Que_sub = makeDataSet(m, "select\n*\nfrom Sys_Jobs_Que\norder by iJobCode");
    qry_IMP_SRC = makeDataSet(m, CodeSql("IMP_SRC"));
    qry_IMP_DEST = makeDataSet(m, CodeSql("IMP_DEST"));
    qry_SubmitNextJob_IMP_Main = makeDataSet(m, CodeSql("IMP_MAIN"));
    qry_SubmitNextJob_IMP_SRC = makeDataSet(m, CodeSql("IMP_SRC"));
    qry_SubmitNextJob_qry_IMP_DEST = makeDataSet(m, CodeSql("IMP_DEST"));
    qry_SubmitNextJob_IMP_CFG = makeDataSet(m, CodeSql("IMP_CFG") + "\norder by ICFGSEQ");
    qry_SubmitNextJob_IMP_Main_PRL = makeDataSet(m, CodeSql("IMP_MAIN"));
    qry_SubmitNextJob_IMP_SRC_PRL = makeDataSet(m, CodeSql("IMP_SRC"));
    qry_SubmitNextJob_qry_IMP_DEST_PRL = makeDataSet(m, CodeSql("IMP_DEST"));
    qry_SubmitNextJob_IMP_CFG_PRL = makeDataSet(m, CodeSql("IMP_CFG") + "\norder by ICFGSEQ");
    const QString general = "select iMainCode as ID ,iVerNum as Version ,sName as Name ,sDescription as Description\n"
                            "from imp_main ";
    qry_General = makeDataSet(m, general);
    qry_ParellelList = makeDataSet(m, general);
    qry_OneUse = makeDataSet(m, general);
    sql_General = makeDataSet(m, {});
    sql_General2 = makeDataSet(m, {});
    qry_General2 = makeDataSet(m, {});
    qry_Insert_Log = makeDataSet(m, {});
    // Bound to the sequence connection, which is why replaceConnection compares connections
    // instead of moving every data set.
    qry_Expr = makeDataSet(*dbSequences, {});
    qry_Sys_Dir = makeDataSet(m, "select * from Sys_Dir\norder by SDIRNAME");
    qry_Sys_Dir_code = makeDataSet(m, "select * from Sys_Dir\nwhere iDirCode=:iDirCode");
    qry_SysMsg = makeDataSet(m, "select * from Sys_msg");
    qry_DBConfig = makeDataSet(m, "select * from Sys_DBConfig");
    qry_Temp_Log = makeDataSet(m, "select * from Sys_Temp_Act_Log");
    qry_Action_Log = makeDataSet(m, "select * from Sys_Act_Log");
    qry_Imp_Security = makeDataSet(m, "select * from Imp_Security where SREGTYPE =:SREGTYPE");
    qry_userSequence = makeDataSet(m, "select * from USER_SEQUENCES");
    qry_Sys_Pattrn_Det =
        makeDataSet(m, "select * from Sys_Pattrn_Det\nwhere iPattrnCode = :iPattrnCode\norder by iSeqNo");
    // The tables: a detail follows its master's key; the three with names come sorted by name.
    tb_Sys_ErrorsSet = makeDataSet(m, "select * from Sys_ErrorsSet");
    tb_Sys_Errors = makeDataSet(m, "select * from Sys_Errors where iErrorSetCode = :iErrorSetCode");
    // Links the detail to the master's iErrorSetCode, the name its SQL uses as a parameter.
    tb_Sys_Errors->SetMaster(tb_Sys_ErrorsSet, "iErrorSetCode");
    tb_Sys_Grp_Hdr = makeDataSet(m, "select * from Sys_Grp_Hdr order by SNAME ASC");
    tb_Sys_Grp_Det = makeDataSet(m, "select * from Sys_Grp_Det where iGrpHdrCode = :iGrpHdrCode");
    tb_Sys_Grp_Det->SetMaster(tb_Sys_Grp_Hdr, "iGrpHdrCode");
    tb_Sys_Dic_Hdr = makeDataSet(m, "select * from Sys_Dic_Hdr order by SNAME ASC");
    tb_Sys_Dic_Det = makeDataSet(m, "select * from Sys_Dic_Det where iDicCode = :iDicCode");
    tb_Sys_Dic_Det->SetMaster(tb_Sys_Dic_Hdr, "iDicCode");
    tb_Sys_Pattrn_Grp = makeDataSet(m, "select * from Sys_Pattrn_Grp order by SNAME ASC");
    tb_Cfg_Jnl = makeDataSet(m, "select * from Sys_Cfg_Jnl");
    tb_Sys_Proc_Jnl = makeDataSet(m, "select * from Sys_Proc_Jnl");
    struct Table {
        TQueryDataSet *ds;
        const char *table;
    };
    // Each of these is given the name of the one table its edited rows are written to. The
    // journals and the joined queries get no writer here.
    for (const Table &t : {Table{tb_Sys_ErrorsSet, "Sys_ErrorsSet"}, Table{tb_Sys_Errors, "Sys_Errors"},
                           Table{tb_Sys_Grp_Hdr, "Sys_Grp_Hdr"}, Table{tb_Sys_Grp_Det, "Sys_Grp_Det"},
                           Table{tb_Sys_Dic_Hdr, "Sys_Dic_Hdr"}, Table{tb_Sys_Dic_Det, "Sys_Dic_Det"},
                           Table{tb_Sys_Pattrn_Grp, "Sys_Pattrn_Grp"}, Table{qry_Sys_Dir, "Sys_Dir"},
                           Table{qry_Sys_Pattrn_Det, "Sys_Pattrn_Det"}, Table{qry_SysMsg, "Sys_msg"}})
        BindTableRowWriter(*t.ds, QString::fromLatin1(t.table));
    // Comes last because the handlers are attached to data sets created above.
    bindHandlers();
}

// Attaches the automatic behaviour: keys for new rows, the pattern details that follow their
// group, and the main window's reactions to the template queries.
void Tdm_main::bindHandlers()
{
    // New records of the reference tables take their key from the table's counter.
    struct Counter {
        TQueryDataSet *ds;
        const char *field;
        const char *counter;
    };
    for (const Counter &c : {Counter{tb_Sys_ErrorsSet, "iErrorSetCode", "SEQ_ErrorSetCode"},
                             Counter{tb_Sys_Errors, "iErrorNum", "SEQ_ErrorCode"},
                             Counter{tb_Sys_Grp_Hdr, "iGrpHdrCode", "SEQ_GrpHdrCode"},
                             Counter{tb_Sys_Pattrn_Grp, "iPattrnCode", "SEQ_PattrnCode"},
                             Counter{tb_Sys_Dic_Hdr, "iDicCode", "SEQ_DicCode"},
                             Counter{qry_Sys_Dir, "iDirCode", "SEQ_DirCode"}}) {
        // Copied into strings that the handler captures by value, as it outlives this loop.
        const QString field = QString::fromLatin1(c.field), counter = QString::fromLatin1(c.counter);
        c.ds->BeforePost = [this, field, counter](TQueryDataSet &ds) {
            // Only a new row draws a number, and only when it is posted, so an abandoned insert
            // uses none and an edited row keeps its key.
            if (ds.State() == TDataSetState::Insert)
                ds.SetFieldValue(ds.FieldIndex(field), get_sequence(counter));
        };
    }
    // A new pattern detail joins the group that is current in tb_Sys_Pattrn_Grp and goes to its
    // end: with sequence numbers 1, 2 and 5 present it gets 6. The group's cursor must therefore
    // stand on the right row when a detail is posted.
    qry_Sys_Pattrn_Det->BeforePost = [this](TQueryDataSet &ds) {
        if (ds.State() != TDataSetState::Insert)
            return;
        const QVariant group = tb_Sys_Pattrn_Grp->Value(QStringLiteral("iPattrnCode"));
        SqlStatement q(ds.Connection());
        q.setSql("select Max(iSeqNo) as Max_iSeqNo from Sys_Pattrn_Det where iPattrnCode = :iPattrnCode");
        q.setValue(u"iPattrnCode", group);
        q.exec();
        const double max = q.next() ? q.numberValue(0) : 0;
        ds.SetFieldValue(ds.FieldIndex(QStringLiteral("iSeqNo")), max + 1);
        ds.SetFieldValue(ds.FieldIndex(QStringLiteral("iPattrnCode")), group);
    };
    tb_Sys_Pattrn_Grp->AfterScroll = [this](TQueryDataSet &ds) {
        // The details are not linked through SetMaster, so they are reopened by hand at each move.
        // Past the last group the parameter is null, which equals nothing in SQL, and the detail
        // list comes up empty.
        qry_Sys_Pattrn_Det->SetParam(QStringLiteral("iPattrnCode"),
                                     ds.Eof() ? QVariant() : ds.Value(QStringLiteral("iPattrnCode")));
        qry_Sys_Pattrn_Det->Open();
    };
    for (TQueryDataSet *ds : {qry_Imp_Main, qry_Imp_Main_fdr}) {
        // The label is renewed at each opening of either query, so it shows the count of the one
        // opened last.
        ds->AfterOpen = [this](TQueryDataSet &d) {
            main_.setItemsLabel(" Items: " + QString::number(d.TotalRecordCount()) + "   ");
        };
        ds->AfterScroll = [this](TQueryDataSet &) { main_.dbgTemplatesEnter(); };
    }
}

// ---- checks --------------------------------------------------------------------------------

bool Tdm_main::ParallelTablesExist()
{
    // The condition 1=2 matches no row, so only the table's presence is tested and no data is
    // read. Without a connection the answer is false.
    return dbMain && dbMain->tryGuarded([&] { Probe(*dbMain, "select * from IMP_MAIN_PRL where 1=2"); });
}

// Demands exactly 940; a newer database is refused as well. The number found stays in
// iDatabaseVerNo, with 0 for an empty table.
bool Tdm_main::isValidVerNum()
{
    SqlStatement q(*dbMain);
    q.setSql("select max(iVerNum) as iVerNum from Sys_Info");
    q.exec();
    iDatabaseVerNo = q.next() ? int(q.numberValue(0)) : 0;
    return iDatabaseVerNo == 940;
}

// Checks that the repository and the security database belong together by comparing a token stored
// in both. One security marker has to equal the repository's token. If neither side has a marker,
// both get the same new one. If only one side has it, the pairing is refused. Needs the UID set in
// DataModuleCreate.
bool Tdm_main::CheckSecuritySystem()
{
    try {
        // A security database that cannot be opened is an error of the pairing check too.
        if (!Create_Sec_SysInfo())
            return false;
        QString token;
        bool isNew = false;
        {
            SqlStatement q(*dbMain);
            q.setSql("select * from SYS_INFO\nwhere SUSERID =:SUSERID");
            q.setValue(u"SUSERID", kPairingMarker);
            q.exec();
            if (q.next()) {
                // ComplementText is applied both when a token is written and when it is read, so
                // it has to undo itself.
                token = ComplementText(q.value(QStringLiteral("SACTION")).toString());
            } else {
                // This fresh token cannot match a marker already in the security database, so a
                // repository without its marker is refused below.
                token = UID.toString(QUuid::Id128).toUpper();
                isNew = true;
            }
        }
        QStringList securityTokens;
        {
            SqlStatement s(*dbPathmere);
            s.setSql("select * from Sec_Sys_Info\nwhere SUSERID =:SUSERID");
            s.setValue(u"SUSERID", kPairingMarker);
            s.exec();
            while (s.next())
                securityTokens << ComplementText(s.value(QStringLiteral("SACTION")).toString());
        }
        if (securityTokens.size() == 1) {
            if (securityTokens.first() != token) {
                DisplayErrorBox(kInvalidSecurity);
                return false;
            }
            return true;
        }
        // The repository was paired before, but the security database does not hold the one marker
        // that should answer to it.
        if (!isNew) {
            DisplayErrorBox(kInvalidSecurity);
            return false;
        }
        // Taken once, so that both markers carry the same time.
        const QDateTime now = QDateTime::currentDateTime();
        auto insertMarker = [&](DbConnection &db, const QString &table) {
            SqlStatement ins(db);
            ins.setSql("insert into " + table
                       + " (IVERNUM, DTACTION, SUSERID, SACTION) values (:IVERNUM, :DTACTION, :SUSERID, :SACTION)");
            // Stays below the 940 that isValidVerNum looks for, so a marker row does not change
            // the highest version in Sys_Info.
            ins.setValue(u"IVERNUM", 200);
            ins.setWallClock(u"DTACTION", WallClock{now.date(), now.time()});
            ins.setValue(u"SUSERID", kPairingMarker);
            ins.setValue(u"SACTION", ComplementText(token));
            ins.exec();
        };
        insertMarker(*dbMain, QStringLiteral("Sys_Info"));
        try {
            insertMarker(*dbPathmere, QStringLiteral("Sec_Sys_Info"));
        } catch (const std::exception &) {
            // A marker on the repository alone would refuse every later start: it goes again.
            dbMain->tryGuarded([&] {
                SqlStatement del(*dbMain);
                del.setSql("delete from Sys_Info where SUSERID =:SUSERID");
                del.setValue(u"SUSERID", kPairingMarker);
                del.exec();
            });
            // Passed on to the outer handler, which shows the message and returns false.
            throw;
        }
        return true;
    } catch (const std::exception &e) {
        DisplayErrorBox(ErrorText(e));
        return false;
    }
}

// Opens dbPathmere on the registered security database and prepares its marker table. False means
// there is no registration; an error while opening is left to CheckSecuritySystem to show.
bool Tdm_main::Create_Sec_SysInfo()
{
    SqlStatement q(*dbMain);
    q.setSql("select * from Imp_Security where SREGTYPE =:SREGTYPE");
    q.setValue(u"SREGTYPE", QStringLiteral("SEC"));
    q.exec();
    if (!q.next()) {
        DisplayErrorBox(QStringLiteral("Security System not registered"));
        return false;
    }
    const int type = int(q.numberValue(QStringLiteral("iDBType")));
    const QString connectString = RegistrationConnectString(
        type, q.value(QStringLiteral("sDBServer")).toString(), q.value(QStringLiteral("sDBSchema")).toString(),
        q.value(QStringLiteral("sDBUserName")).toString(),
        ReadStoredPassword(q.value(QStringLiteral("sDBPassword")), TStoredPasswordKey::Configuration));
    q.close();
    // This pointer is shared with SetPathmereConnection, so whichever connection it held before is
    // closed here.
    dbPathmere.reset();
    dbPathmere = std::make_unique<DbConnection>(type, connectString, GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
    const bool tableExists = dbPathmere->tryGuarded([&] { Probe(*dbPathmere, "select * from Sec_Sys_Info"); });
    // Runs guarded and its result is not used, so a failure with the domain row does not stop the
    // pairing check.
    dbPathmere->tryGuarded([&] {
        SqlStatement d(*dbPathmere);
        d.setSql("select * from sec_domain where domain_id=:domain_id");
        d.setValue(u"domain_id", 1);
        d.exec();
        // Setup names domain 1 "DEFAULT_DOMIAN", and the installer and web-service callers link
        // and log on under that name; earlier clients renamed it at start, so the name is put back.
        if (d.next() && d.value(QStringLiteral("Call_id")).toString() == u"DEFAULT_DOMAIN") {
            // The reading statement is closed before the same connection is used for the update.
            d.close();
            SqlStatement u(*dbPathmere);
            u.setSql("update sec_domain set Call_id =:Call_id where domain_id=:domain_id");
            u.setValue(u"Call_id", QStringLiteral("DEFAULT_DOMIAN"));
            u.setValue(u"domain_id", 1);
            u.exec();
        }
    });
    if (!tableExists) {
        // Type 0 takes the Oracle text, 1 to 4 share the SQL Server text, and the rest get a
        // statement made for their dialect.
        if (type == 0)
            Create_SEC_REG_Oracle();
        else if (type >= 1 && type <= 4)
            Create_SEC_REG_SQLServer();
        else
            Create_SEC_REG_Rendered();
    }
    return true;
}

// Types from 5 up take their text from the permission schema. For the others only the date default
// and the character types differ: type 0 gets sysdate and nvarchar2, type 1 gets GETDATE() and
// nvarchar.
QString Tdm_main::SecSysInfoCreateSql(int dbType)
{
    if (dbType >= 5)
        return permgate::SecSysInfoStatement(SqlDialect::forType(dbType));
    const bool oracle = dbType == 0;
    return QStringList{"Create Table Sec_Sys_Info", "(", "iVerNum\t    Numeric(19,0) not null,",
                       oracle ? "dtAction\t  Date default sysdate," : "dtAction\t  DateTime default GETDATE(),",
                       oracle ? "sUserID\t    nvarchar2(30) not null," : "sUserID\t    nvarchar(30) not null,",
                       oracle ? "sAction\t    nvarchar2(255)" : "sAction\t    nvarchar(255)", ")"}
        .join('\n');
}

bool Tdm_main::Create_SEC_REG_Oracle()
{
    return dbPathmere && dbPathmere->tryGuarded([&] { dbPathmere->exec(SecSysInfoCreateSql(0)); });
}

bool Tdm_main::Create_SEC_REG_SQLServer()
{
    // Passes 1 for each of the types 1 to 4, because their text is the same.
    return dbPathmere && dbPathmere->tryGuarded([&] { dbPathmere->exec(SecSysInfoCreateSql(1)); });
}

bool Tdm_main::Create_SEC_REG_Rendered()
{
    return dbPathmere
        && dbPathmere->tryGuarded([&] { dbPathmere->exec(SecSysInfoCreateSql(dbPathmere->dbType())); });
}

// Opens the connection registered under regType. The old target is closed first, so after a false
// result it is null. A missing registration returns false silently, while a failed connection
// shows a message with the prefix. An error in reading Imp_Security itself reaches the caller.
bool Tdm_main::openRegistration(const QString &regType, std::unique_ptr<DbConnection> &target,
                                const QString &errorPrefix)
{
    target.reset();
    SqlStatement q(*dbMain);
    q.setSql("select * from Imp_Security where SREGTYPE =:SREGTYPE");
    q.setValue(u"SREGTYPE", regType);
    q.exec();
    if (!q.next())
        return false;
    try {
        const int type = int(q.numberValue(QStringLiteral("iDBType")));
        const QString connectString = RegistrationConnectString(
            type, q.value(QStringLiteral("sDBServer")).toString(), q.value(QStringLiteral("sDBSchema")).toString(),
            q.value(QStringLiteral("sDBUserName")).toString(),
            ReadStoredPassword(q.value(QStringLiteral("sDBPassword")), TStoredPasswordKey::Password));
        target = std::make_unique<DbConnection>(type, connectString, GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
        return true;
    } catch (const std::exception &e) {
        DisplayErrorBox(errorPrefix + ErrorText(e));
        return false;
    }
}

bool Tdm_main::SetPathmereConnection()
{
    // Takes over dbPathmere, the pointer that holds the security connection after
    // CheckSecuritySystem; that connection is gone afterwards, even if no PTH row exists.
    return openRegistration(QStringLiteral("PTH"), dbPathmere, QStringLiteral("Pathmere Connection Error: "));
}

bool Tdm_main::SetMDMConnection()
{
    return openRegistration(QStringLiteral("MDM"), dbMDM, QStringLiteral("MDM DB Connection Error: "));
}

// Does nothing while dbMain is alive; a null dbMain counts as lost. Only dbMain is replaced here,
// whereas ReconnectRepository renews dbSequences as well.
void Tdm_main::CheckDBConnection()
{
    if (dbMain && !dbMain->connectionLost())
        return;
    try {
        replaceConnection(dbMain, openRepository(connectString_));
        dbMainAfterConnect();
    } catch (const std::exception &e) {
        DisplayErrorBox(ErrorText(e));
        HandleConnectionLost();
    }
}

// Moves the data sets bound to the old connection, then lets the assignment destroy it. In the
// other order they would refer to a destroyed connection. Data sets on another connection are left
// alone.
void Tdm_main::replaceConnection(std::unique_ptr<DbConnection> &old, std::unique_ptr<DbConnection> fresh)
{
    for (auto &ds : owned_)
        if (&ds->Connection() == old.get())
            ds->SetConnection(*fresh);
    old = std::move(fresh);
}

void Tdm_main::ReconnectRepository()
{
    // Both are opened before either is replaced, so that a failure leaves the datasets where
    // they were.
    auto main = openRepository(connectString_);
    auto sequences = openRepository(connectString_);
    replaceConnection(dbMain, std::move(main));
    replaceConnection(dbSequences, std::move(sequences));
    dbMainAfterConnect();
}

// The answer does not depend on the argument.
QString Tdm_main::GetSrcOracleDrv(const QString &)
{
    return QStringLiteral("OraOLEDB.Oracle.1");
}

// True for an edit flagged by the client as well as for a real transaction on dbMain.
bool Tdm_main::InTransaction() const
{
    return bEditTransaction || (dbMain && dbMain->inTransaction());
}

// ---- key counters -------------------------------------------------------------------------

DbConnection &Tdm_main::counterConnection()
{
    // SQLite allows one writer at a time, so a counter on the second connection would be blocked
    // by dbMain's own transaction. It is then advanced inside that transaction, and a rollback
    // takes the number back too.
    if (dbMain && dbMain->inTransaction() && dbMain->dbType() == int(DbKind::Sqlite))
        return *dbMain;
    return *dbSequences;
}

double Tdm_main::get_sequence(const QString &pi_sSeq_name)
{
    // A double holds whole numbers exactly up to 2 to the power 53, which bounds the usable keys.
    return double(TKeyCounter::Next(counterConnection(), pi_sSeq_name));
}

double Tdm_main::Set_sequence(const QString &pi_sSeq_name)
{
    return double(TKeyCounter::Start(counterConnection(), pi_sSeq_name));
}

// ---- messages and questions ---------------------------------------------------------------

QString Tdm_main::Get_Message(int pi_iMsgNum, const QString &pi_sParam1, const QString &pi_sParam2,
                              const QString &pi_sParam3)
{
    SqlStatement q(*dbMain);
    q.setSql("select * from Sys_msg where iMsgCode =:iMsgCode");
    q.setValue(u"iMsgCode", qint64(pi_iMsgNum));
    q.exec();
    // The caller gets a displayable text in any case: an unknown number 38 gives "Error [ 38 ] not
    // found".
    if (!q.next())
        return "Error [ " + QString::number(pi_iMsgNum) + " ] not found";
    const QString msg = q.value(QStringLiteral("sMsg")).toString();
    // "%s" takes the next parameter (a "%s" past the third stays as it is); "%%" is one "%".
    const QString params[] = {pi_sParam1, pi_sParam2, pi_sParam3};
    int next = 0;
    QString out;
    // The result is built apart from the message, so a "%" inside a parameter is not expanded
    // again. "100%% of %s" with "x" gives "100% of x"; a "%" at the end or before another letter
    // is copied.
    for (int i = 0; i < msg.size(); ++i) {
        if (msg[i] == u'%' && i + 1 < msg.size()) {
            if (msg[i + 1] == u's' && next < 3) {
                out += params[next++];
                ++i;
                continue;
            }
            if (msg[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += msg[i];
    }
    // Adjusts the wording of stored messages. It runs on the finished text, so it reaches the
    // inserted parameters too.
    out.replace(QStringLiteral("want save"), QStringLiteral("want to save"), Qt::CaseInsensitive);
    out.replace(QStringLiteral("changes you made"), QStringLiteral("changes made"), Qt::CaseInsensitive);
    return out;
}

// When the program is ending, the question offers no Cancel, so the caller gets only yes or no.
int Tdm_main::CloseWithoutSave(bool bTerminate)
{
    const QString text = Get_Message(38);
    return bTerminate ? ConfirmYesNo(text) : ConfirmYesNoCancel(text);
}

// Unchanged data counts as answered "no" without a question.
int Tdm_main::CloseDataChanged(bool bDataChanged)
{
    if (!bDataChanged)
        return mrNo;
    return ConfirmYesNo(Get_Message(38));
}

// ---- action logs --------------------------------------------------------------------------

void Tdm_main::InsertTemplateLog(const QString &pi_sActionType, double pi_iMainCode, double pi_iVerNum)
{
    log_.InsertTemplateLog(*dbMain, bDBLog, pi_sActionType, pi_iMainCode, pi_iVerNum);
}

void Tdm_main::InsertActionLog(const QString &pi_sActionType, const QString &sAction)
{
    log_.InsertActionLog(*dbMain, bDBLog, pi_sActionType, sAction);
}

// Writes through the caller's connection instead of dbMain, so the row shares whatever transaction
// is open there; the bDBLog switch applies just the same.
void Tdm_main::InsertTemplateLog(DbConnection &db, const QString &pi_sActionType, double pi_iMainCode,
                                 double pi_iVerNum)
{
    log_.InsertTemplateLog(db, bDBLog, pi_sActionType, pi_iMainCode, pi_iVerNum);
}

void Tdm_main::InsertActionLog(DbConnection &db, const QString &pi_sActionType, const QString &sAction)
{
    log_.InsertActionLog(db, bDBLog, pi_sActionType, sAction);
}

void Tdm_main::InsertJobLog(int pi_iMainCode, int pi_iVerNum, int pi_iJobCode, int pi_iJobRunSeq,
                            const QString &pi_sAction, bool pi_bRowAlways)
{
    // pi_bRowAlways asks for the row even when database logging is switched off.
    log_.InsertJobLog(*dbMain, bDBLog || pi_bRowAlways, pi_iMainCode, pi_iVerNum, pi_iJobCode, pi_iJobRunSeq, pi_sAction);
}

// ---- record-level filters -----------------------------------------------------------------

void Tdm_main::fillFilters(TQueryDataSet &ds, const QString &level, const QString &caveats, bool recordType)
{
    ds.SetSQL(FillRecordFilters(ds.SQL(), level, caveats));
    if (recordType)
        ds.SetParam(QStringLiteral("sRecord_Type"), QStringLiteral("DPT"));
}

// Needs the data sets from DataModuleCreate. The view level governs the template lists, the submit
// level the jobs and the remove level the deleted templates.
void Tdm_main::SetTemplateSecurity(const QString &, const QString &pi_sCveates, const TTemplateSecurityLevels &levels)
{
    // Every value is checked before any statement changes.
    for (const QString &level : {levels.view, levels.submit, levels.remove})
        CheckRecordFilterValues(level, pi_sCveates);
    fillFilters(*qry_Imp_Main, levels.view, pi_sCveates, true);
    fillFilters(*qry_Sys_Temp_Grps_Det, levels.view, pi_sCveates, true);
    // The record type is not set here, nor is iTempGrpCode; both need values before this query is
    // opened.
    fillFilters(*qry_Imp_Main_fdr, levels.view, pi_sCveates, false);
    // The export query takes over the finished text, so both select by the same filters.
    qry_Imp_Main_Export->SetSQL(qry_Imp_Main_fdr->SQL());
    sIMP_MAIN_FldrQry = qry_Imp_Main_fdr->SQL();
    fillFilters(*qry_Imp_Main_Deleted, levels.remove, pi_sCveates, true);
    fillFilters(*qry_Sys_Jobs_Que, levels.submit, pi_sCveates, true);
    fillFilters(*qry_Sys_Jobs_Jnl, levels.submit, pi_sCveates, true);
    // The level kept for later use is the one for submitting, not the one for viewing.
    _iclass_level = levels.submit;
    _icaveat_id = pi_sCveates;
    sIMP_MAIN_OrigQry = qry_Imp_Main->SQL();
    // Opened only now that its filters are filled; this also sets the item count through
    // AfterOpen. The other queries are left for their users to open.
    qry_Imp_Main->Open();
}

// Repeats the filling for the journal alone, for use after its SQL has been set back to a text
// with marks such as kJobJournalSql.
void Tdm_main::Set_Qry_Sys_Jobs_Jnl(const QString &, const QString &pi_sCveates, const TTemplateSecurityLevels &levels)
{
    fillFilters(*qry_Sys_Jobs_Jnl, levels.submit, pi_sCveates, true);
}

// ---- record moves -------------------------------------------------------------------------

// The record's value moves by `step` (-1 up, +1 down), its neighbour's the other way; the
// neighbour is assumed to be exactly one apart. Without a neighbour the cursor finds the same
// record again, whose value then ends where it began.
bool Tdm_main::moveRec(TQueryDataSet &ds, const QString &field, int step)
{
    const int column = ds.FieldIndex(field);
    ds.Edit();
    // With values 1, 2, 3 and the cursor on 2, a step of -1 makes this row 1; the row before it
    // then goes from 1 to 2.
    const double c = ds.Number(field) + step;
    ds.SetFieldValue(column, c);
    ds.Post();
    if (step < 0)
        ds.Prior();
    else if (ds.RecNo() + 1 < ds.RecordCount() || ds.FetchMore())
        ds.Next();
    ds.Edit();
    ds.SetFieldValue(column, ds.Number(field) - step);
    ds.Post();
    // Reopening brings the rows back in their new order; the loop below then looks for the moved
    // record by its new value.
    ds.Close();
    ds.Open();
    ds.First();
    while (!ds.Eof() && ds.Number(field) != c)
        ds.Next();
    return true;
}

bool Tdm_main::MoveRecUp(TQueryDataSet &pi_ADODataset, const QString &pi_sFieldName)
{
    return moveRec(pi_ADODataset, pi_sFieldName, -1);
}

bool Tdm_main::MoveRecDown(TQueryDataSet &pi_ADODataset, const QString &pi_sFieldName)
{
    return moveRec(pi_ADODataset, pi_sFieldName, +1);
}

// ---- folders and templates ----------------------------------------------------------------

QString Tdm_main::GetClientDir(double pi_iDirCode)
{
    SqlStatement q(*dbMain);
    q.setSql("select * from Sys_Dir where iDirCode = :iDirCode");
    q.setValue(u"iDirCode", pi_iDirCode);
    q.exec();
    const QString path = q.next() ? q.value(QStringLiteral("sClientPath")).toString() : QString();
    // An unknown code passes an empty path on to this call.
    return AddTrailingBackslash(path);
}

QString Tdm_main::GetClientDirByName(const QString &pi_sDirName)
{
    SqlStatement q(*dbMain);
    q.setSql("select * from Sys_Dir where SDIRNAME =:SDIRNAME");
    q.setValue(u"SDIRNAME", pi_sDirName);
    q.exec();
    QStringList paths;
    while (q.next())
        paths << q.value(QStringLiteral("sClientPath")).toString();
    // The name has to match exactly one folder; none or several give an empty string, so no folder
    // is picked by chance.
    return paths.size() == 1 ? AddTrailingBackslash(paths.first()) : QString();
}

QString Tdm_main::GetFolderName(double pi_iDirCode)
{
    SqlStatement q(*dbMain);
    q.setSql("select * from SYS_DIR\nwhere IDIRCODE=:IDIRCODE");
    q.setValue(u"IDIRCODE", pi_iDirCode);
    q.exec();
    return q.next() ? q.value(QStringLiteral("SDIRNAME")).toString() : QString();
}

// Returns 0 for an unknown name; of several folders with the same name it takes the first row
// returned.
double Tdm_main::GetFolderCode(const QString &pi_sFoderName)
{
    SqlStatement q(*dbMain);
    q.setSql("select * from SYS_DIR\nwhere SDIRNAME=:SDIRNAME");
    q.setValue(u"SDIRNAME", pi_sFoderName);
    q.exec();
    return q.next() ? q.numberValue(QStringLiteral("IDIRCODE")) : 0;
}

bool Tdm_main::isTemplateFinalised(double pi_iMainCode, double pi_iVerNum)
{
    SqlStatement q(*dbMain);
    q.setSql("Select sStatus from Imp_Main where iMainCode=:iMainCode and iVerNum=:iVerNum");
    q.setValue(u"iMainCode", pi_iMainCode);
    q.setValue(u"iVerNum", pi_iVerNum);
    q.exec();
    // The comparison is case-sensitive, and a template version that does not exist counts as not
    // finalised.
    return q.next() && q.value(0).toString() == u"Ready";
}

// A null pointer, a closed data set and an empty one all give false, so callers need no checks of
// their own before asking.
bool Tdm_main::CanEditOrViewDataset(TQueryDataSet *pi_DataSource)
{
    return pi_DataSource && pi_DataSource->State() != TDataSetState::Inactive && pi_DataSource->RecordCount() > 0;
}

} // namespace vx::client
