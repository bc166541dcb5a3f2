// The schedule dialog's rules at a fixed "now": the opening values (also for a drop on a
// half-hour slot), the checks of OK in their order, and what reaches the submission fields.
#include "client/jobs/ucScheduleValidator.h"
#include "client/shell/ucMainState.h"
#include "common/ucDateRoutines.h"

#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// The half second lets a case lie a single millisecond beside now, such as an end at 10:00:00.501.
const QDateTime Now(QDate(2026, 3, 11), QTime(10, 0, 0, 500));

// The day counts from the date of Now, but the time is a clock time and not an offset: At(-1, 23,
// 0) is 23:00 yesterday.
QDateTime At(int dayOffset, int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(Now.date().addDays(dayOffset), QTime(h, m, s, ms));
}

// A schedule that passes every check unless a case changes it.
TScheduleEntry Valid(TScheduleRunType type)
{
    TScheduleEntry e;
    e.runType = type;
    // The start is one minute after Now and the run lies on the next day, well inside the period
    // of 365 days, so no date check applies.
    e.start = At(0, 10, 1);
    e.end = At(365, 10, 0);
    e.run = At(1, 9, 0);
    e.hour = 7;
    e.minute = 45;
    e.monthDay = 28;
    e.everyHour = 2;
    e.everyMinute = 15;
    // The recurrence is text, as typed in the dialog, so a case can also hold something that is
    // not a number.
    e.recurrence = QStringLiteral("12");
    // The first flag is Monday; the test of the accepted schedules sets the third and fifth and
    // gets Wed,Fri.
    e.weekDays = {true, false, false, false, false, false, false};
    return e;
}

// Changes one valid schedule per case and expects the message of the first check that fails, or
// acceptance.
TEST(ScheduleValidator, ChecksRunInTheirOrder)
{
    using T = TScheduleRunType;
    // The first case also has a start of yesterday but gets message 40, which proves that the run
    // time is checked before the start. Start and period are first compared by whole days: a start
    // at 8:00 today passes, and a run on the end day after the end time gets 34 and not 31. The
    // exact time counts for an end today, where 9:59:59 is refused and 10:00:00.501 passes.
    struct Case {
        const char *what;
        T type;
        std::function<void(TScheduleEntry &)> change;
        int message;  // -1: accepted; 0: a text of its own
        QString param1;
    } cases[] = {
        {"once at now exactly, before every other check", T::Once, [](auto &e) { e.run = Now; e.start = At(-1, 0, 0); }, 40, "Run date-time"},
        {"once a millisecond before now", T::Once, [](auto &e) { e.run = Now.addMSecs(-1); }, 40, "Run date-time"},
        {"start yesterday", T::Daily, [](auto &e) { e.start = At(-1, 23, 0); }, 32, {}},
        {"start earlier today passes", T::Daily, [](auto &e) { e.start = At(0, 8, 0); }, -1, {}},
        {"end yesterday", T::Daily, [](auto &e) { e.end = At(-1, 12, 0); }, 57, {}},
        {"start after end", T::Daily, [](auto &e) { e.start = At(3, 1, 0); e.end = At(2, 1, 0); }, 29, {}},
        {"end today already passed", T::Daily, [](auto &e) { e.start = At(0, 8, 0); e.end = At(0, 9, 59, 59); }, 57, {}},
        {"end today later than now", T::Daily, [](auto &e) { e.start = At(0, 8, 0); e.end = At(0, 10, 0, 0, 501); }, -1, {}},
        {"same day, start after end", T::Daily, [](auto &e) { e.start = At(2, 12, 0); e.end = At(2, 11, 0); }, 29, {}},
        {"once outside the period", T::Once, [](auto &e) { e.run = At(400, 9, 0); }, 31, {}},
        {"once on the start day before the start time", T::Once, [](auto &e) { e.start = At(1, 9, 30); e.run = At(1, 9, 0); }, 33, {}},
        {"once on the end day after the end time", T::Once, [](auto &e) { e.end = At(1, 8, 0); }, 34, {}},
        {"once ignores the recurrence", T::Once, [](auto &e) { e.recurrence = "0"; }, -1, {}},
        {"daily recurrence 0", T::Daily, [](auto &e) { e.recurrence = "0"; }, 30, {}},
        {"weekly recurrence 0", T::Weekly, [](auto &e) { e.recurrence = "0"; }, 30, {}},
        {"monthly recurrence -1", T::Monthly, [](auto &e) { e.recurrence = "-1"; }, 30, {}},
        {"repeatable recurrence 0", T::Repeatable, [](auto &e) { e.recurrence = "0"; }, 30, {}},
        {"recurrence not a number", T::Daily, [](auto &e) { e.recurrence = "12a"; }, 0, {}},
        {"weekly without days", T::Weekly, [](auto &e) { e.weekDays = {}; }, 6, "Days"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new entry and a new state for each case, so neither a change nor a written field
        // carries over to the next.
        TScheduleEntry e = Valid(c.type);
        c.change(e);
        TMainState state;
        const auto refusal = TScheduleValidator::Apply(e, Now, state);
        if (c.message < 0) {
            EXPECT_FALSE(refusal.has_value());
            continue;
        }
        // The optional is dereferenced below, so an unexpected acceptance has to stop the test
        // here.
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message, c.message);
        EXPECT_EQ(refusal->param1, c.param1);
        // A recurrence that is no integer has no message number; the refusal then brings the
        // finished text with the typed value in it.
        if (c.message == 0) {
            EXPECT_EQ(refusal->text, "'12a' is not a valid integer value");
        }
        if (c.message == 40) {
            EXPECT_EQ(refusal->param2, "current date-time");
        }
        // A refusal writes nothing, except the weekly run type and days.
        EXPECT_EQ(state.dtActivateDate, 0);
        EXPECT_EQ(state.sRunType, c.message == 6 ? "Weekly" : "");
    }
}

// Applies the same valid schedule with each run type and checks which submission fields were
// written and which kept their value.
TEST(ScheduleValidator, AcceptedScheduleFillsOnlyItsRunTypesFields)
{
    using T = TScheduleRunType;
    for (T type : {T::Once, T::Daily, T::Weekly, T::Monthly, T::Repeatable}) {
        SCOPED_TRACE(RunTypeText(type).toStdString());
        TScheduleEntry e = Valid(type);
        e.weekDays = {false, false, true, false, true, false, false};
        TMainState state;
        // The value -1 appears in none of these fields of the schedule, so a field that still
        // holds it afterwards was not touched.
        state.iRunHour = state.iRunMin = state.iRunMonthDay = state.iRunEveryHr = state.iRunEveryMin =
            state.iRecurrence = -1;
        ASSERT_FALSE(TScheduleValidator::Apply(e, Now, state).has_value());
        EXPECT_EQ(state.sRunType, RunTypeText(type));
        EXPECT_EQ(vx::DateTimeToQDateTime(state.dtActivateDate), e.start);
        EXPECT_EQ(vx::DateTimeToQDateTime(state.dtTermDate), e.end);
        // A single run has its time fixed here; for the recurring types the field stays 0.
        EXPECT_EQ(state.dtNextRunAt, type == T::Once ? vx::QDateTimeToDateTime(e.run) : 0);
        // These three types share the time of day, 7:45. The repeatable type uses the interval of
        // 2 hours and 15 minutes instead.
        const bool clock = type == T::Daily || type == T::Weekly || type == T::Monthly;
        EXPECT_EQ(state.iRunHour, clock ? 7 : -1);
        EXPECT_EQ(state.iRunMin, clock ? 45 : -1);
        EXPECT_EQ(state.iRunMonthDay, type == T::Monthly ? 28 : -1);
        EXPECT_EQ(state.iRunEveryHr, type == T::Repeatable ? 2 : -1);
        EXPECT_EQ(state.iRunEveryMin, type == T::Repeatable ? 15 : -1);
        // The text "12" arrives as a number, except for a single run, which ignores the
        // recurrence.
        EXPECT_EQ(state.iRecurrence, type == T::Once ? -1 : 12);
        EXPECT_EQ(state.sRunWeekDay, type == T::Weekly ? "Wed,Fri" : "");
    }
}

// Checks the values the dialog opens with, first without a slot, then around the end of an hour
// and of the day, and last for a drop on a slot.
TEST(ScheduleValidator, OpeningValues)
{
    // Today: start one minute ahead with the seconds kept, end a year later at now, run now.
    TScheduleOpening o = TScheduleValidator::Opening(Now, std::nullopt);
    EXPECT_FALSE(o.slotFixed);
    EXPECT_EQ(o.start, At(0, 10, 1, 0, 500));
    // The end is 365 days on and not a calendar year; from this date both lead to 11 March 2027.
    EXPECT_EQ(o.end, QDateTime(Now.date().addDays(365), Now.time()));
    EXPECT_EQ(o.run, Now);
    EXPECT_EQ(o.hour, 1);
    EXPECT_EQ(o.minuteItem, "00");
    EXPECT_EQ(o.monthDay, 1);

    // The extra minute carries into the next hour, so 10:59:30 becomes 11:00:30. At 23:59:58 it
    // would lead past midnight, and the start stays at now instead.
    struct Clock {
        QTime now, start;
    } clocks[] = {{QTime(10, 59, 30), QTime(11, 0, 30)}, {QTime(22, 59, 1), QTime(23, 0, 1)},
                  {QTime(23, 59, 58), QTime(23, 59, 58)}};
    for (const Clock &c : clocks) {
        SCOPED_TRACE(c.now.toString().toStdString());
        o = TScheduleValidator::Opening(QDateTime(Now.date(), c.now), std::nullopt);
        EXPECT_EQ(o.start, QDateTime(Now.date(), c.start));
    }

    // A drop on the 14:30 slot of a day fixes start and run there, the end a year later.
    const QDateTime slot(QDate(2026, 4, 17), QTime(14, 30));
    // The slot takes the place of now: start, run, hour, minute and day of the month come from it,
    // and the end lies 365 days after it.
    o = TScheduleValidator::Opening(Now, slot);
    EXPECT_TRUE(o.slotFixed);
    EXPECT_EQ(o.start, slot);
    EXPECT_EQ(o.run, slot);
    EXPECT_EQ(o.end, QDateTime(QDate(2027, 4, 17), QTime(14, 30)));
    EXPECT_EQ(o.hour, 14);
    EXPECT_EQ(o.minuteItem, "30");
    EXPECT_EQ(o.monthDay, 17);
    // A slot on the full hour selects the other item of the minute list.
    EXPECT_EQ(TScheduleValidator::Opening(Now, QDateTime(QDate(2026, 4, 17), QTime(9, 0))).minuteItem, "00");
}

} // namespace
