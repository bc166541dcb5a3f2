// Assignment of queued jobs to processing servers on a real repository (SQLite and PostgreSQL):
// each scenario is a set of server rows, templates and jobs, one assignment pass, and the
// server every job ends up with.
#include "BrokerTestRepo.h"
#include "common/ucServerLiveness.h"
#include "common/vxSqlDialect.h"
#include "jobmanager/ucJobAssigner.h"

#include <gtest/gtest.h>
#include <ctime>
#include <vector>

using namespace vx;
using namespace vx::jobmanager;
using namespace vxtest;

namespace {

struct Scenario {
    const char *name;
    std::vector<Server> servers;
    std::vector<Template> templates;
    std::vector<Job> jobs;
    std::vector<std::pair<qint64, QString>> expected;  // job -> server ("" unassigned)
};

class JobAssignerTest : public testing::TestWithParam<Backend> {};

} // namespace

TEST_P(JobAssignerTest, Scenarios)
{
    const Scenario scenarios[] = {
        {"lower priority number first",
         {{"A", 1, 10, "Idle", 0, 1}, {"B"}},
         {},
         {{1, 3}, {2, 1}},
         {{2, "A"}, {1, "B"}}},
        {"out of the server's priority range", {{"A", 1, 5}}, {}, {{1, 7}}, {{1, ""}}},
        {"no free thread in either pass",
         {{"A", 1, 10, "Idle", 2, 2}, {"B", 1, 10, "Processing", 1, 1}},
         {},
         {{1}},
         {{1, ""}}},
        {"rows are not reread within a cycle", {{"A", 1, 10, "Idle", 0, 1}}, {}, {{1}, {2}}, {{1, "A"}, {2, "A"}}},
        {"two idle servers share two jobs", {{"A"}, {"B"}}, {}, {{1}, {2}}, {{1, "A"}, {2, "B"}}},
        {"pinned to a locked server",
         {{"A"}, {"B", 1, 10, "Idle", 0, 2, "Yes"}},
         {{1000, "B"}},
         {{1}},
         {{1, ""}}},
        {"pinned to an absent server", {{"A"}}, {{1000, "Z"}}, {{1}}, {{1, ""}}},
        {"pinned to a server out of range", {{"A"}, {"B", 1, 3}}, {{1000, "B"}}, {{1, 5}}, {{1, ""}}},
        {"pinned server taken past an idle one", {{"A"}, {"B", 1, 10, "Processing", 1, 2}}, {{1000, "B"}}, {{1}},
         {{1, "B"}}},
        {"stays on the server that last ran it",
         {{"B"}, {"A", 1, 10, "Processing", 1, 2}},
         {{1000, "", 0}},
         {{1, 5, "A"}},
         {{1, "A"}}},
        {"load balance lets any server take it",
         {{"B"}, {"A", 1, 10, "Processing", 1, 2}},
         {{1000, "", 1}},
         {{1, 5, "A"}},
         {{1, "B"}}},
        {"no template row: last-server rule", {{"B"}, {"A", 1, 10, "Processing", 1, 2}}, {}, {{1, 5, "A", 77}},
         {{1, "A"}}},
        {"busy servers take jobs in rotation",
         {{"A", 1, 10, "Processing", 1, 5}, {"B", 1, 10, "Processing", 1, 5}, {"C", 1, 10, "Processing", 1, 5}},
         {},
         {{1}, {2}, {3}, {4}},
         {{1, "A"}, {2, "B"}, {3, "C"}, {4, "A"}}},
        {"any status, locked or not",
         {{"A", 1, 10, "Idle", 0, 5}},
         {},
         {{1, 5, "", 1000, "Error", 1}, {2, 5, "", 1000, "Suspended", 0}},
         {{1, "A"}, {2, "A"}}},
        {"scheduled jobs are not immediate jobs", {{"A"}}, {}, {{1, 5, "", 1000, "Standby", 0, 1}}, {{1, ""}}},
    };
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        BrokerRepo repo(GetParam());
        for (const Server &server : s.servers)
            repo.addServer(server);
        for (const Template &t : s.templates)
            repo.addTemplate(t);
        for (const Job &j : s.jobs)
            repo.addJob(j);
        TJobAssigner assigner;
        RecordingLog log;
        assigner.OpenServers(*repo.db);
        assigner.AssignQueuedJobs(*repo.db, log);
        const QMap<qint64, QString> got = repo.assignments();
        for (const auto &[job, server] : s.expected)
            EXPECT_EQ(got.value(job), server) << "job " << job;
        // Every assignment is logged once, in the order made.
        int assigned = 0;
        for (const auto &[job, server] : s.expected)
            assigned += server.isEmpty() ? 0 : 1;
        EXPECT_EQ(log.lines.size(), assigned);
        if (QString(s.name) == "lower priority number first") {
            EXPECT_EQ(log.lines.value(0), ": JobID [2] was assigned to [A]");
        }
    }
}

// Servers that are down: B stopped cleanly, C stopped polling an hour ago. Their unstarted jobs
// go back and are given to the servers that are up; what they started stays theirs.
TEST_P(JobAssignerTest, JobsOfDownServersGoBackUnlessStarted)
{
    BrokerRepo repo(GetParam());
    for (const Server &server : {Server{"A"}, Server{"B", 1, 10, "Stopped"}, Server{"C"}, Server{"D"}})
        repo.addServer(server);
    // A polled just now, C long ago; D has no stamp yet (judged by its status: up).
    TServerLiveness::StampLastPoll(*repo.db, "A");
    repo.exec("update Sys_Proc_Svr set dtLastPoll = :t where sProcSvr = 'C'",
              {{"t", QDateTime(QDate(2026, 1, 1), QTime(8, 0))}});
    repo.exec("update Sys_Proc_Svr set iPollEvery = 600 where sProcSvr = 'A'");

    struct Case {
        qint64 code;
        const char *server;
        const char *status;
        int locked;
        int runSeq;
        const char *lastServer;
        bool goesBack;
        const char *lastServerAfter;
    } cases[] = {
        {1, "B", "Submitted", 0, 0, "B", true, ""},       // never ran: forgets B
        {2, "C", "Submitted", 0, 0, "C", true, ""},
        {3, "C", "Standby", 0, 4, "C", true, "C"},        // a repeating job keeps where it last ran
        {4, "B", "Submitted", 1, 0, "B", false, "B"},     // locked: a follow-up waiting, or claimed
        {5, "C", "Waiting", 1, 1, "C", false, "C"},
        {6, "C", "In Progress", 1, 1, "C", false, "C"},
        {7, "B", "Suspended", 1, 1, "B", false, "B"},     // suspended by the stop: resumes on B
        {8, "B", "Suspended", 0, 1, "B", false, "B"},     // released, waits for B to resume it
        {9, "C", "Error", 1, 1, "C", false, "C"},
        {10, "A", "Submitted", 0, 0, "A", false, "A"},    // A is up
        {11, "D", "Submitted", 0, 0, "D", false, "D"},
    };
    for (const Case &c : cases) {
        repo.addJob(Job{c.code, 5, c.lastServer, 1000, c.status, c.locked, c.code == 3 ? 1 : 0});
        repo.exec("update Sys_Jobs_Que set sProcSvr = :s, iJobRunSeq = :r where iJobCode = :c",
                  {{"s", c.server}, {"r", c.runSeq}, {"c", c.code}});
    }

    TJobAssigner assigner;
    RecordingLog log;
    assigner.OpenServers(*repo.db);
    EXPECT_EQ(assigner.downServers(), (QStringList{"B", "C"}));
    ASSERT_EQ(assigner.servers().size(), 2u);
    EXPECT_EQ(assigner.servers()[0].sProcSvr, "A");
    EXPECT_EQ(assigner.servers()[1].sProcSvr, "D");
    assigner.ReturnJobsOfDownServers(*repo.db, log);
    EXPECT_EQ(log.lines, (QStringList{": JobID [1] was taken back from [B], which is down",
                                      ": JobID [2] was taken back from [C], which is down",
                                      ": JobID [3] was taken back from [C], which is down"}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(repo.scalar("select sProcSvr from Sys_Jobs_Que where iJobCode = :c", {{"c", c.code}}).toString(),
                  c.goesBack ? "" : c.server);
        EXPECT_EQ(repo.scalar("select sLastProcSvr from Sys_Jobs_Que where iJobCode = :c", {{"c", c.code}}).toString(),
                  c.lastServerAfter);
    }

    // The immediate jobs taken back go to the servers that are up, never to a down one.
    assigner.AssignQueuedJobs(*repo.db, log);
    const QMap<qint64, QString> got = repo.assignments();
    EXPECT_TRUE(got.value(1) == "A" || got.value(1) == "D") << got.value(1).toStdString();
    EXPECT_TRUE(got.value(2) == "A" || got.value(2) == "D") << got.value(2).toStdString();
}

// The server stamps its poll from a session in one time zone, the job manager judges from one in
// another (machines set up differently, or a daylight-saving change in between): a server that
// polled a moment ago is up.
TEST_P(JobAssignerTest, LastPollIsJudgedWhateverTheSessionsTimeZones)
{
    BrokerRepo repo(GetParam());
    repo.addServer(Server{"A"});
    repo.exec("update Sys_Proc_Svr set iPollEvery = 5");
    const QByteArray savedTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const auto useZone = [&](const char *zone) {
        qputenv("TZ", zone);  // an SQLite repository's local time is the process's
        tzset();
        if (GetParam() == Backend::Postgres)
            repo.exec(QStringLiteral("set time zone '%1'").arg(zone));
    };
    useZone("America/Los_Angeles");
    TServerLiveness::StampLastPoll(*repo.db, "A");
    useZone("Asia/Tokyo");
    TJobAssigner assigner;
    assigner.OpenServers(*repo.db);
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_TRUE(assigner.downServers().isEmpty());
    ASSERT_EQ(assigner.servers().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Backends, JobAssignerTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
