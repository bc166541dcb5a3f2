#pragma once
// What the broker's statements share: the log the passes write to, and wall-clock date-times
// moved between repository columns and the day-count values the schedule rules compute with.
#include "common/ucDateRoutines.h"
#include "common/vxSqlStatement.h"
#include "common/ucWallClock.h"
#include "platform/vxEventLog.h"

#include <QString>

namespace vx::jobmanager {

// The job manager's two logs: the daily text log (the text begins with ": ") and the event log.
class TBrokerLog {
public:
    virtual ~TBrokerLog() = default;
    virtual void text(const QString &line) = 0;
    virtual void event(platform::EventType type, int category, const QString &message) = 0;
};

using vx::FromWallClock;
using vx::ToWallClock;
// A date-time column as a day count; NULL reads as 0 (30 December 1899), as the rules expect.
TDateTime DateTimeColumn(const SqlStatement &query, const QString &column);
// An integer column; NULL reads as 0.
qint64 IntColumn(const SqlStatement &query, const QString &column);
QString TextColumn(const SqlStatement &query, const QString &column);

} // namespace vx::jobmanager
