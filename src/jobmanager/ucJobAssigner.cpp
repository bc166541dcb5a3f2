/*
 * Gives waiting jobs to processing servers by writing the server's name into the job's row in
 * Sys_Jobs_Que. OpenServers has to run first in a cycle: it sorts the servers into usable and down
 * ones and sets cursor_ to the first. Jobs of down servers are then released, and the assigning
 * passes send their candidates through AssignJobToServer, which picks a server and claims the job.
 * The passes share cursor_, which spreads jobs over the servers, while iLastSvrPtr_ is not reset
 * by OpenServers and so carries the rotation from one cycle to the next.
 */
#include "jobmanager/ucJobAssigner.h"

#include "common/ucServerLiveness.h"
#include "common/vxSqlDialect.h"

#include <exception>

namespace vx::jobmanager {

using platform::EventType;

namespace {

// Has to name the columns readJob reads.
const QString JobColumns = QStringLiteral("iJobCode, iPriority, iMainCode, iVerNum, sLastProcSvr");

ScheduleRow ReadScheduleRow(const SqlStatement &q)
{
    ScheduleRow r;
    r.iJobCode = IntColumn(q, "iJobCode");
    r.dtActivateDate = DateTimeColumn(q, "dtActivateDate");
    r.dtTermDate = DateTimeColumn(q, "dtTermDate");
    r.dtNextRunAt = DateTimeColumn(q, "dtNextRunAt");
    r.iJobRunSeq = IntColumn(q, "iJobRunSeq");
    r.iRecurrence = IntColumn(q, "iRecurrence");
    r.iCalculated = int(IntColumn(q, "iCalculated"));
    r.sStatus = TextColumn(q, "sStatus");
    r.sRunType = TextColumn(q, "sRunType");
    r.iRunEveryHr = int(IntColumn(q, "iRunEveryHr"));
    r.iRunEveryMin = int(IntColumn(q, "iRunEveryMin"));
    r.iRunHour = int(IntColumn(q, "iRunHour"));
    r.iRunMin = int(IntColumn(q, "iRunMin"));
    r.sRunWeekDay = TextColumn(q, "sRunWeekDay");
    r.iRunMonthDay = int(IntColumn(q, "iRunMonthDay"));
    r.iCallerJobCode = IntColumn(q, "iCallerJobCode");
    return r;
}

} // namespace

TQueuedJob TJobAssigner::readJob(const SqlStatement &q)
{
    TQueuedJob j;
    j.iJobCode = IntColumn(q, "iJobCode");
    j.iPriority = int(IntColumn(q, "iPriority"));
    j.iMainCode = IntColumn(q, "iMainCode");
    j.iVerNum = IntColumn(q, "iVerNum");
    j.sLastProcSvr = TextColumn(q, "sLastProcSvr");
    return j;
}

void TJobAssigner::OpenServers(DbConnection &db)
{
    // A repository may lack the dtLastPoll column. The query then leaves it out, and IsDown gets
    // an empty time for it.
    const bool stamped = TServerLiveness::HasLastPollColumn(db);
    SqlStatement q(db);
    // The database evaluates the clock expression in the same statement, so the liveness test does
    // not depend on this machine's clock. The fixed order by iServerCode gives positions in
    // servers_ a steady meaning for the rotation.
    q.setSql("select sProcSvr, iFmPriority, iToPriority, sStatus, iActiveThreads, iThreads, sLocked, iPollEvery, "
             + QString(stamped ? "dtLastPoll, " : "") + TServerLiveness::ClockSql(db.dialect())
             + " as dtDbNow from Sys_Proc_Svr order by iServerCode");
    q.exec();
    servers_.clear();
    downServers_.clear();
    const int nowColumn = q.columnIndex(QStringLiteral("dtDbNow"));
    const int pollColumn = stamped ? q.columnIndex(QStringLiteral("dtLastPoll")) : -1;
    while (q.next()) {
        TServerRow s;
        s.sProcSvr = TextColumn(q, "sProcSvr");
        s.iFmPriority = int(IntColumn(q, "iFmPriority"));
        s.iToPriority = int(IntColumn(q, "iToPriority"));
        s.sStatus = TextColumn(q, "sStatus");
        s.iActiveThreads = int(IntColumn(q, "iActiveThreads"));
        s.iThreads = int(IntColumn(q, "iThreads"));
        s.sLocked = TextColumn(q, "sLocked");
        const WallClock lastPoll = pollColumn >= 0 ? q.wallClockValue(pollColumn) : WallClock{};
        // Down is tested before locked, so a locked server that is down still has its jobs taken
        // back. A live server that is not unlocked lands in neither list: it keeps its jobs and
        // gets no new ones.
        if (TServerLiveness::IsDown(s.sStatus, lastPoll, int(IntColumn(q, "iPollEvery")), q.wallClockValue(nowColumn)))
            downServers_ << s.sProcSvr;
        else if (s.sLocked == QLatin1String("No"))
            servers_.push_back(s);
    }
    cursor_ = 0;
}

void TJobAssigner::ReturnJobsOfDownServers(DbConnection &db, TBrokerLog &log)
{
    for (const QString &server : std::as_const(downServers_)) {
        SqlStatement q(db);
        q.setSql("select iJobCode from Sys_Jobs_Que where sProcSvr = :sProcSvr and iLocked = 0 "
                 "and sStatus in (:sStatus1, :sStatus2) order by iJobCode");
        q.setValue(u"sProcSvr", server);
        q.setValue(u"sStatus1", QStringLiteral("Submitted"));
        q.setValue(u"sStatus2", QStringLiteral("Standby"));
        q.exec();
        std::vector<qint64> jobs;
        while (q.next())
            jobs.push_back(IntColumn(q, "iJobCode"));
        q.close();
        for (qint64 job : jobs) {
            // Conditional on the row as read: a server that claimed the job meanwhile keeps it.
            SqlStatement u(db);
            // A job with iJobRunSeq 0 also loses its last server, so any server may take it. One
            // with iJobRunSeq 3 keeps it, and qualifies then holds the job for that server unless
            // its template pins another or balances the load.
            u.setSql("update Sys_Jobs_Que set sProcSvr = null, "
                     "sLastProcSvr = case when iJobRunSeq = 0 then null else sLastProcSvr end "
                     "where iJobCode = :iJobCode and sProcSvr = :sProcSvr and iLocked = 0 "
                     "and sStatus in (:sStatus1, :sStatus2)");
            u.setValue(u"iJobCode", job);
            u.setValue(u"sProcSvr", server);
            u.setValue(u"sStatus1", QStringLiteral("Submitted"));
            u.setValue(u"sStatus2", QStringLiteral("Standby"));
            u.exec();
            if (u.rowsAffected() == 1)
                log.text(QStringLiteral(": JobID [%1] was taken back from [%2], which is down").arg(job).arg(server));
        }
    }
}

void TJobAssigner::AssignQueuedJobs(DbConnection &db, TBrokerLog &log)
{
    SqlStatement q(db);
    // NULL and the empty text both mean unassigned. Lower iPriority values come first, and within
    // one priority the job submitted earliest.
    q.setSql("select " + JobColumns + " from Sys_Jobs_Que where (sProcSvr is null or sProcSvr = '') "
             "and iJobType = 0 order by iPriority, dtSubmited");
    q.exec();
    // The rows are read first: the claims write to the same table.
    std::vector<TQueuedJob> jobs;
    while (q.next())
        jobs.push_back(readJob(q));
    q.close();
    if (jobs.empty())
        return;
    // The position left by an earlier pass is kept while it is valid: with 3 servers, 2 stays and
    // 3 goes back to 0.
    if (cursor_ >= int(servers_.size()))
        cursor_ = 0;
    for (const TQueuedJob &job : jobs)
        AssignJobToServer(db, log, job);
}

void TJobAssigner::AssignDueScheduledJobs(DbConnection &db, TBrokerLog &log, const DueTest &isDue)
{
    SqlStatement q(db);
    // Takes all columns because both readJob and ReadScheduleRow read from the same row.
    q.setSql("select * from Sys_Jobs_Que where (sProcSvr is null or sProcSvr = '') and iJobType = 1 "
             "and sStatus = :sStatus and iLocked = 0 order by iJobCode, iPriority");
    q.setValue(u"sStatus", QStringLiteral("Standby"));
    q.exec();
    std::vector<std::pair<TQueuedJob, ScheduleRow>> jobs;
    while (q.next())
        jobs.emplace_back(readJob(q), ReadScheduleRow(q));
    q.close();
    if (jobs.empty())
        return;
    if (cursor_ >= int(servers_.size()))
        cursor_ = 0;
    for (const auto &[job, schedule] : jobs) {
        // One bad schedule row must not hold up every other job.
        try {
            // The due test runs only after the query is closed, so it is free to use the same
            // connection.
            if (isDue(schedule))
                AssignJobToServer(db, log, job);
        } catch (const std::exception &e) {
            const QString msg = QStringLiteral("JobID [%1] %2").arg(job.iJobCode).arg(QString::fromUtf8(e.what()));
            log.event(EventType::Error, 10, "OnExecute :" + msg);
            log.text(": OnExecute Exception: " + msg);
        }
    }
}

bool TJobAssigner::qualifies(const TServerRow &server, const TQueuedJob &job, bool idleOnly) const
{
    // A pin made only of blanks counts as none. A real pin overrides load balancing, and load
    // balancing overrides the tie to the last server.
    const bool pinned = !sTemplateSvr_.trimmed().isEmpty();
    bool fits;
    if (pinned)
        fits = server.sProcSvr == sTemplateSvr_;
    else if (iLoadBalance_ != 0)
        fits = true;
    else
        fits = job.sLastProcSvr.trimmed().isEmpty() || job.sLastProcSvr == server.sProcSvr;
    // Both priority bounds are inclusive: a range of 1 to 5 takes priority 5 but not 6. Status and
    // thread counts are those OpenServers read; a claim does not update them.
    return server.iFmPriority <= job.iPriority && job.iPriority <= server.iToPriority
        && server.sLocked != QLatin1String("Yes")
        && (!idleOnly || server.sStatus == QLatin1String("Idle"))
        && fits && server.iActiveThreads < server.iThreads;
}

bool TJobAssigner::AssignJobToServer(DbConnection &db, TBrokerLog &log, const TQueuedJob &job)
{
    // qualifies reads these two members, so values left from the previous job would steer this
    // one.
    sTemplateSvr_.clear();
    iLoadBalance_ = 0;
    {
        SqlStatement t(db);
        t.setSql("select sCustFld3, iCustFld3 from Imp_Main where iMainCode = :iMainCode and iVerNum = :iVerNum");
        t.setValue(u"iMainCode", job.iMainCode);
        t.setValue(u"iVerNum", job.iVerNum);
        t.exec();
        int rows = 0;
        QString pin;
        qint64 balance = 0;
        while (t.next()) {
            if (++rows == 1) {
                pin = TextColumn(t, "sCustFld3");
                balance = IntColumn(t, "iCustFld3");
            }
        }
        // Only a single matching template row counts; with none or several the job has no pin and
        // no load balancing.
        if (rows == 1) {
            sTemplateSvr_ = pin;
            iLoadBalance_ = balance;
        }
    }

    const int n = int(servers_.size());
    // The server under the cursor qualified: the cursor moves past it when it got the job.
    const auto take = [&] {
        // A lost claim means the job already has a server, so no other one is tried. The cursor
        // stays, and the next job may get this server.
        if (claim(db, log, job, servers_[size_t(cursor_)].sProcSvr) == Claim::TakenElsewhere)
            return false;
        ++cursor_;
        return true;
    };
    // First pass: idle servers from the cursor on.
    for (; cursor_ < n; ++cursor_)
        if (qualifies(servers_[size_t(cursor_)], job, true))
            return take();
    NextServerPosition();
    // Second pass: any server with a free thread, from the rotating position to the end.
    for (; cursor_ < n; ++cursor_) {
        if (qualifies(servers_[size_t(cursor_)], job, false))
            return take();
        // Keeps iLastSvrPtr_ one above cursor_, so that the next rotation continues after the
        // server chosen here.
        ++iLastSvrPtr_;
    }
    // The job's row is unchanged, so the next cycle finds it again.
    return false;
}

// iLastSvrPtr_ counts from 1 and cursor_ from 0. With 3 servers, successive calls from 0 give
// positions 0, 1, 2 and then 0 again, provided the second pass skips no server in between.
void TJobAssigner::NextServerPosition()
{
    const int n = int(servers_.size());
    if (iLastSvrPtr_ >= n || iLastSvrPtr_ == 0) {
        iLastSvrPtr_ = 1;
        cursor_ = 0;
    } else {
        ++iLastSvrPtr_;
        cursor_ = std::min(iLastSvrPtr_ - 1, n);
    }
}

TJobAssigner::Claim TJobAssigner::claim(DbConnection &db, TBrokerLog &log, const TQueuedJob &job, const QString &server)
{
    // One conditional statement: a second job manager that reached the same job in the same
    // moment changes no row and leaves the job to the first.
    SqlStatement u(db);
    // Writing sLastProcSvr as well ties later runs of the job to this server, through the test in
    // qualifies.
    u.setSql("update Sys_Jobs_Que set sProcSvr = :sProcSvr, sLastProcSvr = :sLastProcSvr "
             "where iJobCode = :iJobCode and (sProcSvr is null or sProcSvr = '')");
    u.setValue(u"sProcSvr", server);
    u.setValue(u"sLastProcSvr", server);
    u.setValue(u"iJobCode", job.iJobCode);
    u.exec();
    if (u.rowsAffected() != 1)
        return Claim::TakenElsewhere;
    log.text(QStringLiteral(": JobID [%1] was assigned to [%2]").arg(job.iJobCode).arg(server));
    return Claim::Assigned;
}

} // namespace vx::jobmanager
