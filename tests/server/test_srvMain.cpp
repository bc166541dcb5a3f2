// The service's poll loop against SQLite and PostgreSQL: the server row's settings, a locked
// server, a missing registration, and what a connection does to the jobs of this server.
#include "ServerTestRepo.h"
#include "server/srvMain.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

const QString Machine = QStringLiteral("SVCTEST");

class ServiceTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        repo = std::make_unique<ServerRepo>(GetParam());
        daemon = std::make_unique<platform::Daemon>("VerantixServer", "Verantix Server 2.0", "Verantix Server",
                                                    QStringList{"VerantixSvc", "T"});
        // Cycles do not wait for their poll interval.
        daemon->requestStop();
        service = std::make_unique<TVerantixServer>(*daemon);
        service->ServiceStart(settings());
    }
    TServerSettings settings() const
    {
        TServerSettings s;
        s.iDBType = repo->backend.dbType();
        s.sADOString = repo->backend.connectString();
        s.sMachineName = Machine;
        s.wsAppPath = repo->backend.tempFile("app") + "/";
        const QString schema = repo->schema;
        s.onOpen = [schema](DbConnection &c) {
            if (!schema.isEmpty())
                c.exec("set search_path to " + schema);
        };
        return s;
    }
    void TearDown() override { service->dispatcher().WaitForAll(); }
    void registerServer(const QString &locked, int pollEvery)
    {
        repo->insert("Sys_Proc_Svr", {{"iServerCode", 1}, {"sProcSvr", Machine}, {"iThreads", 2}, {"sStatus", "Installed"},
                                      {"sLocked", locked}, {"iPollEvery", pollEvery}});
    }
    void queue(qint64 code, const QString &status, int locked = 0)
    {
        repo->insert("Sys_Jobs_Que", {{"iJobCode", code},      {"iMainCode", 77},  {"iVerNum", 1},
                                      {"sJobType", "Immediate"}, {"sSubmitedBy", "T"}, {"sStatus", status},
                                      {"iLocked", locked},     {"iJobType", 0},     {"iCallerJobCode", 0},
                                      {"sProcSvr", Machine},   {"iJobRunSeq", 1}});
    }
    QStringList jobs() { return repo->rows("select iJobCode, sStatus, iLocked from Sys_Jobs_Que order by iJobCode"); }

    std::unique_ptr<ServerRepo> repo;
    std::unique_ptr<platform::Daemon> daemon;
    std::unique_ptr<TVerantixServer> service;
};

TEST_P(ServiceTest, ServerRowSettings)
{
    struct Case {
        const char *locked;
        int pollEvery;
        int expectedPoll;
        bool picks;
    } cases[] = {{"No", 0, 5, true}, {"No", 3, 5, true}, {"No", 12, 12, true}, {"Yes", 7, 7, false}};
    for (const Case &c : cases) {
        repo->exec("delete from Sys_Proc_Svr");
        repo->exec("delete from Sys_Jobs_Que");
        registerServer(c.locked, c.pollEvery);
        queue(10, "Submitted");
        service->dispatcher().bHoldThreads = true;
        service->RunCycle();  // connects
        service->RunCycle();
        EXPECT_EQ(service->pollEvery(), c.expectedPoll);
        EXPECT_EQ(service->dispatcher().ThreadCount(), c.picks ? 1 : 0) << c.locked;
        EXPECT_EQ(repo->rows("select sStatus, iActiveThreads from Sys_Proc_Svr"),
                  QStringList{c.picks ? "Processing|1" : "Installed|0"});  // a locked server leaves its row
        service->dispatcher().WaitForAll();
    }
}

TEST_P(ServiceTest, UnregisteredServerStops)
{
    service->RunCycle();
    service->RunCycle();
    EXPECT_TRUE(service->ended());
}

// A connection fails the rows this server left running or waiting, but never the jobs its own
// threads still run.
TEST_P(ServiceTest, ConnectionResetsOnlyJobsWithoutAThread)
{
    registerServer("No", 5);
    queue(1, "Submitted");
    queue(2, "Waiting", 1);
    queue(3, "In Progress", 1);
    ASSERT_TRUE(service->ConnectToRepository(0));
    EXPECT_EQ(jobs(), (QStringList{"1|Submitted|0", "2|Error|1", "3|Error|1"}));
    service->dispatcher().bHoldThreads = true;
    service->dispatcher().Preccess_Svc();
    repo->exec("update Sys_Jobs_Que set sStatus='In Progress' where iJobCode=1");
    service->Disconnect();
    ASSERT_TRUE(service->ConnectToRepository(0));
    EXPECT_EQ(jobs(), (QStringList{"1|In Progress|1", "2|Error|1", "3|Error|1"}));
    EXPECT_EQ(service->dispatcher().ThreadCount(), 1);
    EXPECT_EQ(repo->rows("select sStatus, iActiveThreads from Sys_Proc_Svr"), QStringList{"Processing|1"});
}

// One server name, one process: a second service for the same name refuses to run.
TEST_P(ServiceTest, SecondServiceForTheSameNameRefuses)
{
    registerServer("No", 5);
    ASSERT_TRUE(service->ConnectToRepository(0));
    platform::Daemon otherDaemon("VerantixServer", "Verantix Server 2.0", "Verantix Server", {"VerantixSvc", "U"});
    otherDaemon.requestStop();
    TVerantixServer other(otherDaemon);
    TServerSettings s;
    s.iDBType = repo->backend.dbType();
    s.sADOString = repo->backend.connectString();
    s.sMachineName = Machine;
    const QString schema = repo->schema;
    s.onOpen = [schema](DbConnection &c) {
        if (!schema.isEmpty())
            c.exec("set search_path to " + schema);
    };
    other.ServiceStart(s);
    EXPECT_FALSE(other.ConnectToRepository(0));
    EXPECT_TRUE(other.ended());
    EXPECT_NE(otherDaemon.exitCode(), 0);
    // The first one goes on.
    service->RunCycle();
    EXPECT_FALSE(service->ended());
}

// A cycle stamps the server's last poll; a stop suspends the running job as the service's own
// and leaves the row "Stopped"; the next start of the service takes the job up again.
TEST_P(ServiceTest, StopLeavesTheRowStoppedAndTheNextStartResumesTheJob)
{
    registerServer("No", 5);
    queue(1, "Submitted");
    service->dispatcher().bHoldThreads = true;
    service->RunCycle();  // connects
    service->RunCycle();  // starts job 1
    ASSERT_EQ(service->dispatcher().RunningJobs(), QList<qint64>{1});
    EXPECT_EQ(repo->count("Sys_Proc_Svr", "dtLastPoll is not null"), 1);
    service->ServiceStop();
    EXPECT_EQ(repo->rows("select sStatus, iActiveThreads from Sys_Proc_Svr"), QStringList{"Stopped|0"});
    EXPECT_EQ(jobs(), QStringList{"1|Suspended|1"});

    service = std::make_unique<TVerantixServer>(*daemon);
    service->ServiceStart(settings());
    ASSERT_TRUE(service->ConnectToRepository(0));
    EXPECT_EQ(jobs(), QStringList{"1|Suspended|0"});
    EXPECT_EQ(repo->rows("select sStatus, iActiveThreads from Sys_Proc_Svr"), QStringList{"Idle|0"});
}

// A repository created before the servers stamped their polls: the first connection adds the
// column, with the row in use by the connection's own updates, and the cycles stamp it.
TEST_P(ServiceTest, RepositoryWithoutTheLastPollColumnGetsItOnConnect)
{
    repo->exec("alter table Sys_Proc_Svr drop column dtLastPoll");
    registerServer("No", 5);
    service->RunCycle();  // connects
    service->RunCycle();
    EXPECT_EQ(repo->count("Sys_Proc_Svr", "dtLastPoll is not null and sStatus = 'Idle'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
