#pragma once
// Repository date-times as wall-clock readings, the form the processing server, the job manager
// and the client all store and read them in: no local time is involved, so the hour a
// daylight-saving change skips or repeats converts like any other.
#include "common/ucDateRoutines.h"
#include "common/vxSqlStatement.h"

#include <QVariant>

namespace vx {

// A day-count value of the suite's rules as the wall clock the repository stores, and back
// (NULL and a date that makes no day count read as 0).
WallClock ToWallClock(TDateTime value);
TDateTime FromWallClock(const WallClock &value);

// A date-time as a driver returns it (QDateTime, QDate, QTime or ISO text "yyyy-MM-dd[ T]hh:mm
// [:ss[.zzz]]") as its wall clock; NULL gives a null one, other text raises EConvertError.
WallClock WallClockOf(const QVariant &value);

} // namespace vx
