/*
 * Runs one named processing server as a loop that polls its row in the repository. run() reads the
 * configuration, builds the dispatcher uc_Main_, then repeats RunCycle until a stop is requested
 * or end() sets ended_, and finally suspends the jobs and waits for them. A cycle without db_
 * tries to connect; a cycle with it reads the row, lets the dispatcher take jobs and carries out
 * suspend requests. db_ serves the loop's own statements, while shared_ is a separate data module
 * lent to uc_Main_. Errors in a cycle go to handleCycleException, which ignores, counts or
 * reconnects.
 */
#include "server/srvMain.h"

#include "common/ucDailyLog.h"
#include "common/ucDateRoutines.h"
#include "common/ucServerLiveness.h"
#include "common/ucSysConfig.h"
#include "platform/vxError.h"
#include "platform/vxMachine.h"
#include "platform/vxPaths.h"
#include "server/ucAffinityMap.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx::server {

using platform::EventType;

namespace {

constexpr int EventId = 7;
// At startup a failed attempt waits 60 seconds in ConnectToRepository and RunCycle adds its 10, so
// 300 failures take about 300 x 70 = 21000 seconds, nearly six hours, before the service gives up.
constexpr int MaxRetries = 300;
constexpr int MaxExceptions = 10;
constexpr int HighestVersion = 940;

QString Msg(const std::exception &e)
{
    if (const auto *vxe = dynamic_cast<const EVxError *>(&e))
        return vxe->message();
    return QString::fromUtf8(e.what());
}

// A number for the server name that every process computes alike.
qint32 LockKey(const QString &machineName)
{
    // The name must be trimmed and upper-cased already, as sMachineName_ is: another spelling
    // gives another key, and two processes would not exclude each other.
    const QByteArray digest =
        QCryptographicHash::hash(("VerantixServer:" + machineName).toUtf8(), QCryptographicHash::Sha256);
    quint32 key = 0;
    // Takes the first four digest bytes, highest first: 01 02 03 04 gives 0x01020304 = 16909060.
    // The quint8 cast matters where char is signed, because a byte of 0x80 or more would otherwise
    // be sign-extended and overwrite the bytes already shifted in.
    for (int i = 0; i < 4; ++i)
        key = (key << 8) | quint8(digest[i]);
    return qint32(key);
}

} // namespace

// The lock file of one server name beside an SQLite repository; the lock goes with the
// process, so a crashed server never leaves it behind.
class TServerInstanceLock {
public:
    // Closing the descriptor releases the lock. The file itself stays on disk; its presence alone
    // does not mean that a server runs.
    ~TServerInstanceLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool acquire(const QString &fileName)
    {
        // After a reconnect the lock is still held from the first connection. Opening and locking
        // the file again would fail against this process's own lock, since flock belongs to the
        // open file and not to the process.
        if (fd_ >= 0)
            return true;
        const QByteArray name = QFile::encodeName(fileName);
        // O_CLOEXEC keeps the descriptor out of programs this process executes; one that inherited
        // it would hold the lock after the server had ended.
        fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
        if (fd_ < 0)
            return true; // a folder we cannot write in: no lock, but no refusal either
        // LOCK_NB returns at once when another process holds the lock, so the caller can report it
        // instead of hanging.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            // Marks the lock as not held, so the destructor does not close the descriptor twice
            // and a later call tries again.
            fd_ = -1;
            return false;
        }
        return true;
    }

private:
    int fd_ = -1;
};

// The core set is read once, before any SetupAffinity call, and each connection attempt passes
// that same set as its starting point.
TVerantixServer::TVerantixServer(platform::Daemon &daemon) : daemon_(daemon), iStartCores_(CallingThreadCores()) {}

TVerantixServer::~TVerantixServer()
{
    // Engine threads end before the data module of the service thread goes away.
    uc_Main_.reset();
}

int TVerantixServer::run()
{
    // A failed start skips ServiceStop, as there may be no uc_Main_ yet. The fallback of 1 makes
    // sure the process does not report success.
    if (!ServiceStart())
        return daemon_.exitCode() ? daemon_.exitCode() : 1;
    ServiceExecute();
    ServiceStop();
    return daemon_.exitCode();
}

bool TVerantixServer::ServiceStart()
{
    TServerSettings s;
    try {
        TSysConfig config(false, ReadInitialConfigFileName());
        // Without a configuration there is nothing to connect to: retrying would only hide it.
        if (const QString missing = MissingConfigurationText(config); !missing.isEmpty())
            throw EVxError(missing);
        s.iDBType = config.iDBType;
        s.sADOString = config.sConnectString;
        s.sDatabase = config.sDatabase;
        s.sPath = config.sPath;
        s.sLogPath = config.sLog_path;
        s.sAppID = config.sAppSvrID;
        s.sThreadPrty = config.sClass_Priority;
        // "/a; ;/b " yields "/a" and "/b": SkipEmptyParts drops only truly empty parts, so a part
        // of blanks needs the trimmed check.
        for (const QString &root : config.sRuleFileRoots.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!root.trimmed().isEmpty())
                s.lstRuleFileRoots << root.trimmed();
    } catch (const std::exception &e) {
        daemon_.logEvent(EventType::Error, 12, EventId, "Service Start: " + Msg(e));
        daemon_.fail();
        return false;
    }
    ServiceStart(s);
    return true;
}

void TVerantixServer::ServiceStart(const TServerSettings &settings)
{
    settings_ = settings;
    // This form of the name is the key everywhere: in the Sys_Proc_Svr and queue statements, the
    // instance lock and the logs. " srv1 " becomes "SRV1", and the repository row has to match
    // that.
    sMachineName_ = (settings_.sMachineName.isEmpty() ? platform::MachineName() : settings_.sMachineName)
                        .trimmed()
                        .toUpper();
    log_.Configure(sMachineName_, settings_.sLogPath, settings_.sAppID);
    uc_Main_ = std::make_unique<Tuc_Main>(sMachineName_, settings_.sLogPath, settings_.sAppID);
    uc_Main_->wsAppPath = settings_.wsAppPath.isEmpty() ? platform::executableFolder() + "/" : settings_.wsAppPath;
    uc_Main_->lstRuleFileRoots = settings_.lstRuleFileRoots;
    const int dbType = settings_.iDBType;
    const QString conn = settings_.sADOString;
    const Tdm_Main::ConnectionHook hook = settings_.onOpen;
    // The lambda captures copies rather than this, so the factory does not depend on the server
    // object or on later changes to settings_.
    uc_Main_->SetDataModuleFactory([dbType, conn, hook] { return std::make_unique<Tdm_Main>(dbType, conn, false, hook); });
    iTriesCnt_ = 0;
    iPollEvery_ = 10;
    iExceptionCnt_ = 0;
    // Clearing the remembered name makes the next call apply the priority even if it equals the
    // one of an earlier start.
    sCurrThreadPrty_.clear();
    ApplyServerPriority(settings_.sThreadPrty.isEmpty() ? QStringLiteral("Normal") : settings_.sThreadPrty);
    event(EventType::Information, 12, "Service Started, Computer Name: " + sMachineName_);
    text(":- Service Started, Computer Name: " + sMachineName_);
}

void TVerantixServer::ApplyServerPriority(const QString &name)
{
    if (name == sCurrThreadPrty_)
        return;
    // Remembered before it is applied, so a refused priority is not tried again at each poll but
    // only when the row names another one.
    sCurrThreadPrty_ = name;
    if (!ApplyPriorityPlan(PriorityPlanFromName(name)) && !priorityRefusedLogged_) {
        priorityRefusedLogged_ = true;
        text(":- Priority [" + name + "] cannot be applied without privileges; the service runs at normal priority");
    }
}

void TVerantixServer::ServiceExecute()
{
    while (!daemon_.stopRequested() && !ended_)
        RunCycle();
}

// Only sets the flag, so callers must return themselves. ServiceExecute then leaves its loop and
// ServiceStop still runs. A code of 0 leaves the daemon's exit code as it was.
void TVerantixServer::end(int exitCode)
{
    ended_ = true;
    if (exitCode)
        daemon_.fail(exitCode);
}

void TVerantixServer::RunCycle()
{
    try {
        uc_Main_->ReapFinished();
        if (db_) {
            iTriesCnt_ = 0;
            // May call end() when the server has no row; the check after it avoids a needless
            // sleep before stopping.
            pollServerRow();
            if (ended_)
                return;
            uc_Main_->Suspend_Requests();
        } else {
            ConnectToRepository(60000);
            if (ended_)
                return;
        }
        Sleep_in_Service(iPollEvery_ * 1000);
    } catch (const std::exception &e) {
        handleCycleException(Msg(e));
    }
}

void TVerantixServer::pollServerRow()
{
    SqlStatement q(*db_);
    q.setSql("select * from Sys_Proc_Svr where sProcSvr =:sProcSvr");
    q.setValue(u"sProcSvr", sMachineName_);
    TRowSet row;
    row.Open(q);
    if (row.IsEmpty()) {
        event(EventType::Error, 11, QStringLiteral("Server not registered in the database"));
        text(QStringLiteral(":- Server not registered in the database"));
        end(2);
        return;
    }
    // At least 5 seconds: a row with 0 or 2 still polls every 5, so a bad value cannot turn the
    // loop into a busy one.
    iPollEvery_ = std::max(int(row.Integer("iPollEvery")), 5);
    // Stamped before the lock test, so a locked server still shows as alive. Any sLocked value
    // other than "No" then ends the poll: no jobs are taken, and priority and status stay
    // unchanged, though RunCycle still handles suspend requests.
    stampLastPoll();
    if (row.Text("sLocked") != QLatin1String("No"))
        return;
    iMaxThreads_ = int(row.Integer("iThreads"));
    ApplyServerPriority(row.Text("sThreadsPriority"));
    if (uc_Main_->ThreadCount() < iMaxThreads_)
        uc_Main_->Preccess_Svc();
    // Counted again after Preccess_Svc, so that the row reports the threads as they stand now.
    const int running = uc_Main_->ThreadCount();
    SqlStatement u(*db_);
    u.setSql("update Sys_Proc_Svr set sStatus=:sStatus, iActiveThreads=:iActiveThreads where sProcSvr=:sProcSvr");
    u.setValue(u"sStatus", running == 0 ? QStringLiteral("Idle") : QStringLiteral("Processing"));
    u.setValue(u"iActiveThreads", running);
    u.setValue(u"sProcSvr", sMachineName_);
    db_->inOwnTransaction([&] { u.exec(); });
}

// Sorts a failed cycle three ways. A timeout is logged and not counted; an error on a working
// connection is counted after a minute's wait; a lost connection is replaced and the count starts
// anew.
void TVerantixServer::handleCycleException(const QString &message)
{
    text(":- ServiceExecute Exception: " + message);
    if (IsTimeoutError(message))
        return;
    event(EventType::Error, 10, "OnExecute :" + message);
    if (iExceptionCnt_ > MaxExceptions) {
        event(EventType::Error, 10, QStringLiteral("Service terminated after 10 exceptions"));
        text(QStringLiteral(":- Service terminated after 10 exceptions"));
        uc_Main_->Suspend_AllJobs();
        end(1);
        return;
    }
    // A message that begins with "Connection failure" is taken at its word; for other errors a
    // small query decides whether the connection still works.
    if (!message.startsWith(QLatin1String("Connection failure")) && connectionAlive()) {
        Sleep_in_Service(60000);
        // Good cycles do not clear this count; a service start or the reconnect branch does, so
        // errors far apart still add up.
        ++iExceptionCnt_;
    } else {
        Disconnect();
        ConnectToRepository(60000);
        iExceptionCnt_ = 0;
    }
}

bool TVerantixServer::connectionAlive()
{
    if (!db_)
        return false;
    try {
        SqlStatement q(*db_);
        q.setSql("select max(iVerNum) as iVerNum from Sys_Info");
        q.exec();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool TVerantixServer::IsTimeoutError(const QString &text)
{
    return text.startsWith(QLatin1String("Timeout expired"));
}

bool TVerantixServer::isValidVerNum()
{
    SqlStatement q(*db_);
    q.setSql("select max(iVerNum) as iVerNum from Sys_Info");
    q.exec();
    // Without a row the version counts as 0 and passes; 940 passes and 941 does not. The caller
    // reports a refusal in both logs and goes on with the connection.
    const double version = q.next() ? q.numberValue(0) : 0;
    return version <= HighestVersion;
}

// Needs db_ to be set. A dialect with an advisory lock statement uses it; otherwise a lock file
// stands beside the database file.
bool TVerantixServer::acquireInstanceLock()
{
    const QString sql = db_->dialect().tryAdvisoryLockSql();
    if (!sql.isEmpty()) {
        SqlStatement q(*db_);
        q.setSql(sql);
        q.setValue(u"lockKey", LockKey(sMachineName_));
        q.exec();
        return q.next() && q.value(0).toBool();
    }
    // A file opened as it exists is named by a "file:" URI with its open mode.
    QString file = db_->database().databaseName();
    // For example "file:/data/vx.db?mode=rw" becomes "/data/vx.db", and server SRV1 locks
    // "/data/vx.db.SRV1.server.lock". The server name in it lets differently named servers share
    // one repository.
    if (file.startsWith(QLatin1String("file:")))
        file = QUrl(file).toLocalFile();
    // With no regular file there is nothing to put a lock file beside, so the server goes on
    // without one.
    if (!QFileInfo(file).isFile())
        return true;
    if (!instanceLock_)
        instanceLock_ = std::make_unique<TServerInstanceLock>();
    return instanceLock_->acquire(file + "." + sMachineName_ + ".server.lock");
}

// Rows this server left "In Progress" or "Waiting" when it ended without finishing them
// (a crash, a lost connection) fail and wait for a person; jobs that threads of this process
// still run are left alone, since those threads go on with their own connections.
void TVerantixServer::resetInterruptedJobs()
{
    const QList<qint64> running = uc_Main_->RunningJobs();
    QString sql = "update Sys_Jobs_Que set sStatus=:sStatus,iLocked=:iLocked "
                  "where sProcSvr=:sProcSvr and sStatus in (:sStatus1,:sStatus2)";
    QStringList names;
    // Running jobs 12 and 15 give "not in (:j0,:j1)", bound to those codes further down. With none
    // running the clause is left out, since an empty list is not valid SQL everywhere.
    for (int i = 0; i < running.size(); ++i)
        names << ":j" + QString::number(i);
    if (!names.isEmpty())
        sql += " and iJobCode not in (" + names.join(',') + ")";
    SqlStatement q(*db_);
    q.setSql(sql);
    q.setValue(u"sStatus", QStringLiteral("Error"));
    // The dispatcher's queue takes unlocked rows, so the lock keeps these jobs from starting again
    // on their own.
    q.setValue(u"iLocked", 1);
    q.setValue(u"sProcSvr", sMachineName_);
    q.setValue(u"sStatus1", QStringLiteral("In Progress"));
    q.setValue(u"sStatus2", QStringLiteral("Waiting"));
    for (int i = 0; i < running.size(); ++i)
        q.setValue(QString("j%1").arg(i), running[i]);
    db_->inOwnTransaction([&] { q.exec(); });
}

// The stamp is the repository's own time in UTC, so that the job manager compares it with the same clock.
void TVerantixServer::stampLastPoll()
{
    if (!bStampLastPoll_)
        return;
    TServerLiveness::StampLastPoll(*db_, sMachineName_);
}

// A server whose service stopped takes no jobs: the job manager gives its unstarted ones to
// another server at once instead of waiting for the stamp to age.
void TVerantixServer::markServerStopped()
{
    if (!db_)
        return;
    try {
        SqlStatement u(*db_);
        u.setSql("update Sys_Proc_Svr set sStatus=:sStatus, iActiveThreads=:iActiveThreads where sProcSvr=:sProcSvr");
        u.setValue(u"sStatus", TServerLiveness::Stopped);
        u.setValue(u"iActiveThreads", 0);
        u.setValue(u"sProcSvr", sMachineName_);
        db_->inOwnTransaction([&] { u.exec(); });
    } catch (const std::exception &e) {
        text(":- ServiceStop Exception: " + Msg(e));
    }
}

// Returns true only when this call made a new connection, and false when one was already open. On
// failure it waits waitMs itself, so callers need no delay of their own.
bool TVerantixServer::ConnectToRepository(int waitMs)
{
    if (db_)
        return false;
    // Calls 1 to 300 try to connect and call 301 ends the service. A successful connection sets
    // the count back to 0.
    if (++iTriesCnt_ > MaxRetries) {
        event(EventType::Error, 11, QStringLiteral("Unable to connect to the Database after 300 retries"));
        text(QStringLiteral(":- Unable to connect to the Database after 300 retries"));
        uc_Main_->Suspend_AllJobs();
        end(1);
        return false;
    }
    try {
        uc_Main_->SetupAffinity(iStartCores_);
        auto shared = std::make_unique<Tdm_Main>(settings_.iDBType, settings_.sADOString, false, settings_.onOpen);
        shared->ConnectToDB();
        auto db = std::make_unique<DbConnection>(settings_.iDBType, settings_.sADOString, GetOdbcDriverNames(),
                                                 SqliteOpenMode::ExistingOnly);
        if (settings_.onOpen)
            settings_.onOpen(*db);
        // Moved into the member before the lock is asked for, because acquireInstanceLock works on
        // db_.
        db_ = std::move(db);
        if (!acquireInstanceLock()) {
            const QString msg = "Another process already serves [" + sMachineName_ + "]; this one stops";
            event(EventType::Error, 11, msg);
            text(":- " + msg);
            // Without db_, markServerStopped writes nothing, so this process does not mark the row
            // "Stopped" while the other one is serving it.
            db_.reset();
            end(3);
            return false;
        }
        // The dispatcher gets the new module before shared_ is replaced; the other order would
        // leave it with a pointer to a destroyed module on a reconnect.
        uc_Main_->SetDataModule(shared.get());
        shared_ = std::move(shared);
        iTriesCnt_ = 0;
        event(EventType::Information, 11, "Connected to [" + settings_.sDatabase + "] Database");
        text(":- Connected to [" + settings_.sDatabase + "] Database");
        if (!isValidVerNum()) {
            event(EventType::AuditFailure, 8, QStringLiteral("Invalid database version number"));
            text(QStringLiteral(":- Invalid database version number"));
        }
        // Must come after the instance lock: without it, jobs that another process of the same
        // name is running would be set to "Error".
        resetInterruptedJobs();
        // Sets the flag that stampLastPoll tests, so it has to precede the first stamp below.
        bStampLastPoll_ = TServerLiveness::EnsureLastPollColumn(*db_);
        if (!bStampLastPoll_)
            text(QStringLiteral(":- Sys_Proc_Svr has no dtLastPoll column and it cannot be added: "
                                "the job manager sees this server stop only when it stops cleanly"));
        // Jobs this service suspended when it last stopped go on where they stopped.
        uc_Main_->ResumeStopSuspendedJobs();

        SqlStatement q(*db_);
        q.setSql("select * from Sys_Proc_Svr where sProcSvr =:sProcSvr");
        q.setValue(u"sProcSvr", sMachineName_);
        TRowSet row;
        row.Open(q);
        // A missing row is not an error here; the next cycle's pollServerRow finds it missing and
        // ends the service.
        if (row.RecordCount() == 1) {
            SqlStatement u(*db_);
            u.setSql("update Sys_Proc_Svr set sStatus=:sStatus, iActiveThreads=:iActiveThreads, "
                     "SPROCESSAFFINITY=:SPROCESSAFFINITY where sProcSvr=:sProcSvr");
            const int running = uc_Main_->ThreadCount();
            u.setValue(u"sStatus", running == 0 ? QStringLiteral("Idle") : QStringLiteral("Processing"));
            u.setValue(u"iActiveThreads", running);
            u.setValue(u"SPROCESSAFFINITY", uc_Main_->ProcessAffinityText());
            u.setValue(u"sProcSvr", sMachineName_);
            db_->inOwnTransaction([&] { u.exec(); });
            stampLastPoll();
        }
        return true;
    } catch (const std::exception &e) {
        // The failure may have come after db_ was set. Dropping it makes the next cycle connect
        // from the beginning instead of polling with a half-prepared connection.
        db_.reset();
        const QString msg = Msg(e);
        if (!msg.startsWith(QLatin1String("Access")))
            text(":- ConnectToDB Exception: " + msg);
        Sleep_in_Service(waitMs);
        return false;
    }
}

// Each step has its own error handling, so a repository failure in one does not keep the later
// ones from suspending the jobs and waiting for them.
void TVerantixServer::ServiceStop()
{
    try {
        // Requests already written are carried out first, so that those jobs stay suspended
        // as their requesters asked; the rest are suspended as the service's own.
        if (uc_Main_ && db_)
            uc_Main_->Suspend_Requests();
    } catch (const std::exception &e) {
        text(":- ServiceStop Exception: " + Msg(e));
    }
    try {
        if (uc_Main_)
            uc_Main_->Suspend_AllJobs();
    } catch (const std::exception &e) {
        event(EventType::Error, 10, Msg(e));
        text(":- ServiceStop Exception: " + Msg(e));
    }
    // The suspended jobs stop at their next commit point; the process waits for them so that
    // each leaves its resume point behind. Their "Terminated" lines are written meanwhile, so
    // the log tells the service's stop after them, as it happened.
    if (uc_Main_)
        uc_Main_->WaitForAll();
    // Written only after the wait, when no job thread is left to contradict "Stopped" and 0 active
    // threads.
    markServerStopped();
    event(EventType::Warning, 12, QStringLiteral("Service Stopped"));
    text(QStringLiteral(":- Service Stopped"));
}

void TVerantixServer::text(const QString &line)
{
    log_.Add(line, NowDateTime());
}

void TVerantixServer::event(EventType type, int category, const QString &message)
{
    daemon_.logEvent(type, category, EventId, message);
}

} // namespace vx::server
