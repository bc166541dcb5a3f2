// The schedule rules as a table, computed in the Europe/Berlin time zone so that the
// daylight-saving days are real: a run time inside the spring gap or the repeated autumn hour is
// a wall-clock value like any other.
#include "jobmanager/ucScheduleCalc.h"

#include "platform/vxError.h"

#include <QDateTime>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::jobmanager;

namespace {

// Before main and before any time call, so every local-time conversion of this process sees it.
const bool berlin = [] {
    setenv("TZ", "Europe/Berlin", 1);
    // The C library keeps the zone it read earlier until tzset runs, so setting the variable alone
    // might not change the local times of this process.
    tzset();
    return true;
}();

TDateTime DT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // The time of day is added as a fraction of a day: 09:30 is 34200 / 86400, about 0.3958. This
    // is plain arithmetic with no zone lookup, so DT(2026, 3, 29, 2, 30) yields a value although
    // Berlin's clocks skip that time.
    return EncodeDate(y, mo, d) + (h * 3600 + mi * 60 + s) / 86400.0;
}

// Results are compared as text to the second, because day fractions reached by different sums can
// differ in their last bits. In this format nn is the minutes, while mm is the month.
QString Text(TDateTime v) { return FormatDateTimeText("yyyy-mm-dd hh:nn:ss", v); }

struct NextRunCase {
    const char *name;
    const char *runType;
    TDateTime now;
    int hour, minute;         // iRunHour/iRunMin, or iRunEveryHr/iRunEveryMin for "Repeatable"
    const char *weekDays;
    // Day 1 to 31 for "Monthly" rows, which may exceed the length of the month; the other run
    // types pass 0.
    int monthDay;
    TDateTime expected;
    TDateTime activate = 0;   // a future activation date-time becomes the base
};

// Builds the row from the case alone; whatever is not set here keeps the default that ScheduleRow
// gives it.
ScheduleRow RowFor(const NextRunCase &c)
{
    ScheduleRow r;
    r.sRunType = c.runType;
    // Both pairs get the same numbers because the run type decides which one counts: 2 and 30 mean
    // "at 02:30" for a daily row but "every 2 hours 30 minutes" for a repeatable one.
    r.iRunHour = r.iRunEveryHr = c.hour;
    r.iRunMin = r.iRunEveryMin = c.minute;
    r.sRunWeekDay = c.weekDays;
    r.iRunMonthDay = c.monthDay;
    r.dtActivateDate = c.activate;
    return r;
}

} // namespace

TEST(ScheduleCalc, TimeZoneIsBerlinWithItsGap)
{
    ASSERT_TRUE(berlin);
    // Berlin's clocks jump from 02:00 to 03:00 on this day, so a QDateTime at 02:30 is either
    // invalid or moved to another time. In a zone without that gap it would stay valid at 02:30,
    // and this check would fail before the table's daylight-saving rows could mislead.
    const QDateTime gap(QDate(2026, 3, 29), QTime(2, 30));
    EXPECT_TRUE(!gap.isValid() || gap.time() != QTime(2, 30)) << "TZ=Europe/Berlin did not take effect";
}

TEST(ScheduleCalc, NextRunTable)
{
    // A daily run exactly at the base time still counts as today's. A weekly run never falls on
    // the base's own day unless a future activation supplies the base, and the list is scanned in
    // its written order: from Monday 5 January, "Fri,Tue" gives Friday the 9th, not Tuesday the
    // 6th. A monthly day is cut to the month's length, so 31 gives 30 April, yet the following run
    // is 31 May again. A repeatable run is the base plus the interval: 23:00 plus 2 hours is 01:00
    // the next day.
    const NextRunCase cases[] = {
        {"daily before run time", "Daily", DT(2026, 6, 10, 8, 30), 9, 0, "", 0, DT(2026, 6, 10, 9, 0)},
        {"daily after run time", "Daily", DT(2026, 6, 10, 9, 30), 9, 0, "", 0, DT(2026, 6, 11, 9, 0)},
        {"daily exactly at run time", "Daily", DT(2026, 6, 10, 9, 0), 9, 0, "", 0, DT(2026, 6, 10, 9, 0)},
        {"daily over the year end", "Daily", DT(2025, 12, 31, 23, 45), 23, 30, "", 0, DT(2026, 1, 1, 23, 30)},
        {"daily into Feb 29", "Daily", DT(2028, 2, 28, 10, 0), 9, 0, "", 0, DT(2028, 2, 29, 9, 0)},
        {"weekly Mon,Wed on a Monday", "Weekly", DT(2026, 1, 5, 10, 0), 9, 0, "Mon,Wed", 0, DT(2026, 1, 7, 9, 0)},
        {"weekly Mon,Wed on a Wednesday", "Weekly", DT(2026, 1, 7, 8, 0), 9, 0, "Mon,Wed", 0, DT(2026, 1, 12, 9, 0)},
        {"weekly list order, not nearest", "Weekly", DT(2026, 1, 5, 10, 0), 9, 0, "Fri,Tue", 0, DT(2026, 1, 9, 9, 0)},
        {"weekly never today", "Weekly", DT(2026, 1, 5, 7, 0), 9, 0, "Mon", 0, DT(2026, 1, 12, 9, 0)},
        {"weekly trailing comma", "Weekly", DT(2026, 1, 5, 7, 0), 9, 0, "Thu,", 0, DT(2026, 1, 8, 9, 0)},
        {"weekly ISO week 52 to 1", "Weekly", DT(2025, 12, 24, 10, 0), 9, 0, "Mon", 0, DT(2025, 12, 29, 9, 0)},
        {"weekly into ISO week 53", "Weekly", DT(2026, 12, 23, 10, 0), 9, 0, "Mon", 0, DT(2026, 12, 28, 9, 0)},
        {"weekly ISO week 53 to 1", "Weekly", DT(2026, 12, 30, 10, 0), 9, 0, "Mon", 0, DT(2027, 1, 4, 9, 0)},
        {"weekly Jan 1 in week 53", "Weekly", DT(2027, 1, 1, 10, 0), 9, 0, "Mon", 0, DT(2027, 1, 4, 9, 0)},
        {"weekly future activation", "Weekly", DT(2026, 1, 8, 10, 0), 9, 0, "Mon,Tue", 0, DT(2026, 1, 13, 9, 0),
         DT(2026, 1, 13, 0, 0)},
        {"monthly 31 in April", "Monthly", DT(2026, 4, 15, 10, 0), 9, 0, "", 31, DT(2026, 4, 30, 9, 0)},
        {"monthly 31 after Jan 31 run", "Monthly", DT(2026, 1, 31, 10, 0), 9, 0, "", 31, DT(2026, 2, 28, 9, 0)},
        {"monthly 31 leap February", "Monthly", DT(2028, 1, 31, 10, 0), 9, 0, "", 31, DT(2028, 2, 29, 9, 0)},
        {"monthly 15 over the year end", "Monthly", DT(2026, 12, 31, 10, 0), 9, 0, "", 15, DT(2027, 1, 15, 9, 0)},
        {"monthly 31 after run on the 30th", "Monthly", DT(2026, 4, 30, 10, 5), 10, 0, "", 31, DT(2026, 5, 31, 10, 0)},
        {"monthly 31 before run on the 30th", "Monthly", DT(2026, 4, 30, 9, 0), 10, 0, "", 31, DT(2026, 4, 30, 10, 0)},
        {"monthly later day this month", "Monthly", DT(2026, 6, 3, 10, 0), 9, 0, "", 20, DT(2026, 6, 20, 9, 0)},
        {"monthly compares with the base", "Monthly", DT(2026, 5, 1, 8, 0), 9, 0, "", 10, DT(2026, 6, 10, 9, 0),
         DT(2026, 5, 10, 12, 0)},
        {"repeatable 2h30", "Repeatable", DT(2026, 6, 10, 10, 0), 2, 30, "", 0, DT(2026, 6, 10, 12, 30)},
        {"repeatable over midnight", "Repeatable", DT(2026, 6, 10, 23, 0), 2, 0, "", 0, DT(2026, 6, 11, 1, 0)},
        {"repeatable zero interval", "Repeatable", DT(2026, 6, 10, 10, 0), 0, 0, "", 0, DT(2026, 6, 10, 10, 0)},
        // Daylight saving in Berlin: 29 March 2026 has no 02:00-03:00, 25 October 2026 has it twice.
        {"daily run inside the gap", "Daily", DT(2026, 3, 29, 1, 0), 2, 30, "", 0, DT(2026, 3, 29, 2, 30)},
        {"repeatable into the gap", "Repeatable", DT(2026, 3, 29, 1, 30), 1, 0, "", 0, DT(2026, 3, 29, 2, 30)},
        {"monthly run inside the gap", "Monthly", DT(2026, 3, 1, 0, 0), 2, 30, "", 29, DT(2026, 3, 29, 2, 30)},
        {"daily in the repeated hour", "Daily", DT(2026, 10, 25, 2, 45), 2, 30, "", 0, DT(2026, 10, 26, 2, 30)},
        {"repeatable in the repeated hour", "Repeatable", DT(2026, 10, 25, 2, 45), 0, 30, "", 0,
         DT(2026, 10, 25, 3, 15)},
    };
    for (const NextRunCase &c : cases) {
        const ScheduleRow row = RowFor(c);
        // ScheduleBase chooses between now and a future activation. In "monthly compares with the
        // base" it is 10 May 12:00, so 09:00 on the 10th has already gone by and the run moves to
        // 10 June. The final 0 means there is no next run of a caller.
        const TDateTime got = NextRunAt(row, ScheduleBase(row, c.now), c.now, 0);
        EXPECT_EQ(Text(got), Text(c.expected)) << c.name;
    }
}

// A negative caller code ties a recurring job to the next run of that caller: -17 takes the time
// of job 17. If that time is 0 or does not fall after 1 January 2000, the job is due now; midnight
// on 2 January is the first value accepted here. A positive code ignores the caller's time
// altogether.
TEST(ScheduleCalc, CallerRule)
{
    const TDateTime now = DT(2026, 6, 10, 10, 0);
    // Years away from now, so it cannot be confused with a time worked out from the row's own
    // schedule.
    const TDateTime job17 = DT(2030, 3, 5, 10, 0);
    struct Case {
        const char *runType;
        qint64 caller;
        TDateTime callerNext;
        TDateTime expected;
    } cases[] = {
        {"Daily", -17, job17, job17},
        {"Daily", -17, 0, now},                        // job 17 does not exist
        {"Weekly", -17, DT(2000, 1, 1, 23, 0), now},   // not after 1 January 2000
        {"Monthly", -17, DT(2000, 1, 2), DT(2000, 1, 2)},
        {"Repeatable", 5, job17, now},                 // a serial follow-up is due at once
    };
    for (const Case &c : cases) {
        ScheduleRow r;
        r.sRunType = c.runType;
        // These values make the daily, weekly and monthly rows valid by themselves. Daily at 09:00
        // would give 11 June, so a result of now shows that the caller rule came first.
        r.iRunHour = 9;
        r.sRunWeekDay = "Mon";
        r.iRunMonthDay = 1;
        r.iCallerJobCode = c.caller;
        EXPECT_EQ(Text(NextRunAt(r, now, now, c.callerNext)), Text(c.expected)) << c.runType << " " << c.caller;
    }
    ScheduleRow once;
    once.sRunType = "Once";
    once.iCallerJobCode = -17;
    once.dtNextRunAt = DT(2026, 7, 1, 8, 0);
    // A "Once" job keeps its own dtNextRunAt whatever its caller code, so the caller's next run
    // need not be fetched, and passing one changes nothing.
    EXPECT_FALSE(NeedsCallerNextRun(once));
    EXPECT_EQ(Text(NextRunAt(once, now, now, job17)), Text(DT(2026, 7, 1, 8, 0)));
}

// Hours must stay below 24 and minutes below 60, for intervals as well as for times of day. A
// weekly row needs at least one exactly spelled day name, and a monthly row a day other than 0.
// The last case has a usable day, so only its hour can raise.
TEST(ScheduleCalc, ValuesThatMakeNoTimeRaise)
{
    const TDateTime now = DT(2026, 6, 10, 10, 0);
    struct Case {
        const char *runType;
        int hour, minute;
        const char *weekDays;
        int monthDay;
    } cases[] = {
        {"Daily", 24, 0, "", 0},
        {"Daily", 9, 60, "", 0},
        {"Repeatable", 24, 0, "", 0},
        {"Repeatable", 0, 60, "", 0},
        {"Weekly", 9, 0, "", 0},
        {"Weekly", 9, 0, "Monday,tue", 0},
        {"Monthly", 9, 0, "", 0},
        {"Monthly", 25, 0, "", 3},
    };
    for (const Case &c : cases) {
        ScheduleRow r;
        r.sRunType = c.runType;
        // Filling both pairs makes the bad number reach whichever one the run type reads.
        r.iRunHour = r.iRunEveryHr = c.hour;
        r.iRunMin = r.iRunEveryMin = c.minute;
        r.sRunWeekDay = c.weekDays;
        r.iRunMonthDay = c.monthDay;
        EXPECT_THROW(NextRunAt(r, now, now, 0), EVxError) << c.runType << " " << c.hour << ":" << c.minute;
    }
}

// Checks the verdict together with two more results: whether this call computed the next run, and
// which next run the decision carries, also when the job expires or is not yet due.
TEST(ScheduleCalc, Decisions)
{
    const TDateTime now = DT(2026, 6, 10, 10, 0);
    const TDateTime later = DT(2027, 1, 1);
    struct Case {
        const char *name;
        ScheduleRow row;
        ScheduleVerdict verdict;
        bool computed;
        TDateTime next;
    };
    // The run limit of 10 keeps the table's rows away from the Spent verdict. With the run hour at
    // 9 and now at 10:00, a daily row computed here lands on 11 June 09:00.
    auto row = [&](const char *type, int calculated, TDateTime next, TDateTime term) {
        ScheduleRow r;
        r.sRunType = type;
        r.iCalculated = calculated;
        r.dtNextRunAt = next;
        r.dtTermDate = term;
        r.sStatus = "Standby";
        r.iRecurrence = 10;
        r.iRunHour = 9;
        return r;
    };
    // An hour of grace follows the termination date for a run that was due by then: with a run at
    // 08:30, an end at 09:00 is still Due at 10:00, while an end at 08:59 expires. An empty
    // termination date expires at once. A calculated flag of 1 keeps the stored run, 0 has it
    // computed while the end is still ahead, and -1 is never due.
    Case cases[] = {
        {"empty termination date", row("Daily", 0, 0, 0), ScheduleVerdict::Expire, false, 0},
        {"empty termination date and run", row("Once", 1, 0, 0), ScheduleVerdict::Expire, false, 0},
        {"run before a passed end", row("Daily", 1, DT(2026, 6, 10, 9, 0), DT(2026, 6, 10, 9, 30)),
         ScheduleVerdict::Due, false, DT(2026, 6, 10, 9, 0)},
        {"run before an end an hour ago", row("Daily", 1, DT(2026, 6, 10, 8, 30), DT(2026, 6, 10, 9, 0)),
         ScheduleVerdict::Due, false, DT(2026, 6, 10, 8, 30)},
        {"run before an end 61 minutes ago", row("Daily", 1, DT(2026, 6, 10, 8, 30), DT(2026, 6, 10, 8, 59)),
         ScheduleVerdict::Expire, false, DT(2026, 6, 10, 8, 30)},
        {"once first seen 61 minutes after its end", row("Once", 0, DT(2026, 6, 10, 8, 30), DT(2026, 6, 10, 8, 59)),
         ScheduleVerdict::Expire, false, DT(2026, 6, 10, 8, 30)},
        {"run before an end months ago", row("Daily", 1, DT(2025, 10, 1, 9, 0), DT(2025, 11, 1)),
         ScheduleVerdict::Expire, false, DT(2025, 10, 1, 9, 0)},
        {"terminated a minute ago", row("Daily", 0, 0, DT(2026, 6, 10, 9, 59)), ScheduleVerdict::Expire, false, 0},
        {"calculated and passed", row("Daily", 1, DT(2026, 6, 10, 9, 0), later), ScheduleVerdict::Due, false,
         DT(2026, 6, 10, 9, 0)},
        {"calculated, due this moment", row("Daily", 1, now, later), ScheduleVerdict::Due, false, now},
        {"calculated and ahead", row("Daily", 1, DT(2026, 6, 10, 10, 1), later), ScheduleVerdict::NotDue, false,
         DT(2026, 6, 10, 10, 1)},
        {"expired flag", row("Daily", -1, 0, later), ScheduleVerdict::NotDue, false, 0},
        {"computed now for tomorrow", row("Daily", 0, 0, later), ScheduleVerdict::NotDue, true, DT(2026, 6, 11, 9, 0)},
        {"once with a passed run", row("Once", 0, DT(2026, 6, 1), later), ScheduleVerdict::Due, true, DT(2026, 6, 1)},
        {"unknown run type keeps its run", row("Hourly", 0, DT(2026, 8, 1), later), ScheduleVerdict::NotDue, true,
         DT(2026, 8, 1)},
    };
    for (const Case &c : cases) {
        const ScheduleDecision d = DecideScheduledJob(c.row, now, 0);
        // The casts let gtest print the verdicts as numbers when they differ.
        EXPECT_EQ(int(d.verdict), int(c.verdict)) << c.name;
        EXPECT_EQ(d.computed, c.computed) << c.name;
        EXPECT_EQ(Text(d.nextRunAt), Text(c.next)) << c.name;
    }

    // Only a run due by the end that came too late is reported as dropped.
    const struct {
        const char *name;
        ScheduleRow row;
        // True only when a stored run lies at or before the end, as 08:30 does for an end at
        // 08:59. A run at 09:00 would have come after that end, so nothing was lost.
        bool dropped;
    } drops[] = {
        {"run before an end 61 minutes ago", row("Daily", 1, DT(2026, 6, 10, 8, 30), DT(2026, 6, 10, 8, 59)), true},
        {"run after an end 61 minutes ago", row("Daily", 1, DT(2026, 6, 10, 9, 0), DT(2026, 6, 10, 8, 59)), false},
        {"nothing computed before an end 61 minutes ago", row("Daily", 0, 0, DT(2026, 6, 10, 8, 59)), false},
        {"empty termination date", row("Once", 1, DT(2026, 6, 10, 8, 30), 0), false},
    };
    for (const auto &c : drops) {
        const ScheduleDecision d = DecideScheduledJob(c.row, now, 0);
        EXPECT_EQ(int(d.verdict), int(ScheduleVerdict::Expire)) << c.name;
        EXPECT_EQ(d.runDropped, c.dropped) << c.name;
    }

    ScheduleRow spent = row("Daily", 0, 0, later);
    // Three runs made out of three allowed: the job is finished although its end is months ahead
    // and its schedule still makes valid times.
    spent.iJobRunSeq = spent.iRecurrence = 3;
    EXPECT_EQ(int(DecideScheduledJob(spent, now, 0).verdict), int(ScheduleVerdict::Spent));

    // Past its end, a schedule that makes no time has no run left: it expires instead of raising.
    ScheduleRow bad = row("Daily", 0, 0, DT(2026, 6, 10, 9, 59));
    // Hour 24 raises when a time is computed from it. The end is only one minute old, inside the
    // hour of grace, so its age alone does not settle the verdict.
    bad.iRunHour = 24;
    EXPECT_EQ(int(DecideScheduledJob(bad, now, 0).verdict), int(ScheduleVerdict::Expire));

    // An activation later today holds back a run time earlier today: the run is tomorrow.
    ScheduleRow activated = row("Daily", 0, 0, later);
    activated.iRunHour = 12;
    activated.dtActivateDate = DT(2026, 6, 10, 15, 0);
    // Counted from now, noon today would still be ahead and the job would run three hours before
    // its activation. Counted from 15:00 it has passed, which gives noon on the 11th.
    EXPECT_EQ(Text(DecideScheduledJob(activated, now, 0).nextRunAt), Text(DT(2026, 6, 11, 12, 0)));
}

// Days run from 1 for Monday to 7 for Sunday. The scan takes the first listed day after dow; if
// there is none, it wraps to the first day of the list and sets nextWeek, so "Mon,Wed" on a
// Wednesday gives Monday of the next week. A list without a known name returns 0, which is no day,
// also with nextWeek set.
TEST(ScheduleCalc, WeekDayScan)
{
    struct Case {
        const char *list;
        int dow;
        bool laterDate;
        int day;
        bool nextWeek;
    } cases[] = {
        {"Mon,Wed", 1, false, 3, false},
        {"Mon,Wed", 3, false, 1, true},
        {"Mon,Wed", 3, true, 3, false},   // a future activation may take its own day
        {"Sun", 7, false, 7, true},
        {",,Tue", 1, false, 2, false},    // empty pieces are skipped, not the end of the list
        {"mon", 1, false, 0, true},       // names are exact
    };
    for (const Case &c : cases) {
        // Filled in by the call through a reference, so it is checked only after the returned day.
        bool nextWeek = false;
        EXPECT_EQ(FindNextRunWeekDay(SplitWeekDays(c.list), c.dow, c.laterDate, nextWeek), c.day) << c.list;
        EXPECT_EQ(nextWeek, c.nextWeek) << c.list;
    }
}
