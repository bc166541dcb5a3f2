// Assignment of queued jobs to processing servers on a real repository (SQLite and PostgreSQL):
// each scenario is a set of server rows, templates and jobs, one assignment pass, and the
// server every job ends up with.
#include "BrokerTestRepo.h"
#include "jobmanager/ucJobAssigner.h"

#include <gtest/gtest.h>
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

INSTANTIATE_TEST_SUITE_P(Backends, JobAssignerTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
