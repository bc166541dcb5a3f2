#pragma once
// Daily suspend and resume windows of scheduled jobs (Sys_Jobs_Que_Mgt). When a window's time
// has passed and the job is in the matching state, the broker asks the job's processing server
// to suspend it (a Sys_Suspend_Job row) or releases it (unlocks its queue row), and moves the
// window's time on by 24 hours.
//
// Moving the time is the claim: it is a compare-and-set on the time that was read, made in one
// short transaction with the action, so two job managers never act twice on one window.
#include "jobmanager/ucBrokerSql.h"

#include <functional>

namespace vx::jobmanager {

class TSuspendWindows {
public:
    using Clock = std::function<TDateTime()>;

    // Every scheduled job in "In Progress" or "Suspended" in turn; a job whose window fails is
    // logged and the pass goes on.
    static void ApplySuspendResume(DbConnection &db, TBrokerLog &log, TDateTime now, const Clock &clock);
    // True when it suspended or released the job. status: the job's sStatus. A window whose time
    // could not be moved (it changed since it was read) is reported to log, when given.
    static bool ApplySuspendResumeToJob(DbConnection &db, qint64 jobCode, const QString &status, TDateTime now,
                                        const Clock &clock, TBrokerLog *log = nullptr);
};

} // namespace vx::jobmanager
