#pragma once
// The web service's data module and its sessions. Tdm_WebService has its own repository
// connection and, when the repository registers one, a connection to the exploration product's
// (Pathmere's) database; a caller logs on through the rights library for both products and gets
// a session (TKWUser) that knows its class levels and caveats, then queues jobs for template
// versions, asks for job states and copies Pathmere jobs. Sessions end on logout or after 15
// minutes without a recorded action.
//
// Calls are served by several worker threads at once. The data module is shared: each worker
// attaches its own repository and Pathmere connections (a connection belongs to the thread that
// opened it), and repository() and pathmere() answer the calling thread's. The session table is
// guarded; the calls of one session run one at a time, and a session ended while one of its
// calls runs lives until that call returns.
#include "common/ucStoredValues.h"
#include "common/ucDailyLog.h"
#include "common/ucDateRoutines.h"
#include "common/vxDbConnection.h"
#include "jobmanager/ucLoginBackoff.h"
#include "jobmanager/ucWsRights.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vx::jobmanager {

struct TWebServiceSettings {
    int iDBType = 0;
    QString sADOString;   // the repository's connection string: never logged
    QString sDatabase;    // the repository's name, for the log
    QString sPath;        // the configuration path; the rights library lies in its Lib folder
    QString sLogPath;
    QString sMachineName;
};

class Tdm_WebService;

class TKWUser {
public:
    TKWUser(Tdm_WebService &dm, QString sessionId);

    QString SubmitVerantixJob(qint64 pi_iMainCode, qint64 pi_iVerNum);
    QString GetJobStatus(qint64 pi_Job_ID);
    QString ClonePathmereJob(qint64 pi_iJobID);
    QString SubmitVerantixJobWithParams() { return {}; }

    // Keeps the rights of a log-on and puts the view level and caveats into the template
    // queries.
    void ZR_LoadSecurity(const TUserRights &rights);
    void PTH_LoadSecurity(const TUserRights &rights);

    QString sSessionID;
    QString sUserName;
    TDateTime dtLoginTime = 0;
    TDateTime dtLastActionTime = 0;
    TUserRights zrRights;
    TUserRights pthRights;
    QString sImp_Main_Qry_Text;
    QString sPth_Main_Qry_Text;
    // Held while a call of this session runs.
    QMutex callMutex;

private:
    Tdm_WebService &dm_;
};

class Tdm_WebService {
public:
    using Clock = std::function<TDateTime()>;
    using EventSink = std::function<void(const QString &)>;
    static constexpr int iTimeOutCounter = 900;  // seconds without an action before a session ends

    explicit Tdm_WebService(TWebServiceSettings settings);
    ~Tdm_WebService();
    Tdm_WebService(const Tdm_WebService &) = delete;
    Tdm_WebService &operator=(const Tdm_WebService &) = delete;

    // Connects the repository, reads the security database's registration and connects the
    // Pathmere database when one is registered. False, after the log line, on failure.
    bool ConnectToVerantixDB();
    // Opens the calling worker thread's own repository and Pathmere connections (after
    // ConnectToVerantixDB); false, after the log line, on failure. detachWorker closes them and
    // must run on the same thread.
    bool attachWorker();
    void detachWorker();
    // Reads the "SEC" registration; the rights library is then reached through it.
    void LoadSecurityDBSettings();
    void ConnectToPathmereDB();

    // Tests and callers that opened the connections themselves.
    void setRepository(std::unique_ptr<DbConnection> db) { db_ZR_Main = std::move(db); }
    void setPathmere(std::unique_ptr<DbConnection> db) { db_PTH_Main = std::move(db); }
    void setRightsGate(std::unique_ptr<TRightsGate> gate) { rights_ = std::move(gate); }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setEventSink(EventSink sink) { eventSink_ = std::move(sink); }

    // The operations of IQVInterface; every answer is a text. A session lookup or status query
    // that raises reaches the caller as a SOAP fault.
    // clientAddress: where the caller connects from; failed log-ons slow down the pair of user
    // name and address (TLoginBackoff).
    QString login(const QString &sUserName, const QString &sPassWord, const QString &sSecDomain,
                  const QString &clientAddress = {});
    QString logout(const QString &Session_ID);
    QString GetSessionRemaingTime(const QString &Session_ID);
    QString SubmitVerantixJob(const QString &Session_ID, qint64 Template_ID, qint64 VersionNum);
    QString GetJobStatus(const QString &Session_ID, qint64 Job_ID);
    QString ClonePathmereJob(const QString &Session_ID, qint64 Job_ID);
    QString SubmitVerantixJobWithParams(const QString &Session_ID);

    // Ends the sessions idle for more than iTimeOutCounter whole seconds.
    void TimeoutLogout();

    // Counters: the next value drawn in one atomic statement, and the current value.
    qint64 Get_KW_Sequence(const QString &sSeq_name);
    qint64 Get_PTH_Sequence(const QString &sSeq_name);
    qint64 Get_Current_PTH_Sequence(const QString &sSeq_name);

    // The web service's text log (date and time in front of a line that begins with ": ").
    void text(const QString &line);
    void LogEvent(const QString &message);

    DbConnection &repository();
    DbConnection &pathmere();
    bool isPathmereDBRegistered() const { return bool(db_PTH_Main); }
    TDateTime now() const { return clock_(); }
    const TWebServiceSettings &settings() const { return settings_; }
    int sessionCount() const;
    TKWUser *findSession(const QString &Session_ID);
    TLoginBackoff &loginBackoff() { return backoff_; }

private:
    struct TWorkerConnections {
        std::unique_ptr<DbConnection> repository, pathmere;
    };
    TWorkerConnections *workerConnections() const;
    std::shared_ptr<TKWUser> sessionFor(const QString &Session_ID) const;
    QString newSessionId() const;
    // The session's answer, or the invalid-session answer when there is no such session.
    template <typename F>
    QString withSession(const QString &Session_ID, F fn);

    TWebServiceSettings settings_;
    std::unique_ptr<DbConnection> db_ZR_Main;
    std::unique_ptr<DbConnection> db_PTH_Main;
    std::unique_ptr<TRightsGate> rights_;
    TSecurityDb securityDb_;
    // The Pathmere registration, for the workers' own connections.
    int pthType_ = -1;
    QString pthConnectString_;
    mutable QMutex workersMutex_;
    QHash<const void *, std::shared_ptr<TWorkerConnections>> workers_;  // by thread
    mutable QMutex sessionsMutex_;
    std::vector<std::shared_ptr<TKWUser>> lstKWUser;
    TLoginBackoff backoff_;
    Clock clock_;
    EventSink eventSink_;
    TServiceTextLog log_;
};

qint64 CurrentCounter(DbConnection &db, const QString &table, const QString &name);


} // namespace vx::jobmanager
