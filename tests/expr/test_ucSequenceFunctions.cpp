// Key sequences drawn by rules: one counter per name in any case, setsequence( creating and
// resetting, and many engines on many threads drawing from one counter without a duplicate.
#include "../common/DbTestBackends.h"

#include "common/ucSequence.h"
#include "expr/ucEngineTables.h"
#include "expr/ucExprErrors.h"
#include "common/vxSqlDialect.h"
#include "common/vxSqlStatement.h"
#include "expr/ucSequenceFunctions.h"
#include "expr/ucUniCodeExpression.h"

#include <QSet>
#include <thread>

using namespace vx;
using vxtest::Backend;

namespace {

class SequenceRules : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        backend = std::make_unique<vxtest::DbBackend>(GetParam());
        conn = backend->open();
        conn->exec(QStringLiteral(
            "create table USER_SEQUENCES (SEQUENCE_NAME varchar(50) primary key, SEQUENCE_ID numeric(15))"));
    }
    static QString run(TExpression &e, const QString &text)
    {
        bool isNull = false;
        return e.ExecExpression(text, isNull);
    }
    std::unique_ptr<vxtest::DbBackend> backend;
    std::unique_ptr<DbConnection> conn;
};

TEST_P(SequenceRules, NamesAndSetSequence)
{
    TExpression e;
    e.Tables().SetSequenceConnection(conn.get());
    EXPECT_EQ(run(e, QStringLiteral("getnextsequence(\"abc\")")), QStringLiteral("1"));
    EXPECT_EQ(run(e, QStringLiteral("getnextsequence(\"ABC\")")), QStringLiteral("2"));
    EXPECT_EQ(run(e, QStringLiteral("getcurrentsequence(\"Abc\")")), QStringLiteral("2"));

    EXPECT_EQ(run(e, QStringLiteral("setsequence(\"Doc\", 12.7)")), QStringLiteral("12"));
    EXPECT_EQ(run(e, QStringLiteral("getnextsequence(\"doc\")")), QStringLiteral("13"));
    EXPECT_EQ(run(e, QStringLiteral("setsequence(\"DOC\", 100)")), QStringLiteral("100"));
    EXPECT_EQ(run(e, QStringLiteral("getnextsequence(\"doc\")")), QStringLiteral("101"));

    // A new engine's setsequence( resets the stored row.
    TExpression other;
    other.Tables().SetSequenceConnection(conn.get());
    EXPECT_EQ(run(other, QStringLiteral("setsequence(\"abc\", 500)")), QStringLiteral("500"));
    EXPECT_EQ(run(other, QStringLiteral("getnextsequence(\"ABC\")")), QStringLiteral("501"));

    // Names in any case are one counter, case mapped as the next function stores a name (ß is SS).
    TExpression job;
    job.iJobID = 7;
    job.Tables().SetSequenceConnection(conn.get());
    EXPECT_EQ(run(job, QString::fromUtf8("getnextsequence(\"STRASSE\")")), QStringLiteral("1"));
    EXPECT_EQ(run(job, QString::fromUtf8("getcurrentcombsequence(\"stra\u00dfe\", \"0\")")), QStringLiteral("71"));
    EXPECT_EQ(run(job, QString::fromUtf8("getnextsequence(\"z\u00e4hler\")")), QStringLiteral("1"));
    EXPECT_EQ(run(job, QString::fromUtf8("getnextcombsequence(\"Z\u00c4HLER\", \"0\")")), QStringLiteral("72"));

    TExpression unconnected;
    try {
        run(unconnected, QStringLiteral("setsequence(\"x\", 1)"));
        FAIL();
    } catch (const EExprError &ex) {
        EXPECT_EQ(ex.code(), 1060);
    }
}

TEST_P(SequenceRules, ThreadsDrawDistinctNumbers)
{
    constexpr int kThreads = 8;
    constexpr int kDraws = 10000;
    std::vector<QStringList> drawn(kThreads);
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            try {
                auto c = backend->open();
                TExpression e;
                e.Tables().SetSequenceConnection(c.get());
                for (int i = 0; i < kDraws; ++i)
                    drawn[t].append(run(e, QStringLiteral("getnextsequence(\"keys\")")));
            } catch (const EVxError &ex) {
                failures[t] = ex.message().toStdString();
            }
        });
    for (auto &th : threads)
        th.join();
    QSet<QString> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], std::string());
        EXPECT_EQ(drawn[t].size(), kDraws);
        for (const QString &v : drawn[t])
            all.insert(v);
    }
    EXPECT_EQ(all.size(), kThreads * kDraws);
}

// A job's check-point keeps its counters' names in SysResumeJobsSeq, 50 characters wide in the
// delivered SQL Server and Oracle schemas and 100 (as User_Sequences) elsewhere: a rule's first
// draw from a longer name is refused there, with the name and the limit.
TEST(SequenceNames, LongerThanTheCheckPointKeepsAreRefusedOnTheDeliveredSchemas)
{
    struct Case {
        int dbType;
        int length;
        bool refused;
    };
    const Case cases[] = {{0, 50, false}, {0, 51, true},  {1, 51, true},   {4, 100, true},
                          {1, 50, false}, {5, 100, false}, {6, 100, false}, {5, 51, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.dbType << ", " << c.length << " characters");
        const QString name(c.length, QLatin1Char('N'));
        try {
            CheckCheckPointCounterName(SqlDialect::forType(c.dbType), name);
            EXPECT_FALSE(c.refused);
        } catch (const EVxError &e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(e.message(), "The key counter name \"" + name
                                       + "\" is longer than the 50 characters a job's check-point keeps on this "
                                         "repository (SysResumeJobsSeq.sSequenceName)");
        }
    }
}

// A job's check-point keeps two rows of its own beside its counters' (how many rows of each log a
// stop left written): no rule draws a counter of either name, in any case, by any function, and no
// counter row is made for it.
TEST_P(SequenceRules, TheCheckPointsOwnNamesAreNoCounters)
{
    const QString rules[] = {
        "getnextsequence(\"<Sys_Rejected rows logged>\")",
        "getcurrentsequence(\"<sys_db_rejected rows logged>\")",
        "getnextcombsequence(\"<Sys_Rejected rows logged>\", \"000\")",
        "getcurrentcombsequence(\"<SYS_DB_REJECTED ROWS LOGGED>\", \"000\")",
        "setsequence(\"<Sys_Rejected Rows Logged>\", 5)",
    };
    for (const QString &rule : rules) {
        SCOPED_TRACE(rule.toStdString());
        TExpression e;
        e.Tables().SetSequenceConnection(conn.get());
        try {
            run(e, rule);
            ADD_FAILURE() << "drawn";
        } catch (const EVxError &error) {
            EXPECT_TRUE(error.message().contains("is kept by a job's check-point for itself")) << error.what();
        }
    }
    SqlStatement q(*conn);
    q.setSql("select count(*) from USER_SEQUENCES");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SequenceRules, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
