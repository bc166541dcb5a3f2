// The dispatcher on SQLite and PostgreSQL: which queue rows it takes and in what order, that two
// dispatchers racing for the same rows never start a job twice, and how suspend requests are
// carried out. The jobs here have an empty template, so each started thread runs through its
// stages at once; its "Start" row in Sys_Imp_Log tells which jobs were started, and how often.
#include "ServerTestRepo.h"
#include "server/ucMain.h"

#include <gtest/gtest.h>
#include <thread>

using namespace vxtest;

namespace {

const QString Machine = QStringLiteral("DISPTEST");

class DispatcherTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        repo = std::make_unique<ServerRepo>(GetParam());
        main = makeDispatcher(*repo->dm);
    }
    void TearDown() override
    {
        if (main)
            main->WaitForAll();
    }
    std::unique_ptr<Tuc_Main> makeDispatcher(Tdm_Main &dm)
    {
        auto d = std::make_unique<Tuc_Main>(Machine, QString(), QString());
        d->SetDataModule(&dm);
        const int type = repo->backend.dbType();
        const QString conn = repo->backend.connectString();
        const QString schema = repo->schema;
        d->SetDataModuleFactory([type, conn, schema] {
            return std::make_unique<Tdm_Main>(type, conn, false, [schema](DbConnection &c) {
                if (!schema.isEmpty())
                    c.exec("set search_path to " + schema);
            });
        });
        return d;
    }
    void queue(qint64 code, const QString &status, int locked = 0, int priority = 5)
    {
        repo->insert("Sys_Jobs_Que", {{"iJobCode", code},      {"iMainCode", 77},  {"iVerNum", 1},
                                      {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", status},
                                      {"iLocked", locked},     {"iJobType", 0},     {"iCallerJobCode", 0},
                                      {"iPriority", priority}, {"sProcSvr", Machine}, {"iJobRunSeq", 1}});
    }
    // Job code -> number of starts.
    QMap<qint64, int> starts()
    {
        QMap<qint64, int> m;
        for (const QString &r : repo->rows("select iJobCode from Sys_Imp_Log where sActivity='Start'"))
            ++m[r.toLongLong()];
        return m;
    }
    std::unique_ptr<ServerRepo> repo;
    std::unique_ptr<Tuc_Main> main;
};

TEST_P(DispatcherTest, TakesUnlockedRowsOfThisServerByPriority)
{
    struct Case {
        qint64 code;
        const char *status;
        int locked;
        int priority;
        bool taken;
    } cases[] = {
        {1, "Submitted", 0, 3, true},   {2, "Standby", 0, 8, true},     {3, "Suspended", 0, 5, true},
        {4, "Error", 0, 5, true},       {5, "Expired", 0, 5, true},     {6, "Waiting", 0, 9, false},
        {7, "In Progress", 0, 9, false}, {8, "Completed", 0, 9, false}, {9, "Submitted", 1, 9, false},
    };
    for (const Case &c : cases)
        queue(c.code, c.status, c.locked, c.priority);
    repo->exec("update Sys_Jobs_Que set sProcSvr='OTHER' where iJobCode=9");
    queue(10, "Submitted", 0, 10);
    repo->exec("update Sys_Jobs_Que set sProcSvr='OTHER' where iJobCode=10");

    main->Preccess_Svc();
    main->WaitForAll();
    EXPECT_EQ(starts().keys(), QList<qint64>{2});  // the 8 first; one job per call

    for (int i = 0; i < 8; ++i) {
        main->Preccess_Svc();
        main->WaitForAll();
    }
    QList<qint64> expected;
    for (const Case &c : cases)
        if (c.taken)
            expected << c.code;
    EXPECT_EQ(starts().keys(), expected);
    for (int n : starts().values())
        EXPECT_EQ(n, 1);
}

TEST_P(DispatcherTest, RacingDispatchersStartEachJobOnce)
{
    constexpr int Jobs = 12;
    for (int i = 1; i <= Jobs; ++i)
        queue(i, "Submitted");
    auto race = [this] {
        auto dm = std::make_unique<Tdm_Main>(repo->backend.dbType(), repo->backend.connectString(), true,
                                             [s = repo->schema](DbConnection &c) {
                                                 if (!s.isEmpty())
                                                     c.exec("set search_path to " + s);
                                             });
        auto d = makeDispatcher(*dm);
        for (int i = 0; i < Jobs; ++i)
            d->Preccess_Svc();
        d->WaitForAll();
    };
    std::thread a(race), b(race);
    a.join();
    b.join();
    const QMap<qint64, int> s = starts();
    EXPECT_EQ(s.size(), Jobs);
    for (auto it = s.begin(); it != s.end(); ++it)
        EXPECT_EQ(it.value(), 1) << "job " << it.key();
}

TEST_P(DispatcherTest, SuspendRequestsOfRunningJobs)
{
    queue(98, "Submitted", 0, 9);
    queue(102, "Submitted", 0, 8);
    queue(103, "Submitted", 0, 7);
    main->bHoldThreads = true;
    main->Preccess_Svc();
    main->Preccess_Svc();
    main->Preccess_Svc();
    ASSERT_EQ(main->RunningJobs(), (QList<qint64>{98, 102, 103}));
    // 102: two pending requests, carried out once and both marked; 98: one; 103: none;
    // 500: a job not running here keeps its request.
    for (qint64 job : {102, 102, 98, 500})
        repo->insert("Sys_Suspend_Job", {{"iJobCode", job}, {"sSubmitedBy", "T"}, {"iExecuted", 0}});
    EXPECT_TRUE(main->Suspend_Requests());
    EXPECT_EQ(repo->rows("select iJobCode, iExecuted from Sys_Suspend_Job order by iJobCode, iExecuted"),
              (QStringList{"98|1", "102|1", "102|1", "500|0"}));
    EXPECT_EQ(repo->rows("select iJobCode, sStatus, iLocked from Sys_Jobs_Que where iJobCode in (98,102,103) "
                         "order by iJobCode"),
              (QStringList{"98|Suspended|1", "102|Suspended|1", "103|Waiting|1"}));
    EXPECT_EQ(repo->count("Sys_Imp_Log", "sActivity='Suspend'"), 2);
    EXPECT_EQ(repo->count("Sys_Log", "sMsg='Job was terminated!'"), 2);
    // Another request for 98 while its thread is still on its way to the stop: the same order,
    // marked carried out, so that it cannot suspend the job again once it is resumed.
    repo->exec("update Sys_Suspend_Job set sSubmitedBy='U2', iExecuted=0 where iJobCode=98");
    EXPECT_FALSE(main->Suspend_Requests());
    EXPECT_EQ(repo->rows("select sSubmitedBy, iExecuted from Sys_Suspend_Job where iJobCode=98"), QStringList{"U2|1"});
    EXPECT_EQ(repo->count("Sys_Imp_Log", "sActivity='Suspend'"), 2);
    EXPECT_FALSE(main->Suspend_Job(500));
    main->WaitForAll();
    // The suspended threads ended before doing any work; 103 ran.
    EXPECT_EQ(starts().keys(), QList<qint64>{103});
    EXPECT_EQ(main->ThreadCount(), 0);
    EXPECT_EQ(main->CurrentJobsAffinityMap(), QString(32, '0'));
}

// Stopping suspends every running job as the service's own, except one whose pending request a
// person wrote: that suspension stays theirs. The next start takes up again only the service's
// own suspensions of this server's jobs.
TEST_P(DispatcherTest, StopSuspensionsAreResumedAtTheNextStartAndNoOthers)
{
    const QString byStop = Tuc_Main::StopSuspender;
    queue(201, "Submitted", 0, 9);
    queue(202, "Submitted", 0, 8);
    queue(203, "Submitted", 0, 7);
    main->bHoldThreads = true;
    for (int i = 0; i < 3; ++i)
        main->Preccess_Svc();
    ASSERT_EQ(main->RunningJobs(), (QList<qint64>{201, 202, 203}));
    // 202: a person asked for its suspension; 203: a person suspended it once before.
    repo->insert("Sys_Suspend_Job", {{"iJobCode", 202}, {"sSubmitedBy", "ALICE"}, {"iExecuted", 0}});
    repo->insert("Sys_Suspend_Job", {{"iJobCode", 203}, {"sSubmitedBy", "ALICE"}, {"iExecuted", 1}});
    // Not running here: suspended by a person (204), by another server's stop (205), failed
    // after a stop's suspension (206).
    queue(204, "Suspended", 1);
    queue(205, "Suspended", 1);
    queue(206, "Error", 1);
    repo->exec("update Sys_Jobs_Que set sProcSvr='OTHER' where iJobCode=205");
    repo->insert("Sys_Suspend_Job", {{"iJobCode", 204}, {"sSubmitedBy", "ALICE"}, {"iExecuted", 1}});
    repo->insert("Sys_Suspend_Job", {{"iJobCode", 205}, {"sSubmitedBy", byStop}, {"iExecuted", 1}});
    repo->insert("Sys_Suspend_Job", {{"iJobCode", 206}, {"sSubmitedBy", byStop}, {"iExecuted", 1}});

    // The service's stop.
    main->Suspend_Requests();
    main->Suspend_AllJobs();
    main->WaitForAll();
    EXPECT_EQ(repo->rows("select iJobCode, sSubmitedBy, iExecuted from Sys_Suspend_Job where iJobCode < 204 "
                         "order by iJobCode"),
              (QStringList{"201|" + byStop + "|1", "202|ALICE|1", "203|" + byStop + "|1"}));
    EXPECT_EQ(repo->count("Sys_Imp_Log", "sActivity='Suspend'"), 3);  // each suspended once
    EXPECT_EQ(repo->rows("select iJobCode, sStatus, iLocked from Sys_Jobs_Que where iJobCode < 204 order by iJobCode"),
              (QStringList{"201|Suspended|1", "202|Suspended|1", "203|Suspended|1"}));

    // The next start.
    auto restarted = makeDispatcher(*repo->dm);
    EXPECT_EQ(restarted->ResumeStopSuspendedJobs(), (QList<qint64>{201, 203}));
    EXPECT_EQ(repo->rows("select iJobCode, sStatus, iLocked from Sys_Jobs_Que order by iJobCode"),
              (QStringList{"201|Suspended|0", "202|Suspended|1", "203|Suspended|0", "204|Suspended|1",
                           "205|Suspended|1", "206|Error|1"}));
    // A person who suspends a resumed job later owns that suspension: a restart leaves it.
    repo->exec("update Sys_Suspend_Job set sSubmitedBy='ALICE' where iJobCode=201");
    repo->exec("update Sys_Jobs_Que set iLocked=1 where iJobCode=201");
    EXPECT_TRUE(restarted->ResumeStopSuspendedJobs().isEmpty());
}

// An engine thread that cannot reach the repository gives the job back: the claim is released,
// the reason logged, and a later cycle runs the job. A release that the repository refuses (for
// as long as the table REFUSAL holds a row) is written again in each later cycle until it goes
// through.
TEST_P(DispatcherTest, AJobWhoseThreadCannotConnectIsReleasedForALaterCycle)
{
    const bool lite = GetParam() == Backend::Sqlite;
    repo->exec("create table REFUSAL (n integer)");
    if (lite) {
        repo->exec("create trigger refusal before insert on Sys_Log when exists (select 1 from REFUSAL) "
                   "begin select raise(abort, 'the log refuses the row'); end");
    } else {
        repo->exec("create function refusal() returns trigger language plpgsql as $$ begin "
                   "if exists (select 1 from REFUSAL) then raise exception 'the log refuses the row'; end if; "
                   "return new; end $$");
        repo->exec("create trigger refusal before insert on Sys_Log for each row execute function refusal()");
    }
    for (const int refusedCycles : {0, 2}) {
        SCOPED_TRACE(refusedCycles);
        const qint64 job = 31 + refusedCycles;
        queue(job, "Submitted");
        const QString where = QString(" where iJobCode=%1").arg(job);
        for (int i = 0; i < refusedCycles; ++i)
            repo->exec(QString("insert into REFUSAL (n) values (%1)").arg(i));
        const int type = repo->backend.dbType();
        const QString conn = repo->backend.connectString();
        const QString schema = repo->schema;
        auto refusals = std::make_shared<int>(1);
        main->SetDataModuleFactory([=] {
            return std::make_unique<Tdm_Main>(type, conn, false, [schema, refusals](DbConnection &c) {
                if (*refusals > 0) {
                    --*refusals;
                    throw EVxError("FATAL: sorry, too many clients already");
                }
                if (!schema.isEmpty())
                    c.exec("set search_path to " + schema);
            });
        });
        main->Preccess_Svc();
        main->WaitForAll();
        for (int i = 0; i < refusedCycles; ++i) {
            // Claimed ("Waiting", locked) and not given back: no cycle takes the job, nor is its
            // release forgotten.
            EXPECT_EQ(repo->rows("select sStatus, iLocked from Sys_Jobs_Que" + where), QStringList{"Waiting|1"});
            EXPECT_EQ(repo->count("Sys_Log", "iJobCode=" + QString::number(job)), 0);
            repo->exec(QString("delete from REFUSAL where n = %1").arg(i));
            main->Preccess_Svc();
            main->WaitForAll();
        }
        if (refusedCycles == 0) {
            EXPECT_TRUE(starts().value(job) == 0);
            EXPECT_EQ(repo->rows("select sStatus, iLocked from Sys_Jobs_Que" + where), QStringList{"Submitted|0"});
            main->Preccess_Svc();
            main->WaitForAll();
        }
        const QStringList log = repo->rows("select iJobCode, sMsg from Sys_Log" + where + " and sModule='Service'");
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(QString::number(job) + "|") && log[0].contains("too many clients"))
            << log[0].toStdString();
        EXPECT_EQ(starts().value(job), 1);
    }
}

// A job that completes between the dispatcher's look at it and the write of its suspension
// keeps its completed state: a repeating job stays in "Standby", not "Suspended".
TEST_P(DispatcherTest, AJobCompletedBeforeTheSuspendWriteIsNotSuspended)
{
    queue(41, "Submitted");
    repo->exec("update Sys_Jobs_Que set iJobType=1, sRunType='Daily' where iJobCode=41");
    main->bHoldThreads = true;
    main->Preccess_Svc();
    ASSERT_EQ(main->RunningJobs(), QList<qint64>{41});
    main->BeforeSuspendWrite = [this](qint64 job) {
        // The job's completion, as its engine thread writes it.
        JobRun run(*repo->dm, double(job));
        run.app.Update_Jobs_Que_Complete(1, double(job));
    };
    main->Suspend_Job(41);
    EXPECT_EQ(repo->rows("select sStatus, iLocked, sProcSvr from Sys_Jobs_Que where iJobCode=41"),
              QStringList{"Standby|1|"});
    EXPECT_EQ(repo->count("Sys_Imp_Log", "sActivity='Suspend'"), 0);
    EXPECT_EQ(repo->count("Sys_Log", "sMsg='Job was terminated!'"), 0);
}

// A service that stops because its repository is gone still tells every running job to stop,
// although the suspension cannot be written: otherwise the stop waits for the jobs to finish.
TEST_P(DispatcherTest, JobsAreToldToStopAlsoWhenTheirSuspensionCannotBeWritten)
{
    queue(61, "Submitted");
    main->bHoldThreads = true;
    main->Preccess_Svc();
    ASSERT_EQ(main->RunningJobs(), QList<qint64>{61});
    Tdm_Main unreachable(repo->backend.dbType(), repo->backend.connectString(), false);
    main->SetDataModule(&unreachable);
    main->Suspend_AllJobs();
    main->SetDataModule(repo->dm.get());
    main->WaitForAll();
    // The thread ended before doing any work.
    EXPECT_TRUE(starts().isEmpty());
    EXPECT_EQ(repo->rows("select sStatus from Sys_Jobs_Que where iJobCode=61"), QStringList{"Waiting"});
}

// A job's helper thread: within the job's own cores where it has several (where its own text was
// refused, the server's cores, on which its thread runs); else on a core no job uses, counted in
// the map while the thread holds it, and none once every core is counted. The cores are those
// this test was started on, as a server's are those it was started on.
TEST_P(DispatcherTest, HelperThreadsGetTheJobsCoresOrAFreeOneCountedInTheMap)
{
    const int64_t startCores = CallingThreadCores() & 0xFFFFFFFF;
    const int cores = __builtin_popcountll(uint64_t(startCores));
    ASSERT_GE(cores, 1) << "no start core below 32";
    queue(301, "Submitted", 0, 9);
    main->bHoldThreads = true;
    main->Preccess_Svc();
    ASSERT_EQ(main->RunningJobs(), QList<qint64>{301});
    EXPECT_EQ(CoreTextValue(main->ProcessAffinityText()), startCores);
    const int64_t ownCore = CoreTextValue(main->JobAffinity(301));
    const QString jobs = main->CurrentJobsAffinityMap();
    // Job 301's helpers, one core each, until none is left: each a start core that neither a job
    // nor an earlier helper is counted on.
    const auto helpersOf301 = [&](int64_t taken) {
        std::vector<TStageCores> held;
        for (TStageCores s = main->StageCores(301); s.mask != 0; s = main->StageCores(301)) {
            EXPECT_EQ(s.mask & (s.mask - 1), 0) << "one core";
            EXPECT_EQ(s.mask & ~startCores, 0) << "a start core";
            EXPECT_EQ(s.mask & taken, 0) << "a core no thread is counted on";
            taken |= s.mask;
            held.push_back(s);
        }
        return held;
    };

    // Alone, the job spares every other start core.
    std::vector<TStageCores> held = helpersOf301(ownCore);
    EXPECT_EQ(int(held.size()), cores - 1);
    EXPECT_EQ(main->CurrentJobsAffinityMap(), main->ProcessAffinityText());
    EXPECT_EQ(main->StageCores(999).mask, 0);
    held.clear();
    EXPECT_EQ(main->CurrentJobsAffinityMap(), jobs);
    if (cores < 2) {
        main->ReleaseHeldThreads();
        GTEST_SKIP() << "started on one core: no job can have several cores of its own";
    }

    // 302 has the two lowest start cores; 303 the lowest and the highest core below 32 that the
    // start set lacks (where it lacks one), a text its thread was refused.
    const int64_t lowest = startCores & -startCores;
    const int64_t lowTwo = lowest | ((startCores & ~lowest) & -(startCores & ~lowest));
    const uint64_t missing = ~uint64_t(startCores) & 0xFFFFFFFF;
    const int64_t refused = missing ? lowest | int64_t(1) << (63 - __builtin_clzll(missing)) : lowTwo;
    queue(302, "Submitted", 0, 8);
    queue(303, "Submitted", 0, 7);
    repo->exec("update Sys_Jobs_Que set sJobAffinity='" + CoreText(lowTwo) + "' where iJobCode=302");
    repo->exec("update Sys_Jobs_Que set sJobAffinity='" + CoreText(refused) + "' where iJobCode=303");
    main->Preccess_Svc();
    main->Preccess_Svc();
    ASSERT_EQ(main->RunningJobs(), (QList<qint64>{301, 302, 303}));
    const QString withAll = main->CurrentJobsAffinityMap();
    EXPECT_EQ(main->StageCores(302).mask, lowTwo);
    EXPECT_EQ(main->StageCores(303).mask, missing ? startCores : lowTwo);
    EXPECT_EQ(main->CurrentJobsAffinityMap(), withAll);
    held = helpersOf301(ownCore | lowTwo);
    EXPECT_EQ(int(held.size()), cores - __builtin_popcountll(uint64_t(ownCore | lowTwo)));
    held.clear();
    EXPECT_EQ(main->CurrentJobsAffinityMap(), withAll);
    main->ReleaseHeldThreads();
    main->WaitForAll();
    EXPECT_EQ(main->CurrentJobsAffinityMap(), QString(32, '0'));
}

INSTANTIATE_TEST_SUITE_P(Backends, DispatcherTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
