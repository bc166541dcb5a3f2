/*
 * Checks TVariables, a store of named texts that each carry a null flag and a field type and sit
 * in numbered slots. Values enter through SetValue or AddLineText and come back through GetValue,
 * which returns the text and writes flag and type into the caller's variables. SlotOf, Capacity
 * and Generation make the slot layout visible, so the tests can pin down when slots are reused,
 * added or change owner. Each test builds its own store, so no state passes between them.
 */
#include "expr/ucVariables.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx;

namespace {
TVariables makeStore() { return TVariables(QStringLiteral("dd/mm/yyyy"), QStringLiteral("hh:nn:ss")); }
} // namespace

TEST(VariablesTest, NamesAreCaseInsensitiveAndNeverPrefixMatched)
{
    TVariables v = makeStore();
    v.SetValue(QStringLiteral("city"), QStringLiteral("A"), false, ftWideString);
    v.SetValue(QStringLiteral("AB"), QStringLiteral("ab"), false, ftWideString);
    // The text "abc" under ftInteger with the null flag set comes back unchanged: the store
    // neither converts the text to its type nor drops it for a null.
    v.SetValue(QStringLiteral("abc"), QStringLiteral("abc"), true, ftInteger);
    bool isNull = true;
    TFieldType type = ftUnknown;
    EXPECT_EQ(v.GetValue(QStringLiteral("CITY"), isNull, type), QStringLiteral("A"));
    EXPECT_FALSE(isNull);
    EXPECT_EQ(type, ftWideString);
    EXPECT_EQ(v.GetValue(QStringLiteral("ab"), isNull, type), QStringLiteral("ab"));
    EXPECT_EQ(v.GetValue(QStringLiteral("ABC"), isNull, type), QStringLiteral("abc"));
    EXPECT_TRUE(isNull);
    EXPECT_EQ(type, ftInteger);
    // "A" is the value of CITY and a prefix of AB and ABC, but not itself a name.
    EXPECT_FALSE(v.Exists(QStringLiteral("A")));

    // An unknown name: empty, not null, field type left as it was.
    isNull = true;
    // No stored variable has ftDate, so finding it afterwards shows that the failed lookup did not
    // write the type.
    type = ftDate;
    EXPECT_EQ(v.GetValue(QStringLiteral("nosuch"), isNull, type), QString());
    EXPECT_FALSE(isNull);
    EXPECT_EQ(type, ftDate);
}

// Slot numbers count from 1. With A, B, C in 1 to 3, deleting C lets D take 3, while deleting B
// leaves a gap and D takes 4. A sole variable is the exception: after deleting A, D still gets 2.
TEST(VariablesTest, SlotsAreReusedOnlyAfterDeletingTheNewest)
{
    struct Case {
        const char *name;
        std::vector<const char *> create;
        const char *remove;
        int expectedSlotOfD;
    } cases[] = {
        {"newest deleted", {"A", "B", "C"}, "C", 3},
        {"middle deleted", {"A", "B", "C"}, "B", 4},
        {"only deleted", {"A"}, "A", 2},
        {"unknown deleted", {"A"}, "Z", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVariables v = makeStore();
        for (const char *n : c.create)
            v.SetValue(QString::fromLatin1(n), QStringLiteral("x"), false, ftWideString);
        v.Delete(QString::fromLatin1(c.remove));
        v.SetValue(QStringLiteral("D"), QStringLiteral("d"), false, ftWideString);
        EXPECT_EQ(v.SlotOf(QStringLiteral("d")), c.expectedSlotOfD);
        EXPECT_FALSE(v.Exists(QString::fromLatin1(c.remove)));
    }
}

TEST(VariablesTest, GrowsTenSlotsAtATimeKeepingValues)
{
    TVariables v = makeStore();
    EXPECT_EQ(v.Capacity(), 0);
    for (int i = 1; i <= 25; ++i) {
        v.SetValue(QStringLiteral("v%1").arg(i), QString::number(i * 7), false, ftWideString);
        // Growth comes one variable before the block is full: nine variables fit in 10 slots, the
        // tenth raises the capacity to 20 and the twentieth to 30.
        EXPECT_EQ(v.Capacity(), i < 10 ? 10 : (i < 20 ? 20 : 30)) << i;
    }
    bool isNull = false;
    TFieldType type = ftUnknown;
    for (int i = 1; i <= 25; ++i)
        EXPECT_EQ(v.GetValue(QStringLiteral("V%1").arg(i), isNull, type), QString::number(i * 7));
    v.Clear();
    EXPECT_EQ(v.Capacity(), 0);
    EXPECT_EQ(v.Count(), 0);
}

TEST(VariablesTest, RenameAndPositions)
{
    TVariables v = makeStore();
    v.SetValue(QStringLiteral("a"), QStringLiteral("1"), false, ftWideString);
    v.SetValue(QStringLiteral("b"), QStringLiteral("2"), false, ftWideString);
    EXPECT_FALSE(v.Rename(QStringLiteral("a"), QStringLiteral("B")));  // target exists
    EXPECT_FALSE(v.Rename(QStringLiteral("x"), QStringLiteral("y")));  // source missing
    // Read after the two refused renames, so only the successful one has to change it.
    const uint64_t generation = v.Generation();
    EXPECT_TRUE(v.Rename(QStringLiteral("a"), QStringLiteral("c")));
    EXPECT_NE(v.Generation(), generation);
    bool isNull = false;
    TFieldType type = ftUnknown;
    EXPECT_EQ(v.GetValue(QStringLiteral("C"), isNull, type), QStringLiteral("1"));
    EXPECT_FALSE(v.Exists(QStringLiteral("a")));
    // The renamed variable keeps its position. Name counts from 0 and gives an empty string
    // outside 0 to Count() - 1.
    EXPECT_EQ(v.Name(0), QStringLiteral("C"));
    EXPECT_EQ(v.Name(1), QStringLiteral("B"));
    EXPECT_EQ(v.Name(v.Count()), QString());
    EXPECT_EQ(v.Name(-1), QString());
}

TEST(VariablesTest, LineTextAndDisplayForms)
{
    TVariables v = makeStore();
    // CR LF, LF and CR all end a line here. The line "y" has no "=" and adds nothing, and "z=a=b"
    // splits at its first "=", leaving "a=b" as the value.
    v.AddLineText(QStringLiteral("x=1\r\ny\nz=a=b\r"));
    EXPECT_EQ(v.Count(), 2);
    bool isNull = true;
    TFieldType type = ftUnknown;
    EXPECT_EQ(v.GetValue(QStringLiteral("z"), isNull, type), QStringLiteral("a=b"));
    EXPECT_FALSE(isNull);
    EXPECT_EQ(type, ftWideString);
    EXPECT_EQ(v.Text(), QStringLiteral("X=1\r\nZ=a=b\r\n"));
    EXPECT_EQ(v.GetAllVarables(), QStringLiteral("X = 1\r\nZ = a=b\r\n"));
}

TEST(VariablesTest, GenerationMarksEveryChangeOfSlotOwner)
{
    TVariables v = makeStore();
    v.SetValue(QStringLiteral("a"), QStringLiteral("1"), false, ftWideString);
    uint64_t g = v.Generation();
    v.SetValue(QStringLiteral("b"), QStringLiteral("2"), false, ftWideString);  // new slots move nothing
    v.SetValue(QStringLiteral("a"), QStringLiteral("3"), false, ftWideString);
    EXPECT_EQ(v.Generation(), g);
    v.Delete(QStringLiteral("b"));
    EXPECT_NE(v.Generation(), g);
    // Taken again so that Clear is measured against the state after Delete. Only a difference is
    // required, not a particular step.
    g = v.Generation();
    v.Clear();
    EXPECT_NE(v.Generation(), g);
}

TEST(VariablesTest, NamesMayHoldSeparatorCharacters)
{
    // The store is keyed by name, so ";" and "=" in a name cannot damage other entries.
    TVariables v = makeStore();
    v.SetValue(QStringLiteral("a;b"), QStringLiteral("1"), false, ftWideString);
    v.SetValue(QStringLiteral("a"), QStringLiteral("2"), false, ftWideString);
    v.SetValue(QStringLiteral("b=c"), QStringLiteral("3"), false, ftWideString);
    bool isNull = false;
    TFieldType type = ftUnknown;
    EXPECT_EQ(v.GetValue(QStringLiteral("A;B"), isNull, type), QStringLiteral("1"));
    EXPECT_EQ(v.GetValue(QStringLiteral("A"), isNull, type), QStringLiteral("2"));
    EXPECT_EQ(v.GetValue(QStringLiteral("B=C"), isNull, type), QStringLiteral("3"));
    v.Delete(QStringLiteral("a;b"));
    EXPECT_EQ(v.GetValue(QStringLiteral("A"), isNull, type), QStringLiteral("2"));
}
