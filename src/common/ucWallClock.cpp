/*
 * Converts between day counts, date and time pairs and driver values by copying calendar fields,
 * so no time zone enters. A repository value passes through WallClockOf and then FromWallClock to
 * become a day count; ToWallClock goes the other way.
 */
#include "ucWallClock.h"

#include "platform/vxError.h"

#include <QDateTime>

namespace vx {

WallClock ToWallClock(TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    return {QDate(y, mo, d), QTime(h, mi, s, ms)};
}

TDateTime FromWallClock(const WallClock &value)
{
    if (value.isNull())
        return 0;
    TDateTime date = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(value.date.year(), value.date.month(), value.date.day(), date))
        return 0;
    // A date without a valid time counts as midnight, giving a whole day count.
    const QTime t = value.time.isValid() ? value.time : QTime(0, 0);
    TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time);
    return date + time;
}

WallClock WallClockOf(const QVariant &v)
{
    // Tested before the type, since a typed NULL date would otherwise come back with a midnight
    // time.
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        // date() and time() hold the reading even where the local time does not exist.
        const QDateTime dt = v.toDateTime();
        return {dt.date(), dt.time()};
    }
    case QMetaType::QDate: return {v.toDate(), QTime(0, 0)};
    // Day zero of TDateTime, so 06:00 alone converts to 0.25.
    case QMetaType::QTime: return {QDate(1899, 12, 30), v.toTime()};
    default: break;
    }
    QString s = v.toString().trimmed();
    s.replace('T', ' ');
    const QString datePart = s.section(' ', 0, 0);
    const QString timePart = s.section(' ', 1, 1);
    WallClock w{QDate::fromString(datePart, QStringLiteral("yyyy-MM-dd")), QTime(0, 0)};
    if (!timePart.isEmpty()) {
        for (const char *f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
            QString tp = timePart;
            const qsizetype dot = tp.indexOf('.');
            // ".5" becomes ".500" and ".123456" becomes ".123", because zzz needs exactly three
            // digits.
            if (dot >= 0)
                tp = (tp + "000").left(dot + 4);  // microseconds or one digit to milliseconds
            const QTime t = QTime::fromString(tp, QString::fromLatin1(f));
            if (t.isValid()) {
                w.time = t;
                break;
            }
        }
    }
    // An impossible date such as 2023-02-30 also ends here.
    if (!w.date.isValid())
        throw EConvertError("'" + v.toString() + "' is not a valid date and time");
    return w;
}

} // namespace vx
