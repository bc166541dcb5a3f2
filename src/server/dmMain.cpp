/*
 * Serves an import job with its database connections, its template rows and its batched repository
 * writes. Open_tables loads the template into row sets, from which Set_Src_DB and Set_Dest_DB
 * build connect strings and open connections, so it has to run first. Between BeginBatch and
 * EndBatch, repository writes are queued in pending_ and go in at CommitBatch, after the
 * destination's rows, while RollbackBatch discards them apart from log rows it was told to keep. A
 * destination that is the repository itself shares the connection of Main(), so both kinds of
 * writes then stand or fall in one transaction. The qry_ statements are shared slots, and asking
 * for one again closes its previous result.
 */
#include "dmMain.h"

#include "common/ucAppConstants.h"
#include "common/ucDateRoutines.h"
#include "common/ucStoredValues.h"
#include "common/ucSysConfig.h"
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"
#include "server/ucBulkInsert.h"
#include "common/ucConnector.h"

#include <algorithm>
#include <cmath>

namespace vx::server {

namespace {

// Codes travel as doubles and are bound as integers. Rounding rather than truncating keeps a value
// such as 41.9999999 at 42 instead of dropping it to 41.
qint64 code(double v) { return qint64(std::llround(v)); }

QVariant nowValue() { return QVariant(DateTimeToQDateTime(NowDateTime())); }

} // namespace

// Runs fn so that its failure undoes just its own statements and leaves the caller's open
// transaction usable. Some databases, PostgreSQL among them, refuse further statements after an
// error until there is a roll-back, at least to a savepoint. The exception still reaches the
// caller.
void RunGuarded(DbConnection &conn, const std::function<void()> &fn)
{
    // An empty string stands for two cases, no open transaction or a dialect that gives no
    // savepoint statement. In both, fn runs without a guard.
    const QString sp = conn.inTransaction() ? conn.dialect().savepointSql("vx_write") : QString();
    if (sp.isEmpty()) {
        fn();
        return;
    }
    conn.exec(sp);
    try {
        fn();
    } catch (...) {
        // A roll-back that fails in its turn is swallowed, so that the throw below passes on fn's
        // own exception and not the later one.
        try {
            conn.exec(conn.dialect().rollbackToSavepointSql("vx_write"));
        } catch (...) {
        }
        throw;
    }
    // The release stands outside the try block: if it fails, its exception goes straight out and
    // no roll-back to the savepoint is attempted.
    conn.exec(conn.dialect().releaseSavepointSql("vx_write"));
}

// Construction survives both a configuration that can't be read and a repository that can't be
// reached, since std::exception is caught in each step. With connect set, the caller therefore has
// to look at bConnected to learn how it went.
Tdm_Main::Tdm_Main(bool connect)
{
    sProcSvr_ = GetComputerNameUpper().trimmed();
    const QString pointer = GetInitialConfigFileName();
    lstInitailConfigFile = ReadInitialConfigFileLines(pointer);
    try {
        // Only the first line of the initial configuration file is handed on, and an empty file
        // gives an empty string.
        TSysConfig cfg(false, lstInitailConfigFile.isEmpty() ? QString() : lstInitailConfigFile.first());
        iDBType = cfg.iDBType;
        sNativeSQL = cfg.sNativeSQL;
        sADOString = cfg.sConnectString;
    } catch (const std::exception &) {
        // No configuration: the module exists unconnected, as after a failed connection.
    }
    if (connect) {
        try {
            ConnectToDB();
        } catch (const std::exception &) {
        }
    }
}

// Takes the repository's type and connect string from the caller and reads no configuration.
// onOpen is kept and runs on every connection that openRepositoryConnection makes, later ones
// included, not just on those opened here.
Tdm_Main::Tdm_Main(int dbType, const QString &connectString, bool connect, ConnectionHook onOpen)
    : iDBType(dbType), sADOString(connectString), onOpen_(std::move(onOpen))
{
    sProcSvr_ = GetComputerNameUpper().trimmed();
    if (connect) {
        try {
            ConnectToDB();
        } catch (const std::exception &) {
        }
    }
}

Tdm_Main::~Tdm_Main()
{
    // Statements go before their connections.
    bulkInsert_.reset();
    general_.reset();
    general2_.reset();
    generalDetail_.reset();
    mainHdrFtr_.reset();
    jobLog_.reset();
    destBulk_.reset();
}

// Makes a new connection at each call and hands its ownership to the caller. ConnectToDB uses it
// for the main and admin connections, Set_Src_DB for a source that lies in the repository, and
// CommitBatchOnNewConnection for its retry.
std::unique_ptr<DbConnection> Tdm_Main::openRepositoryConnection()
{
    // Only the installer makes a repository: a missing SQLite file is an error naming it.
    auto c = std::make_unique<DbConnection>(iDBType, sADOString, GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
    // The hook sees the connection before it is tagged, and an exception from it destroys the
    // connection and reaches the caller.
    if (onOpen_)
        onOpen_(*c);
    TagJobConnection(*c, StepRole::Repository);
    return c;
}

// Can be called again to reconnect. The statements made on the old main connection are dropped
// before it, and the slots create new ones on demand. Text set earlier, such as that of
// PrepareJobLog, is gone afterwards and has to be set again.
void Tdm_Main::ConnectToDB()
{
    bConnected = false;
    general_.reset();
    general2_.reset();
    generalDetail_.reset();
    mainHdrFtr_.reset();
    jobLog_.reset();
    dbMain_.reset();
    dbMain_Admin_.reset();
    dbMain_ = openRepositoryConnection();
    dbMain_Admin_ = openRepositoryConnection();
    // Set last, so the flag is true only when both connections opened. An exception from either
    // leaves it false.
    bConnected = true;
}

namespace {
// Turns a missing connection into an EVxError that names it, so the accessors below can return
// references and their callers need no null check.
DbConnection &need(const std::unique_ptr<DbConnection> &conn, const char *what)
{
    if (!conn)
        throw EVxError(QString("The %1 database is not connected").arg(QLatin1String(what)));
    return *conn;
}
} // namespace

DbConnection &Tdm_Main::Main() { return need(dbMain_, "repository"); }
DbConnection &Tdm_Main::Admin() { return need(dbMain_Admin_, "repository"); }
DbConnection &Tdm_Main::DestinationBulk() { return need(dbDestination_Bulk_, "bulk loader"); }
DbConnection &Tdm_Main::Pathmere() { return need(dbPathmere_, "Pathmere"); }

// With destIsRepository_ set, dbDestination_ stays null and the destination is the very connection
// of Main(). A transaction begun on one is then the transaction of the other.
DbConnection &Tdm_Main::Destination()
{
    return destIsRepository_ ? Main() : need(dbDestination_, "destination");
}

// The order decides: a text folder wins, then the direct Oracle connection, then the plain one.
// bDBExpressOra may be true while dbSourceExpress_ is null, after a failed open, and the test of
// both lets that case fall through to dbSource_.
DbConnection &Tdm_Main::Source()
{
    if (textSource_)
        return textSource_->connection();
    if (bDBExpressOra && dbSourceExpress_)
        return *dbSourceExpress_;
    return need(dbSource_, "source");
}

// Creates the slot's statement at first use and closes any earlier result at each use. A caller
// still reading from a slot must not call anything that asks for the same slot; dirPath, LogEvent
// and the error loggers all take qry_General.
SqlStatement &Tdm_Main::general(std::unique_ptr<SqlStatement> &slot)
{
    if (!slot)
        slot = std::make_unique<SqlStatement>(Main());
    slot->close();
    return *slot;
}

SqlStatement &Tdm_Main::qry_General() { return general(general_); }
SqlStatement &Tdm_Main::qry_General2() { return general(general2_); }
SqlStatement &Tdm_Main::qry_General_Detail() { return general(generalDetail_); }
SqlStatement &Tdm_Main::qry_Main_Hdr_Ftr() { return general(mainHdrFtr_); }
SqlStatement &Tdm_Main::qry_Job_Log() { return general(jobLog_); }

// Runs on the bulk loader's connection, not on Main(), and unlike the repository slots is handed
// out without being closed.
SqlStatement &Tdm_Main::qry_Destination_BULK()
{
    if (!destBulk_)
        destBulk_ = std::make_unique<SqlStatement>(DestinationBulk());
    return *destBulk_;
}

// Fills a row set through a statement of its own, which leaves the shared slots untouched. The
// statement ends with the call, and callers read from the row set alone.
void Tdm_Main::openTemplateRows(TRowSet &rows, const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    SqlStatement q(Main());
    q.setSql(sql);
    for (const auto &p : params)
        q.setValue(p.first, p.second);
    rows.Open(q);
}

void Tdm_Main::Open_tables(double pi_MainCode, double pi_version)
{
    const QList<QPair<QString, QVariant>> keys{{"IMAINCODE", code(pi_MainCode)}, {"IVERNUM", code(pi_version)}};
    openTemplateRows(qry_IMP_MAIN, "select * from IMP_MAIN where IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM", keys);
    openTemplateRows(qry_IMP_SRC, "select * from IMP_SRC where IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM", keys);
    openTemplateRows(qry_IMP_DEST, "select * from IMP_DEST where IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM", keys);
    openTemplateRows(qry_Imp_Cfg,
                     "select * from IMP_CFG where IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM order by iCfgSeq", keys);
    openTemplateRows(qry_xml_List, "select * from Xml_List where IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM", keys);
    // Comes after the opens above because it takes its keys from the current rows of qry_Imp_Cfg
    // and qry_IMP_MAIN.
    RefershCFGTables();
}

// Loads the source fields and destination tables that belong to the current qry_Imp_Cfg row. After
// a move to another configuration row it has to run again, or these row sets still describe the
// previous one.
void Tdm_Main::RefershCFGTables()
{
    const QList<QPair<QString, QVariant>> keys{{"ICFGCODE", qry_Imp_Cfg.Integer("iCfgCode")},
                                               {"IMAINCODE", qry_IMP_MAIN.Integer("iMainCode")},
                                               {"IVERNUM", qry_IMP_MAIN.Integer("iVerNum")}};
    openTemplateRows(qry_Imp_Src_Fld,
                     "select * from IMP_SRC_FLD where ICFGCODE=:ICFGCODE and IMAINCODE=:IMAINCODE and "
                     "IVERNUM=:IVERNUM order by iVertual, iFldPosInFile",
                     keys);
    openTemplateRows(qry_Imp_Dest_Tbl,
                     "select * from IMP_DEST_TBL where ICFGCODE=:ICFGCODE and IMAINCODE=:IMAINCODE and "
                     "IVERNUM=:IVERNUM order by iTblSeq",
                     keys);
    // Must follow the reload of qry_Imp_Dest_Tbl, whose current row supplies the table code for
    // the destination fields.
    RefreshDestFlds();
}

// Depends on the current qry_Imp_Dest_Tbl row, so a loop over the destination tables needs this
// call after each move.
void Tdm_Main::RefreshDestFlds()
{
    openTemplateRows(qry_Imp_Dest_Fld,
                     "select * from IMP_DEST_FLD where ITBLCODE=:ITBLCODE and ICFGCODE=:ICFGCODE and "
                     "IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM order by iFldPosInFile",
                     {{"ITBLCODE", qry_Imp_Dest_Tbl.Integer("iTblCode")},
                      {"ICFGCODE", qry_Imp_Cfg.Integer("iCfgCode")},
                      {"IMAINCODE", qry_IMP_MAIN.Integer("iMainCode")},
                      {"IVERNUM", qry_IMP_MAIN.Integer("iVerNum")}});
}

void Tdm_Main::Refresh_Tables()
{
    // The keys are read from qry_IMP_MAIN while the argument list is built, before the same row
    // set is opened again, so the template reloads itself. If it was not active, both keys are 0.
    openTemplateRows(qry_IMP_MAIN, "select * from IMP_MAIN where IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM",
                     {{"IMAINCODE", qry_IMP_MAIN.Active() ? qry_IMP_MAIN.Integer("iMainCode") : 0},
                      {"IVERNUM", qry_IMP_MAIN.Active() ? qry_IMP_MAIN.Integer("iVerNum") : 0}});
    openTemplateRows(tb_Sys_ErrorsSet, "select * from Sys_ErrorsSet", {});
    openTemplateRows(tb_Sys_Errors, "select * from Sys_Errors order by iErrorSetCode", {});
    openTemplateRows(tb_Sys_Grp_Hdr, "select * from Sys_Grp_Hdr", {});
    openTemplateRows(tb_Sys_Grp_Det, "select * from Sys_Grp_Det order by iGrpHdrCode", {});
    openTemplateRows(tb_Sys_Dic_Hdr, "select * from Sys_Dic_Hdr", {});
    openTemplateRows(tb_Sys_Dic_Det, "select * from Sys_Dic_Det order by iDicCode", {});
}

// Lists this server's unlocked jobs outside the three given statuses, highest iPriority first. A
// row whose sStatus is null is left out as well, because NOT IN does not yield true for null.
void Tdm_Main::OpenJobsQueue(const QString &procSvr, const QString &s1, const QString &s2, const QString &s3)
{
    openTemplateRows(qry_Sys_Jobs_Que,
                     "select * from Sys_Jobs_Que where sProcSvr=:sProcSvr and iLocked=0 and sStatus not in "
                     "(:sStatus1,:sStatus2,:sStatus3) order by iPriority desc",
                     {{"sProcSvr", procSvr}, {"sStatus1", s1}, {"sStatus2", s2}, {"sStatus3", s3}});
}

// Looks up one job by its code under the same kind of conditions. An empty result can mean that
// the job is locked, has one of the two statuses or belongs to another server, not just that it
// doesn't exist.
void Tdm_Main::OpenProcJob(const QString &procSvr, const QString &s1, const QString &s2, double jobCode)
{
    openTemplateRows(qry_Proc_Job,
                     "select * from Sys_Jobs_Que where sProcSvr=:sProcSvr and iLocked=0 and iJobCode=:iJobCode and "
                     "sStatus not in (:sStatus1,:sStatus2) order by iPriority, dtSubmited",
                     {{"sProcSvr", procSvr}, {"iJobCode", code(jobCode)}, {"sStatus1", s1}, {"sStatus2", s2}});
}

// Finds the job's suspend requests that are not yet marked executed; an empty row set means that
// none is waiting.
void Tdm_Main::OpenSuspendRequests(double jobCode)
{
    openTemplateRows(qry_Susp_Job, "select * from Sys_Suspend_Job where iJobCode=:iJobCode and iExecuted=0",
                     {{"iJobCode", code(jobCode)}});
}

// Loads the source and destination counts under the same three keys, so that both row sets
// describe one configuration within one run of the job.
void Tdm_Main::OpenJobCounts(double jobCode, double cfgCode, double runSeq)
{
    const QList<QPair<QString, QVariant>> keys{
        {"iJobCode", code(jobCode)}, {"iCfgCode", code(cfgCode)}, {"iJobRunSeq", code(runSeq)}};
    openTemplateRows(qry_Sys_Jobs_SrcCnt,
                     "select * from Sys_Jobs_SrcCnt where iJobCode=:iJobCode and iCfgCode=:iCfgCode and "
                     "iJobRunSeq=:iJobRunSeq",
                     keys);
    openTemplateRows(qry_Sys_Jobs_DstCnt,
                     "select * from Sys_Jobs_DstCnt where iJobCode=:iJobCode and iCfgCode=:iCfgCode and "
                     "iJobRunSeq=:iJobRunSeq",
                     keys);
}

// Returns a row set of its own instead of filling a member, so the rules of several fields can be
// held side by side.
TRowSet Tdm_Main::OpenRules(double cfgCode, double fldCode, double verNum)
{
    TRowSet rows;
    openTemplateRows(rows,
                     "select * from Imp_Rules where iCfgCode=:iCfgCode and iFldCode=:iFldCode and iVerNum=:iVerNum ",
                     {{"iCfgCode", code(cfgCode)}, {"iFldCode", code(fldCode)}, {"iVerNum", code(verNum)}});
    return rows;
}

void Tdm_Main::LogEvent(const QString &pi_sMsg, const QString &pi_sModule, const QString &pi_sEventType,
                        const QString &pi_sUser)
{
    SqlStatement &q = qry_General();
    q.setSql("insert into Sys_Events_Log (sEventType,sMsg,sModule,sUser,sProcSvr) \n"
             "Values(:sEventType,:sMsg,:sModule,:sUser,:sProcSvr) ");
    q.setValue(u"sEventType", pi_sEventType);
    q.setValue(u"sMsg", pi_sMsg);
    q.setValue(u"sModule", pi_sModule);
    q.setValue(u"sUser", pi_sUser);
    q.setValue(u"sProcSvr", sProcSvr_);
    Main().inOwnTransaction([&] { q.exec(); });
}

// Uses the statement the caller passes in, which loses its previous text. A code without a row
// leaves the path empty, and that empty string is what toLocalPath receives.
QString ReadDirPath(SqlStatement &q, const QVariant &dirCode)
{
    q.setSql("select * from Sys_Dir where iDirCode = :iDirCode");
    q.setValue(u"iDirCode", dirCode);
    q.exec();
    QString path;
    if (q.next())
        path = TRowSet::VariantText(q.value(QStringLiteral("sPath")));
    // Closed at once, so the caller's statement isn't left with an open result.
    q.close();
    return platform::toLocalPath(path);
}

// The added backslash lets Set_Src_DB and Set_Dest_DB join a file name to the directory by plain
// concatenation.
QString Tdm_Main::dirPath(const QVariant &dirCode)
{
    return AddTrailingBackslash(ReadDirPath(qry_General(), dirCode));
}

QString Tdm_Main::GetServerDir(int pi_iDirCode) { return dirPath(pi_iDirCode); }

bool Tdm_Main::TableExist(const QString &pi_sTableName)
{
    return TableExists(Main(), pi_sTableName);
}

// Finds out by trying to select from the table, which needs no catalogue query that differs
// between databases. A std::exception of whatever cause counts as missing, so false can also mean
// that the table could not be read.
bool TableExists(DbConnection &conn, const QString &table)
{
    // The name goes into the statement text: only identifiers are tried, anything else is
    // reported missing.
    if (!IsSqlIdentifier(table))
        return false;
    try {
        // The probe is expected to fail at times, and the guard keeps that failure from spoiling a
        // transaction the caller has open.
        RunGuarded(conn, [&] {
            SqlStatement q(conn);
            // The condition is false for every row, so nothing is fetched, yet the database still
            // has to resolve the table name.
            q.setSql("select * from " + table + " where 1=2");
            q.exec();
            q.close();
        });
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Adds the log row and sets the job to Error in one transaction, so the two go in together. The
// run number comes from the member iJobRunSeq, which Set_Src_DB and Set_Dest_DB store before they
// do anything with the template row.
void Tdm_Main::LogDBError(const QString &prefix, const std::exception &e, double jobCode)
{
    // An EVxError carries its text as a QString, which is taken directly; other exceptions offer
    // what(), read here as UTF-8.
    const auto *vxe = dynamic_cast<const EVxError *>(&e);
    const QString message = vxe ? vxe->message() : QString::fromUtf8(e.what());
    DbConnection &conn = Main();
    conn.inOwnTransaction([&] {
        SqlStatement &q = qry_General();
        q.setSql("insert into Sys_Log (iJobCode,iJobRunSeq,sUser,sProcSvr,sMsgType,sMsg,sModule) \n"
                 "Values(:iJobCode,:iJobRunSeq,:sUser,:sProcSvr,:sMsgType,:sMsg,:sModule) ");
        q.setValue(u"iJobCode", code(jobCode));
        q.setValue(u"iJobRunSeq", code(iJobRunSeq));
        q.setValue(u"sUser", QStringLiteral("Service"));
        q.setValue(u"sProcSvr", sProcSvr_);
        q.setValue(u"sMsgType", QStringLiteral("Error"));
        // The cut applies to prefix and message together. With the 11 characters of "Source DB: ",
        // 1013 remain for the message.
        q.setValue(u"sMsg", (prefix + message).left(1024));
        q.setValue(u"sModule", QStringLiteral("Service"));
        q.exec();
        SqlStatement &u = qry_General2();
        u.setSql("update Sys_Jobs_Que set sStatus=:sStatus,dtProcCompleted=:dtProcCompleted\nwhere iJobCode=:iJobCode");
        u.setValue(u"sStatus", QStringLiteral("Error"));
        u.setValue(u"dtProcCompleted", nowValue());
        u.setValue(u"iJobCode", code(jobCode));
        u.exec();
    });
}

// The counterpart of LogDBError for failures that come as plain text without an exception. It
// writes no run number, so the row is tied to the job but not to one of its runs.
void Tdm_Main::LogJobError(const QString &message, double jobCode)
{
    DbConnection &conn = Main();
    conn.inOwnTransaction([&] {
        SqlStatement &q = qry_General();
        q.setSql("insert into Sys_Log (iJobCode,sUser,sProcSvr,sMsgType,sMsg,sModule) \n"
                 "Values(:iJobCode,:sUser,:sProcSvr,:sMsgType,:sMsg,:sModule) ");
        q.setValue(u"iJobCode", code(jobCode));
        q.setValue(u"sUser", QStringLiteral("Service"));
        q.setValue(u"sProcSvr", sProcSvr_);
        q.setValue(u"sMsgType", QStringLiteral("Error"));
        q.setValue(u"sMsg", message.left(1024));
        q.setValue(u"sModule", QStringLiteral("Service"));
        q.exec();
        SqlStatement &u = qry_General2();
        u.setSql("update Sys_Jobs_Que set sStatus=:sStatus,dtProcCompleted=:dtProcCompleted\nwhere iJobCode=:iJobCode");
        u.setValue(u"sStatus", QStringLiteral("Error"));
        u.setValue(u"dtProcCompleted", nowValue());
        u.setValue(u"iJobCode", code(jobCode));
        u.exec();
    });
}

// ---- Source and destination connections ----

bool Tdm_Main::Set_Src_DB(double iJobCode, double pi_iJobRunSeq, const QString &)
{
    try {
        textSource_.reset();
        dbSource_.reset();
        // Clearing the flag keeps Source() from returning a direct Oracle connection left over
        // from an earlier call; that pointer itself is not reset here.
        bDBExpressOra = false;
        iJobRunSeq = pi_iJobRunSeq;
        const TRowSet &r = qry_IMP_SRC;
        sSrcUser = r.Text("SDBUSERNAME");
        sSrcSchm = r.Text("SDBSCHEMA");
        sSrcDBServer = r.Text("sDBServer");
        sSrcPwd = ReadStoredPassword(r.Value("sDBPassword"), TStoredPasswordKey::Password);
        if (!r.Text("iBkUpDirCode").trimmed().isEmpty())
            sSrcBkUpDirPath = dirPath(r.Value("iBkUpDirCode"));
        if (!r.Text("iSrcDirCode").trimmed().isEmpty())
            sSrcDirPath = dirPath(r.Value("iSrcDirCode"));
        const QString t = r.Text("SDBTYPE");
        sSrcDBType = t;
        if (t == "Oracle") {
            sSrcProvider = "OraOLEDB.Oracle.1";
            sSrcConn_Str = ConnStrOracleSource(sSrcPwd, sSrcUser, sSrcSchm);
            // The direct connection is tried for a server-side cursor unless it is forward-only.
            // Both comparisons ignore case, and an empty cursor type passes the second one.
            if (r.Text("sCursorLocation").compare("Server", Qt::CaseInsensitive) == 0
                && r.Text("sCursorType").compare("OpenForwardOnly", Qt::CaseInsensitive) != 0) {
                // A failed direct connection does not end the set-up: the pointer stays null,
                // Source() falls back on dbSource_, and the flag can be set in either case.
                if (!Set_Src_DB_Express(iJobCode))
                    dbSourceExpress_.reset();
                bDBExpressOra = true;
            }
        } else {
            // An empty result means there is no string for this type; the file and special types
            // then get theirs from the blocks below.
            const QString built = ConnStrForType(t, sSrcPwd, sSrcUser, sSrcSchm, sSrcDBServer, true, &sSrcProvider);
            if (!built.isEmpty())
                sSrcConn_Str = built;
        }
        if (t == "Microsoft Access") {
            sSrcSchm = sSrcDirPath + sSrcSchm;
            sSrcConn_Str = ConnStrJet(sSrcSchm);
        }
        if (t == "OLE DB")
            sSrcConn_Str = r.Text("sDBConnStr");
        if (t == "Delimited") {
            sSrcFieldHdr = r.Text("sSrcFieldHdr");
            sSrcFieldSep = r.Text("sSrcFieldSep");
            // The word TAB, in upper or lower case, is not passed on as a separator: ConnStrText
            // gets a null pointer. Other text goes to it by address, even when it is empty.
            if (sSrcFieldSep.toUpper() == "TAB")
                sSrcConn_Str = ConnStrText(sSrcDirPath, sSrcFieldHdr, nullptr);
            else
                sSrcConn_Str = ConnStrText(sSrcDirPath, sSrcFieldHdr, &sSrcFieldSep);
        }
        if (t == "Fixed-Length") {
            sSrcFieldHdr = r.Text("sSrcFieldHdr");
            sSrcConn_Str = ConnStrText(sSrcDirPath, sSrcFieldHdr, nullptr);
        }
        // These types, like those of the next test, take the repository's own connect string, so
        // the comparison further down sets that string against itself.
        if (t == "XML-ADO-RS" || t == "XML-RS") {
            sSrcFieldHdr = r.Text("sSrcFieldHdr");
            sSrcConn_Str = sADOString;
        }
        if (t == "Binary" || t == "Text" || t == "Plug-in")
            sSrcConn_Str = sADOString;

        if (!sSrcConn_Str.isEmpty()) {
            const TConnTarget target = ResolveConnTarget(t, sSrcConn_Str, iDBType, sADOString);
            if (target.textFolder) {
                textSource_ = TextFolderSource::fromConnectString(sSrcConn_Str);
            } else if (target.dbType == iDBType && SameDatabase(iDBType, sSrcConn_Str, iDBType, sADOString)) {
                // A source in the repository's database still gets a separate connection, where a
                // destination would share Main(). CommitBatch can therefore commit the source and
                // the repository one after the other.
                dbSource_ = openRepositoryConnection();
            } else {
                dbSource_ = OpenTargetConnection(target, sSrcConn_Str);
            }
            // A text folder has no dbSource_ and is skipped. A connection from
            // openRepositoryConnection arrives tagged as Repository and gets the Source role here.
            if (dbSource_)
                TagJobConnection(*dbSource_, StepRole::Source);
        }
        return true;
    } catch (const std::exception &e) {
        LogDBError("Source DB: ", e, iJobCode);
        return false;
    }
}

// Relies on the password, user and schema that Set_Src_DB has already copied into the sSrc
// members, so it can't be the first call. Its failure is logged here and reported as false.
bool Tdm_Main::Set_Src_DB_Express(double iJobCode)
{
    try {
        dbSourceExpress_.reset();
        // The direct Oracle reader takes server, user, password and row-set size; here it is a
        // second Oracle connection of its own.
        if (qry_IMP_SRC.Text("SDBTYPE") != "Oracle")
            throw EVxError("No direct driver for the database type " + qry_IMP_SRC.Text("SDBTYPE"));
        dbSourceExpress_ = std::make_unique<DbConnection>(0, ConnStrOracle(sSrcPwd, sSrcUser, sSrcSchm));
        return true;
    } catch (const std::exception &e) {
        LogDBError("Source DB Express: ", e, iJobCode);
        return false;
    }
}

// Does for the current qry_IMP_DEST row what Set_Src_DB does for the source, and also reads how
// the job handles transactions and database errors.
bool Tdm_Main::Set_Dest_DB(double iJobCode, double pi_iJobRunSeq)
{
    try {
        // The bulk inserter works on the destination connection and so has to go before it.
        // Resetting bulkChecked_ makes BulkInsert() decide afresh for the new destination.
        bulkInsert_.reset();
        bulkChecked_ = false;
        dbDestination_.reset();
        destIsRepository_ = false;
        iJobRunSeq = pi_iJobRunSeq;
        const TRowSet &r = qry_IMP_DEST;
        sDestUser = r.Text("SDBUSERNAME");
        sDestSchm = r.Text("SDBSCHEMA");
        sDestDBServer = r.Text("sDBServer");
        sDestPwd = ReadStoredPassword(r.Value("sDBPassword"), TStoredPasswordKey::Password);
        bUseSQLParams = true;
        sDestDBType = r.Text("SDBTYPE");
        // Only the exact text "No" switches the option off. An empty column, "Yes" or a lower-case
        // "no" leaves it on, and the same holds for the next line.
        bTransactionControl = r.Text("sTransControl") != "No";
        bStopOnDBError = r.Text("sStopDBErr") != "No";
        if (!r.Text("iDestDirCode").trimmed().isEmpty())
            sDestDirPath = dirPath(r.Value("iDestDirCode"));
        const QString t = sDestDBType;
        const QString built = ConnStrForType(t, sDestPwd, sDestUser, sDestSchm, sDestDBServer, true, &sDestProvider);
        if (!built.isEmpty())
            sDestConn_Str = built;
        if (t == "Microsoft Access") {
            sDestSchm = sDestDirPath + sDestSchm;
            sDestConn_Str = ConnStrJet(sDestSchm);
        }
        if (t == "OLE DB") {
            sDestConn_Str = r.Text("sDBConnStr");
            // For this provider bUseSQLParams is turned off after having been set to true above;
            // Set_DestBulkLoader_DB makes the same exception.
            if (sDestConn_Str.contains("IBMDA400"))
                bUseSQLParams = false;
        }
        if (t == "File")
            sDestConn_Str = sADOString;
        if (!sDestConn_Str.isEmpty()) {
            const TConnTarget target = ResolveConnTarget(t, sDestConn_Str, iDBType, sADOString);
            // A target with a negative database type is not compared and gets its own connection.
            // On a match no second connection is opened, and leaving dbDestination_ null is what
            // CommitBatch relies on to commit both in one transaction.
            if (target.dbType >= 0 && SameDatabase(target.dbType, sDestConn_Str, iDBType, sADOString))
                destIsRepository_ = true;
            else
                dbDestination_ = OpenTargetConnection(target, sDestConn_Str);
            if (dbDestination_)
                TagJobConnection(*dbDestination_, StepRole::Destination);
        }
        return true;
    } catch (const std::exception &e) {
        LogDBError("Destination DB: ", e, iJobCode);
        return false;
    }
}

// Opens the bulk loader's database from its own row and prepares its statement. It overwrites the
// sDest members and bUseSQLParams that Set_Dest_DB filled, so from here on they describe the bulk
// loader, while Destination() still returns the job's destination.
bool Tdm_Main::Set_DestBulkLoader_DB(double iJobCode, double pi_iBulkLoaderCode)
{
    bool result = true;
    try {
        // The statement belongs to the connection reset on the next line and must be gone before
        // it.
        destBulk_.reset();
        dbDestination_Bulk_.reset();
        openTemplateRows(qry_IMP_DEST_BULK, "select * from Imp_BulkDB where iBulkDBCode=:iBulkDBCode",
                         {{"iBulkDBCode", code(pi_iBulkLoaderCode)}});
        if (qry_IMP_DEST_BULK.IsEmpty()) {
            LogJobError("Bulk Loader DB not found", iJobCode);
            // Without its own row there is nothing to connect to: loading into the job's
            // destination instead would put the rows where nobody asked for them.
            return false;
        }
        const TRowSet &r = qry_IMP_DEST_BULK;
        sDestUser = r.Text("SDBUSERNAME");
        sDestSchm = r.Text("SDBSCHEMA");
        sDestDBServer = r.Text("sDBServer");
        sDestPwd = ReadStoredPassword(r.Value("sDBPassword"), TStoredPasswordKey::Password);
        bUseSQLParams = true;
        sDestDBType = r.Text("SDBTYPE");
        const QString t = sDestDBType;
        // Held in a local until it is known not to be empty, so that a type without a string
        // leaves sDestConn_Str as it was.
        const QString conn =
            BulkLoaderConnectString(t, sDestPwd, sDestUser, sDestSchm, sDestDBServer, r.Text("sDBConnStr"));
        if (t == "OLE DB" && conn.contains("IBMDA400"))
            bUseSQLParams = false;
        // A type with no connection string of its own must not fall back on the destination's
        // string: the bulk load would silently land in the job's destination.
        if (conn.isEmpty())
            throw EVxError("No connection string for the bulk loader database type " + t);
        sDestConn_Str = conn;
        // An SQLite file that is not there is an error: rows loaded into a new empty file are lost.
        dbDestination_Bulk_ =
            OpenTargetConnection(ResolveConnTarget(t, conn, iDBType, sADOString), conn, SqliteOpenMode::ExistingOnly);
        TagJobConnection(*dbDestination_Bulk_, StepRole::Destination);
        // Has to come after the new connection is in place, because the accessor creates the
        // statement on it.
        qry_Destination_BULK().setSql(r.Text("sBulkSqlQry"));
        return result;
    } catch (const std::exception &e) {
        LogDBError("Bulk Loader DB: ", e, iJobCode);
        return false;
    }
}

// Reads the login from the repository's PTH row. False has two meanings: without such a row
// nothing is logged, while an exception is logged against the job.
bool Tdm_Main::OpenPathmereConnection(double pi_iJobCode)
{
    try {
        dbPathmere_.reset();
        SqlStatement &q = qry_General();
        q.setSql("select * from Imp_Security where SREGTYPE =:SREGTYPE");
        q.setValue(u"SREGTYPE", QStringLiteral("PTH"));
        TRowSet r;
        r.Open(q);
        if (r.IsEmpty())
            return false;
        dbPathmere_iDBType = int(r.Integer("iDBType"));
        const QString pwd = ReadStoredPassword(r.Value("sDBPassword"), TStoredPasswordKey::Password);
        const QString user = r.Text("sDBUserName"), server = r.Text("sDBServer"), schema = r.Text("sDBSchema");
        dbPathmere_ = std::make_unique<DbConnection>(
            dbPathmere_iDBType, RegistrationConnectString(dbPathmere_iDBType, server, schema, user, pwd),
            GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
        return true;
    } catch (const std::exception &e) {
        LogDBError("Pathmere DB: ", e, pi_iJobCode);
        return false;
    }
}

// Draws first and asks questions only after an EVxError, so a working counter costs no extra
// query. If the count is then 0 the answer is 0; if the row exists, the original error is thrown
// on.
double Tdm_Main::dbPathmere_get_sequence(const QString &pi_sSeq_name)
{
    DbConnection &conn = Pathmere();
    try {
        return double(DrawCounterValue(conn, QStringLiteral("Pth_sequences"), pi_sSeq_name));
    } catch (const EVxError &) {
        // A counter that does not exist draws 0; any other failure stays a failure.
        SqlStatement q(conn);
        q.setSql("select count(*) from Pth_sequences where SEQUENCE_NAME = :SEQUENCE_NAME");
        q.setValue(u"SEQUENCE_NAME", pi_sSeq_name);
        q.exec();
        if (q.next() && q.numberValue(0) == 0)
            return 0;
        throw;
    }
}

// Reads the stored value without drawing a new one. A name that has no row gives 0.
double Tdm_Main::dbPathmere_Get_Current_Sequence(const QString &pi_sSeq_name)
{
    SqlStatement q(Pathmere());
    q.setSql("select sequence_id as currval from Pth_sequences where SEQUENCE_NAME = :SEQUENCE_NAME");
    q.setValue(u"SEQUENCE_NAME", pi_sSeq_name);
    q.exec();
    return q.next() ? q.numberValue(0) : 0;
}

// ---- Per-template run log ----

bool Tdm_Main::CreateJobLog(const QString &name)
{
    CheckSqlIdentifier(name, "run log table");
    DbConnection &conn = Main();
    // The wide text type of the repository's kind: nvarchar on SQL Server, nvarchar2 on Oracle.
    const QString text = conn.dialect().columnType(ftWideString, "100").trimmed();
    QStringList lines;
    lines << "create table " + name << "(" << "iJobCode Numeric(19,0) not null," << "iJobRunSeq Numeric(19,0) not null,"
          << "iCfgCode Numeric(19,0) not null," << "iTblCode Numeric(19,0) not null,"
          << "sSrcKey1Value " + text + " null," << "sSrcKey2Value " + text + " null,"
          << "sSrcKey3Value " + text + " null," << "sDestKey1Value " + text + " null,"
          << "sDestKey2Value " + text + " null," << "sDestKey3Value " + text + " null,"
          << "iCount Numeric(19,0) null" << ")";
    const QString create = lines.join('\n');
    conn.inOwnTransaction([&] {
        conn.exec(create);
        // Index names come from the table name: a table RUN7 gets Idx1_RUN7 and Idx2_RUN7. The
        // table name must therefore leave five characters free within the database's limit for
        // identifiers.
        conn.exec("CREATE INDEX Idx1_" + name + " ON " + name + " (iJobCode,iJobRunSeq)");
        conn.exec("CREATE INDEX Idx2_" + name + " ON " + name + " (iCfgCode)");
    });
    return true;
}

// Sets the insert text on the run log slot without executing it; values are bound and rows written
// later through that statement. The table is not looked for here.
bool Tdm_Main::PrepareJobLog(const QString &name)
{
    CheckSqlIdentifier(name, "run log table");
    SqlStatement &q = qry_Job_Log();
    q.setSql("insert into " + name + "\n"
             "(iJobCode,iJobRunSeq,iCfgCode,iTblCode,sSrcKey1Value,sSrcKey2Value,sSrcKey3Value,\n"
             "sDestKey1Value,sDestKey2Value,sDestKey3Value,iCount)\n"
             "values(:iJobCode,:iJobRunSeq,:iCfgCode,:iTblCode,:sSrcKey1Value,:sSrcKey2Value,:sSrcKey3Value,\n"
             ":sDestKey1Value,:sDestKey2Value,:sDestKey3Value,:iCount)");
    return true;
}

// ---- Repository writes of a batch ----

void Tdm_Main::queueOrWrite(PendingWrite w)
{
    if (batch_) {
        pending_.push_back(std::move(w));
        return;
    }
    DbConnection &conn = Main();
    conn.inOwnTransaction([&] { w.write(conn); });
}

// Delays an action until the queued writes it depends on are stored. Outside a batch nothing is
// queued, so it runs straight away. A roll-back, or a failure in EndBatch, drops it without
// running it.
void Tdm_Main::AfterRepositoryCommit(std::function<void()> action)
{
    if (batch_)
        afterCommit_.push_back(std::move(action));
    else
        action();
}

void Tdm_Main::runAfterCommit()
{
    // Moving the list out first means that an action which registers another one inside a batch
    // adds to a new list, not to the one being walked. That new action waits for the next commit.
    const auto actions = std::move(afterCommit_);
    afterCommit_.clear();
    for (const auto &action : actions)
        action();
}

// Such a write has no log kind, so RollbackBatch discards it even when log writes are to be kept.
void Tdm_Main::RepositoryWrite(const std::function<void(DbConnection &)> &write)
{
    queueOrWrite({write, std::nullopt, std::nullopt, std::nullopt});
}

// The row is captured by value because the write may run long after the caller's row is gone. A
// second copy stands beside the closure so that BatchRejections can list it, and the log kind lets
// it survive a roll-back.
void Tdm_Main::RepositoryRejectedWrite(const TRejectedRow &row)
{
    queueOrWrite({[row](DbConnection &conn) { WriteRejectedRow(conn, row); }, TLogKind::Rejected, row, std::nullopt});
}

void Tdm_Main::RepositoryDBRejectedWrite(const TDBRejectedRow &row)
{
    queueOrWrite(
        {[row](DbConnection &conn) { WriteDBRejectedRow(conn, row); }, TLogKind::DBRejected, std::nullopt, row});
}

// Copies the rejections still queued, in the order they were reported. Rows already committed are
// no longer in the queue and so not in the result.
std::vector<TRejectedRow> Tdm_Main::BatchRejections() const
{
    std::vector<TRejectedRow> rows;
    for (const PendingWrite &w : pending_)
        if (w.rejected)
            rows.push_back(*w.rejected);
    return rows;
}

std::vector<TDBRejectedRow> Tdm_Main::BatchDBRejections() const
{
    std::vector<TDBRejectedRow> rows;
    for (const PendingWrite &w : pending_)
        if (w.dbRejected)
            rows.push_back(*w.dbRejected);
    return rows;
}

// Writes the queued writes without taking them out of the queue: they stay there until their
// transaction has committed.
void Tdm_Main::flushPending(DbConnection &conn)
{
    for (PendingWrite &w : pending_)
        w.write(conn);
}

// Turns on queueing and, if transaction control is on, opens the destination's transaction unless
// one is already open. When the destination is the repository, that transaction is opened on
// Main().
void Tdm_Main::BeginBatch()
{
    batch_ = true;
    keepLogWrites_ = false;
    destinationCommitted_ = false;
    if (bTransactionControl && HasDestination() && !Destination().inTransaction())
        Destination().beginTransaction();
}

// Makes the batch permanent but does not leave batch mode: batch_ stays true, and a new
// destination transaction needs another BeginBatch.
void Tdm_Main::CommitBatch(const std::function<void()> &afterDestination)
{
    // Rows still held by the bulk inserter have to reach the destination before its commit, or
    // they would miss the batch they belong to.
    FinishBulkWrites();
    // The destination first, then the source, the repository (resume point, counts) last: a
    // crash in between can only make a resumed run repeat the last batch, never skip one. The
    // source's accepted-records table leaves its records out of a resumed run's query, so it
    // may hold a batch only once the destination holds it.
    if (dbDestination_ && dbDestination_->inTransaction())
        dbDestination_->commit();
    // True means that a separate destination has passed its commit step while the repository
    // writes are still outstanding. If the destination is the repository it stays false, as
    // nothing is committed until further down. Success clears it again.
    destinationCommitted_ = dbDestination_ != nullptr;
    if (afterDestination)
        afterDestination();
    if (dbSource_ && dbSource_->inTransaction())
        dbSource_->commit();
    // The counts move past the batch only with the repository's resume point: a repository
    // write that fails leaves both where they were.
    const TLogAhead before = logAhead_;
    logAhead_.Committed();
    DbConnection &main = Main();
    const auto flush = [&] {
        flushPending(main);
        if (logAhead_.Changed())
            logAhead_.Write(main);
    };
    try {
        if (main.inTransaction()) {
            // The destination is the repository: one transaction holds both.
            flush();
            main.commit();
        } else {
            main.inOwnTransaction(flush);
        }
    } catch (...) {
        // The failed transaction took the writes back: they stay queued for the commit a reader
        // that cannot roll back makes next (its resume point then passes them), or go with the
        // roll-back.
        logAhead_ = before;
        throw;
    }
    // Emptied before the actions run: a write queued by one of them belongs to the next batch and
    // would be lost if the clearing came later.
    pending_.clear();
    destinationCommitted_ = false;
    runAfterCommit();
}

// Retries the repository part of a commit on a fresh connection when it is unknown whether the
// first attempt went through. The destination and the source are not touched. landed is asked on
// the new connection whether the earlier commit is there.
void Tdm_Main::CommitBatchOnNewConnection(const std::function<bool(DbConnection &)> &landed)
{
    const std::unique_ptr<DbConnection> conn = openRepositoryConnection();
    const TLogAhead before = logAhead_;
    logAhead_.Committed();
    try {
        conn->inOwnTransaction([&] {
            // A commit that went through holds every queued write: none goes in twice.
            if (!landed(*conn) || !logAhead_.IsStored(*conn))
                flushPending(*conn);
            if (logAhead_.Changed())
                logAhead_.Write(*conn);
        });
    } catch (...) {
        logAhead_ = before;
        throw;
    }
    pending_.clear();
    destinationCommitted_ = false;
    runAfterCommit();
}

// Ends batch mode and writes what is still queued. It does not commit the destination or the
// source, which is the work of CommitBatch.
void Tdm_Main::EndBatch()
{
    FinishBulkWrites();
    // Switched off before the after-commit actions run, so that writes made by them go in directly
    // and are not left in a queue.
    batch_ = false;
    DbConnection &main = Main();
    // Nothing stays queued outside a batch, written or not.
    const auto writes = std::move(pending_);
    pending_.clear();
    try {
        main.inOwnTransaction([&] {
            for (const PendingWrite &w : writes)
                w.write(main);
        });
    } catch (...) {
        // The writes these actions were waiting for did not go in, so the actions are dropped with
        // them.
        afterCommit_.clear();
        throw;
    }
    runAfterCommit();
}

// Removes the half-open range from..to, with both ends forced into the queue. With five writes
// queued, 3 and 9 remove the last two, -2 and 2 the first two, and 4 and 1 nothing, since to is
// raised to 4. Clamping from first also keeps the bounds of the second clamp in order.
void Tdm_Main::DropPendingRepositoryWrites(int from, int to)
{
    from = std::clamp(from, 0, int(pending_.size()));
    to = std::clamp(to, from, int(pending_.size()));
    pending_.erase(pending_.begin() + from, pending_.begin() + to);
}

// Undoes the batch at the source and the destination and forgets its queue. Batch mode itself is
// left as it is.
void Tdm_Main::RollbackBatch()
{
    std::vector<PendingWrite> kept;
    // Counts the surviving log rows per kind, with TLogKind as the index, so its values must stay
    // within 0 and 1. Three rejected and one DB-rejected row give 3 and 1; without keepLogWrites_
    // both stay 0, and logAhead_ is set back accordingly.
    int keptRows[2] = {0, 0};
    if (keepLogWrites_)
        for (PendingWrite &w : pending_)
            if (w.log) {
                keptRows[int(*w.log)] += 1;
                kept.push_back(std::move(w));
            }
    pending_.clear();
    afterCommit_.clear();
    logAhead_.RolledBack(keptRows);
    keepLogWrites_ = false;
    if (dbSource_ && dbSource_->inTransaction())
        dbSource_->rollback();
    if (HasDestination() && Destination().inTransaction())
        Destination().rollback();
    // The rows that say why the job failed outlive the batch; they go in after the roll-back,
    // so that a repository that is also the destination does not take them back with it, and
    // with them the count the resumed run meets before it writes again.
    if (kept.empty() && !logAhead_.Changed())
        return;
    DbConnection &main = Main();
    main.inOwnTransaction([&] {
        for (PendingWrite &w : kept)
            w.write(main);
        logAhead_.Write(main);
    });
}

// Decides once per destination whether bulk inserts can be used and remembers a negative answer
// too. Callers must be ready for null, which they get without transaction control, without a
// destination or when it isn't supported. This object keeps the ownership.
TBulkInsert *Tdm_Main::BulkInsert()
{
    if (!bulkChecked_) {
        bulkChecked_ = true;
        if (bTransactionControl && HasDestination() && TBulkInsert::Supports(Destination()))
            bulkInsert_ = std::make_unique<TBulkInsert>(*this, Destination());
        if (bulkInsert_)
            bulkInsert_->iMinRows = iBulkInsertMinRows;
    }
    return bulkInsert_.get();
}

void Tdm_Main::FinishBulkWrites()
{
    // Tests the member and not BulkInsert(), so that finishing does not create an inserter where
    // none has been used.
    if (bulkInsert_)
        bulkInsert_->finish();
}

// Being noexcept, it can be called during clean-up, but an exception escaping from Forget would
// end the program. Without an inserter it does nothing.
void Tdm_Main::ForgetBulkRows(const TbcImp_Dest_Tbl *t) noexcept
{
    if (bulkInsert_)
        bulkInsert_->Forget(t);
}

} // namespace vx::server
