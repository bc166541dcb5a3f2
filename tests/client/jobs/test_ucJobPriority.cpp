// The priority and affinity dialogs' rules on client installations (SQLite and the PostgreSQL
// test server): the OK checks in their order against real processing-server rows, the fields
// they write, and the CPU mask.
#include "TemplateStoreTestSetup.h"
#include "client/jobs/ucJobPriority.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace tstest;
using vxtest::Backend;

namespace {

class JobPriorityTest : public StoreFixture {
protected:
    void server(const QString &name, int from, int to, const QString &affinity = QString(32, u'0'))
    {
        InsertFilled(repo(), "Sys_Proc_Svr",
                     {{"sProcSvr", name}, {"iFmPriority", from}, {"iToPriority", to}, {"sProcessAffinity", affinity},
                      {"iLocked", 1}});
    }
    TMainState state;
};

TEST_P(JobPriorityTest, OkChecksAndFields)
{
    repo().exec("delete from Sys_Proc_Svr");
    server("SVR_A", 1, 9);
    server("SVR_B", 1, 10);
    struct Case {
        const char *name;
        TPriorityEntry entry;
        QString pinned;
        QString refusal;  // empty: accepted
    };
    TPriorityEntry ten;
    ten.priorityText = "10";
    TPriorityEntry defaults;
    defaults.priorityText = "5";
    defaults.performance = "Normal";
    TPriorityEntry none;
    TPriorityEntry letters = defaults;
    letters.waitTimeText = "ab";
    const Case cases[] = {
        {"defaults", defaults, "", ""},
        {"ten, any server", ten, "", ""},
        {"ten, pinned to the server serving 1 to 9", ten, "SVR_A", "No processing servers have been setup with this priority"},
        {"ten, pinned to the serving server", ten, "SVR_B", ""},
        {"pin differs in letter case", ten, "svr_b", "No processing servers have been setup with this priority"},
        {"no priority", none, "", "Job Priority must be selected!"},
        {"wait time not a number", letters, "", "\"ab\" is Invalid maximum wait time"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state = TMainState();
        state.iJobType = -7;  // written only by an accepted OK
        TJobPriority dialog(*dm, state);
        dialog.Opening();
        EXPECT_EQ(state.sRunType, "Once");
        EXPECT_FALSE(state.bInvokeNextJobWait);
        const auto refusal = dialog.Apply(c.entry, c.pinned);
        EXPECT_EQ(refusal ? refusal->text : QString(), c.refusal);
        EXPECT_TRUE(state.bInvokeNextJobWait);  // the box's state, whatever the checks say
        if (refusal) {
            EXPECT_EQ(state.iJobType, -7);
            continue;
        }
        EXPECT_EQ(state.iJobType, 0);
        EXPECT_EQ(state.iPriority, c.entry.priorityText.toInt());
        EXPECT_EQ(state.iMaxWaitTimeForNextJob, 60);
        EXPECT_EQ(AffinityText(state.JobAffinity), QString(32, u'0'));
    }
    // Only the 1-to-9 server: ten is refused everywhere.
    repo().exec("delete from Sys_Proc_Svr where sProcSvr = 'SVR_B'");
    EXPECT_FALSE(IsPriorityServed(repo(), 10, QString()));
    EXPECT_TRUE(IsPriorityServed(repo(), 9, QStringLiteral("  ").trimmed()));
    TJobPriority dialog(*dm, state);
    dialog.Cancel();
    EXPECT_EQ(state.iJobType, -1);
}

TEST_P(JobPriorityTest, ServerAffinityAndCpuMask)
{
    repo().exec("delete from Sys_Proc_Svr");
    server("PIN", 1, 10, QString(29, u'0') + "101");
    server("SHORT", 1, 10, "101");
    const TAffinity allowed = LoadServerAffinity(repo(), "PIN");
    std::vector<int> cpus;
    for (int n = 0; n < 32; ++n)
        if (CpuSet(allowed, n))
            cpus.push_back(n);
    EXPECT_EQ(cpus, (std::vector<int>{0, 2}));
    EXPECT_EQ(AffinityText(LoadServerAffinity(repo(), "SHORT")), QString(32, u'0'));
    EXPECT_EQ(AffinityText(LoadServerAffinity(repo(), "NONE")), QString(32, u'0'));
    TAffinity job = NoAffinity();
    SetCpu(job, 2, true);
    EXPECT_EQ(AffinityText(job), QString(29, u'0') + "100");
}

INSTANTIATE_TEST_SUITE_P(Backends, JobPriorityTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
