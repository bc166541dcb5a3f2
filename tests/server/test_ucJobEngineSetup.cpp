// The rule engine set up outside a job: the item limit of the reference lists, and rules that
// need reference lists evaluating as in a job's own engine. On SQLite and PostgreSQL.
#include "ServerTestRepo.h"
#include "server/ZREngineThd.h"
#include "expr/ucJobEngineSetup.h"
#include "expr/ucUniCodeExpression.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Every test gets a fresh repository on the backend given as its parameter, seeded with one filled
// group, one group without items, a three-entry dictionary and a pattern group.
class JobEngineSetupTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        repo = std::make_unique<ServerRepo>(GetParam());
        repo->insert("Sys_Grp_Hdr", {{"iGrpHdrCode", 1}, {"sName", "FRUIT"}});
        // This group has a header row and no detail rows, so a test can tell a list that is known
        // but empty from one that was not loaded.
        repo->insert("Sys_Grp_Hdr", {{"iGrpHdrCode", 2}, {"sName", "EMPTY"}});
        for (const char *item : {"APPLE", "PEAR", "PLUM"})
            repo->insert("Sys_Grp_Det", {{"iGrpHdrCode", 1}, {"sValue", item}});
        repo->insert("Sys_Dic_Hdr", {{"iDicCode", 1}, {"sName", "States"}});
        for (auto [src, dest] : {std::pair{"NSW", "New South Wales"}, {"VIC", "Victoria"}, {"QLD", "Queensland"}})
            repo->insert("Sys_Dic_Det", {{"iDicCode", 1}, {"sSrcValue", src}, {"sDestValue", dest}});
        // Stored out of order: the items count in iSeqNo order.
        repo->insert("Sys_Pattrn_Grp", {{"iPattrnCode", 4}, {"sName", "Digits"}});
        // Each pattern is replaced by its own sequence number, so the output shows which patterns
        // ran: with all three loaded, "abc" becomes "123".
        for (auto [seq, pattern] : {std::pair{3, "c"}, {1, "a"}, {2, "b"}})
            repo->insert("Sys_Pattrn_Det", {{"iPattrnCode", 4}, {"iSeqNo", seq}, {"sPattrnValue", pattern},
                                            {"sReplaceValue", QString::number(seq)}, {"iTerminate", 0}});
    }

    // Builds an engine without a job: the engine config is read over the repository's main
    // connection, and the lists are then loaded over the same one. An itemLimit of 0 means no
    // limit.
    std::unique_ptr<TExpression> preparedEngine(int itemLimit)
    {
        DbConnection &db = repo->dm->Main();
        TJobEngineSetup setup;
        setup.engineConfig = ReadEngineSettings(db).sEngineConfig;
        auto engine = CreateJobEngine(db, setup);
        LoadReferenceLists(*engine, db, itemLimit);
        return engine;
    }

    // Drops the null flag, so a null result can be told from other results only by its text.
    static QString eval(TExpression &e, const QString &rule)
    {
        bool isNull = false;
        return e.ExecExpression(rule, isNull);
    }

    std::unique_ptr<ServerRepo> repo;
};

} // namespace

TEST_P(JobEngineSetupTest, ItemLimitCutsEveryListButKeepsItsName)
{
    // With limit 2 the patterns with iSeqNo 1 and 2 remain, so "abc" gives "12c". Had the limit
    // followed insertion order (3, 1, 2), limit 1 would give "ab3" instead of "1bc".
    struct Case {
        int limit;
        int fruit;             // items of the group
        int translated;        // of the three states
        const char *patterned; // the first `limit` patterns in sequence order
    } cases[] = {{0, 3, 3, "123"}, {2, 2, 2, "12c"}, {1, 1, 1, "1bc"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        auto engine = preparedEngine(c.limit);
        // ASSERT leaves the test here if the group is missing, because the next check dereferences
        // the pointer.
        ASSERT_TRUE(engine->Groups().Items("FRUIT"));
        EXPECT_EQ(engine->Groups().Items("FRUIT")->size(), c.fruit);
        EXPECT_TRUE(engine->Groups().Exists("EMPTY"));
        int translated = 0;
        // A state cut from the dictionary is expected to translate to an empty string. Only the
        // number of hits is compared, so the test does not depend on which entries the limit
        // keeps.
        for (const char *state : {"NSW", "VIC", "QLD"})
            translated += eval(*engine, QString("trans(\"States\", \"%1\")").arg(state)).isEmpty() ? 0 : 1;
        EXPECT_EQ(translated, c.translated);
        EXPECT_EQ(eval(*engine, "regexp_replacetbl(\"Digits\", \"abc\", 1)"), c.patterned);
    }
}

// The rule editor's engine and a job's engine (the engine thread's own preparation) give one
// answer for each rule that reads a reference list.
TEST_P(JobEngineSetupTest, PreparedEngineEvaluatesAsInAJob)
{
    TEngineJob job;
    job.wsPath = repo->backend.tempFile("app") + "/";
    job.iJobCode = 77;
    job.iMainCode = 1;
    job.iVerNum = 1;
    const QString schema = repo->schema;
    auto dm = std::make_unique<Tdm_Main>(repo->backend.dbType(), repo->backend.connectString(), false,
                                         [schema](DbConnection &c) {
                                             // The thread's data module has its own connection,
                                             // which must be pointed at the schema holding the
                                             // seeded rows. An empty schema name skips this.
                                             if (!schema.isEmpty())
                                                 c.exec("set search_path to " + schema);
                                         });
    ZREngineThd thread(job, std::move(dm));
    // The preparation is called directly on the test's own thread, after connecting; the engine
    // thread itself is not started here.
    thread.DataModule()->ConnectToDB();
    thread.PrepareJob();
    auto prepared = preparedEngine(0);

    // The "cab" rule shows that replacement follows the text, giving "312", while lower-case
    // "plum" and [fruit] must still match the upper-case stored names.
    struct Case {
        const char *rule, *result;
    } cases[] = {
        {"trans(\"States\", \"VIC\")", "Victoria"},
        {"regexp_replacetbl(\"Digits\", \"cab\", 1)", "312"},
        {"\"plum\" ingroup [fruit]", "1"},
        {"\"leek\" ingroup [\"FRUIT\", \"EMPTY\"]", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(eval(*thread.Expression(), c.rule), c.result);
        EXPECT_EQ(eval(*prepared, c.rule), c.result);
    }
    // The loop uses only EXPECT checks, so this release is reached even when a rule gives a wrong
    // answer.
    thread.FreeJobResources();
}

INSTANTIATE_TEST_SUITE_P(Backends, JobEngineSetupTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
