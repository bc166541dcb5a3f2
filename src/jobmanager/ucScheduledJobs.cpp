#include "jobmanager/ucScheduledJobs.h"

#include "common/ucDailyLog.h"

#include <exception>

namespace vx::jobmanager {

TDateTime TScheduledJobs::GetJobNextRunAt(DbConnection &db, qint64 jobCode)
{
    try {
        SqlStatement q(db);
        q.setSql("select dtNextRunAt from Sys_Jobs_Que where iJobCode = :iJobCode");
        q.setValue(u"iJobCode", jobCode);
        q.exec();
        if (!q.next())
            return 0;
        return DateTimeColumn(q, "dtNextRunAt");
    } catch (const std::exception &) {
        return 0;
    }
}

bool TScheduledJobs::IsScheduledJobDue(DbConnection &db, const ScheduleRow &row, TDateTime now, TBrokerLog &log)
{
    const TDateTime callerNextRun = NeedsCallerNextRun(row) ? GetJobNextRunAt(db, -row.iCallerJobCode) : 0;
    const ScheduleDecision d = DecideScheduledJob(row, now, callerNextRun);
    switch (d.verdict) {
    case ScheduleVerdict::Expire: {
        SqlStatement u(db);
        u.setSql("update Sys_Jobs_Que set iCalculated = -1, sStatus = :expired "
                 "where iJobCode = :iJobCode and sStatus = :standby");
        u.setValue(u"expired", QStringLiteral("Expired"));
        u.setValue(u"standby", QStringLiteral("Standby"));
        u.setValue(u"iJobCode", row.iJobCode);
        u.exec();
        // Only the manager whose update expired the job says so, when two masters work at once.
        // Why the run was not made is not known here (an outage of the manager, the server row
        // locked, every server busy): the line says what is.
        if (d.runDropped && u.rowsAffected() == 1)
            log.text(": Job " + QString::number(row.iJobCode) + " expired without its run due at "
                     + LogDateTimeText(d.nextRunAt) + ": it had not started " + QString::number(LateRunAfterEndMs / 60000)
                     + " minutes after its end "
                     + LogDateTimeText(row.dtTermDate) + " (checked at " + LogDateTimeText(now) + ")");
        return false;
    }
    case ScheduleVerdict::Spent:
        return false;
    case ScheduleVerdict::NotDue:
    case ScheduleVerdict::Due:
        break;
    }
    if (!d.computed)
        return d.verdict == ScheduleVerdict::Due;

    // Stored only while nobody has computed it yet; otherwise the stored run decides.
    SqlStatement u(db);
    const bool sameRun = DateTimeMs(d.nextRunAt) == DateTimeMs(row.dtNextRunAt);
    if (sameRun) {
        u.setSql("update Sys_Jobs_Que set iCalculated = 1 where iJobCode = :iJobCode and iCalculated = 0");
    } else {
        u.setSql("update Sys_Jobs_Que set dtNextRunAt = :dtNextRunAt, iCalculated = 1 "
                 "where iJobCode = :iJobCode and iCalculated = 0");
        u.setWallClock(u"dtNextRunAt", ToWallClock(d.nextRunAt));
    }
    u.setValue(u"iJobCode", row.iJobCode);
    u.exec();
    if (u.rowsAffected() == 1)
        return d.verdict == ScheduleVerdict::Due;

    SqlStatement q(db);
    q.setSql("select iCalculated, dtNextRunAt from Sys_Jobs_Que where iJobCode = :iJobCode");
    q.setValue(u"iJobCode", row.iJobCode);
    q.exec();
    if (!q.next() || IntColumn(q, "iCalculated") != 1)
        return false;
    return DateTimeMs(DateTimeColumn(q, "dtNextRunAt")) <= DateTimeMs(now);
}

} // namespace vx::jobmanager
