// Daily suspend and resume windows on a real repository (SQLite and PostgreSQL), in the
// Europe/Berlin time zone so that a window moved into the spring gap must keep its wall-clock
// time through the database.
#include "BrokerTestRepo.h"
#include "jobmanager/ucScheduleCalc.h"
#include "jobmanager/ucSuspendWindows.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::jobmanager;
using namespace vxtest;

namespace {

// Runs while the program's globals are initialised, before any test body. The last argument of
// setenv replaces a zone already set in the environment, and tzset makes the C library take up the
// change.
const bool berlin = [] {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return true;
}();

// A TDateTime counts days, so the time of day is a fraction: 22:05 is 1325 / 1440.0. The divisor
// has to be a floating-point number, as integer division would turn every time into midnight.
TDateTime DT(int y, int mo, int d, int h = 0, int mi = 0)
{
    return EncodeDate(y, mo, d) + (h * 60 + mi) / 1440.0;
}
// Times are compared through this text, to the millisecond, because fractions of a day are doubles
// and may differ in their last bits after a round trip through the database.
QString Text(TDateTime v) { return FormatDateTimeText("yyyy-mm-dd hh:nn:ss.zzz", v); }

// The Sys_Suspend_Job row present before the call: none at all, one with iExecuted 0, or one with
// iExecuted 1.
enum class Request { None, Pending, Executed };

// One row holds the state put into the repository, the moment of the call and the state expected
// afterwards. The two flags go into iSuspend and iResume and switch each window on or off.
struct WindowCase {
    const char *name;
    const char *status;
    TDateTime suspendAt;
    int suspendOn;
    TDateTime resumeAt;
    int resumeOn;
    Request request;
    TDateTime now;
    bool acted;
    TDateTime suspendAfter;
    TDateTime resumeAfter;
    int requestsAfter;        // rows in Sys_Suspend_Job
    const char *requestBy;    // sSubmitedBy of the row ("" none)
    int lockedAfter;
};

class SuspendWindowsTest : public testing::TestWithParam<Backend> {};

} // namespace

TEST_P(SuspendWindowsTest, Windows)
{
    ASSERT_TRUE(berlin);
    const TDateTime s22 = DT(2026, 6, 10, 22, 0), s22next = DT(2026, 6, 11, 22, 0);
    const TDateTime r06 = DT(2026, 6, 11, 6, 0), r06next = DT(2026, 6, 12, 6, 0);
    // A window moves one day from its stored time, not from now: 7 June 22:00 handled on 10 June
    // becomes 8 June. In "suspend wins" both times have passed at 06:05, yet only dtSuspend moves.
    // On 29 March 2026 Berlin clocks jump from 02:00 to 03:00, so 02:30 does not exist that day
    // and a conversion through local time would shift it; the stored value must still read 02:30.
    const WindowCase cases[] = {
        {"suspends a running job", "In Progress", s22, 1, r06, 1, Request::None, DT(2026, 6, 10, 22, 5), true,
         s22next, r06, 1, "Service", 1},
        {"leaves a waiting request alone", "In Progress", s22, 1, r06, 1, Request::Pending, DT(2026, 6, 10, 22, 5),
         true, s22next, r06, 1, "Client", 1},
        {"reuses a carried-out request", "In Progress", s22, 1, r06, 1, Request::Executed, DT(2026, 6, 10, 22, 5),
         true, s22next, r06, 1, "Service", 1},
        {"suspending switched off", "In Progress", s22, 0, r06, 1, Request::None, DT(2026, 6, 10, 22, 5), false, s22,
         r06, 0, "", 1},
        {"not yet time", "In Progress", s22, 1, r06, 1, Request::None, DT(2026, 6, 10, 21, 59), false, s22, r06, 0, "",
         1},
        {"releases a suspended job", "Suspended", s22, 1, r06, 1, Request::None, DT(2026, 6, 11, 6, 5), true, s22,
         r06next, 0, "", 0},
        {"releasing switched off", "Suspended", s22, 1, r06, 0, Request::None, DT(2026, 6, 11, 6, 5), false, s22, r06,
         0, "", 1},
        {"one action per cycle: suspend wins", "In Progress", s22, 1, r06, 1, Request::None, DT(2026, 6, 11, 6, 5),
         true, s22next, r06, 1, "Service", 1},
        {"three days late moves one day", "In Progress", DT(2026, 6, 7, 22, 0), 1, r06, 1, Request::None,
         DT(2026, 6, 10, 23, 0), true, DT(2026, 6, 8, 22, 0), r06, 1, "Service", 1},
        {"moved into the daylight-saving gap", "In Progress", DT(2026, 3, 28, 2, 30), 1, r06, 1, Request::None,
         DT(2026, 3, 28, 2, 35), true, DT(2026, 3, 29, 2, 30), r06, 1, "Service", 1},
    };
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new repository for each row keeps the request count below limited to what this row put
        // in or caused.
        BrokerRepo repo(GetParam());
        repo.addJob({7, 5, "", 1000, c.status, 1, 1});
        repo.exec("insert into Sys_Jobs_Que_Mgt (iJobCode, incHours, iSuspend, iResume) values (7, 18, :s, :r)",
                  {{"s", c.suspendOn}, {"r", c.resumeOn}});
        repo.setDateTime("Sys_Jobs_Que_Mgt", "dtSuspend", 7, c.suspendAt);
        repo.setDateTime("Sys_Jobs_Que_Mgt", "dtResume", 7, c.resumeAt);
        // The seeded row is signed 'Client', so a row signed "Service" afterwards shows that the
        // call wrote or took over the request.
        if (c.request != Request::None)
            repo.exec("insert into Sys_Suspend_Job (iJobCode, sSubmitedBy, iExecuted) values (7, 'Client', :e)",
                      {{"e", c.request == Request::Executed ? 1 : 0}});

        // The clock passed as the last argument returns the same fixed time as now, so the result
        // does not depend on when the test runs.
        const bool acted = TSuspendWindows::ApplySuspendResumeToJob(*repo.db, 7, c.status, c.now, [&] { return c.now; });
        EXPECT_EQ(acted, c.acted);
        EXPECT_EQ(Text(repo.dateTime("Sys_Jobs_Que_Mgt", "dtSuspend", 7)), Text(c.suspendAfter));
        EXPECT_EQ(Text(repo.dateTime("Sys_Jobs_Que_Mgt", "dtResume", 7)), Text(c.resumeAfter));
        EXPECT_EQ(repo.scalar("select count(*) from Sys_Suspend_Job").toInt(), c.requestsAfter);
        EXPECT_EQ(repo.scalar("select sSubmitedBy from Sys_Suspend_Job").toString(), QString(c.requestBy));
        if (c.requestsAfter) {
            // Each row that leaves a request expects it to be outstanding, iExecuted 0: a pending
            // one is left as it was, and a carried-out one is reset when it is reused.
            EXPECT_EQ(repo.scalar("select iExecuted from Sys_Suspend_Job").toInt(),
                      c.request == Request::Pending ? 0 : (QString(c.requestBy) == "Service" ? 0 : 1));
        }
        EXPECT_EQ(repo.scalar("select iLocked from Sys_Jobs_Que where iJobCode = 7").toInt(), c.lockedAfter);
    }
}

TEST_P(SuspendWindowsTest, PassLooksAtScheduledJobsOnlyAndSurvivesAMissingTable)
{
    BrokerRepo repo(GetParam());
    const TDateTime now = DT(2026, 6, 10, 22, 5);
    repo.addJob({7, 5, "", 1000, "In Progress", 1, 1});
    repo.addJob({8, 5, "", 1000, "In Progress", 1, 0});   // immediate: never looked at
    for (int code : {7, 8}) {
        // Both jobs get the same window, already due, so only the last value given to addJob can
        // explain why job 8 gets no request.
        repo.exec("insert into Sys_Jobs_Que_Mgt (iJobCode, incHours, iSuspend, iResume) values (:c, 18, 1, 0)",
                  {{"c", code}});
        repo.setDateTime("Sys_Jobs_Que_Mgt", "dtSuspend", code, DT(2026, 6, 10, 22, 0));
    }
    RecordingLog log;
    TSuspendWindows::ApplySuspendResume(*repo.db, log, now, [&] { return now; });
    EXPECT_EQ(repo.scalar("select count(*) from Sys_Suspend_Job").toInt(), 1);
    EXPECT_EQ(repo.scalar("select iJobCode from Sys_Suspend_Job").toInt(), 7);

    // A repository without the window table: each job is logged, nothing is thrown.
    repo.exec("drop table Sys_Jobs_Que_Mgt");
    EXPECT_NO_THROW(TSuspendWindows::ApplySuspendResume(*repo.db, log, now, [&] { return now; }));
    // The log is shared by both passes, so a single event means that the first pass logged none
    // and that job 8 was not looked at in the second either.
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_TRUE(log.events[0].startsWith("10 OnExecute :JobID [7]")) << log.events[0].toStdString();
}

// Other writers (now(), psql) store microseconds on PostgreSQL; the window must still be acted on.
// A window the database will not move (here a trigger skips the update) is logged.
TEST_P(SuspendWindowsTest, WindowStoredWithMicroseconds)
{
    BrokerRepo repo(GetParam());
    repo.addJob({7, 5, "", 1000, "In Progress", 1, 1});
    repo.exec("insert into Sys_Jobs_Que_Mgt (iJobCode, incHours, iSuspend, iResume) values (7, 18, 1, 0)");
    // Bound as text, since the helper for dates takes a TDateTime and this value needs its six
    // decimals to reach the database.
    repo.exec("update Sys_Jobs_Que_Mgt set dtSuspend = :v where iJobCode = 7",
              {{"v", QStringLiteral("2026-06-10 22:00:00.123456")}});
    RecordingLog log;
    TDateTime now = DT(2026, 6, 10, 22, 5);
    TSuspendWindows::ApplySuspendResume(*repo.db, log, now, [&] { return now; });
    EXPECT_EQ(repo.scalar("select count(*) from Sys_Suspend_Job").toInt(), 1);
    // One day later with the milliseconds kept; the remaining 456 microseconds are gone after the
    // move.
    EXPECT_EQ(Text(repo.dateTime("Sys_Jobs_Que_Mgt", "dtSuspend", 7)), QStringLiteral("2026-06-11 22:00:00.123"));
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();

    // Returning null from a row trigger, like raise(ignore) in SQLite, drops the update without an
    // error. The statement succeeds but changes no row, so the code can notice it only by looking
    // at the outcome.
    if (GetParam() == Backend::Postgres) {
        repo.exec("create function keep_window() returns trigger language plpgsql as $$ begin return null; end $$");
        repo.exec("create trigger keep_window before update on Sys_Jobs_Que_Mgt for each row "
                  "execute function keep_window()");
    } else {
        repo.exec("create trigger keep_window before update on Sys_Jobs_Que_Mgt begin select raise(ignore); end");
    }
    // Marked as carried out so that a request filed by the next pass would show as iExecuted going
    // back to 0.
    repo.exec("update Sys_Suspend_Job set iExecuted = 1");
    // The window now stands at 11 June 22:00:00.123, so five minutes past makes it due again. The
    // clock lambda captures now by reference and follows this change.
    now = DT(2026, 6, 11, 22, 5);
    TSuspendWindows::ApplySuspendResume(*repo.db, log, now, [&] { return now; });
    EXPECT_EQ(repo.scalar("select iExecuted from Sys_Suspend_Job").toInt(), 1);  // no new request
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0], QStringLiteral(": JobID [7] window dtSuspend was not moved: it no longer holds the time read"));
}

// Runs every test of the fixture once for each backend listed, with BackendName supplying the
// suffix that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Backends, SuspendWindowsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
