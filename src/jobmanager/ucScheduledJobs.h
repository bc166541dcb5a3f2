#pragma once
// The repository side of the schedule rules: reads the next run of the job another job takes
// its time from, stores a computed next run, and expires jobs past their termination date.
// Every write is conditional on the state it was decided from, so a second job manager that
// works at the same moment neither computes a run twice nor expires a job it has just seen
// assigned.
#include "jobmanager/ucBrokerSql.h"
#include "jobmanager/ucScheduleCalc.h"

namespace vx::jobmanager {

class TScheduledJobs {
public:
    // True when the waiting scheduled job is due now. Raises for schedule values that make no
    // date or time; the job then stays uncalculated. A job that expires without a run it was due
    // to make is named in the text log.
    static bool IsScheduledJobDue(DbConnection &db, const ScheduleRow &row, TDateTime now, TBrokerLog &log);
    // dtNextRunAt of the job; 0 when it does not exist or cannot be read.
    static TDateTime GetJobNextRunAt(DbConnection &db, qint64 jobCode);
};

} // namespace vx::jobmanager
