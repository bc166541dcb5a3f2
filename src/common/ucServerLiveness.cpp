/*
 * Decides whether a processing server is down by the age of its last stamp. StampLastPoll writes
 * the stamp with the time expression from ClockSql, and IsDown compares it with a current time the
 * caller passes in, which must come from the same clock. The stamp can be used only where the
 * column exists, which EnsureLastPollColumn finds out.
 */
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
    // Both are UTC wall clocks (ClockSql): read as the local time of this machine, a
    // daylight-saving change here would add or remove an hour between them.
    const QDateTime stamp(dtLastPoll.date, dtLastPoll.time.isValid() ? dtLastPoll.time : QTime(0, 0), Qt::UTC);
    const QDateTime now(dbNow.date, dbNow.time.isValid() ? dbNow.time : QTime(0, 0), Qt::UTC);
    // A row holding 2 seconds is raised to 5, giving 15000 ms; with 10 the limit is 30000 ms, and
    // a stamp exactly that old still counts as up.
    const qint64 allowedMs = qint64(MissedPolls) * std::max(iPollEvery, MinPollEvery) * 1000;
    return stamp.msecsTo(now) > allowedMs;
}

QString TServerLiveness::ClockSql(const SqlDialect &dialect)
{
    if (dialect.typeCode() == 5)
        return QStringLiteral("(current_timestamp at time zone 'UTC')");
    if (dialect.typeCode() == 6)
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now')");
    if (dialect.isSqlServer())
        return QStringLiteral("GETUTCDATE()");
    if (dialect.isOracle())
        return QStringLiteral("SYS_EXTRACT_UTC(SYSTIMESTAMP)");
    return dialect.currentTimestamp();
}

void TServerLiveness::StampLastPoll(DbConnection &db, const QString &sProcSvr)
{
    SqlStatement u(db);
    u.setSql("update Sys_Proc_Svr set dtLastPoll=" + ClockSql(db.dialect()) + " where sProcSvr=:sProcSvr");
    u.setValue(u"sProcSvr", sProcSvr);
    db.inOwnTransaction([&] { u.exec(); });
}

bool TServerLiveness::HasLastPollColumn(DbConnection &db)
{
    return db.tryGuarded([&] {
        SqlStatement q(db);
        // Returns no rows, yet fails when the column does not exist.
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
    // The probe, not the result of the ALTER, decides, so a column added meanwhile by another
    // program also counts.
    return HasLastPollColumn(db);
}

} // namespace vx
