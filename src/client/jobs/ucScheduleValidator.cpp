#include "ucScheduleValidator.h"

#include "client/shell/ucMainState.h"
#include "common/ucDateRoutines.h"

#include <QStringList>

namespace vx::client {

namespace {

TScheduleRefusal Refuse(int message, const QString &p1 = QString(), const QString &p2 = QString())
{
    return {message, p1, p2, QString()};
}

// The recurrence edit read as an integer, as the dialog reads it at OK.
std::optional<int> ReadRecurrence(const QString &text, TScheduleRefusal &error)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        error = {0, {}, {}, "'" + text + "' is not a valid integer value"};
        return std::nullopt;
    }
    return value;
}

// The clock's reading as a UTC-spec value: the schedule is stored and run by the wall clock,
// and a local QDateTime is invalid in the hour a change to summer time skips.
QDateTime WallClockOf(const QDate &date, const QTime &time) { return QDateTime(date, time, Qt::UTC); }
QDateTime WallClockOf(const QDateTime &value) { return WallClockOf(value.date(), value.time()); }

} // namespace

const std::array<const char *, 16> TScheduleValidator::kMinuteItems{
    "00", "01", "02", "03", "04", "05", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55"};

QString RunTypeText(TScheduleRunType type)
{
    static const char *const names[] = {"Once", "Daily", "Weekly", "Monthly", "Repeatable"};
    return QString::fromLatin1(names[int(type)]);
}

TScheduleOpening TScheduleValidator::Opening(const QDateTime &now, const std::optional<QDateTime> &slot)
{
    TScheduleOpening o;
    o.minuteItem = QStringLiteral("00");
    if (slot) {
        const QDateTime s = WallClockOf(*slot);
        o.slotFixed = true;
        o.start = s;
        o.end = WallClockOf(s.date().addDays(365), s.time());
        o.run = s;
        o.hour = s.time().hour();
        o.minuteItem = s.time().minute() == 30 ? QStringLiteral("30") : QStringLiteral("00");
        o.monthDay = s.date().day();
        return o;
    }
    // One minute ahead, seconds kept. In the day's last minute there is no later time on the
    // same day: the start keeps the current time (only its date is checked against today).
    const QTime t = now.time();
    QTime startTime = t;
    if (t.minute() < 59)
        startTime = QTime(t.hour(), t.minute() + 1, t.second(), t.msec());
    else if (t.hour() <= 22)
        startTime = QTime(t.hour() + 1, 0, t.second(), t.msec());
    o.start = WallClockOf(now.date(), startTime);
    o.end = WallClockOf(now.date().addDays(365), t);
    o.run = WallClockOf(now.date(), t);
    return o;
}

QString TScheduleValidator::WeekDaysText(const std::array<bool, 7> &days)
{
    static const char *const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    QStringList ticked;
    for (int i = 0; i < 7; ++i)
        if (days[size_t(i)])
            ticked << QString::fromLatin1(names[i]);
    return ticked.join(QLatin1Char(','));
}

std::optional<TScheduleRefusal> TScheduleValidator::Apply(const TScheduleEntry &e, const QDateTime &now,
                                                          TMainState &state)
{
    const QDate nDate = now.date(), aDate = e.start.date(), tDate = e.end.date(), rDate = e.run.date();
    const QTime nTime = now.time(), aTime = e.start.time(), tTime = e.end.time(), rTime = e.run.time();

    if (e.runType == TScheduleRunType::Once && WallClockOf(e.run) <= WallClockOf(now))
        return Refuse(40, QStringLiteral("Run date-time"), QStringLiteral("current date-time"));
    if (aDate < nDate)
        return Refuse(32);
    if (tDate < nDate)
        return Refuse(57);
    if (aDate > tDate)
        return Refuse(29);
    if (tDate == nDate && tTime < nTime)
        return Refuse(57);
    if (aDate == tDate && aTime > tTime)
        return Refuse(29);

    int recurrence = 0;
    if (e.runType != TScheduleRunType::Once) {
        TScheduleRefusal error;
        const std::optional<int> read = ReadRecurrence(e.recurrence, error);
        if (!read)
            return error;
        if (*read <= 0)
            return Refuse(30);
        recurrence = *read;
    }

    switch (e.runType) {
    case TScheduleRunType::Once:
        if (aDate > rDate || tDate < rDate)
            return Refuse(31);
        if (aDate == rDate && aTime > rTime)
            return Refuse(33);
        if (tDate == rDate && tTime < rTime)
            return Refuse(34);
        state.sRunType = RunTypeText(e.runType);
        state.dtNextRunAt = QDateTimeToDateTime(e.run);
        break;
    case TScheduleRunType::Weekly:
        // The run type and the days are kept before the days are checked, as the dialog
        // always did: a refused weekly OK leaves them set.
        state.sRunType = RunTypeText(e.runType);
        state.sRunWeekDay = WeekDaysText(e.weekDays);
        if (state.sRunWeekDay.trimmed().isEmpty())
            return Refuse(6, QStringLiteral("Days"));
        state.iRunHour = e.hour;
        state.iRunMin = e.minute;
        state.iRecurrence = recurrence;
        break;
    case TScheduleRunType::Daily:
    case TScheduleRunType::Monthly:
        state.sRunType = RunTypeText(e.runType);
        if (e.runType == TScheduleRunType::Monthly)
            state.iRunMonthDay = e.monthDay;
        state.iRunHour = e.hour;
        state.iRunMin = e.minute;
        state.iRecurrence = recurrence;
        break;
    case TScheduleRunType::Repeatable:
        state.sRunType = RunTypeText(e.runType);
        state.iRunEveryHr = e.everyHour;
        state.iRunEveryMin = e.everyMinute;
        state.iRecurrence = recurrence;
        break;
    }
    state.dtActivateDate = QDateTimeToDateTime(e.start);
    state.dtTermDate = QDateTimeToDateTime(e.end);
    return std::nullopt;
}

} // namespace vx::client
