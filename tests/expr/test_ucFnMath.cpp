/*
 * Runs numeric rules through the engine and compares their text, so rounding and number formatting
 * are tested along with the arithmetic. The first fixture covers trigonometry, rounding,
 * aggregates, random numbers and a counter variable; the second covers number bases, bit
 * operations and the format function. Many cases pin down what happens outside the normal range,
 * where a function may limit the argument, return an empty text, hand back its input or raise an
 * error.
 */
#include "FnTestEngine.h"
#include "expr/ucFnMath.h"
#include "platform/vxError.h"

#include <set>

using vxtest::FnTest;

namespace {

class MathFunctions : public FnTest {};

TEST_F(MathFunctions, Trigonometry)
{
    // Angles are in degrees in both directions. cos(90) has to come out as a plain 0, although the
    // cosine of a floating-point half pi is not exactly zero.
    expectResults({
        {"sin(30)", "0.5"}, {"cos(90)", "0"}, {"tan(45)", "1"}, {"ctan(45)", "1"},
        {"arctan(1)", "45"}, {"arcctan(1)", "45"}, {"arcctan(0)", "90"}, {"arcsin(1)", "90"},
        {"arccos(1)", "0"}, {"sh(0)", "0"}, {"ch(0)", "1"}, {"th(0)", "0"},
        {"ziv(0)", "1"}, {"ln(1)", "0"}, {"sqrt(16)", "4"}, {"abs(-2.5)", "2.5"},
    });
    QString message;
    EXPECT_EQ(errorCode("tan(90)", &message), 1026);
    EXPECT_EQ(message, QStringLiteral("[ZIV-1026]   Invalid function input: tan(90)\r\n"));
    // Poles are told apart by code: tan( at 90 and 270 and ctan( at 90 give 1026, while ctan(0)
    // gives 1046 like the other domain errors.
    expectErrors({{"tan(270)", 1026}, {"ctan(90)", 1026}, {"ctan(0)", 1046}, {"sqrt(-1)", 1046},
                  {"ln(-1)", 1046}, {"ln(0)", 1046}, {"arcsin(2)", 1046}, {"cth(0)", 1046}, {"sin(\"x\")", 1000}});
}

TEST_F(MathFunctions, SignRoundingAndParts)
{
    // The band that sign( treats as zero is wider below zero: -0.00000005 still gives 0, but
    // 0.00000002 already gives 1. The second argument of round( is the power of ten to round to,
    // so 2 means hundreds and -2 means two decimals. Ties go to the even digit: 2.5 gives 2 and
    // 3.5 gives 4.
    expectResults({
        {"sign(0.000000005)", "0"}, {"sign(-0.00000005)", "0"}, {"sign(0.00000002)", "1"},
        {"sign(-0.0000002)", "-1"},
        {"heaviside(0)", "1"}, {"h(-1)", "0"},
        {"frac(-2.75)", "-0.75"}, {"trunc(-2.75)", "-2"}, {"trunc(2.75)", "2"},
        {"round(2.5, 0)", "2"}, {"round(-2.5, 0)", "-2"}, {"round(3.5, 0)", "4"}, {"round(2.75, (-1))", "2.8"},
        {"round(2.25, (-1))", "2.2"}, {"round(7, (-2))", "7"}, {"round(1234, 2)", "1200"},
        // The rounded whole number is scaled back in the engine's precision, not in a double.
        {"round(1234567.891, (-2))", "1234567.89"}, {"round(123456.7, (-2))", "123456.7"},
        {"round(-98765432.105, (-2))", "-98765432.1"}, {"round(0.000123456, (-8))", "0.00012346"},
        {"round(123456789012345678, 5)", "123456789012300000"},
    });
    expectErrors({{"round(1, 21)", 1046}, {"round(1, (-21))", 1046}});
}

TEST_F(MathFunctions, Aggregates)
{
    // Two aggregates in one rule must not mix their values: 3 + 6 gives 9.
    expectResults({
        {"maxval(3, 10, 7)", "10"}, {"minval(3, (-10), 7)", "-10"}, {"avgval(1, 2)", "1.5"},
        {"sumval(1, 2, 3, 4, 5, 6, 7)", "28"},  // more than five values
        {"maxval(\" 4 \")", "4"},
        {"sumval(1, 2) + maxval(5, 6)", "9"},
    });
    expectErrors({{"sumval(1, \"x\")", 1000}});
}

TEST_F(MathFunctions, BasesTestsAndCounter)
{
    // A base outside the range is limited, so numbase( treats 1 as 2 and 99 as 16. The unchecked
    // digits of "19" in base 2 give 1 * 2 + 9 = 11. The upper bound of random( is left out, so
    // random(1, 2) can only be 1.
    expectResults({
        {"numbase(255, 16)", "FF"}, {"numbase(5, 1)", "101"}, {"numbase(0, 2)", "0"}, {"numbase(255, 99)", "FF"},
        {"basenum(\"FF\", 16)", "255"}, {"basenum(\"0\", 10)", ""}, {"basenum(\"00ff\", 16)", "255"},
        {"basenum(\"G\", 16)", ""}, {"basenum(\"19\", 2)", "11"},  // digits are not checked against the base
        {"tonumber(\"00123abc\")", "123"}, {"tonumber(\"0.5\")", ".5"},
        {"isinteger(\" 12\")", "1"}, {"isinteger(\"$FF\")", "1"}, {"isinteger(\"1.5\")", "0"},
        {"isinteger(\"99999999999\")", "0"},
        {"isfloat(\"1.5e3\")", "1"}, {"isfloat(\"1,5\")", "0"},
        {"inrange(5, 1, 10)", "1"}, {"inrange(11, 1, 10)", "0"}, {"inrange(\"abc\", 1, 10)", "0"},
        {"random(1, 2)", "1"}, {"random(5, 5)", "5"}, {"random(2, 1)", "1"},
        {"soundexcompare(\"Robert\", \"Rupert\", 4)", "0"},
    });
    expectErrors({{"inrange(\"5,5\", 1, 10)", 1000}, {"random(1.5, 3)", 1046}, {"numbase(-5, 2)", 1000},
                  {"numbase(1)", 1025}});

    set("N", QStringLiteral("41"));
    EXPECT_EQ(run("inc(\"N\", 1)"), QStringLiteral("42"));
    // Both variables start with the opposite of the expected outcome, so the checks below pass
    // only if GetVariable sets them. They also show that inc( stores the new value instead of just
    // returning it.
    bool isNull = true;
    vx::TFieldType type = vx::ftUnknown;
    EXPECT_EQ(engine.GetVariable(QStringLiteral("N"), isNull, type), QStringLiteral("42"));
    EXPECT_EQ(type, vx::ftInteger);
    EXPECT_FALSE(isNull);
    EXPECT_EQ(errorCode("inc(\"NOSUCH\", 1)"), 1000);
}

TEST_F(MathFunctions, RandomValuesDifferWithinOneTick)
{
    // One generator seeded once: quick successive calls spread over the range.
    std::set<QString> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(run("random(0, 1000000)"));
    // About 0.02 repeats are expected among 200 draws from a million values, so the limit of 190
    // leaves ample room for chance. A generator seeded again from the clock on each call would
    // fall far below it.
    EXPECT_GT(seen.size(), 190u);
}

class NumberBaseFunctions : public FnTest {};

TEST_F(NumberBaseFunctions, Conversions)
{
    // Zero is an empty text for dectohex( and dectobin( but "0" for radix(. Input that radix(
    // cannot convert, such as a bad digit or base 37, comes back unchanged. hextostr( wants whole
    // pairs of digits, while hextoascii( turns a last single digit into a character of its own:
    // "414" gives 41 and 4.
    expectResults({
        {"dectohex(255)", "FF"}, {"dectohex(0)", ""}, {"dectohex(\"1x\")", ""},
        {"dectobin(5)", "101"}, {"dectobin(0)", ""},
        {"hextobin(\"A\")", "1010"}, {"bintodec(1010)", "10"},
        {"hextodec(\"ff\")", "255"}, {"hextostr(\"4142\")", "AB"}, {"hextostr(\"4\")", ""},
        {"hextostr(\"4G\")", ""}, {"hextoascii(\"414\")", "A\x04"}, {"asciitohex(\"AB\")", "4142"},
        {"radix(\"FF\", 16, 2)", "11111111"}, {"radix(7, 10, 2)", "00000111"}, {"radix(\"G1\", 16, 10)", "G1"},
        {"radix(\"ff\", 16, 10)", "255"}, {"radix(\"0\", 10, 2)", "0"}, {"radix(\"12\", 10, 37)", "12"},
        {"radix(\"12\", (-10), 16)", "-C"},
        {"tohex(171)", "AB"}, {"tohex(1179647, \":\")", "11:FF"}, {"tohex(1179647, \"\")", "11FF"},
        {"tohex(1, 2, 3)", ""},
    });
    expectErrors({{"hextodec(\"fg\")", 1046}, {"hextobin(\"g\")", 1046}, {"hextoascii(\"zz\")", 1046},
                  {"dectobin(-5)", 1000}, {"dectobin(\"x\")", 1000}, {"radix(1, 2)", 1038}});
}

TEST_F(NumberBaseFunctions, Bits)
{
    // Bits count from 1 at the low end and positions are limited to 1 to 8, so bit(128, 99) reads
    // bit 8. The bitwise( function works on 32 bits: a shift by 33 acts as a shift by 1, and shr
    // fills with zeros, so -1 shifted by 28 leaves 15.
    expectResults({
        {"bit(5, 1)", "1"}, {"bit(5, 2)", "0"}, {"bit(128, 99)", "1"}, {"bit(1, 0)", "1"},
        {"shr(128, 7)", "00000001"}, {"shr(128, 8)", "00000000"}, {"shl(1, 3)", "00001000"},
        {"lo(171)", "1011"}, {"hi(171)", "1010"},
        {"bitwise(12, \"AND\", 10)", "8"}, {"bitwise(1, \"shl\", 33)", "2"}, {"bitwise(12, \"or\", 3)", "15"},
        {"bitwise(12, \"xor\", 10)", "6"}, {"bitwise((-1), \"shr\", 28)", "15"}, {"bitwise(1, \"shl\", 31)", "-2147483648"},
    });
    QString message;
    EXPECT_EQ(errorCode("bitwise(1, \"nand\", 2)", &message), 1001);
    EXPECT_EQ(message, QStringLiteral("[ZIV-1001]   Invalid bitwise operator: nand\r\n"));
    expectErrors({{"shr(128, (-1))", 1000}, {"shl(1, (-3))", 1000}});
}

TEST_F(NumberBaseFunctions, FormatChecksEverySpecifier)
{
    // The result comes back inside single quotes. An index such as %0: names the value to use,
    // which lets one value fill two specifiers: 7 appears first plain and then padded to five
    // places.
    expectResults({
        {"format(\"%d\", 5)", "'5'"}, {"format(\"%d-%0:5d\", 7)", "'7-    7'"}, {"format(\"%x\", 255)", "'FF'"},
        {"format(\"%.2f\", 3.14159)", "'3.14'"}, {"format(\"n=%s\", \"ab\")", "'n=ab'"},
        {"format(\"100%%\", 1)", "'100%'"},
    });
    // The specifier must fit the single value; anything else is the formatting error 1046.
    expectErrors({
        {"format(\"%d %s\", 5)", 1046}, {"format(\"%5d\", 5)", 1046}, {"format(\"%s %s\", \"a\")", 1046}, {"format(\"%d %d\", 5)", 1046},
        {"format(\"%1:d\", 5)", 1046}, {"format(\"%n\", \"x\")", 1000}, {"format(\"%s%0:99999s\", \"a\")", 1046}, {"format(\"%s%0:-3s\", \"a\")", 0},
        {"format(\"%p\", 1)", 1046}, {"format(\"%*d\", 1)", 1046}, {"format(\"%\", 1)", 1046},
        {"format(\"%d\", 1.5)", 0},
    });
}

} // namespace
