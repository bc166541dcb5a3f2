// Translation tables and pattern tables through the rule language: "%NULL%" in both directions,
// first entry wins, the order of pattern entries with their terminate flags, and the list form
// of regexp_replacetbls(.
#include "expr/ucEngineTables.h"
#include "expr/ucExprErrors.h"
#include "expr/ucUniCodeExpression.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

class LookupRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEngineTables &t = engine.Tables();
        t.AddDictionary(QStringLiteral("States"));
        t.AddDicItem(QStringLiteral("states"), QStringLiteral("NSW"), QStringLiteral("New South Wales"));
        t.AddDicItem(QStringLiteral("STATES"), QStringLiteral("nsw"), QStringLiteral("second entry"));
        t.AddDicItem(QStringLiteral("States"), QStringLiteral("%NULL%"), QStringLiteral("Unknown"));
        t.AddDicItem(QStringLiteral("States"), QStringLiteral("XX"), QStringLiteral("%NULL%"));
        t.AddDicItem(QStringLiteral("States"), QStringLiteral("a=b"), QStringLiteral("c"));
        t.AddDictionary(QStringLiteral("Plain"));
        t.AddDictionary(QStringLiteral("plain"));  // an existing table is not added twice

        t.AddPatternsTable(QStringLiteral("Stop"));
        t.AddPatternItem(QStringLiteral("Stop"), QStringLiteral("St\\b"), QStringLiteral("Street"), 1);
        t.AddPatternItem(QStringLiteral("Stop"), QStringLiteral("Rd\\b"), QStringLiteral("Road"), 0);
        t.AddPatternsTable(QStringLiteral("Dup"));
        t.AddPatternItem(QStringLiteral("Dup"), QStringLiteral("a"), QStringLiteral("1"), 0);
        t.AddPatternItem(QStringLiteral("Dup"), QStringLiteral("b"), QStringLiteral("2"), 0);
        t.AddPatternItem(QStringLiteral("Dup"), QStringLiteral("A"), QStringLiteral("3"), 0);  // uses "1"
        t.AddPatternsTable(QStringLiteral("Eq"));
        t.AddPatternItem(QStringLiteral("Eq"), QStringLiteral("x=y"), QStringLiteral("z"), 0);  // pattern "x"
        t.AddPatternsTable(QStringLiteral("Upper"));
        t.AddPatternItem(QStringLiteral("Upper"), QStringLiteral("1"), QStringLiteral("one"), 0);
    }
    QString run(const QString &text)
    {
        bool isNull = false;
        return engine.ExecExpression(text, isNull);
    }
    TExpression engine;
};

TEST_F(LookupRules, Translation)
{
    struct Case {
        const char *rule, *result;
    } cases[] = {
        {"trans(\"states\", \"Nsw\")", "New South Wales"},  // first entry wins, any case
        {"trans(\"States\", \"\")", "Unknown"},             // empty input maps through %NULL%
        {"trans(\"Plain\", \"\")", ""},                     // no %NULL% entry
        {"trans(\"States\", \"XX\")", ""},                  // value %NULL% maps to empty
        {"trans(\"States\", \"XX\", \"1\")", ""},           // keep does not bring %NULL% back
        {"trans(\"States\", \"QLD\")", ""},
        {"trans(\"States\", \"QLD\", \"1\")", "QLD"},
        {"trans(\"States\", \"QLD\", \"2\")", ""},
        {"trans(\"Plain\", \"\", \"1\")", ""},              // kept item %NULL% is empty again
        {"trans(\"States\", \"a\")", "b=c"},                // the item ends at its first "="
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.rule)), QString::fromUtf8(c.result)) << c.rule;
}

TEST_F(LookupRules, PatternTables)
{
    struct Case {
        const char *rule, *result;
    } cases[] = {
        {"regexp_replacetbl(\"Stop\", \"1 Main St, Hill Rd\", 1)", "1 Main Street, Hill Rd"},  // terminated
        {"regexp_replacetbl(\"Stop\", \"Hill Rd\", 1)", "Hill Road"},  // flag 1 without change goes on
        {"regexp_replacetbl(\"Dup\", \"aAb\", 1)", "112"},  // the "A" entry replaces with "1", not "3"
        {"regexp_replacetbl(\"Dup\", \"aAb\", 0)", "112"},
        {"regexp_replacetbl(\"Eq\", \"xyz\", 1)", "y=zyz"},
        {"regexp_replacetbls(\" \"\"Dup\"\" , \"\"Upper\"\" \", \"ab\", 1)", "one2"},
        {"regexp_replacetbls(\"Dup,Upper\", \"ab\", 1)", "one2"},
        {"regexp_replacetbls(\"Dup Upper\", \"ab\", 1)", "one2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.rule)), QString::fromUtf8(c.result)) << c.rule;
}

TEST_F(LookupRules, UnknownTablesAndBadPatterns)
{
    struct Case {
        const char *rule;
        int code;
    } cases[] = {
        {"trans(\"Nope\", \"x\")", 1045},
        {"regexp_replacetbl(\"Nope\", \"x\", 1)", 1049},
        {"regexp_replacetbls(\"Dup, Nope\", \"x\", 1)", 1049},
    };
    for (const Case &c : cases) {
        try {
            run(QString::fromUtf8(c.rule));
            ADD_FAILURE() << c.rule;
        } catch (const EExprError &e) {
            EXPECT_EQ(e.code(), c.code) << c.rule;
        }
    }
    TEngineTables &t = engine.Tables();
    EXPECT_THROW(t.AddDicItem(QStringLiteral("Nope"), QStringLiteral("a"), QStringLiteral("b")), EExprError);
    EXPECT_THROW(t.AddPatternItem(QStringLiteral("Nope"), QStringLiteral("a"), QStringLiteral("b"), 0), EExprError);
    // A pattern table compiles when a rule first uses it: a bad pattern loads, and fails the
    // rules that use its table (whichever entry the text would reach), not those that do not.
    t.AddPatternsTable(QStringLiteral("Bad"));
    EXPECT_NO_THROW(t.AddPatternItem(QStringLiteral("Bad"), QStringLiteral("x"), QStringLiteral("y"), 1));
    EXPECT_NO_THROW(t.AddPatternItem(QStringLiteral("Bad"), QStringLiteral("(x"), QStringLiteral("b"), 0));
    EXPECT_EQ(run(QStringLiteral("regexp_replacetbl(\"Dup\", \"ab\", 1)")), QStringLiteral("12"));
    EXPECT_THROW(run(QStringLiteral("regexp_replacetbl(\"Bad\", \"x\", 1)")), EExprError);
    EXPECT_THROW(run(QStringLiteral("regexp_replacetbl(\"Bad\", \"x\", 0)")), EExprError);
    t.DeletePattern(QStringLiteral("DUP"));
    t.DeletePattern(QStringLiteral("never there"));
    EXPECT_THROW(run(QStringLiteral("regexp_replacetbl(\"Dup\", \"x\", 1)")), EExprError);
}

} // namespace
