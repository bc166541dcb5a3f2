#include "jobmanager/ucScheduleCalc.h"

#include "platform/vxError.h"

#include <QDate>
#include <cmath>
#include <exception>

namespace vx::jobmanager {

namespace {

constexpr qint64 MsPerDay = 86400000;

TDateTime FromMs(qint64 ms) { return double(ms) / double(MsPerDay); }

QDate DateOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return QDate(y, m, d);
}

// The date at hour:minute:00 as a wall-clock value; a time that is no time of day raises.
TDateTime At(const QDate &date, int hour, int minute)
{
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, 0, 0, time))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return EncodeDate(date.year(), date.month(), date.day()) + time;
}

int WeekDayNumber(const QString &name)
{
    static const char *const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int i = 0; i < 7; ++i)
        if (name == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

// Day d (1..7) of ISO week w of ISO year yw.
QDate IsoWeekDate(int yw, int w, int d)
{
    const QDate jan4(yw, 1, 4);
    const QDate mondayOfWeek1 = jan4.addDays(1 - jan4.dayOfWeek());
    return mondayOfWeek1.addDays(qint64(w - 1) * 7 + (d - 1));
}

int IsoWeeksInYear(int yw) { return QDate(yw, 12, 28).weekNumber(); }

// Day n of year y, month m, moved back to the month's last day where the month is shorter.
QDate ClampedDay(int y, int m, int n)
{
    const int last = QDate(y, m, 1).daysInMonth();
    return QDate(y, m, std::min(n, last));
}

bool IsRepeatingType(const QString &runType)
{
    return runType == QLatin1String("Repeatable") || runType == QLatin1String("Daily")
        || runType == QLatin1String("Weekly") || runType == QLatin1String("Monthly");
}

} // namespace

qint64 DateTimeMs(TDateTime value) { return std::llround(value * double(MsPerDay)); }

TDateTime ScheduleBase(const ScheduleRow &row, TDateTime now)
{
    // Full date-times: an activation later today must hold back a run earlier today.
    return DateTimeMs(row.dtActivateDate) > DateTimeMs(now) ? row.dtActivateDate : now;
}

QStringList SplitWeekDays(const QString &sRunWeekDay)
{
    QStringList parts = sRunWeekDay.left(255).split(QLatin1Char(','));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

int FindNextRunWeekDay(const QStringList &weekDays, int dow, bool runOnLaterDate, bool &nextWeek)
{
    nextWeek = false;
    if (runOnLaterDate) {
        for (const QString &entry : weekDays) {
            const int d = WeekDayNumber(entry);
            if (d != 0 && d >= dow)
                return d;
        }
    }
    for (const QString &entry : weekDays) {
        const int d = WeekDayNumber(entry);
        if (d != 0 && d > dow)
            return d;
    }
    nextWeek = true;
    for (const QString &entry : weekDays) {
        if (const int d = WeekDayNumber(entry))
            return d;
    }
    return 0;
}

TDateTime NextRunAt(const ScheduleRow &row, TDateTime base, TDateTime now, TDateTime callerNextRun)
{
    // A job that follows another is due at once or at the other job's time.
    const auto callerRule = [&]() -> TDateTime {
        if (row.iCallerJobCode > 0)
            return now;
        if (DateOf(callerNextRun) > QDate(2000, 1, 1))
            return callerNextRun;
        return now;
    };
    const QDate baseDate = DateOf(base);
    const QString &type = row.sRunType;

    if (type == QLatin1String("Once"))
        return row.dtNextRunAt;

    if (type == QLatin1String("Repeatable")) {
        if (row.iCallerJobCode != 0)
            return callerRule();
        if (row.iRunEveryHr < 0 || row.iRunEveryHr > 23 || row.iRunEveryMin < 0 || row.iRunEveryMin > 59)
            throw EConvertError(QStringLiteral("Invalid argument to time encode"));
        const qint64 interval = (qint64(row.iRunEveryHr) * 60 + row.iRunEveryMin) * 60000;
        return FromMs(DateTimeMs(base) + interval);
    }

    if (type == QLatin1String("Daily")) {
        QDate day = baseDate;
        if (DateTimeMs(At(day, row.iRunHour, row.iRunMin)) < DateTimeMs(base))
            day = day.addDays(1);
        if (row.iCallerJobCode != 0)
            return callerRule();
        return At(day, row.iRunHour, row.iRunMin);
    }

    if (type == QLatin1String("Weekly")) {
        const QStringList weekDays = SplitWeekDays(row.sRunWeekDay);
        At(baseDate, row.iRunHour, row.iRunMin);  // a run time that is no time of day raises here
        int yw = 0;
        int w = baseDate.weekNumber(&yw);
        bool nextWeek = false;
        const int d = FindNextRunWeekDay(weekDays, baseDate.dayOfWeek(), baseDate > DateOf(now), nextWeek);
        if (nextWeek && ++w > IsoWeeksInYear(yw)) {
            w = 1;
            ++yw;
        }
        if (row.iCallerJobCode != 0)
            return callerRule();
        if (d == 0)
            throw EConvertError(QStringLiteral("The week-day list names no day of the week"));
        return At(IsoWeekDate(yw, w, d), row.iRunHour, row.iRunMin);
    }

    if (type == QLatin1String("Monthly")) {
        const int n = row.iRunMonthDay;
        if (n <= 0)
            throw EConvertError(QStringLiteral("Invalid argument to date encode"));
        // The day is clamped to the month first and the clamped run compared with the base as a
        // whole, so a run on the 30th for day 31 is not found again right after it was made.
        int y = baseDate.year();
        int m = baseDate.month();
        TDateTime run = At(ClampedDay(y, m, n), row.iRunHour, row.iRunMin);
        if (DateTimeMs(run) < DateTimeMs(base)) {
            if (++m > 12) {
                m = 1;
                ++y;
            }
            run = At(ClampedDay(y, m, n), row.iRunHour, row.iRunMin);
        }
        if (row.iCallerJobCode != 0)
            return callerRule();
        return run;
    }

    return row.dtNextRunAt;
}

bool NeedsCallerNextRun(const ScheduleRow &row)
{
    return row.iCalculated == 0 && row.iCallerJobCode < 0 && IsRepeatingType(row.sRunType);
}

ScheduleDecision DecideScheduledJob(const ScheduleRow &row, TDateTime now, TDateTime callerNextRun)
{
    ScheduleDecision out;
    out.nextRunAt = row.dtNextRunAt;
    const TDateTime base = ScheduleBase(row, now);
    const bool ended = DateTimeMs(row.dtTermDate) < DateTimeMs(now) && row.sStatus == QLatin1String("Standby");
    const auto expire = [&] {
        out = ScheduleDecision{};
        out.verdict = ScheduleVerdict::Expire;
        out.nextRunAt = row.dtNextRunAt;
        return out;
    };
    if (row.iJobRunSeq >= row.iRecurrence) {
        if (ended)
            return expire();
        out.verdict = ScheduleVerdict::Spent;
        return out;
    }
    int calculated = row.iCalculated;
    if (calculated == 0) {
        try {
            out.nextRunAt = NextRunAt(row, base, now, callerNextRun);
        } catch (const std::exception &) {
            // A schedule that makes no time has no run left before its end.
            if (ended)
                return expire();
            throw;
        }
        out.computed = true;
        calculated = 1;
    }
    const bool due = calculated == 1 && DateTimeMs(out.nextRunAt) <= DateTimeMs(now);
    // An empty end (30 December 1899 or earlier) has no period to run in: it expires at once.
    const bool dueBeforeEnd = due && DateTimeMs(row.dtTermDate) > 0
        && DateTimeMs(out.nextRunAt) <= DateTimeMs(row.dtTermDate);
    // The first cycle past the end may come after it (the hour skipped when summer time begins, a
    // late poll, a restart): a run due at or before the end is still made then, but only within
    // the hour after the end, so that a long outage does not start a job's work long after its end.
    const bool checkedInTime = DateTimeMs(now) - DateTimeMs(row.dtTermDate) <= LateRunAfterEndMs;
    if (ended && !(dueBeforeEnd && checkedInTime)) {
        const TDateTime missedRun = out.nextRunAt;
        expire();
        if (dueBeforeEnd) {
            out.runDropped = true;
            out.nextRunAt = missedRun;
        }
        return out;
    }
    out.verdict = due ? ScheduleVerdict::Due : ScheduleVerdict::NotDue;
    return out;
}

} // namespace vx::jobmanager
