/*
 * Tests the rule functions that work on the engine's own state: variables, nested evaluation, item
 * groups and GUIDs. The fixture loads the groups before a test body runs, and the rules then refer
 * to them by name. Several tests look at the engine after a call, because the returned text alone
 * would not show what the call changed. Random results are checked by their form or by the set of
 * values seen.
 */
#include "FnTestEngine.h"

#include <QRegularExpression>
#include <set>

using vxtest::FnTest;

namespace {

class ServiceFunctions : public FnTest {
protected:
    ServiceFunctions()
    {
        // Groups of three, two, one and no items give the tests a range to index, a choice to draw
        // from, a forced result and an empty case.
        engine.AddGroup(QStringLiteral("THREE"));
        for (const char *item : {"One", "Two", "Three"})
            engine.AddGroupItem(QStringLiteral("THREE"), QString::fromLatin1(item));
        engine.AddGroup(QStringLiteral("SINGLE"));
        engine.AddGroupItem(QStringLiteral("SINGLE"), QStringLiteral("Only"));
        engine.AddGroup(QStringLiteral("PAIR"));
        engine.AddGroupItem(QStringLiteral("PAIR"), QStringLiteral("A"));
        engine.AddGroupItem(QStringLiteral("PAIR"), QStringLiteral("B"));
        engine.AddGroup(QStringLiteral("EMPTY"));
    }
};

TEST_F(ServiceFunctions, Variables)
{
    // A quoted name is plain text, so asking for an unknown variable is no error and the rest of
    // the rule still runs.
    EXPECT_EQ(run("existvar(\"ABC\") | \"-\" | \"x\""), QStringLiteral("0-x"));
    EXPECT_FALSE(engine.ErrorState());
    // The bare unknown name is caught, and the rest of the call is empty.
    EXPECT_EQ(run("\"x\" | existvar(ABC)"), QStringLiteral("0"));
    EXPECT_TRUE(engine.ErrorState());
    set("X", QStringLiteral("1"));
    EXPECT_EQ(run("existvar(\"x\")"), QStringLiteral("1"));
    // The result tells whether there was something to remove, so the second call on the same name
    // gives 0.
    EXPECT_EQ(run("freevar(\"X\")"), QStringLiteral("1"));
    EXPECT_FALSE(engine.VarObj().Exists(QStringLiteral("X")));
    EXPECT_EQ(run("freevar(\"X\")"), QStringLiteral("0"));
}

TEST_F(ServiceFunctions, EvalNumericAndGlobals)
{
    // eval( drops an enclosing pair of square brackets. In numeric( blanks are removed and the
    // comma becomes the decimal point, so " 1 234,5 " gives 1234.5.
    expectResults({
        {"eval(\"[ 1 + 2 ]\")", "3"}, {"eval(\" 2 * 4 \")", "8"},
        {"numeric(\" 1 234,5 \")", "1234.5"}, {"numeric(\"007\")", "7"},
        {"setglobalvar(\"G1\", \" v \")", "v"},
    });
    run("eval(\"Y := 5\")");
    // The evaluated text runs against the same variables as the calling rule, so what it assigns
    // is still there afterwards.
    EXPECT_TRUE(engine.VarObj().Exists(QStringLiteral("Y")));
    expectErrors({{"numeric(\"1.234,5\")", 1000}, {"setglobalvar(\"G\")", 1025}});
}

TEST_F(ServiceFunctions, Groups)
{
    // Items count from 1, and a position outside the group gives an empty text, not an error.
    expectResults({
        {"getgroupitem(\"three\", 1)", "One"}, {"getgroupitem(\"THREE\", 3)", "Three"},
        {"getgroupitem(\"THREE\", 0)", ""}, {"getgroupitem(\"THREE\", 4)", ""},
        {"groupitemcount(\"three\")", "3"}, {"groupitemcount(\"EMPTY\")", "0"},
        {"setphraselength(3)", "3"},
        {"getrandgroupitem(\"single\")", "Only"}, {"getrandgroupitem(\"EMPTY\")", ""},
    });
    EXPECT_EQ(engine.iSearchWordCount, 3);
    QString message;
    EXPECT_EQ(errorCode("groupitemcount(\"NOPE\")", &message), 1057);
    EXPECT_EQ(message, QStringLiteral("[ZIV-1057]   Invalid group name: NOPE\r\n"));
    expectErrors({{"getgroupitem(\"NOPE\", 1)", 1058}, {"getrandgroupitem(\"NOPE\")", 1058},
                  {"getgroupitem(\"THREE\")", 1025}});
    // With two items, the chance that 100 draws miss one of them is negligible, and comparing
    // whole sets also rules out any other value.
    std::set<QString> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(run("getrandgroupitem(\"PAIR\")"));
    EXPECT_EQ(seen, (std::set<QString>{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(ServiceFunctions, Guid)
{
    const QString plain = run("getguid(0)");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(plain).hasMatch()) << plain.toStdString();
    const QString dashed = run("getguid(1)");
    // The length must hold before the characters below are read by position. The list counts from
    // 1, hence the pos - 1.
    ASSERT_EQ(dashed.size(), 36);
    for (int pos : {9, 14, 19, 24})
        EXPECT_EQ(dashed[pos - 1], u'-');
    EXPECT_NE(run("getguid(1)"), dashed);
    EXPECT_EQ(dashed, dashed.toUpper());
}

} // namespace
