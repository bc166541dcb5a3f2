// When the job manager counts a processing server as down, and the last-poll column that a
// repository created without it gets on first use.
#include "DbTestBackends.h"
#include "common/ucServerLiveness.h"
#include "common/vxSqlDialect.h"

#include <gtest/gtest.h>
#include <ctime>

using namespace vx;
using vxtest::Backend;

namespace {

WallClock At(int h, int m, int s) { return {QDate(2026, 3, 1), QTime(h, m, s)}; }

TEST(ServerLiveness, DownWhenStoppedOrThreePollsSilent)
{
    struct Case {
        const char *status;
        WallClock lastPoll;
        int pollEvery;
        bool down;
    } cases[] = {
        {"Stopped", At(12, 0, 0), 5, true},       // stopped cleanly, however fresh the stamp
        {"Stopped", {}, 5, true},
        {"Idle", {}, 5, false},                   // no stamp yet: the status alone
        {"Processing", At(11, 59, 45), 5, false}, // 15 s: three polls of 5 s, not more
        {"Processing", At(11, 59, 44), 5, true},
        {"Idle", At(11, 59, 46), 0, false},       // a poll below 5 s counts as 5 s, as the server uses it
        {"Idle", At(11, 59, 44), 2, true},
        {"Idle", At(11, 57, 0), 60, false},
        {"Idle", At(11, 56, 59), 60, true},
        {"Idle", {QDate(2026, 2, 28), QTime(23, 59, 59)}, 5, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TServerLiveness::IsDown(c.status, c.lastPoll, c.pollEvery, At(12, 0, 0)), c.down)
            << c.status << " " << c.lastPoll.time.toString().toStdString() << " every " << c.pollEvery;
}

// The stamps are UTC; the job manager's machine may change to or from daylight-saving time
// (here Berlin's nights of 2026) between a stamp and its judgement.
TEST(ServerLiveness, StampsAreNotShiftedByTheLocalDaylightSavingChange)
{
    const QByteArray savedTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const auto on = [](int month, int day, int h, int m, int s) { return WallClock{QDate(2026, month, day), QTime(h, m, s)}; };
    const bool springGapIsAnHour = TServerLiveness::IsDown("Idle", on(3, 29, 1, 59, 58), 5, on(3, 29, 3, 0, 3));
    const bool autumnRepeatIsSeconds = !TServerLiveness::IsDown("Idle", on(10, 25, 2, 59, 58), 5, on(10, 25, 3, 0, 3));
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_TRUE(springGapIsAnHour);
    EXPECT_TRUE(autumnRepeatIsSeconds);
}

class LastPollColumn : public testing::TestWithParam<Backend> {};

TEST_P(LastPollColumn, AddedToARepositoryWithoutIt)
{
    vxtest::DbBackend backend(GetParam());
    auto db = backend.open();
    db->exec("create table Sys_Proc_Svr (iServerCode numeric(19,0), sProcSvr varchar(50))");
    EXPECT_FALSE(TServerLiveness::HasLastPollColumn(*db));
    EXPECT_TRUE(TServerLiveness::EnsureLastPollColumn(*db));
    EXPECT_TRUE(TServerLiveness::HasLastPollColumn(*db));
    EXPECT_TRUE(TServerLiveness::EnsureLastPollColumn(*db));  // once only
    db->exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr, dtLastPoll) values (1, 'A', "
             + db->dialect().currentTimestamp() + ")");
    SqlStatement q(*db);
    q.setSql("select dtLastPoll from Sys_Proc_Svr");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.wallClockValue(0).date, QDate::currentDate());
}

INSTANTIATE_TEST_SUITE_P(Backends, LastPollColumn, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
