#pragma once
// A scheduled job's daily suspend and resume times (Sys_Jobs_Que_Mgt) as the job suspension
// window reads and writes them. The times are wall-clock values, written as the job manager's
// suspension windows read them.
#include "common/vxSqlStatement.h"

namespace vx::client {

struct TJobSuspendTimes {
    WallClock dtSuspend;
    WallClock dtResume;
    bool iSuspend = true;   // a fresh window offers the suspension
    bool iResume = false;
};

class TJobCntMgr {
public:
    TJobCntMgr(DbConnection &db, qint64 jobCode) : db_(db), iJobCode(jobCode) {}

    // The job's row when it has exactly one (bEdit set); otherwise both times are `now` with
    // the fresh window's boxes.
    TJobSuspendTimes Load(const WallClock &now);
    // An update of the job's rows when Load found one, else one more row.
    void Save(const TJobSuspendTimes &times);

    bool bEdit = false;

private:
    DbConnection &db_;
    qint64 iJobCode;
};

} // namespace vx::client
