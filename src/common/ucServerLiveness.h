#pragma once
// Whether a processing server is up, as the job manager judges it from the server's row: a
// service that stopped cleanly leaves its row "Stopped"; a running one stamps dtLastPoll with
// the repository's clock in every poll cycle, so a stamp older than three poll intervals means
// the machine or the process is gone. A row without a stamp (a server that has not yet run with
// a stamping service) is judged by its status alone.
//
// Both the stamp and the comparison use the repository's clock in UTC (ClockSql), so neither the
// machines' clocks, nor their time zones or database session time zones, nor a daylight-saving
// change need agree.
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

#include <QString>

namespace vx {

class TServerLiveness {
public:
    // The server row's status while its service is stopped.
    static const QString Stopped;
    // Poll cycles a server may miss before it counts as down.
    static constexpr int MissedPolls = 3;
    // The least poll interval a server uses (a row may hold less).
    static constexpr int MinPollEvery = 5;

    // The repository's current time in UTC, as an SQL expression.
    static QString ClockSql(const SqlDialect &dialect);
    // Stamps the server row's dtLastPoll with ClockSql.
    static void StampLastPoll(DbConnection &db, const QString &sProcSvr);

    static bool IsDown(const QString &sStatus, const WallClock &dtLastPoll, int iPollEvery, const WallClock &dbNow);

    // True when Sys_Proc_Svr has the stamp column. A repository created before it existed gets it
    // here (ALTER TABLE); where that is refused, false, and servers are judged by status alone.
    static bool EnsureLastPollColumn(DbConnection &db);
    static bool HasLastPollColumn(DbConnection &db);
};

} // namespace vx
