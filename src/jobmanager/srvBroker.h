#pragma once
// TVerantixManager: the job manager service. It reads its configuration, connects to the
// repository (with retries), and runs the broker loop: while this machine's Sys_Proc_Broker
// row says unlocked "Master" it assigns queued and due scheduled jobs to processing servers and
// applies the suspend and resume windows; on every machine it starts the web service and
// stamps its broker row's last poll.
#include "common/ucDailyLog.h"
#include "common/vxDbConnection.h"
#include "jobmanager/ucBrokerSql.h"
#include "jobmanager/ucJobAssigner.h"
#include "platform/vxDaemon.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace vx::jobmanager {

// The web service runs in a thread of its own; the manager creates it once, in its first
// connected cycle, and destroys it (which stops its HTTP server) when the service stops.
class TWebServiceHost {
public:
    virtual ~TWebServiceHost() = default;
};
using WebServiceFactory = std::function<std::unique_ptr<TWebServiceHost>(const QString &sPath)>;

// What the service takes from the configuration.
struct TManagerSettings {
    int iDBType = 0;
    QString sADOString;   // the connection string: never logged
    QString sDatabase;
    QString sPath;
    QString sLogPath;
    QString sAppID;
    int iPollEvery = 0;
    QString sMachineName; // empty: this computer's name (several managers in one test process)
};

class TVerantixManager : public TBrokerLog {
public:
    using Clock = std::function<TDateTime()>;

    explicit TVerantixManager(platform::Daemon &daemon);
    ~TVerantixManager() override;

    // Start, broker loop, stop; returns the process exit status.
    int run();

    // Start: the configuration from TSysConfig (server side), or the given settings (tests and
    // callers that built them already). False, after an event, when the configuration cannot
    // be read.
    bool ServiceStart();
    void ServiceStart(const TManagerSettings &settings);
    void ServiceExecute();
    void ServiceStop();

    // One cycle of the broker loop, with its exception handling.
    void RunCycle();
    // The master work of one cycle: servers, immediate jobs, scheduled jobs, windows. Each pass
    // is guarded on its own so that one failing pass does not stop the others.
    void DoMasterWork();

    bool ConnectToRepository(int waitMs);
    bool isValidVerNum();
    bool IsActiveMasterBroker();
    void UpdateLastPoll();
    void StartWebServiceThread();
    void Sleep_in_Service(int ms) { daemon_.wait(ms); }
    bool connected() const { return bool(db_); }

    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Opens the repository connection; by default from the configured type and connection
    // string.
    using ConnectionFactory = std::function<std::unique_ptr<DbConnection>()>;
    void setConnectionFactory(ConnectionFactory factory) { connectionFactory_ = std::move(factory); }
    void setWebServiceFactory(WebServiceFactory factory) { webServiceFactory_ = std::move(factory); }
    // The cycle's now: the clock, never earlier than the previous cycle's now, so that the hour
    // a daylight-saving change repeats does not make runs of that hour due a second time.
    TDateTime cycleNow() const { return dtNowdateTime_; }
    void takeCycleNow();

    // TBrokerLog: the daily text log (date and time in front) and the event log.
    void text(const QString &line) override;
    void event(platform::EventType type, int category, const QString &message) override;

    const TManagerSettings &settings() const { return settings_; }
    const QString &machineName() const { return sMachineName_; }
    int pollEvery() const { return iPollEvery_; }
    int exceptionCount() const { return iExceptionCnt_; }
    TJobAssigner &assigner() { return assigner_; }
    DbConnection *connection() { return db_.get(); }

private:
    void handleCycleException(const QString &message);
    bool connectionAlive();
    void guardedPass(const std::function<void()> &pass);

    platform::Daemon &daemon_;
    TManagerSettings settings_;
    QString sMachineName_;
    int iPollEvery_ = 0;
    int iTriesCnt_ = 0;
    int iExceptionCnt_ = 0;
    TDateTime dtNowdateTime_ = 0;
    Clock clock_;
    ConnectionFactory connectionFactory_;
    std::unique_ptr<DbConnection> db_;
    TJobAssigner assigner_;
    bool warnedOtherMaster_ = false;

    bool bWebServiceThreadActive_ = false;
    WebServiceFactory webServiceFactory_;
    std::unique_ptr<TWebServiceHost> webService_;

    TServiceTextLog log_;
};

} // namespace vx::jobmanager
