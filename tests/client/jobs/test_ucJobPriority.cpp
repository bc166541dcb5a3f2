// The priority and affinity dialogs' rules on client installations (SQLite and the PostgreSQL
// test server): the OK checks in their order against real processing-server rows, the fields
// they write, and the CPU mask.
#include "TemplateStoreTestSetup.h"
#include "client/jobs/ucJobPriority.h"
#include "client/jobs/ucParamPrompts.h"
#include "common/ucDBRoutines.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace tstest;
using vxtest::Backend;

namespace {

class JobPriorityTest : public StoreFixture {
protected:
    // Both ends of the range count: a server with 1 to 9 serves 9 and not 10. The default mask has
    // 32 zeros, so it names no CPU.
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
    // Rows already in the table could serve priority 10 and hide a refusal.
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
    // Copied from an accepted entry, so the wait time is the one thing left to refuse.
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
        // An empty result means accepted and turns into empty text, so one comparison covers both
        // outcomes.
        EXPECT_EQ(refusal ? refusal->text : QString(), c.refusal);
        EXPECT_TRUE(state.bInvokeNextJobWait);  // the box's state, whatever the checks say
        if (refusal) {
            EXPECT_EQ(state.iJobType, -7);
            continue;
        }
        EXPECT_EQ(state.iJobType, 0);
        EXPECT_EQ(state.iPriority, c.entry.priorityText.toInt());
        // The accepted entries leave the wait time as constructed, which gives 60.
        EXPECT_EQ(state.iMaxWaitTimeForNextJob, 60);
        EXPECT_EQ(AffinityText(state.JobAffinity), QString(32, u'0'));
    }
    // Only the 1-to-9 server: ten is refused everywhere.
    repo().exec("delete from Sys_Proc_Svr where sProcSvr = 'SVR_B'");
    EXPECT_FALSE(IsPriorityServed(repo(), 10, QString()));
    EXPECT_TRUE(IsPriorityServed(repo(), 9, QStringLiteral("  ").trimmed()));
    TJobPriority dialog(*dm, state);
    // The last case above was refused and left -7 in iJobType, so the -1 is Cancel's own.
    dialog.Cancel();
    EXPECT_EQ(state.iJobType, -1);
}

TEST_P(JobPriorityTest, ServerAffinityAndCpuMask)
{
    repo().exec("delete from Sys_Proc_Svr");
    // The text is read from its right end, CPU 0 last: 29 zeros and 101 make 32 characters with
    // CPUs 0 and 2 set.
    server("PIN", 1, 10, QString(29, u'0') + "101");
    // Three characters instead of 32: the mask loads as all zeros, the same as for a server that
    // has no row.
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

// 30 December 1899 is day zero of TDateTime, so a value on that date carries a time alone, and
// with the default hour and minute it is zero, midnight.
TDateTime At(int y, int m, int d, int h = 0, int n = 0)
{
    return QDateTimeToDateTime(QDateTime(QDate(y, m, d), QTime(h, n)));
}

// The prompts' value texts as the processing server reads them: SQL parameters by
// SetQueryParamValue with the template's formats, procedure parameters by
// ExecStoredProcWithParams with the suite's settings (a real procedure on PostgreSQL).
TEST_P(JobPriorityTest, ServerReadsThePromptValuesBack)
{
    TSubmitHandOver h;
    // The list's B_FROM_DAY and H_AT_TIME appear in the statements as :FROM_DAY and :AT_TIME,
    // without the first two characters.
    h.sParamListName = "B_FROM_DAY,H_AT_TIME";
    h.sParamListType = "DATE,TIME";
    h.sSrcSqlQry = "select :FROM_DAY as d";
    h.sSqlHeader = "select :AT_TIME as t";
    h.sSrcDateFmtParam = "dd/mm/yyyy";
    h.sSrcTimeFmtParam = "hh:nn:ss";
    const TPromptResult sql =
        TParamPrompt(TPromptKind::Sql, h).Submit({{"", At(2024, 7, 1)}, {"", At(1899, 12, 30, 6, 30)}});
    // The split below is indexed at 0 and 1, so a wrong text must end the test here.
    ASSERT_EQ(sql.values, "01/07/2024|06:30:00");
    const QStringList parts = sql.values.split('|');
    SqlStatement q(repo());
    q.setSql("select :FROM_DAY as d, :AT_TIME as t");
    // Values are read with the same formats they were written with. Under dd/mm/yyyy, 01/07/2024
    // is 1 July; month first would make it 7 January.
    SetQueryParamValue(q, "FROM_DAY", "DATE", parts[0], "", h.sSrcDateFmtParam, h.sSrcTimeFmtParam);
    SetQueryParamValue(q, "AT_TIME", "TIME", parts[1], "", h.sSrcDateFmtParam, h.sSrcTimeFmtParam);
    EXPECT_TRUE(q.paramValue(u"FROM_DAY").toString().startsWith("2024-07-01 00:00:00"));
    // Only the end of the time value is compared, which leaves its date part open.
    EXPECT_TRUE(q.paramValue(u"AT_TIME").toString().endsWith("06:30:00.000"));

    // A template whose source format is "yyyy-mm-dd": the procedure's values are still written
    // in the suite's settings, which the server reads them with; midnight is the date alone.
    TSubmitHandOver proc;
    proc.sProcParamsNames = "P_FROM,P_TO";
    proc.sProcParamsTypes = "DATE_TIME,DATE_TIME";
    // These formats differ from the expected text: with them the first value would begin with 2024
    // and the second would end in 06:30 without seconds.
    proc.sSrcDateFmtParam = "yyyy-mm-dd";
    proc.sSrcTimeFmtParam = "hh:nn";
    const TPromptResult r = TParamPrompt(TPromptKind::Procedure, proc)
                                .Submit({{"", At(2024, 7, 1), At(1899, 12, 30)}, {"", At(2024, 7, 2), At(1899, 12, 30, 6, 30)}});
    ASSERT_EQ(r.values, "01/07/2024|02/07/2024 06:30:00");
    if (GetParam() != Backend::Postgres)
        return;  // SQLite has no stored procedures
    // Clears what a run stopped before the drops at the end may have left; create table would fail
    // on it.
    repo().exec("drop table if exists vx_proc_seen");
    repo().exec("create table vx_proc_seen (p_from timestamp, p_to timestamp)");
    repo().exec("create or replace procedure vx_proc(p_from timestamp, p_to timestamp) language sql "
                "as $$ insert into vx_proc_seen values (p_from, p_to) $$");
    SqlStatement call(repo());
    // Names, types and values line up by position, so the split must give one value per parameter.
    ExecStoredProcWithParams(call, "vx_proc", {"P_FROM", "P_TO"}, {"DATE_TIME", "DATE_TIME"}, r.values.split('|'));
    const TRowSet seen = Rows(repo(), "select * from vx_proc_seen");
    ASSERT_EQ(seen.RecordCount(), 1);
    // The first text was a date alone and comes back as midnight of that day.
    EXPECT_EQ(seen.Value("p_from").toDateTime(), QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
    EXPECT_EQ(seen.Value("p_to").toDateTime(), QDateTime(QDate(2024, 7, 2), QTime(6, 30)));
    repo().exec("drop procedure vx_proc(timestamp, timestamp)");
    repo().exec("drop table vx_proc_seen");
}

INSTANTIATE_TEST_SUITE_P(Backends, JobPriorityTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
