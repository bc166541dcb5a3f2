/*
 * Checks how rule numbers are read from text, printed, cut to whole numbers and read back without
 * printing. The first three tests compare fixed tables of values, with edge cases such as signed
 * zero, exact halves and overflow. The last one runs generated values through printing and parsing
 * and demands the same result from the direct conversion, so it depends on the behaviour the
 * earlier tests pin down.
 */
#include "expr/ucExprErrors.h"
#include "expr/ucExprNumbers.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vx;

TEST(ExprNumbersTest, ReadsTheRuleNumberSyntax)
{
    // Too small and too large are treated differently: 1e-5000 reads as 0, but 1e5000 is refused.
    // Spaces around a number are allowed, a tab is not.
    struct Case { const char *text; bool ok; long double value; } cases[] = {
        {"3", true, 3}, {"  -2.5  ", true, -2.5L}, {".5", true, 0.5L}, {"5.", true, 5},
        {"+7", true, 7}, {"1e3", true, 1000}, {"1E-2", true, 0.01L}, {"007", true, 7},
        {"0.1", true, 0.1L}, {"123456789012345678901234", true, 123456789012345678901234.0L},
        {"1e-5000", true, 0},
        {"", false, 0}, {" ", false, 0}, {"1,5", false, 0}, {"1e", false, 0}, {"1e+", false, 0},
        {"abc", false, 0}, {"1 2", false, 0}, {"-", false, 0}, {".", false, 0}, {"\t1", false, 0},
        {"1e5000", false, 0}, {"0x10", false, 0},
        {"0", true, 0}, {"9", true, 9}, {"1", true, 1}, {"x", false, 0}, {"+", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value no case expects, so a parser that reports success without storing a
        // result is caught, even where 0 is expected.
        TExprNumber v = -99;
        EXPECT_EQ(TryParseExprNumber(QString::fromLatin1(c.text), v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    TExprNumber zero = -1;
    ASSERT_TRUE(TryParseExprNumber(u"0", zero));
    // Negative zero compares equal to zero, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(zero));
    EXPECT_FALSE(TryParseExprNumber(u"\u0663", zero));  // a digit of another script
}

TEST(ExprNumbersTest, PrintsTwelveDecimalsWithoutNoise)
{
    // 1/8192 is exactly 0.0001220703125, one digit too many; rounding its final 5 away from zero
    // gives ...313, where rounding to even would give ...312.
    struct Case { long double value; const char *text; } cases[] = {
        {3, "3"}, {0.5L, "0.5"}, {1.0L / 3, "0.333333333333"}, {2.0L / 3, "0.666666666667"},
        {0.1L + 0.2L, "0.3"}, {-1e-13L, "0"}, {-0.0L, "0"}, {-2.5L, "-2.5"},
        {1.0L / 8192, "0.000122070313"},          // an exact half rounds away from zero
        {123456.1L, "123456.1"}, {12345678.1L, "12345678.1"},
        {1e17L + 1, "100000000000000001"}, {1e20L, "100000000000000000000"},
        {-1234567890123.25L, "-1234567890123.25"},
        {0.0000000000004L, "0"}, {999999.9999999999999L, "1000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExprNumberToText(c.value), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(ExprNumberToText(4.9999999999995e-7L), QStringLiteral("0.0000005"));
}

TEST(ExprNumbersTest, WholeNumbersAndIntegerTexts)
{
    // Fractions are cut towards zero, so 2.5 gives 2 and -1.5 gives -1, but a value a hair short
    // of a whole number, such as 2.9999999, counts as that number.
    struct Case { long double value; int32_t expected; } cases[] = {
        {2.9999999L, 3}, {2.5L, 2}, {-1.5L, -1}, {-2.99999999L, -3}, {0, 0},
        {4294967297.0L, 1},  // wraps to 32 bits
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExprNumberToInt32(c.value), c.expected) << double(c.value);
    EXPECT_THROW(ExprNumberToInt32(1e30L), EExprRuntimeFault);
    EXPECT_EQ(ExprIntegerText(12345), QStringLiteral("12345"));
    EXPECT_EQ(ExprIntegerText(1.75), QStringLiteral("1"));
    EXPECT_EQ(ExprIntegerText(1e20), QStringLiteral("1E20"));
}

TEST(ExprNumbersTest, ReadBackEqualsReadingThePrintedText)
{
    // Operators read other operators' results without printing them; that must give exactly
    // what reading the printed text gives, halves and long fractions included.
    std::mt19937_64 rng(7);
    // The four kinds of value take turns: quotients with long fractions, 53-bit integers scaled by
    // powers of two with either sign, thousandths plus 0.0005, and multiples of 1/8192, whose odd
    // ones have a 5 as thirteenth decimal and so hit the exact half.
    for (int i = 0; i < 200000; ++i) {
        TExprNumber v;
        switch (i % 4) {
        case 0: v = TExprNumber(rng() % 2000000000) / TExprNumber(1 + rng() % 100000); break;
        case 1: v = std::ldexp(TExprNumber(rng() >> 11), -int(rng() % 90)) * ((rng() & 1) ? 1 : -1); break;
        case 2: v = TExprNumber(int64_t(rng() % 100000000000LL)) / 1000 + 0.0005L; break;
        default: v = TExprNumber(rng() % 1000000) / 8192; break;
        }
        const QString text = ExprNumberToText(v);
        TExprNumber read = 0;
        ASSERT_TRUE(TryParseExprNumber(text, read)) << qPrintable(text);
        // Compares exactly, without a tolerance, since a difference in the last bit would already
        // break the equivalence.
        ASSERT_EQ(ExprNumberReadBack(v), read) << qPrintable(text);
    }
}
