/*
 * Keeps the web service's open sessions and carries out their calls against the repository and
 * Pathmere databases. A login checks the back-off, asks the rights gate about both systems and
 * stores a session whose query texts already hold the user's rights. Later calls find that session
 * by its id, hold its own mutex while they run, and reach the database through the connections of
 * the current thread. Worker threads attach before they take calls and detach at their end; other
 * threads share the module's own connections. The session list and the worker map each have a
 * mutex of their own.
 */
#include "jobmanager/ucWsSessions.h"

#include "common/ucConnector.h"
#include "common/ucDailyLog.h"
#include "common/ucJobRows.h"
#include "common/ucScrambler.h"
#include "common/ucSysConfig.h"
#include "common/ucTextRoutines.h"
#include "jobmanager/ucBrokerSql.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxSecretBox.h"

#include <QRandomGenerator>
#include <QThread>
#include <chrono>
#include <cmath>
#include <exception>

namespace vx::jobmanager {

namespace {

const QString kAppID = QStringLiteral("Verantix_KW");
const QString kInvalidSession = QStringLiteral("FAIL [ Invalid Session ID ]");
// Login gives this same text for a back-off, a security system that did not start and a wrong
// password, so the caller cannot tell them apart; the log events can.
const QString kInvalidLogin = QStringLiteral("FAIL [ Invalid login ]");

// Names with a colon are bound for each call. Those starting with "#_" are not parameters:
// ApplyRights must replace them before the text is given to a statement.
const QString kImpMainQuery = QStringLiteral(
    "Select A.* from IMP_MAIN A where A.ideleted =0\n"
    "and A.sRecord_Type =:sRecord_Type\n"
    "and A.iclass_level <= #_iclass_level \n"
    "and A.icaveat_id in #_icaveat_id \n"
    "and A.IMAINCODE =:IMAINCODE and A.IVERNUM =:IVERNUM");
const QString kPthMainQuery = QStringLiteral(
    "Select A.* from Pth_SourceDB A where A.ideleted =0\n"
    "and A.sRecord_Type =:sRecord_Type\n"
    "and A.iclass_level <= #_iclass_level \n"
    "and A.icaveat_id in #_icaveat_id \n"
    "and A.ISOURCEDBCODE =:ISOURCEDBCODE");

QString Msg(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The rights are put into the query text: the level and the caveat ids are whole numbers, so
// nothing a user or the library hands in can change the statement.
QString ApplyRights(const QString &query, const TUserRights &rights)
{
    // The leading 0 keeps the list valid when the user holds no caveats: none gives "(0)", ids 5
    // and 9 give "(0,5,9)". Rows whose caveat id is 0 therefore pass this condition for every
    // user.
    QString caveats = QStringLiteral("(0");
    for (qint64 id : rights.caveats)
        caveats += QLatin1Char(',') + QString::number(id);
    caveats += QLatin1Char(')');
    QString text = query;
    text.replace(QStringLiteral("#_iclass_level"), QString::number(rights.viewLevel), Qt::CaseInsensitive);
    text.replace(QStringLiteral("#_icaveat_id"), caveats, Qt::CaseInsensitive);
    return text;
}

// Times are in days, so a difference of 0.5 gives 43200. Without the slack, a difference that
// comes out as 89.9999999 seconds would be floored to 89 instead of 90.
qint64 WholeSeconds(TDateTime from, TDateTime to)
{
    // A millisecond of slack: day fractions do not hold seconds exactly.
    return qint64(std::floor((to - from) * 86400.0 + 0.001));
}

} // namespace

// ---- counters ----

qint64 CurrentCounter(DbConnection &db, const QString &table, const QString &name)
{
    // Reads the counter without moving it on. The table name becomes part of the statement text,
    // so it must come from the program and not from a caller's input; the counter's name is bound.
    SqlStatement q(db);
    q.setSql("select sequence_id as currval from " + table + " where SEQUENCE_NAME = :SEQUENCE_NAME");
    q.setValue(u"SEQUENCE_NAME", name);
    q.exec();
    if (!q.next())
        throw EVxError("Counter " + name + " not found in " + table);
    return qint64(q.numberValue(0));
}

// ---- sessions ----

TKWUser::TKWUser(Tdm_WebService &dm, QString sessionId) : sSessionID(std::move(sessionId)), dm_(dm)
{
    // Both stamps start from the module's clock, the one TimeoutLogout compares with, so a new
    // session begins with no idle time.
    dtLoginTime = dtLastActionTime = dm_.now();
}

void TKWUser::ZR_LoadSecurity(const TUserRights &rights)
{
    zrRights = rights;
    // Built once and kept with the session: a template lookup uses the rights as they were at
    // log-on, without asking the library again.
    sImp_Main_Qry_Text = ApplyRights(kImpMainQuery, rights);
}

void TKWUser::PTH_LoadSecurity(const TUserRights &rights)
{
    pthRights = rights;
    sPth_Main_Qry_Text = ApplyRights(kPthMainQuery, rights);
}

// Queues a job for one template version and returns its job code as plain text. Refusals and
// exceptions come back as FAIL texts, so a caller tells success by the answer being a number.
QString TKWUser::SubmitVerantixJob(qint64 pi_iMainCode, qint64 pi_iVerNum)
{
    DbConnection &db = dm_.repository();
    try {
        // The template must be visible to the user (class level and caveats), finalised, and
        // within the levels the user may submit.
        SqlStatement tpl(db);
        tpl.setSql(sImp_Main_Qry_Text);
        tpl.setValue(u"sRecord_Type", QStringLiteral("DPT"));
        tpl.setValue(u"IMAINCODE", pi_iMainCode);
        tpl.setValue(u"IVERNUM", pi_iVerNum);
        tpl.exec();
        const bool visible = tpl.next();
        // The row test comes first because the columns can be read only when a row was found. A
        // template of level 4 is refused to a user whose submit level is 3, even when the view
        // level lets it be seen.
        if (!visible || TextColumn(tpl, "sStatus") != QLatin1String("Ready")
            || IntColumn(tpl, "iclass_level") > zrRights.submitLevel) {
            return " FAIL [ " + QString::number(pi_iMainCode) + ":" + QString::number(pi_iVerNum)
                + " Invalid template ID and version number ]";
        }
        tpl.close();

        SqlStatement dup(db);
        dup.setSql("Select count(*) from Sys_Jobs_Que where IMAINCODE=:IMAINCODE \nand IVERNUM=:IVERNUM ");
        dup.setValue(u"IMAINCODE", pi_iMainCode);
        dup.setValue(u"IVERNUM", pi_iVerNum);
        dup.exec();
        // Any queue row for this template and version blocks a new one, whatever its status and
        // whoever submitted it. Jobs that have left the queue do not count.
        const qint64 submitted = dup.next() ? qint64(dup.numberValue(0)) : 0;
        dup.close();
        if (submitted > 0) {
            return "FAIL [ " + QString::number(submitted)
                + "  Job(s) already submitted with the same template ID and version number ]";
        }

        TJobSubmission job;
        job.iMainCode = pi_iMainCode;
        job.iVerNum = pi_iVerNum;
        job.sJobType = QStringLiteral("Web Service");
        job.sSubmitedBy = sUserName;
        const qint64 jobCode = SubmitJob(db, job);
        return QString::number(jobCode);
    } catch (const std::exception &e) {
        return "FAIL [ " + Msg(e) + " ]";
    }
}

// Looks in the queue first, since a job still there has its present state in that row, and turns
// to the journal only when the queue has none.
QString TKWUser::GetJobStatus(qint64 pi_Job_ID)
{
    DbConnection &db = dm_.repository();
    SqlStatement q(db);
    q.setSql("Select sStatus from Sys_Jobs_Que where IJOBCODE=:IJOBCODE ");
    q.setValue(u"IJOBCODE", pi_Job_ID);
    q.exec();
    if (q.next())
        return TextColumn(q, "sStatus");
    // A job that left the queue: the state of its latest run.
    q.setSql("Select sStatus from SYS_JOBS_JNL where IJOBCODE=:IJOBCODE order by iJobRunSeq desc, dtJnlEntry desc");
    // The newest run comes first, and within it the newest entry, so one row is enough: with
    // entries for runs 1 and 2, the last entry of run 2 is the answer.
    q.setValue(u"IJOBCODE", pi_Job_ID);
    q.exec();
    if (q.next())
        return TextColumn(q, "sStatus");
    return QStringLiteral("FAIL [ Invalid Jod ID ]");
}

// Copies a queued Pathmere job, with its table rows, under a new job code and in the session
// user's name. The source database must be visible to that user. An exception is answered with its
// bare message, without the FAIL frame.
QString TKWUser::ClonePathmereJob(qint64 pi_iJobID)
{
    try {
        DbConnection &pth = dm_.pathmere();
        SqlStatement jobs(pth);
        jobs.setSql("Select * from PTH_JOBS_QUE where IPTHJOBCODE =:IPTHJOBCODE");
        jobs.setValue(u"IPTHJOBCODE", pi_iJobID);
        jobs.exec();
        if (!jobs.next())
            return QStringLiteral("FAIL [ Invalid Job ID ]");
        // These values are taken out now because the next call to next() moves the statement off
        // this row.
        const QVariant sourceDb = jobs.value(QStringLiteral("iSourceDBCode"));
        const QVariant description = jobs.value(QStringLiteral("SDESCRIPTION"));
        const QVariant procSvr = jobs.value(QStringLiteral("sProcSvr"));
        const qint64 oldCode = IntColumn(jobs, "iPthJobCode");
        // More than one row for the id means that no copy is made: the answer is empty and the
        // session still counts as active.
        if (jobs.next()) {
            dtLastActionTime = dm_.now();
            return {};
        }
        jobs.close();

        SqlStatement src(pth);
        // Uses the Pathmere rights stored at log-on. A session whose Pathmere rights could not be
        // read has level 0 and the caveat list "(0)" here.
        src.setSql(sPth_Main_Qry_Text);
        src.setValue(u"sRecord_Type", QStringLiteral("DB_REG"));
        src.setValue(u"ISOURCEDBCODE", sourceDb);
        src.exec();
        if (!src.next())
            return QStringLiteral("FAIL [ Not enough privilege ]");
        src.close();

        // The job code is drawn from its counter, while the base line number is only read as it
        // stands, so copying does not advance the base line.
        const qint64 newCode = dm_.Get_PTH_Sequence(QStringLiteral("PTH_PthJobCode"));
        const qint64 baseLine = dm_.Get_Current_PTH_Sequence(QStringLiteral("Pth_BaseLineNo"));
        // One transaction, the table rows before the queue row: a Pathmere server that sees the
        // queued copy also sees all of its tables.
        pth.inOwnTransaction([&] {
            SqlStatement tables(pth);
            tables.setSql("Select * from PTH_JOBSTABLES where IPTHJOBCODE =:IPTHJOBCODE");
            tables.setValue(u"IPTHJOBCODE", oldCode);
            tables.exec();
            struct Table {
                QVariant code, sourceDb, name;
            };
            // The rows are all read and the query closed before the inserts start, because they go
            // into the same table over the same connection. The values stay QVariants, so they are
            // passed on without conversion through text.
            std::vector<Table> rows;
            while (tables.next())
                rows.push_back({tables.value(QStringLiteral("ITABLESCODE")),
                                tables.value(QStringLiteral("iSourceDBCode")),
                                tables.value(QStringLiteral("SNAME"))});
            tables.close();
            SqlStatement ins(pth);
            ins.setSql("insert into PTH_JOBSTABLES (IPTHJOBCODE, ITABLESCODE, ISOURCEDBCODE, SNAME)\n"
                       "values(:IPTHJOBCODE, :ITABLESCODE, :ISOURCEDBCODE, :SNAME)");
            for (const Table &t : rows) {
                ins.setValue(u"IPTHJOBCODE", newCode);
                ins.setValue(u"ITABLESCODE", t.code);
                ins.setValue(u"ISOURCEDBCODE", t.sourceDb);
                ins.setValue(u"SNAME", t.name);
                ins.exec();
            }
            SqlStatement que(pth);
            que.setSql("insert into PTH_JOBS_QUE (IPTHJOBCODE,ISOURCEDBCODE,SDESCRIPTION,SSUBMITEDBY,DTSUBMITED,"
                       "SPROCSVR,SSTATUS,IBASELINENO,SRUNTYPE)\n"
                       "values(:IPTHJOBCODE,:ISOURCEDBCODE,:SDESCRIPTION,:SSUBMITEDBY,:DTSUBMITED,:SPROCSVR,:SSTATUS,"
                       ":IBASELINENO,:SRUNTYPE)");
            que.setValue(u"IPTHJOBCODE", newCode);
            que.setValue(u"ISOURCEDBCODE", sourceDb);
            que.setValue(u"SDESCRIPTION", description);
            que.setValue(u"SSUBMITEDBY", sUserName);
            que.setWallClock(u"DTSUBMITED", ToWallClock(dm_.now()));
            que.setValue(u"SPROCSVR", procSvr);
            que.setValue(u"SSTATUS", QStringLiteral("Submitted"));
            que.setValue(u"IBASELINENO", baseLine);
            // Records where the copy came from: a copy of job 41 gets the run type "WS Clone:41".
            que.setValue(u"SRUNTYPE", "WS Clone:" + QString::number(oldCode));
            que.exec();
        });
        // Reached only when the transaction went through without an exception; a failed copy
        // leaves the stamp as it was.
        dtLastActionTime = dm_.now();
        return "PASS [ New Job ID : " + QString::number(newCode) + " ]";
    } catch (const std::exception &e) {
        return Msg(e);
    }
}

// ---- data module ----

Tdm_WebService::Tdm_WebService(TWebServiceSettings settings) : settings_(std::move(settings)), clock_(&NowDateTime)
{
    // Configured before any connection is tried, because failures to connect are written to this
    // log.
    log_.Configure(settings_.sMachineName, settings_.sLogPath, kAppID);
}

Tdm_WebService::~Tdm_WebService()
{
    // Sessions hold a reference to this module and work through its connections, so they go first.
    // Worker threads must have finished their calls by now.
    lstKWUser.clear();
    db_PTH_Main.reset();
    db_ZR_Main.reset();
}

// Gives null for a thread that is not attached. The lock protects the map only; the bare pointer
// stays good after it is released because an entry is taken out only by its own thread, in
// detachWorker.
Tdm_WebService::TWorkerConnections *Tdm_WebService::workerConnections() const
{
    QMutexLocker lock(&workersMutex_);
    const auto it = workers_.constFind(QThread::currentThread());
    return it == workers_.cend() ? nullptr : it->get();
}

DbConnection &Tdm_WebService::repository()
{
    // A worker uses its own connection only; the data module's own serves the thread that made
    // it (start-up, the session sweep, tests that drive the module directly).
    if (TWorkerConnections *w = workerConnections()) {
        if (!w->repository)
            throw EVxError("The web service is not connected to the repository");
        return *w->repository;
    }
    if (!db_ZR_Main)
        throw EVxError("The web service is not connected to the repository");
    return *db_ZR_Main;
}

// Chooses the connection as repository() does. An attached worker without a Pathmere connection
// gets the exception and does not fall back to the module's, which belongs to another thread.
DbConnection &Tdm_WebService::pathmere()
{
    if (TWorkerConnections *w = workerConnections()) {
        if (!w->pathmere)
            throw EVxError("The Pathmere database is not registered or not connected");
        return *w->pathmere;
    }
    if (!db_PTH_Main)
        throw EVxError("The Pathmere database is not registered or not connected");
    return *db_PTH_Main;
}

// Must run on the worker's own thread, as the entry is found by the current thread. It can be
// called again at any time: with a live repository connection it returns true at once and changes
// nothing.
bool Tdm_WebService::attachWorker()
{
    std::shared_ptr<TWorkerConnections> connections;
    {
        QMutexLocker lock(&workersMutex_);
        // Only the map entry is made under the lock. Connections are opened after it is released,
        // so a slow database does not hold up the other workers.
        auto &slot = workers_[QThread::currentThread()];
        if (!slot)
            slot = std::make_shared<TWorkerConnections>();
        connections = slot;
    }
    // Only this thread touches its own entry's connections. One the database has dropped (a
    // restart, an idle cut-off) is opened again, or every call this worker takes would fail.
    if (connections->repository && !connections->repository->connectionLost())
        return true;
    // Both are dropped before reopening. If the repository then fails to open, the entry stays
    // with no connections and repository() throws on this thread until a later attach succeeds.
    connections->pathmere.reset();
    connections->repository.reset();
    try {
        connections->repository = std::make_unique<DbConnection>(settings_.iDBType, settings_.sADOString,
                                                                 GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
    } catch (const std::exception &e) {
        text(": ConnectToDB Exception: " + Msg(e));
        return false;
    }
    // The type and connect string were stored by ConnectToPathmereDB after its own connection had
    // opened; a negative type means there is nothing to connect to.
    if (pthType_ >= 0) {
        try {
            connections->pathmere = std::make_unique<DbConnection>(pthType_, pthConnectString_, GetOdbcDriverNames(),
                                                                   SqliteOpenMode::ExistingOnly);
        } catch (const std::exception &) {
            // As at start-up: copying Pathmere jobs then answers the connection's absence.
        }
    }
    return true;
}

void Tdm_WebService::detachWorker()
{
    std::shared_ptr<TWorkerConnections> connections;
    {
        QMutexLocker lock(&workersMutex_);
        // The entry leaves the map under the lock but is closed after it, so closing does not
        // block other workers. A thread that never attached gets a null pointer here, which is
        // harmless.
        connections = workers_.take(QThread::currentThread());
    }
    // Closed here, on the thread that opened them.
    connections.reset();
}

// Run this on a thread that is not an attached worker: the loaders below read through
// repository(), which must lead to the connection opened here. That is also why the connection
// comes before both loaders.
bool Tdm_WebService::ConnectToVerantixDB()
{
    try {
        if (!db_ZR_Main)
            db_ZR_Main = std::make_unique<DbConnection>(settings_.iDBType, settings_.sADOString, GetOdbcDriverNames(),
                                                        SqliteOpenMode::ExistingOnly);
        LoadSecurityDBSettings();
        ConnectToPathmereDB();
        return true;
    } catch (const std::exception &e) {
        const QString msg = Msg(e);
        // Messages that begin with "Access" are not logged, but the call still fails like the
        // others.
        if (!msg.startsWith(QLatin1String("Access"))) {
            LogEvent("ConnectToDB: " + msg);
            text(": ConnectToDB Exception: " + msg);
        }
        // Cleared so that the next attempt opens a new connection instead of keeping this one.
        db_ZR_Main.reset();
        return false;
    }
}

namespace {

// A database registration of the repository's Imp_Security table.
struct TRegistration {
    int type = 0;
    QString server, schema, user;
    // Kept as stored. The readers of the "SEC" and "PTH" rows each turn it into plain text with a
    // different key, so the two kinds cannot be swapped.
    QVariant storedPassword;
};

QList<TRegistration> ReadRegistrations(DbConnection &db, const QString &regType)
{
    SqlStatement q(db);
    q.setSql("select * from Imp_Security where SREGTYPE =:SREGTYPE");
    q.setValue(u"SREGTYPE", regType);
    q.exec();
    QList<TRegistration> rows;
    while (q.next())
        rows.append({int(IntColumn(q, "iDBType")), TextColumn(q, "sDBServer"), TextColumn(q, "sDBSchema"),
                     TextColumn(q, "sDBUserName"), q.value(QStringLiteral("sDBPassword"))});
    return rows;
}

} // namespace

// Without a "SEC" row no rights gate is made, and login then refuses everyone. That is not treated
// as a connection failure.
void Tdm_WebService::LoadSecurityDBSettings()
{
    const QList<TRegistration> rows = ReadRegistrations(repository(), QStringLiteral("SEC"));
    if (rows.isEmpty())
        return;
    const TRegistration &r = rows.first();
    // The order follows the fields of TSecurityDb: the schema fills sDatabase and comes before the
    // server.
    securityDb_ = {r.type, r.schema, r.server, r.user, ReadStoredPassword(r.storedPassword, TStoredPasswordKey::Configuration)};
    // A gate that is already set is kept, so calling this again does not replace it.
    if (!rights_) {
        QString folder = settings_.sPath;
        // Trailing separators are cut so that a folder given with or without one ends alike:
        // "D:\app\" and "D:\app" both give "D:\app\Lib\".
        while (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        rights_ = MakePermgateRights(folder + QStringLiteral("\\Lib\\"), securityDb_);
    }
}

void Tdm_WebService::ConnectToPathmereDB()
{
    const QList<TRegistration> rows = ReadRegistrations(repository(), QStringLiteral("PTH"));
    if (rows.size() != 1)
        return;  // none, or two: none is taken
    const TRegistration &r = rows.first();
    try {
        const QString connectString = RegistrationConnectString(
            r.type, r.server, r.schema, r.user, ReadStoredPassword(r.storedPassword, TStoredPasswordKey::Password));
        db_PTH_Main = std::make_unique<DbConnection>(r.type, connectString, GetOdbcDriverNames(),
                                                     SqliteOpenMode::ExistingOnly);
        // Stored only once the connection has opened, so workers try only a registration that has
        // worked. Workers read these two values, so they must be set before the workers attach.
        pthType_ = r.type;
        pthConnectString_ = connectString;
    } catch (const std::exception &) {
        // Pathmere stays unregistered; copying its jobs then answers the connection's absence.
        db_PTH_Main.reset();
    }
}

// The caller must hold sessionsMutex_ and keep it until the new session is in the list; otherwise
// another login could take the same id in between.
QString Tdm_WebService::newSessionId() const
{
    // Fifteen random digits from the system's cryptographic source: not to be guessed from the
    // time of a log-on, and never two alike among the open sessions.
    for (;;) {
        // The upper bound is exclusive, so values run from 100000000000000 to 999999999999999:
        // fifteen digits, never a leading zero.
        const qint64 value = QRandomGenerator::system()->bounded(qint64(100000000000000), qint64(1000000000000000));
        const QString id = QString::number(value);
        bool taken = false;
        for (const auto &user : lstKWUser)
            taken = taken || user->sSessionID == id;
        if (!taken)
            return id;
    }
}

// The shared pointer keeps the session alive for a call under way, even if a logout or the
// time-out sweep removes it from the list meanwhile.
std::shared_ptr<TKWUser> Tdm_WebService::sessionFor(const QString &Session_ID) const
{
    QMutexLocker lock(&sessionsMutex_);
    for (const auto &user : lstKWUser)
        if (user->sSessionID == Session_ID)
            return user;
    return nullptr;
}

TKWUser *Tdm_WebService::findSession(const QString &Session_ID)
{
    // The returned pointer is only borrowed: it is good as long as the list, or a running call,
    // still holds the session.
    return sessionFor(Session_ID).get();
}

int Tdm_WebService::sessionCount() const
{
    QMutexLocker lock(&sessionsMutex_);
    return int(lstKWUser.size());
}

namespace {

// A steady clock, so that setting the system time neither shortens nor lengthens a back-off.
qint64 MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

QString Tdm_WebService::login(const QString &sUserName, const QString &sPassWord, const QString &sSecDomain,
                              const QString &clientAddress)
{
    // A caller that keeps failing waits out its back-off: refused without a check, whether the
    // user exists or not.
    if (!backoff_.mayTry(sUserName, clientAddress, MonotonicMs()))
        return kInvalidLogin;
    if (!rights_) {
        LogEvent("Could not initialise the Verantix security system !");
        return kInvalidLogin;
    }
    const TRightsAnswer zr = rights_->logOn(QStringLiteral("OMNIVELA"), QStringLiteral("DPT"), sUserName, sPassWord,
                                            sSecDomain);
    if (zr.status == TRightsAnswer::InitFailed) {
        LogEvent("Could not initialise the Verantix security system !");
        return kInvalidLogin;
    }
    if (zr.status == TRightsAnswer::LogonFailed) {
        // Only a refused log-on counts towards the back-off. A security system that fails to start
        // is not the caller's doing and leaves the count alone.
        backoff_.failed(sUserName, clientAddress, MonotonicMs());
        return kInvalidLogin;
    }
    // Reported before the rights are looked at: the password was accepted, even if reading the
    // rights failed.
    backoff_.succeeded(sUserName, clientAddress);
    if (zr.status == TRightsAnswer::RightsFailed)
        return " FAIL [ " + zr.message + " ]";

    // Built without an id and outside the list, so no other thread can see the session until it is
    // complete.
    auto user = std::make_shared<TKWUser>(*this, QString());
    user->sUserName = sUserName;
    user->ZR_LoadSecurity(zr.rights);

    // The user must be accepted by both systems. A refusal here drops the half-built session, and
    // the caller gets no id.
    const TRightsAnswer pth = rights_->logOn(QStringLiteral("PATHMERE"), QStringLiteral("DB_REG"), sUserName,
                                             sPassWord, sSecDomain);
    if (pth.status == TRightsAnswer::InitFailed) {
        LogEvent("Could not initialise the Pathmere security system !");
        return kInvalidLogin;
    }
    if (pth.status == TRightsAnswer::LogonFailed)
        return kInvalidLogin;
    // A failure to read the Pathmere rights leaves none: the session sees no Pathmere source.
    user->PTH_LoadSecurity(pth.status == TRightsAnswer::Ok ? pth.rights : TUserRights());
    // Locked only now, after the slow library calls, so that other sessions are not held up.
    // Choosing the id and adding the session happen under the same lock.
    QMutexLocker lock(&sessionsMutex_);
    const QString id = newSessionId();
    user->sSessionID = id;
    lstKWUser.push_back(std::move(user));
    return "PASS [ " + id + " ]";
}

QString Tdm_WebService::logout(const QString &Session_ID)
{
    QMutexLocker lock(&sessionsMutex_);
    for (auto it = lstKWUser.rbegin(); it != lstKWUser.rend(); ++it) {
        if ((*it)->sSessionID == Session_ID) {
            // The base of a reverse iterator points one element further on, so the iterator is
            // advanced first to erase the session that was found.
            lstKWUser.erase(std::next(it).base());
            return QStringLiteral("PASS [ successfully logged out ]");
        }
    }
    return kInvalidSession;
}

// Runs one call on a session. Calls with the same id wait for each other, while different sessions
// run side by side. The list lock is already released when the session's mutex is taken, so a long
// call does not block logins or lookups.
template <typename F>
QString Tdm_WebService::withSession(const QString &Session_ID, F fn)
{
    const std::shared_ptr<TKWUser> user = sessionFor(Session_ID);
    if (!user)
        return kInvalidSession;
    QMutexLocker lock(&user->callMutex);
    return fn(*user);
}

QString Tdm_WebService::GetSessionRemaingTime(const QString &Session_ID)
{
    return withSession(Session_ID, [&](TKWUser &u) {
        return QString::number(WholeSeconds(u.dtLastActionTime, now()));
    });
}

QString Tdm_WebService::SubmitVerantixJob(const QString &Session_ID, qint64 Template_ID, qint64 VersionNum)
{
    return withSession(Session_ID, [&](TKWUser &u) { return u.SubmitVerantixJob(Template_ID, VersionNum); });
}

QString Tdm_WebService::GetJobStatus(const QString &Session_ID, qint64 Job_ID)
{
    return withSession(Session_ID, [&](TKWUser &u) { return u.GetJobStatus(Job_ID); });
}

QString Tdm_WebService::ClonePathmereJob(const QString &Session_ID, qint64 Job_ID)
{
    return withSession(Session_ID, [&](TKWUser &u) { return u.ClonePathmereJob(Job_ID); });
}

QString Tdm_WebService::SubmitVerantixJobWithParams(const QString &Session_ID)
{
    return withSession(Session_ID, [&](TKWUser &u) { return u.SubmitVerantixJobWithParams(); });
}

void Tdm_WebService::TimeoutLogout()
{
    const TDateTime current = now();
    QMutexLocker lock(&sessionsMutex_);
    // Goes backwards because erasing an element moves only those after it, which have been visited
    // already.
    for (auto i = qsizetype(lstKWUser.size()) - 1; i >= 0; --i) {
        TKWUser &user = *lstKWUser[size_t(i)];
        // A session with a call under way is in use: not idle, whatever its last stamp says.
        if (!user.callMutex.tryLock())
            continue;
        // The limit itself is still allowed: with a limit of 1200 seconds, 1200 idle seconds keep
        // the session and 1201 end it.
        const bool idle = WholeSeconds(user.dtLastActionTime, current) > iTimeOutCounter;
        // Released before the erase, which may destroy the session together with this mutex.
        user.callMutex.unlock();
        if (idle)
            lstKWUser.erase(lstKWUser.begin() + i);
    }
}

qint64 Tdm_WebService::Get_KW_Sequence(const QString &sSeq_name)
{
    return DrawCounterValue(repository(), QStringLiteral("Sequences"), sSeq_name);
}

qint64 Tdm_WebService::Get_PTH_Sequence(const QString &sSeq_name)
{
    return DrawCounterValue(pathmere(), QStringLiteral("Pth_sequences"), sSeq_name);
}

qint64 Tdm_WebService::Get_Current_PTH_Sequence(const QString &sSeq_name)
{
    // Reads the same table that Get_PTH_Sequence draws from, but leaves the counter unchanged.
    // With no Pathmere connection both throw, and ClonePathmereJob turns that into its answer.
    return CurrentCounter(pathmere(), QStringLiteral("Pth_sequences"), sSeq_name);
}

void Tdm_WebService::text(const QString &line)
{
    log_.Add(line, now());
}

void Tdm_WebService::LogEvent(const QString &message)
{
    // Without a sink the message is dropped; it does not go to the daily log instead.
    if (eventSink_)
        eventSink_(message);
}

} // namespace vx::jobmanager
