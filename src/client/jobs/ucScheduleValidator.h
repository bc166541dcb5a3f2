#pragma once
// The rules of the "Job Schedule" dialog without its widgets: the values it opens with (today,
// or the half-hour slot a template was dropped on) and the checks its OK runs, in their order,
// against an injected "now". A schedule that passes is written into the main window's
// submission fields; nothing reaches the repository here.
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace vx::client {

class TMainState;

// The run types in the order of the dialog's radio group.
enum class TScheduleRunType { Once, Daily, Weekly, Monthly, Repeatable };
QString RunTypeText(TScheduleRunType type);

// What the dialog shows when it opens.
struct TScheduleOpening {
    QDateTime start, end, run;
    // A drop on a slot fixes the start, the run and the hour lists (and the month day).
    bool slotFixed = false;
    int hour = 1;         // the hour lists' selection ("01" unless a slot says otherwise)
    QString minuteItem;   // the minute lists' selection
    int monthDay = 1;     // RunMonthDay's selection
};

// The values the dialog holds when OK is pressed: the active period and run date-time, and the
// chosen panel's lists and recurrence text (recurrence is still text: it is read at OK).
struct TScheduleEntry {
    TScheduleRunType runType = TScheduleRunType::Once;
    QDateTime start, end, run;
    int hour = 1, minute = 0;
    int monthDay = 1;
    int everyHour = 1, everyMinute = 0;
    QString recurrence = QStringLiteral("1000");
    // Mon .. Sun
    std::array<bool, 7> weekDays{};
};

// A refused OK: the catalogue message and its parameters, or (message 0) a text of its own.
struct TScheduleRefusal {
    int message = 0;
    QString param1, param2;
    QString text;
};

class TScheduleValidator {
public:
    // The items of the minute lists, in their order.
    static const std::array<const char *, 16> kMinuteItems;

    // The opening values at `now`; with `slot` (a drop on the schedule grid) the slot's values.
    static TScheduleOpening Opening(const QDateTime &now, const std::optional<QDateTime> &slot);
    // The ticked days as "Mon,Wed,Fri" (Monday first).
    static QString WeekDaysText(const std::array<bool, 7> &days);

    // Runs the checks against `now`. On success the submission fields of `state` are written
    // and nothing is returned. A refusal leaves the fields as they were, except that a weekly
    // schedule without days has already written sRunType and sRunWeekDay.
    static std::optional<TScheduleRefusal> Apply(const TScheduleEntry &entry, const QDateTime &now, TMainState &state);
};

} // namespace vx::client
