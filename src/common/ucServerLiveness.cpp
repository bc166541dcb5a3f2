#include "common/ucServerLiveness.h"

#include "common/ucFieldTypes.h"
#include "common/vxSqlDialect.h"

#include <algorithm>

namespace vx {

const QString TServerLiveness::Stopped = QStringLiteral("Stopped");

bool TServerLiveness::IsDown(const QString &sStatus, const WallClock &dtLastPoll, int iPollEvery, const WallClock &dbNow)
{
    if (sStatus == Stopped)
        return true;
    if (dtLastPoll.isNull() || dbNow.isNull())
        return false;
    const QDateTime stamp(dtLastPoll.date, dtLastPoll.time.isValid() ? dtLastPoll.time : QTime(0, 0));
    const QDateTime now(dbNow.date, dbNow.time.isValid() ? dbNow.time : QTime(0, 0));
    const qint64 allowedMs = qint64(MissedPolls) * std::max(iPollEvery, MinPollEvery) * 1000;
    return stamp.msecsTo(now) > allowedMs;
}

bool TServerLiveness::HasLastPollColumn(DbConnection &db)
{
    return db.tryGuarded([&] {
        SqlStatement q(db);
        q.setSql("select dtLastPoll from Sys_Proc_Svr where 1 = 0");
        q.exec();
    });
}

bool TServerLiveness::EnsureLastPollColumn(DbConnection &db)
{
    if (HasLastPollColumn(db))
        return true;
    db.tryGuarded([&] {
        db.exec("alter table Sys_Proc_Svr add dtLastPoll" + db.dialect().columnType(ftDateTime, QString()));
    });
    return HasLastPollColumn(db);
}

} // namespace vx
