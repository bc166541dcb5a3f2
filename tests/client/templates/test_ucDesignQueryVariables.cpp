// A design-time query's system and global variables, run for real on SQLite and PostgreSQL: the
// test values arrive as the literals they stand for, a quote in a description included.
#include "DbTestBackends.h"
#include "client/templates/ucDesignQueryVariables.h"
#include "common/ucDateRoutines.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using vxtest::Backend;

namespace {

class DesignQueryVariablesTest : public testing::TestWithParam<Backend> {
protected:
    vxtest::DbBackend backend{GetParam()};
    // Declared after backend because members are built in order and destroyed in reverse: the
    // connection is opened from a live backend and goes away before it. GoogleTest builds a new
    // fixture for each test, so each one opens its own.
    std::unique_ptr<DbConnection> conn = backend.open();
};

TEST_P(DesignQueryVariablesTest, SystemVariablesBecomeQuotedTestValues)
{
    TDesignQueryValues v;
    v.sSrcDateFmt = "yyyy-mm-dd";
    v.sSrcTimeFmt = "hh:nn:ss";
    v.iCurrentCounter = 42;
    v.sDescription = "O'Brien's; load -- nightly";
    v.sIncFieldLastValue = "17";
    v.now = EncodeDate(2022, 2, 28) + 0.5;  // noon
    SqlStatement q(*conn);
    // The names stand without quotes, so each replacement has to bring its own. @_SysDate is also
    // the start of @_SYSDATETIME when case is ignored; replacing the shorter name first would
    // leave a stray TIME behind.
    q.setSql("select @_description as d, @_SYSDATETIME as dt, @_SysDate as dd, @_SYSTIME as t, "
             "@_RUN_COUNTER as c, @_REC_COUNT as r, @_JOBID as j, @_INC_FLD_VAL as i");
    EXPECT_TRUE(BindDumySystemVariables(q, v));
    q.exec();
    ASSERT_TRUE(q.next());
    // The date-time is the two formats applied to now and joined by a space. The record count and
    // job id are not set above and come out as 0.
    const char *expected[] = {"O'Brien's; load -- nightly", "2022-02-28 12:00:00", "2022-02-28", "12:00:00",
                              "42", "0", "0", "17"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(q.value(i).toString(), QString(expected[i])) << i;
}

TEST_P(DesignQueryVariablesTest, TheIncrementalFieldParameterIsBoundByItsType)
{
    conn->exec("create table Orders (id integer, note varchar(20))");
    conn->exec("insert into Orders values (5, 'old'), (20, 'new')");
    TDesignQueryValues v;
    v.sSrcDateFmt = "dd/mm/yyyy";
    v.sSrcTimeFmt = "hh:nn:ss";
    // 10 lies between the ids 5 and 20, so one row passes; in text order '5' would sort after '10'
    // as well.
    v.sIncFieldLastValue = "10";
    v.sIncFieldType = "INTEGER";
    SqlStatement q(*conn);
    // The colons inside the quoted '::x' are plain text and must not be taken for a parameter.
    q.setSql("select note from Orders where id > :_INC_FLD_VAL and note <> '::x'");
    BindDumySystemVariables(q, v);
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "new");
    EXPECT_FALSE(q.next());
}

TEST_P(DesignQueryVariablesTest, GlobalVariablesArePutInAsTheyStand)
{
    SqlStatement q(*conn);
    // #TOP# becomes a bare 41, so the sum gives 42, while the quotes around #region# are the
    // query's own. Names match in either letter case.
    q.setSql("select #TOP# + 1 as a, '#region#' as b");
    BindGlobalVariables(q, {"#top#=41", "#REGION#=north"});
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 42);
    EXPECT_EQ(q.value(1).toString(), "north");
}

INSTANTIATE_TEST_SUITE_P(Backends, DesignQueryVariablesTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
