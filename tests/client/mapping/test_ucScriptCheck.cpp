// Checking a sequence's script in the script engine with the source columns' test values.
#include "MappingTestSetup.h"
#include "ScriptedPrompter.h"
#include "client/mapping/ucScriptCheck.h"

#include <gtest/gtest.h>

using namespace vx::client;

// These tests run scripts in TScriptCheck with the columns' test values as variables, and look at
// the return value, the message box and the variables left behind. The first two tests work
// without a database. The ScriptCheckLists tests add a repository with one translation list and
// one group, and check that reference data is loaded only when a text names it, and once per check
// object. The scripted prompter must have its answer queued before a call that opens a box.
TEST(ScriptCheck, RunsOnceWithTheTestValuesAndTellsWhatIsWrong)
{
    vxtest::ScriptedPrompter prompter;
    TScriptCheck check(vx::TExpressionOptions{});
    // Each column gives its name, type and test value; the script reads the value under the
    // column's name.
    const QList<TScriptColumn> columns{{"CustName", "STRING", "acme"}, {"Qty", "INTEGER", "3"}};
    const struct {
        const char *script;
        bool passes;
        const char *shown;  // the box's text, or what it begins with
    } cases[] = {
        {"x := Upper(CustName); n := Qty + 1\nEnd.", true, "Executed successfully"},
        {"", true, "Executed successfully"},
        {"x := Upper(CustName);", false, "Scripts terminator \u201C End. \u201D is missing"},
        {"x := NoSuchFunction(CustName) END.", false, "[SCR-1010] [ZIV-1016]"},
    };
    for (const auto &c : cases) {
        // Queued for passing scripts too, since with true as the last argument success is also
        // told in a box.
        prompter.closeNextMessage(TMessageBoxClose::Button);
        EXPECT_EQ(check.ValidateScript(QString::fromUtf8(c.script), columns, true), c.passes) << c.script;
        // Only the beginning is compared, so the rest of an engine message may vary.
        EXPECT_TRUE(prompter.shownTexts().last().startsWith(QString::fromUtf8(c.shown)))
            << c.script << " -> " << prompter.shownTexts().last().toStdString();
    }
    // With false no answer is queued, and the outcome is read from the return value and the
    // variables. A failed run must stop the test here, as the variables would then tell nothing.
    ASSERT_TRUE(check.ValidateScript("x := Upper(CustName) END.", columns, false));
    EXPECT_TRUE(check.Variables().contains("ACME")) << check.Variables().toStdString();
}

TEST(ScriptCheck, TimedRunsReportThreeTimes)
{
    // No connection is passed and the script names no list, which is why the third time below is
    // exactly zero.
    TScriptCheck check(vx::TExpressionOptions{});
    const QStringList lines =
        check.RunTimed("x := Upper(CustName) END.", {{"CustName", "STRING", "acme"}}, 1000).split("\r\n");
    // The lines are indexed next, so a wrong count has to end the test.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Scripts execution time: "));
    EXPECT_TRUE(lines[1].startsWith("Source Columns loading time: "));
    EXPECT_EQ(lines[2], "Reference data loading time: 00:00:00.000");
    // 3723004 ms are 1 hour (3600000), 2 minutes (120000), 3 seconds (3000) and 4 ms.
    EXPECT_EQ(FormatRunTime(3723004), "01:02:03.004");
}

namespace {

// Reference lists in the repository, read by the check when a script names them.
class ScriptCheckLists : public maptest::MappingFixture {
protected:
    vxtest::ScriptedPrompter prompter;

    void SetUp() override
    {
        MappingFixture::SetUp();
        vx::DbConnection &db = repo();
        // The 302 rows go in as one transaction, which spares a commit for each insert on both
        // backends.
        db.beginTransaction();
        maptest::Insert(db, "Sys_Dic_Hdr", {{"iDicCode", 1}, {"sName", "Codes"}});
        maptest::Insert(db, "Sys_Grp_Hdr", {{"iGrpHdrCode", 1}, {"sName", "NUMS"}});
        // 150 entries let a later test tell a full load from a partial one: K150 must translate to
        // V150 and the group must count 150.
        for (int i = 1; i <= 150; ++i) {
            maptest::Insert(db, "Sys_Dic_Det", {{"iDicCode", 1}, {"sSrcValue", QString("K%1").arg(i)},
                                                {"sDestValue", QString("V%1").arg(i)}});
            maptest::Insert(db, "Sys_Grp_Det", {{"iGrpHdrCode", 1}, {"sValue", QString("N%1").arg(i)}});
        }
        db.commit();
    }
};

TEST_P(ScriptCheckLists, ListsLoadOnceWhenTheTextNamesThem)
{
    // ruleTriggers chooses which words ask for a list. GroupItemCount loads the groups for a
    // script but not for a virtual column's rule.
    const struct {
        const char *text;
        bool ruleTriggers;
        bool trans, groups, patterns, locality, street;
    } cases[] = {
        {"x := Upper(CustName) END.", false, false, false, false, false, false},
        {"x := trans(\"Codes\", CustName) END.", false, true, false, false, false, false},
        // Without the double quote the table is a variable's value: nothing to load.
        {"x := Trans(t, CustName) END.", false, false, false, false, false, false},
        {"if (CustName InGroup[\"NUMS\"]) then { x := 1 } END.", false, false, true, false, false, false},
        {"n := GroupItemCount(\"NUMS\") END.", false, false, true, false, false, false},
        // A virtual column's rule asks for the groups only by InGroup, ClassifyString and GetPattern.
        {"GroupItemCount(\"NUMS\")", true, false, false, false, false, false},
        {"ClassifyString(CustName, \"NUMS\")", true, false, true, false, false, false},
        {"x := Regexp_ReplaceTbls(\"P\", CustName) END.", false, false, false, true, false, false},
        {"x := ParseLocalityAddress(CustName) END.", false, false, false, true, true, false},
        {"x := ParseStreetAddress(CustName) END.", false, false, false, true, false, true},
    };
    for (const auto &c : cases) {
        // A check remembers what it has loaded, so each case needs its own; otherwise the flags of
        // earlier cases would still be set.
        TScriptCheck check(vx::TExpressionOptions{}, &repo());
        int loadings = 0;
        // The hook takes over the loading and must call load itself, or no list would be read.
        // Here it also counts the calls.
        check.RunLoading = [&](const TReferenceLoad &load) {
            ++loadings;
            load(repo());
        };
        check.LoadReferenceData(QString::fromUtf8(c.text), c.ruleTriggers);
        // The same call again on purpose: the lists are there by now, so it must not start another
        // loading.
        check.LoadReferenceData(QString::fromUtf8(c.text), c.ruleTriggers);
        const TReferenceDataFlags &f = check.Flags();
        EXPECT_EQ(f.bLoadedTransTable, c.trans) << c.text;
        EXPECT_EQ(f.bLoadedBusGroups, c.groups) << c.text;
        EXPECT_EQ(f.bLoadedPatternGrps, c.patterns) << c.text;
        EXPECT_EQ(f.bLoadedParseAddress, c.locality) << c.text;
        EXPECT_EQ(f.bLoadedParseStreetAddress, c.street) << c.text;
        // Several lists still make one loading: ParseLocalityAddress needs patterns and locality
        // data and counts 1. The condition can leave out locality and street, because in these
        // cases they come only together with the patterns.
        EXPECT_EQ(loadings, (c.trans || c.groups || c.patterns) ? 1 : 0) << c.text;
    }
}

TEST_P(ScriptCheckLists, ScriptsAndTimedRunsReadTheListsTheyName)
{
    TScriptCheck check(vx::TExpressionOptions{}, &repo());
    // K150 is the last entry written, so its translation is found only if the whole list was
    // loaded.
    const QList<TScriptColumn> columns{{"Code", "STRING", "K150"}};
    prompter.closeNextMessage(TMessageBoxClose::Button);
    ASSERT_TRUE(check.ValidateScript("x := trans(\"Codes\", Code); n := GroupItemCount(\"NUMS\") END.", columns, true))
        << prompter.shownTexts().last().toStdString();
    // Variables come out with their names in upper case, so the script's x is looked for as X.
    EXPECT_TRUE(check.Variables().contains("X = V150")) << check.Variables().toStdString();
    EXPECT_TRUE(check.Variables().contains("N = 150")) << check.Variables().toStdString();

    // A timed run: a virtual column coded before the column it reads, evaluated from its rule,
    // whose groups the run loads on its own engine.
    TScriptCheck timed(vx::TExpressionOptions{}, &repo());
    // Shout reads CustName but stands before it. Taking the columns strictly in list order would
    // evaluate the rule before "acme" is set, and X would not begin with ACME.
    const QList<TScriptColumn> virtualFirst{{"Shout", "STRING", "", "Upper(CustName) || ClassifyString(\"N1\", \"NUMS\")", true},
                                            {"CustName", "STRING", "acme"}};
    const QStringList lines = timed.RunTimed("x := Shout END.", virtualFirst, 60).split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith("Reference data loading time: "));
    // The script text names no list; the groups are asked for only by the rule of Shout. Nothing
    // asks for translations, so their flag stays false.
    EXPECT_TRUE(timed.Flags().bLoadedBusGroups);
    EXPECT_FALSE(timed.Flags().bLoadedTransTable);
    // Only the start of the value is compared, as the rule appends the result of ClassifyString to
    // it.
    EXPECT_TRUE(timed.Variables().contains("X = ACME")) << timed.Variables().toStdString();
    EXPECT_TRUE(prompter.scriptDone());
}

INSTANTIATE_TEST_SUITE_P(Backends, ScriptCheckLists, ::testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres),
                         vxtest::BackendName);

} // namespace
