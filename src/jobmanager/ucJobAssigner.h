#pragma once
// Hands unassigned jobs to processing servers: first the immediate jobs, then the scheduled
// jobs that are due. The server list is read once per cycle and walked with one cursor shared
// by all assignments of the cycle; a rotating start position carries over between cycles.
//
// Assigning is a claim: the job row gets the server only while it has none, so two job
// managers that both think they are master never hand one job out twice.
//
// A server that is down (its service stopped, or its last poll is too old: TServerLiveness)
// gets no jobs, and the jobs assigned to it that it has not started go back to the queue for
// another server; the ones it started stay its own, with their resume points.
#include "jobmanager/ucBrokerSql.h"
#include "jobmanager/ucScheduleCalc.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vx::jobmanager {

// A Sys_Proc_Svr row as the assignment reads it.
struct TServerRow {
    QString sProcSvr;
    int iFmPriority = 0;
    int iToPriority = 0;
    QString sStatus;
    int iActiveThreads = 0;
    int iThreads = 0;
    QString sLocked;
};

// The columns of a queued job the assignment needs.
struct TQueuedJob {
    qint64 iJobCode = 0;
    int iPriority = 0;
    qint64 iMainCode = 0;
    qint64 iVerNum = 0;
    QString sLastProcSvr;
};

class TJobAssigner {
public:
    // Reads the unlocked servers that are up and puts the cursor on the first; notes the
    // servers that are down.
    void OpenServers(DbConnection &db);
    // The list as read, for tests and logs.
    const std::vector<TServerRow> &servers() const { return servers_; }
    const QStringList &downServers() const { return downServers_; }

    // Takes back the jobs of the down servers that they have not started: rows still
    // "Submitted" or "Standby" and unlocked. A job that never ran also forgets the server as
    // the one that last ran it, so the last-server rule does not tie it to the dead machine.
    void ReturnJobsOfDownServers(DbConnection &db, TBrokerLog &log);

    // Assigns the immediate jobs without a server, by priority then submission time.
    void AssignQueuedJobs(DbConnection &db, TBrokerLog &log);
    // Assigns the waiting scheduled jobs for which isDue holds. isDue may raise: the job is then
    // logged and skipped, and the pass goes on with the next job.
    using DueTest = std::function<bool(const ScheduleRow &job)>;
    void AssignDueScheduledJobs(DbConnection &db, TBrokerLog &log, const DueTest &isDue);

    // True when a server took the job.
    bool AssignJobToServer(DbConnection &db, TBrokerLog &log, const TQueuedJob &job);
    void NextServerPosition();

    int lastServerPointer() const { return iLastSvrPtr_; }
    int cursor() const { return cursor_; }

private:
    enum class Claim { Assigned, TakenElsewhere };
    Claim claim(DbConnection &db, TBrokerLog &log, const TQueuedJob &job, const QString &server);
    static TQueuedJob readJob(const SqlStatement &q);
    bool qualifies(const TServerRow &server, const TQueuedJob &job, bool idleOnly) const;

    // The job in hand: its template's pinned server and load-balance flag.
    QString sTemplateSvr_;
    qint64 iLoadBalance_ = 0;

    std::vector<TServerRow> servers_;
    QStringList downServers_;
    int cursor_ = 0;       // 0-based row; servers_.size() stands past the last row
    int iLastSvrPtr_ = 0;  // 1-based rotating start position; 0 before the first use
};

} // namespace vx::jobmanager
