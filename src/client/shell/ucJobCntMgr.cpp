/*
 * Reads one job's suspend and resume settings and writes them back, with bEdit carrying what the
 * read found over to the write. Load has to run before Save: bEdit starts false, so Save alone
 * would insert a row even for a job that already has one. Both use the connection and the job code
 * given at construction.
 */
#include "client/shell/ucJobCntMgr.h"

namespace vx::client {

TJobSuspendTimes TJobCntMgr::Load(const WallClock &now)
{
    SqlStatement q(db_);
    q.setSql("Select * from Sys_Jobs_Que_Mgt where iJobCode=:iJobCode ");
    q.setValue(u"iJobCode", iJobCode);
    q.exec();
    TJobSuspendTimes t;
    t.dtSuspend = t.dtResume = now;
    bEdit = false;
    if (!q.next())
        return t;
    // Filled in before the second next(), which moves the query off this row.
    TJobSuspendTimes stored;
    stored.dtSuspend = q.wallClockValue(q.columnIndex(QStringLiteral("dtSuspend")));
    stored.dtResume = q.wallClockValue(q.columnIndex(QStringLiteral("dtResume")));
    // Only the number 1 ticks a box; 0 or 2 reads as not ticked.
    stored.iSuspend = q.numberValue(QStringLiteral("iSuspend")) == 1;
    stored.iResume = q.numberValue(QStringLiteral("iResume")) == 1;
    // Only a job with exactly one row is edited; with more it is taken as new.
    bEdit = !q.next();
    if (bEdit) {
        // A time never set shows as now, as a fresh window does.
        t = stored;
        if (t.dtSuspend.isNull())
            t.dtSuspend = now;
        if (t.dtResume.isNull())
            t.dtResume = now;
    }
    return t;
}

void TJobCntMgr::Save(const TJobSuspendTimes &t)
{
    SqlStatement q(db_);
    if (bEdit) {
        q.setSql("update Sys_Jobs_Que_Mgt set iJobCode=:iJobCode,dtSuspend=:dtSuspend,dtResume=:dtResume,"
                 "incHours=:incHours,iSuspend=:iSuspend,iResume=:iResume "
                 "where iJobCode=:iJobCode2");
        // The key has its own parameter, since iJobCode is also among the columns set and is bound
        // below for both statements.
        q.setValue(u"iJobCode2", iJobCode);
    } else {
        q.setSql("insert into Sys_Jobs_Que_Mgt (iJobCode,dtSuspend,dtResume,incHours,iSuspend,iResume)"
                 "values(:iJobCode,:dtSuspend,:dtResume,:incHours,:iSuspend,:iResume)");
    }
    q.setValue(u"iJobCode", iJobCode);
    q.setWallClock(u"dtSuspend", t.dtSuspend);
    q.setWallClock(u"dtResume", t.dtResume);
    q.setValue(u"incHours", 18);
    q.setValue(u"iSuspend", t.iSuspend ? 1 : 0);
    q.setValue(u"iResume", t.iResume ? 1 : 0);
    q.exec();
}

} // namespace vx::client
