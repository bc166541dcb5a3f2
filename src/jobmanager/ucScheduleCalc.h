#pragma once
// When a scheduled job runs next, and whether it is due: pure functions of the job's schedule
// columns, the current wall-clock time and the next run of the job it takes its time from. The
// values are wall-clock date-times (days since 30 December 1899), never local-time QDateTimes:
// a run time inside a daylight-saving gap is a valid value here and simply falls due once the
// clock has passed it.
#include "common/ucDateRoutines.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vx::jobmanager {

// The schedule columns of a Sys_Jobs_Que row (iJobType 1). Empty date-times read as 0.
struct ScheduleRow {
    qint64 iJobCode = 0;
    TDateTime dtActivateDate = 0;
    TDateTime dtTermDate = 0;
    TDateTime dtNextRunAt = 0;
    qint64 iJobRunSeq = 0;
    qint64 iRecurrence = 0;
    int iCalculated = 0;   // 0 not computed, 1 computed, -1 expired
    QString sStatus;
    QString sRunType;      // "Once", "Repeatable", "Daily", "Weekly", "Monthly"
    int iRunEveryHr = 0;
    int iRunEveryMin = 0;
    int iRunHour = 0;
    int iRunMin = 0;
    QString sRunWeekDay;   // "Mon,Wed"
    int iRunMonthDay = 0;
    qint64 iCallerJobCode = 0;
};

// Whole milliseconds of a date-time: the form every comparison below is made in, so that two
// values built different ways compare equal when they name the same moment.
qint64 DateTimeMs(TDateTime value);

// The base of the computation: the activation date-time when it lies after now, else now.
TDateTime ScheduleBase(const ScheduleRow &row, TDateTime now);

// The week-day list split at "," as the weekly rule reads it: pieces as they stand, an empty
// piece between two commas kept, an empty last piece dropped.
QStringList SplitWeekDays(const QString &sRunWeekDay);

// The day (1 Monday .. 7 Sunday) of the next weekly run after day dow, scanning the list in
// its order; nextWeek tells whether it lies in the following week. runOnLaterDate: the base's
// run time lies on a later date than now (a future activation), which lets day dow itself be
// chosen. 0 when no entry names a day.
int FindNextRunWeekDay(const QStringList &weekDays, int dow, bool runOnLaterDate, bool &nextWeek);

// The next run of a job whose next run is not yet computed (iCalculated 0). callerNextRun is
// the dtNextRunAt of job -iCallerJobCode (0 when there is no such job); it is read only for a
// negative caller code. A run type other than the five keeps dtNextRunAt. Raises EVxError for
// values that make no date or time (an interval of 24 hours or 60 minutes, a run hour above
// 23, a month day of 0 or below, a week-day list naming no day).
TDateTime NextRunAt(const ScheduleRow &row, TDateTime base, TDateTime now, TDateTime callerNextRun);

// What the master broker does with a waiting scheduled job in one cycle.
enum class ScheduleVerdict {
    Expire,     // the termination date has passed with no run due at or before it, or with one
                // whose time to be made has passed too: iCalculated -1, status "Expired"
    Spent,      // all runs made: left as it is
    NotDue,     // next run still ahead (or not computable as calculated)
    Due,        // assign it to a server
};

struct ScheduleDecision {
    ScheduleVerdict verdict = ScheduleVerdict::NotDue;
    bool computed = false;      // the next run was computed now: store it with iCalculated 1
    TDateTime nextRunAt = 0;    // the job's next run after this decision
    bool runDropped = false;    // expired without the run nextRunAt, due by the end: it had not
                                // started within the hour after the end
};

// How long after a job's end its first check may come and still make the run due by that end.
constexpr qint64 LateRunAfterEndMs = 60 * 60000;

// The whole decision for one job. Raises as NextRunAt does; the row is then left uncalculated.
ScheduleDecision DecideScheduledJob(const ScheduleRow &row, TDateTime now, TDateTime callerNextRun);

// Whether the job needs the next run of another job to be computed.
bool NeedsCallerNextRun(const ScheduleRow &row);

} // namespace vx::jobmanager
