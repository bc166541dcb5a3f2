#include "jobmanager/ucBrokerSql.h"

#include <cmath>

namespace vx::jobmanager {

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
    const QTime t = value.time.isValid() ? value.time : QTime(0, 0);
    TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time);
    return date + time;
}

TDateTime DateTimeColumn(const SqlStatement &query, const QString &column)
{
    return FromWallClock(query.wallClockValue(query.columnIndex(column)));
}

qint64 IntColumn(const SqlStatement &query, const QString &column)
{
    return std::llround(query.numberValue(column));
}

QString TextColumn(const SqlStatement &query, const QString &column) { return query.value(column).toString(); }

} // namespace vx::jobmanager
