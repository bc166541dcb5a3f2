/*
 * Checks the masking code at two levels: first Shuffle and GetMaskedGroupItemIndex called
 * directly, then the rule functions that reach them through the engine. An index computed from a
 * value, a key and a group's size picks the replacement item, so equal input must keep giving
 * equal output. The fixture's group has ten items, which lets the direct results for a count of 10
 * be matched to item names.
 */
#include "FnTestEngine.h"
#include "expr/ucFnMask.h"

using vxtest::FnTest;
using namespace vx;

namespace {

TEST(Masking, ShuffleKeepsCharactersInAFixedOrder)
{
    // The expected orders are fixed: the key alone decides where the characters go, and a negative
    // key is valid too.
    const struct {
        int key;
        const char *expected;
    } cases[] = {{7, "CGEBAFDH"}, {12, "GEBAFCDH"}, {-3, "GCEBFADH"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Shuffle(QStringLiteral("ABCDEFGH"), c.key), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(Shuffle(QString(), 7), QString());
    // Keys at the ends of the 32-bit range wrap instead of overflowing.
    EXPECT_EQ(Shuffle(QStringLiteral("ABCDEFGH"), INT32_MAX).size(), 8);
    // Just the length is checked at these extremes, so no particular order is promised for them.
    EXPECT_EQ(Shuffle(QStringLiteral("ABCDEFGH"), INT32_MIN).size(), 8);
}

TEST(Masking, MaskedIndex)
{
    const struct {
        const char *value;
        int key;
        int count;
        int expected;
    } cases[] = {
        {"NORTH", 7, 10, 5}, {"SOUTH", 123, 10, 9}, {"EAST", 20, 10, 5}, {"AB", 9, 50, 9},
        {"X", 7, 10, 9}, {"", 7, 10, 9}, {"AB", 7, 0, 0},
        {"NXXXH", 7, 10, 5},  // only the first and last characters count
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const auto index = GetMaskedGroupItemIndex(QString::fromLatin1(c.value), c.key, c.count);
        // This must stop the test when there is no index, because reading an empty optional on the
        // next line is undefined.
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(*index, c.expected);
    }
    // Numbers whose computation divides by zero have no index.
    for (int key : {-1, 0, 1})
        EXPECT_FALSE(GetMaskedGroupItemIndex(QStringLiteral("NORTH"), key, 10).has_value()) << key;
    // Which keys fail depends on the count: 7 has no index among 5 items but gives index 5 among
    // 10.
    for (int key = 5; key <= 7; ++key)
        EXPECT_FALSE(GetMaskedGroupItemIndex(QStringLiteral("NORTH"), key, 5).has_value()) << key;
    EXPECT_TRUE(GetMaskedGroupItemIndex(QStringLiteral("NORTH"), 8, 5).has_value());
    // Products that wrap to the least 32-bit number still give an index within the group.
    for (int key : {INT32_MIN, INT32_MIN + 1, INT32_MAX, 1 << 30}) {
        // The first and last characters are the smallest and largest UTF-16 code units, which
        // pushes the products to their extremes. Having no index is an accepted outcome here; one
        // outside the group is not.
        const auto index = GetMaskedGroupItemIndex(QString(QChar(0)) + QChar(0xFFFF), key, 1000);
        if (index)
            EXPECT_TRUE(*index >= 0 && *index < 1000) << key;
    }
}

class MaskFunctions : public FnTest {
protected:
    MaskFunctions()
    {
        // The order of the items matters, because indexes count from 0: index 5 is Fay and index 9
        // is Jon.
        engine.AddGroup(QStringLiteral("NAMES"));
        for (const char *item : {"Ann", "Bob", "Cid", "Dee", "Eve", "Fay", "Gus", "Hal", "Ida", "Jon"})
            engine.AddGroupItem(QStringLiteral("NAMES"), QString::fromLatin1(item));
        engine.AddGroup(QStringLiteral("EMPTY"));
    }
};

TEST_F(MaskFunctions, RuleFunctions)
{
    expectResults({
        {"shuffle(\"ABCDEFGH\", 7)", "CGEBAFDH"}, {"shuffle(\"\", 7)", ""},
        {"getmaskedgroupitem(\"NORTH\", \"names\", 7)", "Fay"},
        {"getmaskedgroupitem(\"N\", \"NAMES\", 7)", "Jon"},
        {"getmaskedgroupitem(\"NORTH\", \"EMPTY\", 7)", ""},
    });
    // An unknown group and a key that yields no index are reported with the same code, 1058.
    expectErrors({{"getmaskedgroupitem(\"NORTH\", \"NOPE\", 7)", 1058},
                  {"getmaskedgroupitem(\"NORTH\", \"NAMES\", 1)", 1058},
                  {"shuffle(\"AB\", \"x\")", 1000}});
}

} // namespace
