/*
 * Reads columns of a query's current row by name, as day counts, integers or text.
 */
#include "jobmanager/ucBrokerSql.h"

#include <cmath>

namespace vx::jobmanager {

TDateTime DateTimeColumn(const SqlStatement &query, const QString &column)
{
    return FromWallClock(query.wallClockValue(query.columnIndex(column)));
}

qint64 IntColumn(const SqlStatement &query, const QString &column)
{
    // Rounds to the nearest integer, halves away from zero: 2.5 gives 3.
    return std::llround(query.numberValue(column));
}

QString TextColumn(const SqlStatement &query, const QString &column) { return query.value(column).toString(); }

} // namespace vx::jobmanager
