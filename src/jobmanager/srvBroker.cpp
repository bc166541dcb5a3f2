/*
 * Starts the job manager, repeats its broker cycle until a stop is requested, and shuts it down.
 * The state of db_ decides what a cycle does: while it is empty the cycle only tries to connect,
 * otherwise it checks this machine's broker row, does the master work if that row allows it,
 * starts the web service, waits out the poll interval and stamps the row. Exceptions that escape
 * this work reach handleCycleException, which chooses between waiting and reconnecting.
 * ServiceStart must come first, because the machine name it sets is the key of the broker
 * statements.
 */
#include "jobmanager/srvBroker.h"

#include "common/ucDailyLog.h"
#include "common/ucSysConfig.h"
#include "jobmanager/ucScheduledJobs.h"
#include "jobmanager/ucSuspendWindows.h"
#include "platform/vxError.h"
#include "platform/vxMachine.h"

#include <exception>

namespace vx::jobmanager {

using platform::EventType;

namespace {

constexpr int EventId = 7;
constexpr int MaxRetries = 300;
constexpr int MaxExceptions = 300;
constexpr int HighestVersion = 940;

QString Msg(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

TVerantixManager::TVerantixManager(platform::Daemon &daemon) : daemon_(daemon), clock_(&NowDateTime) {}

TVerantixManager::~TVerantixManager() = default;

int TVerantixManager::run()
{
    // A failed start must not end with status 0, so 1 stands in when the daemon holds no exit
    // code.
    if (!ServiceStart())
        return daemon_.exitCode() ? daemon_.exitCode() : 1;
    ServiceExecute();
    ServiceStop();
    return daemon_.exitCode();
}

bool TVerantixManager::ServiceStart()
{
    TManagerSettings s;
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
        s.sAppID = config.sAppMgrID;
        s.iPollEvery = config.iPollEvery;
    } catch (const std::exception &e) {
        // Goes to the event log only: the text log gets its folder later, in the other
        // ServiceStart.
        daemon_.logEvent(EventType::Error, 12, EventId, "Service Start: " + Msg(e));
        daemon_.fail();
        return false;
    }
    ServiceStart(s);
    return true;
}

void TVerantixManager::ServiceStart(const TManagerSettings &settings)
{
    settings_ = settings;
    sMachineName_ = settings_.sMachineName.isEmpty() ? platform::MachineName() : settings_.sMachineName;
    // Must precede the first text() call, which writes through log_.
    log_.Configure(sMachineName_, settings_.sLogPath, settings_.sAppID);
    event(EventType::Information, 12, "Service Started, Computer Name: " + sMachineName_);
    // A configured 0 or 3 becomes 5 seconds and 30 stays 30. This value holds until
    // IsActiveMasterBroker reads the interval from the broker row.
    iPollEvery_ = std::max(settings_.iPollEvery, 5);
    iTriesCnt_ = 0;
    iExceptionCnt_ = 0;
    text(": Service Started, Computer Name: " + sMachineName_);
}

void TVerantixManager::ServiceExecute()
{
    while (!daemon_.stopRequested())
        RunCycle();
}

void TVerantixManager::takeCycleNow()
{
    // If the clock goes back from 2:59 to 2:00, the cycle's now stays at 2:59 until the clock has
    // passed it again.
    dtNowdateTime_ = std::max(clock_(), dtNowdateTime_);
}

void TVerantixManager::RunCycle()
{
    try {
        takeCycleNow();
        // A cycle that has just connected does no broker work; that begins with the next cycle.
        if (db_) {
            iTriesCnt_ = 0;
            if (IsActiveMasterBroker())
                DoMasterWork();
            StartWebServiceThread();
            // The interval is in seconds and the wait in milliseconds, so 30 gives 30000.
            // IsActiveMasterBroker has refreshed it earlier in this same cycle.
            Sleep_in_Service(iPollEvery_ * 1000);
            UpdateLastPoll();
        } else {
            ConnectToRepository(60000);
        }
    } catch (const std::exception &e) {
        handleCycleException(Msg(e));
    }
}

// A failure caught here is logged but neither counted in iExceptionCnt_ nor used to test the
// connection. If the connection was lost during a pass, the unguarded query in the next cycle's
// IsActiveMasterBroker brings it to handleCycleException.
void TVerantixManager::guardedPass(const std::function<void()> &pass)
{
    try {
        pass();
    } catch (const std::exception &e) {
        event(EventType::Error, 10, "OnExecute :" + Msg(e));
        text(": OnExecute Exception: " + Msg(e));
    }
}

void TVerantixManager::DoMasterWork()
{
    // Left unguarded because the job passes depend on the server lists: if this throws, the whole
    // cycle is given up.
    assigner_.OpenServers(*db_);
    DbConnection &db = *db_;
    // One instant for the due test and the suspend windows, however long the passes in between
    // take.
    const TDateTime now = dtNowdateTime_;
    // Runs before the assigning passes, so that a job taken back here can go to another server in
    // the same cycle.
    guardedPass([&] { assigner_.ReturnJobsOfDownServers(db, *this); });
    guardedPass([&] { assigner_.AssignQueuedJobs(db, *this); });
    guardedPass([&] {
        assigner_.AssignDueScheduledJobs(db, *this, [&](const ScheduleRow &row) {
            return TScheduledJobs::IsScheduledJobDue(db, row, now, *this);
        });
    });
    guardedPass([&] { TSuspendWindows::ApplySuspendResume(db, *this, now, clock_); });
}

void TVerantixManager::handleCycleException(const QString &message)
{
    event(EventType::Error, 10, "OnExecute :" + message);
    text(": OnExecute Exception: " + message);
    // Tested before the current failure is counted, so a count of 300 still passes and 301 does
    // not. Good cycles do not lower the count; it returns to 0 on the reconnect path below or at a
    // new start.
    if (iExceptionCnt_ > MaxExceptions) {
        event(EventType::Error, 10, "[ServiceExecute] Service terminated after 300 exceptions");
        text(": [ServiceExecute] Service terminated after 300 exceptions");
        daemon_.fail();
    }
    // The message prefix settles the matter without a query; for other messages the probe decides.
    // A live connection means that the work itself failed, so it is kept and the loop pauses for a
    // minute.
    if (!message.startsWith(QLatin1String("Connection failure")) && connectionAlive()) {
        Sleep_in_Service(60000);
        ++iExceptionCnt_;
    } else {
        // ConnectToRepository returns at once while db_ is set, so the dead connection has to go
        // first.
        db_.reset();
        ConnectToRepository(60000);
        iExceptionCnt_ = 0;
    }
}

// A connection that QtSql still calls open may have lost its server; one cheap statement tells.
bool TVerantixManager::connectionAlive()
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

bool TVerantixManager::ConnectToRepository(int waitMs)
{
    // True from this method means that a new connection was made, so an existing one gives false.
    if (db_)
        return false;
    // Attempts 1 to 300 go through and the 301st is refused. Success sets the count back to 0, so
    // the limit applies to failures in a row; with waits of 60000 ms that is about five hours.
    if (++iTriesCnt_ > MaxRetries) {
        event(EventType::Error, 11, "Unable to connect to the Database after 300 retries");
        text(": Unable to connect to the Database after 300 retries ");
        daemon_.fail();
        return false;
    }
    try {
        // db_ is assigned only once the connection object exists, so a throw here leaves it empty
        // and the next cycle tries again.
        db_ = connectionFactory_ ? connectionFactory_()
                                 : std::make_unique<DbConnection>(settings_.iDBType, settings_.sADOString,
                                                                  GetOdbcDriverNames(), SqliteOpenMode::ExistingOnly);
        iTriesCnt_ = 0;
        event(EventType::Information, 11, "Connected to [" + settings_.sDatabase + "] Database");
        text(": Connected to [" + settings_.sDatabase + "] Database");
        // A wrong version is only reported; the connection stays in use.
        if (!isValidVerNum()) {
            event(EventType::AuditFailure, 8, "Invalid database version number");
            text(": Invalid database version number");
        }
        return true;
    } catch (const std::exception &e) {
        const QString msg = Msg(e);
        // Messages beginning with "Access" are kept out of the text log, but they lead to the same
        // wait and the same result.
        if (!msg.startsWith(QLatin1String("Access")))
            text(": ConnectToDB Exception: " + msg);
        Sleep_in_Service(waitMs);
        return false;
    }
}

bool TVerantixManager::isValidVerNum()
{
    SqlStatement q(*db_);
    q.setSql("select max(iVerNum) as iVerNum from Sys_Info");
    q.exec();
    // 940 is accepted and 941 is not. An empty Sys_Info makes max() NULL, which reads as 0 and is
    // accepted.
    const qint64 version = q.next() ? IntColumn(q, "iVerNum") : 0;
    return version <= HighestVersion;
}

bool TVerantixManager::IsActiveMasterBroker()
{
    SqlStatement q(*db_);
    q.setSql("select sBrokerType, sLocked, iPollEvery from Sys_Proc_Broker where sProcSvr = :sProcSvr");
    q.setValue(u"sProcSvr", sMachineName_);
    q.exec();
    if (!q.next()) {
        iPollEvery_ = 0;
        return false;
    }
    // Taken before the role is tested, so a machine that is not master also follows a changed
    // interval.
    iPollEvery_ = int(IntColumn(q, "iPollEvery"));
    // Both texts are compared exactly, including case; anything else, NULL included, means not
    // master.
    const bool master = TextColumn(q, "sBrokerType") == QLatin1String("Master")
                     && TextColumn(q, "sLocked") == QLatin1String("No");
    q.close();
    if (!master)
        return false;

    // Nothing but the broker rows arbitrates between job managers: say so when they allow two.
    SqlStatement others(*db_);
    others.setSql("select sProcSvr from Sys_Proc_Broker where sBrokerType = :master and sLocked = :no "
                  "and sProcSvr <> :sProcSvr");
    others.setValue(u"master", QStringLiteral("Master"));
    others.setValue(u"no", QStringLiteral("No"));
    others.setValue(u"sProcSvr", sMachineName_);
    others.exec();
    QStringList names;
    while (others.next())
        names << TextColumn(others, "sProcSvr");
    // The flag limits the warning to one for as long as other masters are registered, and a cycle
    // that finds none arms it again. The warning does not change the result: this machine still
    // works as master.
    if (names.isEmpty()) {
        warnedOtherMaster_ = false;
    } else if (!warnedOtherMaster_) {
        warnedOtherMaster_ = true;
        const QString warning = "Another unlocked Master job manager is registered: " + names.join(", ");
        event(EventType::Warning, 12, warning);
        text(": " + warning);
    }
    return true;
}

void TVerantixManager::UpdateLastPoll()
{
    // Caught here so that a failed stamp does not count as a failure of the cycle.
    try {
        SqlStatement u(*db_);
        u.setSql("update Sys_Proc_Broker set dtLastPoll = :dtLastPoll where sProcSvr = :sProcSvr");
        // Reads the clock again, since the cycle's now dates from before the wait.
        u.setWallClock(u"dtLastPoll", ToWallClock(clock_()));
        u.setValue(u"sProcSvr", sMachineName_);
        u.exec();
    } catch (const std::exception &e) {
        event(EventType::Error, 10, "Update Polling Time :" + Msg(e));
        text(": Update Polling Time Exception: " + Msg(e));
    }
}

void TVerantixManager::StartWebServiceThread()
{
    if (bWebServiceThreadActive_)
        return;
    // Created once only, even when it fails to start.
    bWebServiceThreadActive_ = true;
    // The flag is already set at this point, so a factory supplied after the first connected cycle
    // is not used.
    if (!webServiceFactory_)
        return;
    try {
        webService_ = webServiceFactory_(settings_.sPath);
    } catch (const std::exception &e) {
        event(EventType::Error, 10, "OnExecute :" + Msg(e));
        text(": OnExecute Exception: " + Msg(e));
    }
}

void TVerantixManager::ServiceStop()
{
    db_.reset();
    event(EventType::Warning, 12, "Service Stopped");
    text(": Service Stopped");
    try {
        // Destroyed here, while the manager's other members still exist, because the web service
        // is built with a reference to the manager.
        webService_.reset();
    } catch (...) {
    }
}

void TVerantixManager::text(const QString &line)
{
    // Uses the clock itself and not the cycle's now, which can be ahead of it after the clock went
    // back.
    log_.Add(line, clock_());
}

void TVerantixManager::event(EventType type, int category, const QString &message)
{
    daemon_.logEvent(type, category, EventId, message);
}

} // namespace vx::jobmanager
