// The job manager's service on a real repository: the master-broker test, one broker cycle
// from end to end with stand-in processing servers, the failure handling of the loop, and two
// job managers that are both masters by mistake on one PostgreSQL repository.
#include "BrokerTestRepo.h"
#include "common/ucDailyLog.h"
#include "jobmanager/srvBroker.h"
#include "jobmanager/ucScheduleCalc.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

using namespace vx;
using namespace vx::jobmanager;
using namespace vxtest;

namespace {

TDateTime DT(int y, int mo, int d, int h = 0, int mi = 0)
{
    return EncodeDate(y, mo, d) + (h * 60 + mi) / 1440.0;
}

// A manager on the repository, its waits cut short (its daemon is already told to stop, so
// every wait returns at once and a test drives the cycles itself).
struct Manager {
    Manager(BrokerRepo &repo, const QString &machine, TDateTime now)
        : daemon("VerantixManager", "Verantix Manager 2.0", "Verantix Manager", {"VerantixMgr", "T"}), mgr(daemon)
    {
        daemon.requestStop();
        TManagerSettings s;
        s.sLogPath = repo.backend.dir().path();
        s.sAppID = "JM";
        s.sDatabase = "repo";
        s.iPollEvery = 3;
        s.sMachineName = machine;
        mgr.setClock([this] { return clock; });
        mgr.setConnectionFactory([&repo] { return repo.backend.open(); });
        clock = now;
        mgr.ServiceStart(s);
    }
    QStringList logLines() const
    {
        QFile f(DailyLogFileName(mgr.machineName(), mgr.settings().sLogPath, "JM", QDate::currentDate()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    QStringList logged(const QString &piece) const { return logLines().filter(piece); }

    platform::Daemon daemon;
    TVerantixManager mgr;
    TDateTime clock = 0;
};

class BrokerTest : public testing::TestWithParam<Backend> {};

} // namespace

TEST(BrokerDaemon, NamesAndEventTexts)
{
    platform::Daemon plain("VerantixManager", "Verantix Manager 2.0", "Verantix Manager", {"VerantixMgr"});
    EXPECT_EQ(plain.serviceName(), "VerantixManager");
    EXPECT_EQ(plain.displayName(), "Verantix Manager 2.0");
    EXPECT_EQ(plain.eventText("Service Stopped"), "Verantix Manager: Service Stopped");
    platform::Daemon b("VerantixManager", "Verantix Manager 2.0", "Verantix Manager", {"VerantixMgr", "B"});
    EXPECT_EQ(b.serviceName(), "VerantixManagerB");
    EXPECT_EQ(b.displayName(), "Verantix Manager 2.0B");
    EXPECT_EQ(b.eventText("Service Stopped"), "Verantix ManagerB: Service Stopped");
}

TEST(BrokerDaemon, StopEndsALongWaitFromAnotherThread)
{
    platform::Daemon d("VerantixManager", "Verantix Manager 2.0", "Verantix Manager", {"VerantixMgr"});
    std::thread stopper([&] { d.requestStop(); });
    EXPECT_FALSE(d.wait(3600 * 1000));  // returns once the stop arrives, not after an hour
    stopper.join();
    EXPECT_TRUE(d.stopRequested());
    EXPECT_EQ(d.exitCode(), 0);
    d.fail();
    EXPECT_EQ(d.exitCode(), 1);
}

TEST_P(BrokerTest, MasterBrokerRows)
{
    struct Case {
        const char *type;   // nullptr: no row
        const char *locked;
        int pollEvery;
        bool master;
    } cases[] = {
        {"Master", "No", 7, true},
        {"Master", "Yes", 7, false},
        {"Slave 1", "No", 0, false},
        {nullptr, nullptr, 0, false},
    };
    for (const Case &c : cases) {
        BrokerRepo repo(GetParam());
        if (c.type)
            repo.addBroker("MGR1", c.type, c.locked, c.pollEvery);
        Manager m(repo, "MGR1", DT(2026, 6, 10, 10, 0));
        EXPECT_EQ(m.mgr.pollEvery(), 5);  // 3 in the settings is raised to 5
        ASSERT_TRUE(m.mgr.ConnectToRepository(0));
        EXPECT_EQ(m.mgr.IsActiveMasterBroker(), c.master) << (c.type ? c.type : "no row");
        EXPECT_EQ(m.mgr.pollEvery(), c.pollEvery);
        // Master or not, the cycle stamps the row's last poll.
        m.mgr.RunCycle();
        if (c.type) {
            EXPECT_FALSE(repo.scalar("select dtLastPoll from Sys_Proc_Broker").isNull());
        }
    }
}

TEST_P(BrokerTest, WarnsOnceAboutASecondUnlockedMaster)
{
    BrokerRepo repo(GetParam());
    repo.addBroker("MGR1", "Master", "No");
    repo.addBroker("MGR2", "Master", "No");
    Manager m(repo, "MGR1", DT(2026, 6, 10, 10, 0));
    ASSERT_TRUE(m.mgr.ConnectToRepository(0));
    EXPECT_TRUE(m.mgr.IsActiveMasterBroker());
    EXPECT_TRUE(m.mgr.IsActiveMasterBroker());
    EXPECT_EQ(m.logged(": Another unlocked Master job manager is registered: MGR2").size(), 1);
}

// One cycle of a master with two idle stand-in processing servers: immediate jobs by
// priority, due scheduled jobs, an expired job, a bad schedule row that is logged without
// stopping the others, and a suspend window.
TEST_P(BrokerTest, OneCycleEndToEnd)
{
    BrokerRepo repo(GetParam());
    const TDateTime now = DT(2026, 6, 10, 10, 0);
    repo.addBroker("MGR1", "Master", "No");
    repo.addServer({"SVR_A", 1, 10, "Idle", 0, 2});
    repo.addServer({"SVR_B", 1, 5, "Idle", 0, 2});
    repo.exec("insert into Sys_Info (iVerNum, sUserID) values (941, 'u')");
    // Immediate jobs: priority 9 (only A admits it), then 3 and 1.
    repo.addJob({1, 9});
    repo.addJob({2, 3});
    repo.addJob({3, 1});
    // Scheduled jobs in "Standby": 10 a bad row (hour 24), 11 due daily, 12 not yet due,
    // 13 past its termination date.
    for (qint64 code : {10, 11, 12, 13})
        repo.addJob({code, 5, "", 1000, "Standby", 0, 1});
    repo.exec("update Sys_Jobs_Que set sRunType = 'Daily', iRunMin = 0, iRecurrence = 100 where iJobType = 1");
    repo.exec("update Sys_Jobs_Que set iRunHour = 24 where iJobCode = 10");
    repo.exec("update Sys_Jobs_Que set iRunHour = 10 where iJobCode = 11");
    repo.exec("update Sys_Jobs_Que set iRunHour = 11 where iJobCode in (12, 13)");
    for (qint64 code : {10, 11, 12, 13}) {
        repo.setDateTime("Sys_Jobs_Que", "dtActivateDate", code, DT(2026, 1, 1));
        repo.setDateTime("Sys_Jobs_Que", "dtTermDate", code, code == 13 ? DT(2026, 6, 1) : DT(2027, 1, 1));
    }
    // A running scheduled job whose suspend time has passed.
    repo.addJob({20, 5, "SVR_A", 1000, "In Progress", 1, 1});
    repo.exec("update Sys_Jobs_Que set sProcSvr = 'SVR_A' where iJobCode = 20");
    repo.exec("insert into Sys_Jobs_Que_Mgt (iJobCode, incHours, iSuspend, iResume) values (20, 18, 1, 0)");
    repo.setDateTime("Sys_Jobs_Que_Mgt", "dtSuspend", 20, DT(2026, 6, 10, 9, 0));

    Manager m(repo, "MGR1", now);
    m.mgr.RunCycle();  // connects
    ASSERT_TRUE(m.mgr.connected());
    EXPECT_EQ(m.logged(": Connected to [repo] Database").size(), 1);
    EXPECT_EQ(m.logged(": Invalid database version number").size(), 1);
    m.mgr.RunCycle();  // the master work

    const QMap<qint64, QString> got = repo.assignments();
    EXPECT_EQ(got.value(3), "SVR_A");   // priority 1 first, to the first idle server
    EXPECT_EQ(got.value(2), "SVR_B");   // then the next idle server
    EXPECT_EQ(got.value(1), "SVR_A");   // priority 9: B does not admit it; A's row is not reread
    EXPECT_EQ(got.value(10), "");
    EXPECT_EQ(got.value(11), "SVR_B");
    EXPECT_EQ(got.value(12), "");
    EXPECT_EQ(got.value(13), "");
    EXPECT_EQ(repo.scalar("select sLastProcSvr from Sys_Jobs_Que where iJobCode = 11").toString(), "SVR_B");
    EXPECT_EQ(repo.scalar("select iCalculated from Sys_Jobs_Que where iJobCode = 10").toInt(), 0);
    EXPECT_EQ(repo.scalar("select iCalculated from Sys_Jobs_Que where iJobCode = 12").toInt(), 1);
    EXPECT_EQ(FormatDateTimeText("yyyy-mm-dd hh:nn", repo.dateTime("Sys_Jobs_Que", "dtNextRunAt", 12)),
              "2026-06-10 11:00");
    EXPECT_EQ(repo.scalar("select sStatus from Sys_Jobs_Que where iJobCode = 13").toString(), "Expired");
    EXPECT_EQ(repo.scalar("select iCalculated from Sys_Jobs_Que where iJobCode = 13").toInt(), -1);
    EXPECT_EQ(repo.scalar("select count(*) from Sys_Suspend_Job where iJobCode = 20 and iExecuted = 0").toInt(), 1);
    EXPECT_FALSE(repo.scalar("select dtLastPoll from Sys_Proc_Broker").isNull());

    EXPECT_EQ(m.logged(": JobID [3] was assigned to [SVR_A]").size(), 1);
    EXPECT_EQ(m.logged(": OnExecute Exception: JobID [10] Invalid argument to time encode").size(), 1);
    EXPECT_EQ(m.mgr.exceptionCount(), 0);

    // The next cycle finds job 12 due once the clock has passed 11:00; the bad row is tried again.
    m.clock = DT(2026, 6, 10, 11, 0);
    m.mgr.RunCycle();
    EXPECT_EQ(repo.assignments().value(12), "SVR_A");
    EXPECT_EQ(m.logged(": OnExecute Exception: JobID [10]").size(), 2);
}

// When the clock goes back (the repeated autumn hour, a corrected clock) the cycle's now stays
// where it was: a daily 02:30 job that ran in the first 02:30 and completed in the second 02:10
// is not run again at the second 02:30.
TEST_P(BrokerTest, TheRepeatedHourDoesNotMakeARunDueTwice)
{
    BrokerRepo repo(GetParam());
    repo.addBroker("MGR1", "Master", "No");
    repo.addServer({"SVR_A"});
    Manager m(repo, "MGR1", DT(2026, 10, 25, 2, 50));
    m.mgr.RunCycle();
    m.mgr.RunCycle();
    m.clock = DT(2026, 10, 25, 2, 10);
    repo.addJob({1, 5, "SVR_A", 1000, "Standby", 0, 1});
    repo.exec("update Sys_Jobs_Que set sRunType = 'Daily', iRunHour = 2, iRunMin = 30, iRecurrence = 9, "
              "iJobRunSeq = 1");
    repo.setDateTime("Sys_Jobs_Que", "dtActivateDate", 1, DT(2026, 1, 1));
    repo.setDateTime("Sys_Jobs_Que", "dtTermDate", 1, DT(2027, 1, 1));
    m.mgr.RunCycle();
    EXPECT_EQ(FormatDateTimeText("yyyy-mm-dd hh:nn", repo.dateTime("Sys_Jobs_Que", "dtNextRunAt", 1)),
              "2026-10-26 02:30");
    EXPECT_EQ(repo.assignments().value(1), "");
}

// The wall clock in Berlin at a UTC moment: what the job manager's clock reads there, so the
// cycles jump from 01:55 to 03:00 when summer time begins and go back an hour when it ends.
TDateTime BerlinClockAt(int y, int mo, int d, int h, int mi)
{
    const QDateTime local = QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toTimeZone(QTimeZone("Europe/Berlin"));
    return DT(local.date().year(), local.date().month(), local.date().day(), local.time().hour(),
              local.time().minute());
}

// A run due at or before a job's end runs before the job expires, also when the first cycle past
// the end comes after it (the hour skipped in spring, a late poll); the next cycle after that run
// expires the job. Cycles are UTC moments read on Berlin's clock.
TEST_P(BrokerTest, ARunDueBeforeTheEndRunsBeforeTheJobExpires)
{
    ASSERT_EQ(BerlinClockAt(2027, 3, 28, 1, 0), DT(2027, 3, 28, 3, 0)) << "no Europe/Berlin time zone data";
    struct Case {
        const char *name;
        const char *runType;   // "Daily" at hour:minute, "Once" at onceRun
        int hour, minute;
        TDateTime onceRun;
        TDateTime term;
        std::vector<TDateTime> cycles;
        bool runs;
    } cases[] = {
        {"daily 02:00, end 02:15 in the skipped hour", "Daily", 2, 0, 0, DT(2027, 3, 28, 2, 15),
         {BerlinClockAt(2027, 3, 28, 0, 55), BerlinClockAt(2027, 3, 28, 1, 0)}, true},
        {"the same a week earlier", "Daily", 2, 0, 0, DT(2027, 3, 21, 2, 15),
         {BerlinClockAt(2027, 3, 21, 0, 55), BerlinClockAt(2027, 3, 21, 1, 0)}, true},
        {"the same a week earlier, polled late", "Daily", 2, 0, 0, DT(2027, 3, 21, 2, 15),
         {BerlinClockAt(2027, 3, 21, 0, 50), BerlinClockAt(2027, 3, 21, 1, 20)}, true},
        {"once 02:30 in the skipped hour, end 02:45", "Once", 0, 0, DT(2027, 3, 28, 2, 30), DT(2027, 3, 28, 2, 45),
         {BerlinClockAt(2027, 3, 28, 0, 55), BerlinClockAt(2027, 3, 28, 1, 0)}, true},
        {"daily 02:30, end 02:45 in the repeated hour", "Daily", 2, 30, 0, DT(2027, 10, 31, 2, 45),
         {BerlinClockAt(2027, 10, 31, 0, 25), BerlinClockAt(2027, 10, 31, 0, 50), BerlinClockAt(2027, 10, 31, 1, 5)},
         true},
        {"daily 02:00, end 01:58 before the run", "Daily", 2, 0, 0, DT(2027, 3, 28, 1, 58),
         {BerlinClockAt(2027, 3, 28, 0, 55), BerlinClockAt(2027, 3, 28, 1, 0)}, false},
        {"once 02:50 after an end of 02:45", "Once", 0, 0, DT(2027, 3, 28, 2, 50), DT(2027, 3, 28, 2, 45),
         {BerlinClockAt(2027, 3, 28, 0, 55), BerlinClockAt(2027, 3, 28, 1, 0)}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BrokerRepo repo(GetParam());
        repo.addBroker("MGR1", "Master", "No");
        repo.addServer({"SVR_A"});
        repo.addJob({1, 5, "", 1000, "Standby", 0, 1});
        repo.exec("update Sys_Jobs_Que set sRunType = :t, iRunHour = :h, iRunMin = :m, iRecurrence = 9, "
                  "iJobRunSeq = 0, iCalculated = 0",
                  {{"t", c.runType}, {"h", c.hour}, {"m", c.minute}});
        repo.setDateTime("Sys_Jobs_Que", "dtActivateDate", 1, DT(2027, 1, 1));
        repo.setDateTime("Sys_Jobs_Que", "dtTermDate", 1, c.term);
        if (c.onceRun != 0)
            repo.setDateTime("Sys_Jobs_Que", "dtNextRunAt", 1, c.onceRun);
        Manager m(repo, "MGR1", c.cycles.front());
        m.mgr.RunCycle();  // connects
        for (TDateTime clock : c.cycles) {
            m.clock = clock;
            m.mgr.RunCycle();
        }
        const QString status = repo.scalar("select sStatus from Sys_Jobs_Que where iJobCode = 1").toString();
        if (!c.runs) {
            EXPECT_EQ(repo.assignments().value(1), "");
            EXPECT_EQ(status, "Expired");
            continue;
        }
        EXPECT_EQ(repo.assignments().value(1), "SVR_A");
        EXPECT_EQ(status, "Standby");
        // A repeating job's run completes as the processing server completes it (a Once job's row
        // is removed then); the first cycle after the end expires the job.
        if (QString(c.runType) == "Once")
            continue;
        repo.exec("update Sys_Jobs_Que set sProcSvr = null, sStatus = 'Standby', iCalculated = 0, "
                  "iJobRunSeq = iJobRunSeq + 1");
        m.clock = std::max(c.cycles.back(), c.term) + 5 / 1440.0;
        m.mgr.RunCycle();
        EXPECT_EQ(repo.scalar("select sStatus from Sys_Jobs_Que where iJobCode = 1").toString(), "Expired");
        EXPECT_EQ(repo.assignments().value(1), "");
    }
}

// A run missed while the job manager was down is made after the job's end only when the first
// cycle after the end comes within the hour after it; later, the job expires without that run and
// the log says so. One manager works until the outage (computing the run), another starts after
// it; cycles are UTC moments read on Berlin's clock.
TEST_P(BrokerTest, ARunMissedInAnOutageIsMadeOnlyWithinTheHourAfterTheEnd)
{
    ASSERT_EQ(BerlinClockAt(2027, 3, 28, 1, 0), DT(2027, 3, 28, 3, 0)) << "no Europe/Berlin time zone data";
    const TDateTime end = DT(2027, 3, 13, 10, 45);
    const TDateTime gapEnd = DT(2027, 3, 28, 2, 30);  // inside the hour skipped that day
    struct Case {
        const char *name;
        const char *runType;   // computed at `before`; "Once" at run, never checked before the end
        int weekDayOrMonthDay; // "Weekly": 6 (Sat); "Monthly": 13
        TDateTime run;
        TDateTime term;
        TDateTime before;      // the last cycle before the outage; 0: none
        TDateTime after;       // the first cycle after it
        const char *dropped;   // the log line of a job expired without its run; nullptr: the run is made
        // No outage: the job's server row is locked, and the manager checks the job every 4 minutes
        // from `before` on, no server taking the run, until the cycle at `after` expires it.
        bool serverLocked = false;
    } cases[] = {
        {"20 minutes after the end", "Daily", 0, DT(2027, 3, 13, 10, 30), end, BerlinClockAt(2027, 3, 13, 9, 2),
         BerlinClockAt(2027, 3, 13, 10, 5), nullptr},
        {"59 minutes after the end", "Daily", 0, DT(2027, 3, 13, 10, 30), end, BerlinClockAt(2027, 3, 13, 9, 2),
         BerlinClockAt(2027, 3, 13, 10, 44), nullptr},
        {"60 minutes after the end", "Daily", 0, DT(2027, 3, 13, 10, 30), end, BerlinClockAt(2027, 3, 13, 9, 2),
         BerlinClockAt(2027, 3, 13, 10, 45), nullptr},
        {"61 minutes after the end", "Daily", 0, DT(2027, 3, 13, 10, 30), end, BerlinClockAt(2027, 3, 13, 9, 2),
         BerlinClockAt(2027, 3, 13, 10, 46),
         ": Job 1 expired without its run due at 13/03/2027 10:30:00: it had not started 60 minutes after its end "
         "13/03/2027 10:45:00 (checked at 13/03/2027 11:46:00)"},
        {"two hours after the end", "Daily", 0, DT(2027, 3, 13, 10, 30), end, BerlinClockAt(2027, 3, 13, 9, 2),
         BerlinClockAt(2027, 3, 13, 11, 45),
         ": Job 1 expired without its run due at 13/03/2027 10:30:00: it had not started 60 minutes after its end "
         "13/03/2027 10:45:00 (checked at 13/03/2027 12:45:00)"},
        {"seven months after the end", "Daily", 0, DT(2027, 3, 13, 10, 30), end, BerlinClockAt(2027, 3, 13, 9, 2),
         BerlinClockAt(2027, 10, 13, 10, 0),
         ": Job 1 expired without its run due at 13/03/2027 10:30:00: it had not started 60 minutes after its end "
         "13/03/2027 10:45:00 (checked at 13/10/2027 12:00:00)"},
        {"weekly, 60 minutes after the end", "Weekly", 6, DT(2027, 3, 13, 10, 30), end,
         BerlinClockAt(2027, 3, 10, 9, 2), BerlinClockAt(2027, 3, 13, 10, 45), nullptr},
        {"weekly, 61 minutes after the end", "Weekly", 6, DT(2027, 3, 13, 10, 30), end,
         BerlinClockAt(2027, 3, 10, 9, 2), BerlinClockAt(2027, 3, 13, 10, 46),
         ": Job 1 expired without its run due at 13/03/2027 10:30:00: it had not started 60 minutes after its end "
         "13/03/2027 10:45:00 (checked at 13/03/2027 11:46:00)"},
        {"monthly, 20 minutes after the end", "Monthly", 13, DT(2027, 3, 13, 10, 30), end,
         BerlinClockAt(2027, 2, 20, 9, 2), BerlinClockAt(2027, 3, 13, 10, 5), nullptr},
        {"monthly, 61 minutes after the end", "Monthly", 13, DT(2027, 3, 13, 10, 30), end,
         BerlinClockAt(2027, 2, 20, 9, 2), BerlinClockAt(2027, 3, 13, 10, 46),
         ": Job 1 expired without its run due at 13/03/2027 10:30:00: it had not started 60 minutes after its end "
         "13/03/2027 10:45:00 (checked at 13/03/2027 11:46:00)"},
        {"once, never checked before the end, 20 minutes after it", "Once", 0, DT(2027, 3, 13, 10, 30), end, 0,
         BerlinClockAt(2027, 3, 13, 10, 5), nullptr},
        {"once, never checked before the end, 61 minutes after it", "Once", 0, DT(2027, 3, 13, 10, 30), end, 0,
         BerlinClockAt(2027, 3, 13, 10, 46),
         ": Job 1 expired without its run due at 13/03/2027 10:30:00: it had not started 60 minutes after its end "
         "13/03/2027 10:45:00 (checked at 13/03/2027 11:46:00)"},
        {"end in the skipped hour, first cycle at 03:00", "Daily", 0, DT(2027, 3, 28, 2, 0), gapEnd,
         BerlinClockAt(2027, 3, 28, 0, 30), BerlinClockAt(2027, 3, 28, 1, 0), nullptr},
        {"end in the skipped hour, first cycle at 03:30", "Daily", 0, DT(2027, 3, 28, 2, 0), gapEnd,
         BerlinClockAt(2027, 3, 28, 0, 30), BerlinClockAt(2027, 3, 28, 1, 30), nullptr},
        {"end in the skipped hour, first cycle at 03:31", "Daily", 0, DT(2027, 3, 28, 2, 0), gapEnd,
         BerlinClockAt(2027, 3, 28, 0, 30), BerlinClockAt(2027, 3, 28, 1, 31),
         ": Job 1 expired without its run due at 28/03/2027 02:00:00: it had not started 60 minutes after its end "
         "28/03/2027 02:30:00 (checked at 28/03/2027 03:31:00)"},
        {"server row locked, checked every cycle", "Daily", 0, DT(2027, 3, 13, 10, 30), end,
         BerlinClockAt(2027, 3, 13, 9, 2), BerlinClockAt(2027, 3, 13, 10, 46),
         ": Job 1 expired without its run due at 13/03/2027 10:30:00: it had not started 60 minutes after its end "
         "13/03/2027 10:45:00 (checked at 13/03/2027 11:46:00)",
         true},
    };
    const QString droppedPiece = ": Job 1 expired without its run";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BrokerRepo repo(GetParam());
        repo.addBroker("MGR1", "Master", "No");
        repo.addServer({"SVR_A", 1, 10, "Idle", 0, 2, c.serverLocked ? "Yes" : "No"});
        repo.addJob({1, 5, "", 1000, "Standby", 0, 1});
        int hour, minute, second, ms;
        DecodeTime(c.run, hour, minute, second, ms);
        repo.exec("update Sys_Jobs_Que set sRunType = :t, iRunHour = :h, iRunMin = :m, sRunWeekDay = 'Sat', "
                  "iRunMonthDay = :md, iRecurrence = 9, iJobRunSeq = 0, iCalculated = 0",
                  {{"t", c.runType}, {"h", hour}, {"m", minute}, {"md", c.weekDayOrMonthDay}});
        repo.setDateTime("Sys_Jobs_Que", "dtActivateDate", 1, DT(2027, 1, 1));
        repo.setDateTime("Sys_Jobs_Que", "dtTermDate", 1, c.term);
        if (QString(c.runType) == "Once")
            repo.setDateTime("Sys_Jobs_Que", "dtNextRunAt", 1, c.run);
        if (c.before != 0) {
            Manager m(repo, "MGR1", c.before);
            m.mgr.RunCycle();  // connects
            m.mgr.RunCycle();
            ASSERT_EQ(repo.scalar("select iCalculated from Sys_Jobs_Que where iJobCode = 1").toInt(), 1);
            ASSERT_EQ(FormatDateTimeText("yyyy-mm-dd hh:nn", repo.dateTime("Sys_Jobs_Que", "dtNextRunAt", 1)),
                      FormatDateTimeText("yyyy-mm-dd hh:nn", c.run));
            for (int k = 1; c.serverLocked && c.before + k * 4 / 1440.0 < c.after - 1 / 86400.0; ++k) {
                m.clock = c.before + k * 4 / 1440.0;
                m.mgr.RunCycle();
            }
            if (c.serverLocked) {
                ASSERT_EQ(repo.scalar("select sStatus from Sys_Jobs_Que where iJobCode = 1").toString(), "Standby");
            }
        }
        Manager m(repo, "MGR1", c.after);
        m.mgr.RunCycle();  // connects
        m.mgr.RunCycle();
        const QString status = repo.scalar("select sStatus from Sys_Jobs_Que where iJobCode = 1").toString();
        if (c.dropped) {
            EXPECT_EQ(repo.assignments().value(1), "");
            EXPECT_EQ(status, "Expired");
            EXPECT_EQ(repo.scalar("select iCalculated from Sys_Jobs_Que where iJobCode = 1").toInt(), -1);
            // Said once, by the cycle that expired it.
            m.clock = c.after + 5 / 1440.0;
            m.mgr.RunCycle();
            EXPECT_EQ(m.logged(droppedPiece).join("\n").toStdString(),
                      (FormatDateTimeText("dd/mm/yyyy hh:nn:ss", c.after) + c.dropped).toStdString());
            continue;
        }
        EXPECT_EQ(repo.assignments().value(1), "SVR_A");
        EXPECT_EQ(status, "Standby");
        EXPECT_EQ(m.logged(droppedPiece).size(), 0);
        if (QString(c.runType) == "Once")
            continue;
        // The run completes; the next cycle expires the job, with no run to speak of.
        repo.exec("update Sys_Jobs_Que set sProcSvr = null, sStatus = 'Standby', iCalculated = 0, "
                  "iJobRunSeq = iJobRunSeq + 1");
        m.clock = c.after + 5 / 1440.0;
        m.mgr.RunCycle();
        EXPECT_EQ(repo.scalar("select sStatus from Sys_Jobs_Que where iJobCode = 1").toString(), "Expired");
        EXPECT_EQ(repo.assignments().value(1), "");
        EXPECT_EQ(m.logged(droppedPiece).size(), 0);
    }
}

TEST_P(BrokerTest, ExceptionsAreCountedAndTheLimitEndsTheServiceWithAFailure)
{
    BrokerRepo repo(GetParam());
    Manager m(repo, "MGR1", DT(2026, 6, 10, 10, 0));
    ASSERT_TRUE(m.mgr.ConnectToRepository(0));
    repo.exec("drop table Sys_Proc_Broker");
    for (int i = 0; i < 301; ++i)
        m.mgr.RunCycle();
    EXPECT_EQ(m.mgr.exceptionCount(), 301);
    EXPECT_EQ(m.daemon.exitCode(), 0);
    m.mgr.RunCycle();
    EXPECT_EQ(m.daemon.exitCode(), 1);
    EXPECT_EQ(m.logged(": [ServiceExecute] Service terminated after 300 exceptions").size(), 1);
}

TEST_P(BrokerTest, ALostRepositoryIsReopenedAndTheCountCleared)
{
    BrokerRepo repo(GetParam());
    Manager m(repo, "MGR1", DT(2026, 6, 10, 10, 0));
    ASSERT_TRUE(m.mgr.ConnectToRepository(0));
    repo.exec("drop table Sys_Proc_Broker");
    m.mgr.RunCycle();
    m.mgr.RunCycle();
    EXPECT_EQ(m.mgr.exceptionCount(), 2);
    // The connection check fails too: the handler reconnects and starts counting afresh.
    repo.exec("drop table Sys_Info");
    m.mgr.RunCycle();
    EXPECT_EQ(m.mgr.exceptionCount(), 0);
    EXPECT_TRUE(m.mgr.connected());
    EXPECT_EQ(m.logged(": Connected to [repo] Database").size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, BrokerTest, testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// Two job managers whose broker rows both say unlocked Master, working at the same moment on
// one PostgreSQL repository: every job is handed out once, every scheduled run computed once,
// every window acted on once.
TEST(BrokerTwoMasters, NeverAssignOneJobTwice)
{
    BrokerRepo repo(Backend::Postgres);
    const TDateTime now = DT(2026, 6, 10, 10, 0);
    repo.addBroker("MGR1", "Master", "No");
    repo.addBroker("MGR2", "Master", "No");
    for (const char *name : {"SVR_A", "SVR_B", "SVR_C"})
        repo.addServer({name, 1, 10, "Idle", 0, 99});
    const int immediate = 150, scheduled = 40, windows = 20;
    qint64 code = 0;
    for (int i = 0; i < immediate; ++i)
        repo.addJob({++code, 1 + i % 10});
    for (int i = 0; i < scheduled; ++i)
        repo.addJob({++code, 5, "", 1000, "Standby", 0, 1});
    repo.exec("update Sys_Jobs_Que set sRunType = 'Repeatable', iRunEveryHr = 0, iRunEveryMin = 0, "
              "iRecurrence = 10 where iJobType = 1");
    repo.exec("update Sys_Jobs_Que set dtTermDate = dtSubmited + interval '2 years', dtActivateDate = dtSubmited "
              "where iJobType = 1");
    for (int i = 0; i < windows; ++i) {
        repo.addJob({++code, 5, "SVR_A", 1000, "In Progress", 1, 1});
        repo.exec("insert into Sys_Jobs_Que_Mgt (iJobCode, incHours, iSuspend, iResume) values (:c, 18, 1, 0)",
                  {{"c", code}});
        repo.setDateTime("Sys_Jobs_Que_Mgt", "dtSuspend", code, DT(2026, 6, 10, 9, 0));
    }
    repo.exec("update Sys_Jobs_Que set sProcSvr = 'SVR_A' where sStatus = 'In Progress'");

    Manager m1(repo, "MGR1", now);
    Manager m2(repo, "MGR2", now);
    std::latch start(2);
    auto work = [&](Manager &m) {
        m.mgr.ConnectToRepository(0);
        start.arrive_and_wait();
        for (int round = 0; round < 3; ++round)
            m.mgr.RunCycle();
    };
    std::thread t1(work, std::ref(m1));
    std::thread t2(work, std::ref(m2));
    t1.join();
    t2.join();

    // Each assignment that either manager logged is a job no other assignment touched.
    QSet<qint64> seen;
    int claims = 0;
    const QRegularExpression re(R"(: JobID \[(\d+)\] was assigned to \[)");
    for (Manager *m : {&m1, &m2}) {
        for (const QString &line : m->logLines()) {
            const auto match = re.match(line);
            if (!match.hasMatch())
                continue;
            ++claims;
            EXPECT_FALSE(seen.contains(match.captured(1).toLongLong())) << "job " << match.captured(1).toStdString();
            seen.insert(match.captured(1).toLongLong());
        }
    }
    EXPECT_EQ(claims, immediate + scheduled);
    EXPECT_EQ(repo.scalar("select count(*) from Sys_Jobs_Que where sProcSvr is null or sProcSvr = ''").toInt(), 0);
    EXPECT_EQ(repo.scalar("select count(*) from Sys_Suspend_Job").toInt(), windows);
    EXPECT_EQ(repo.scalar("select count(*) from Sys_Jobs_Que_Mgt where dtSuspend = :d",
                          {{"d", WallClockText(ToWallClock(DT(2026, 6, 11, 9, 0)))}})
                  .toInt(),
              windows);
    EXPECT_EQ(m1.logged(": Another unlocked Master job manager is registered: MGR2").size(), 1);
    EXPECT_EQ(m2.logged(": Another unlocked Master job manager is registered: MGR1").size(), 1);
}
