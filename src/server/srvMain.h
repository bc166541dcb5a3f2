#pragma once
// TVerantixServer: the processing service. It connects to the repository (with retries), then
// runs the poll loop: each cycle it reads this server's Sys_Proc_Svr row (poll interval, thread
// limit, priority, lock), lets the dispatcher start at most one job while fewer run than the
// row allows, writes the server's status and carries out the suspend requests for its jobs.
// A stop (SIGTERM, SIGINT) suspends the running jobs, which stop at their next commit point,
// waits for them and leaves the server row "Stopped"; the next start takes those jobs up again.
// Every cycle stamps the row's last poll, by which the job manager tells a server that is gone.
//
// One process serves one server name: a second process started for the same name refuses to
// run (a session lock on PostgreSQL, a lock file beside an SQLite repository).
#include "common/ucDailyLog.h"
#include "common/vxDbConnection.h"
#include "platform/vxDaemon.h"
#include "server/dmMain.h"
#include "server/ucMain.h"

#include <QStringList>
#include <memory>

namespace vx::server {

// What the service takes from the configuration.
struct TServerSettings {
    int iDBType = 0;
    QString sADOString;   // the connection string: never logged
    QString sDatabase;
    QString sPath;
    QString sLogPath;
    QString sAppID;
    QString sThreadPrty;  // the configured class priority
    QString sMachineName; // empty: this computer's name
    QString wsAppPath;    // empty: the program's folder
    QStringList lstRuleFileRoots; // folders rules may open files in, besides the data folders
    Tdm_Main::ConnectionHook onOpen;
};

class TServerInstanceLock;

class TVerantixServer {
public:
    explicit TVerantixServer(platform::Daemon &daemon);
    ~TVerantixServer();

    // Start, poll loop, stop; returns the process exit status.
    int run();

    bool ServiceStart();
    void ServiceStart(const TServerSettings &settings);
    void ServiceExecute();
    void ServiceStop();

    // One cycle of the poll loop with its exception handling.
    void RunCycle();
    bool ConnectToRepository(int waitMs);
    bool isValidVerNum();
    static bool IsTimeoutError(const QString &text);
    void ApplyServerPriority(const QString &name);
    void Sleep_in_Service(int ms) { daemon_.wait(ms); }
    bool connected() const { return bool(db_); }
    // Closes the service's connection (a lost connection); the next cycle reconnects.
    void Disconnect() { db_.reset(); }

    void text(const QString &line);
    void event(platform::EventType type, int category, const QString &message);

    Tuc_Main &dispatcher() { return *uc_Main_; }
    int pollEvery() const { return iPollEvery_; }
    int exceptionCount() const { return iExceptionCnt_; }
    const QString &machineName() const { return sMachineName_; }
    // Set when the loop ended for good (server not registered, retries, exceptions, another
    // process serving this server).
    bool ended() const { return ended_; }

private:
    void pollServerRow();
    void handleCycleException(const QString &message);
    bool connectionAlive();
    void resetInterruptedJobs();
    void stampLastPoll();
    void markServerStopped();
    bool acquireInstanceLock();
    void end(int exitCode);

    platform::Daemon &daemon_;
    // The cores the process was started on, read before any of its threads is pinned: every
    // connection sets the affinity up for them again.
    const int64_t iStartCores_;
    TServerSettings settings_;
    QString sMachineName_;
    QString sCurrThreadPrty_;
    bool priorityRefusedLogged_ = false;
    int iPollEvery_ = 10;
    int iMaxThreads_ = 0;
    int iTriesCnt_ = 0;
    int iExceptionCnt_ = 0;
    bool ended_ = false;
    bool bStampLastPoll_ = false;  // the repository has the server rows' last-poll column
    std::unique_ptr<DbConnection> db_;
    std::unique_ptr<Tdm_Main> shared_;
    std::unique_ptr<Tuc_Main> uc_Main_;
    std::unique_ptr<TServerInstanceLock> instanceLock_;
    TServiceTextLog log_;
};

} // namespace vx::server
