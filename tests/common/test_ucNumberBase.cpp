/*
 * Pins how numbers are turned into text and back: which texts pass as integers or floats, and how
 * values are written and read in other bases, as bits and as character codes. The larger tests run
 * a table of inputs and stream the input into the failure message, so a failing row names itself.
 * Bad input is reported differently by different functions, and the expected values fix which way
 * belongs to which: false, an empty text, -1, an error position or EConvertError. The tests share
 * no state and can run in any order.
 */
#include "common/ucNumberBase.h"
#include "platform/vxError.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx;

TEST(NumberTests, IntegerAndUnsignedTexts)
{
    // A sign alone rules out the unsigned form: "+5" is an integer text but not an unsigned one.
    // Hex texts obey the signed 32-bit range too, so "$80000000" is refused and not wrapped to a
    // negative number.
    struct Case { const char *text; bool isInt; bool isUnsigned; } cases[] = {
        {"5", true, true},
        {"-5", true, false},
        {"+5", true, false},
        {"  42", true, true},
        {"5 ", false, false},          // nothing may follow
        {"$1F", true, true},
        {"x1f", true, true},
        {"X1F", true, true},
        {"0x1F", true, true},
        {"-0X1f", true, false},
        {"$", false, false},
        {"0x", false, false},
        {"", false, false},
        {" ", false, false},
        {"-", false, false},
        {"1.0", false, false},
        {"2147483647", true, true},
        {"2147483648", false, false},
        {"-2147483648", true, false},
        {"-2147483649", false, false},
        {"$7FFFFFFF", true, true},
        {"$80000000", false, false},
        {"99999999999999999999", false, false},
        {"1-", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsIntText(QString::fromLatin1(c.text)), c.isInt) << c.text;
        EXPECT_EQ(IsUnsignedIntText(QString::fromLatin1(c.text)), c.isUnsigned) << c.text;
    }
    int32_t v = 7;
    // The sign stands before the hex prefix: "-$10" is minus 0x10, which is -16.
    EXPECT_TRUE(TryParseIntText(u"-$10", v));
    EXPECT_EQ(v, -16);
    // The lowest value has no positive counterpart in 32 bits, so a parser that negated an int32_t
    // at the end would overflow here.
    EXPECT_TRUE(TryParseIntText(u"-2147483648", v));
    EXPECT_EQ(v, std::numeric_limits<int32_t>::min());
    // Set back to a known value, so the last check shows that a refused text leaves the output as
    // it was.
    v = 7;
    EXPECT_FALSE(TryParseIntText(u"abc", v));
    EXPECT_EQ(v, 7);
}

TEST(NumberTests, FloatTexts)
{
    // One side of the dot needs a digit, so ".5" and "5." pass and "." fails. An exponent needs a
    // digit as well. Blanks are accepted in front but not behind.
    struct Case { const char *text; bool ok; } cases[] = {
        {"1", true}, {"-1.5", true}, {"  +2.25e-3", true}, {"1E10", true}, {".5", true},
        {"5.", true}, {"", false}, {".", false}, {"1e", false}, {"1e+", false},
        {"1,5", false}, {"1.5 ", false}, {"e5", false}, {"--1", false}, {"1.2.3", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsFloatText(QString::fromLatin1(c.text)), c.ok) << c.text;
}

TEST(NumberBases, IntToBaseText)
{
    EXPECT_EQ(IntToBaseText(255, 16), u"FF");
    // Zero still needs one digit, because an empty text is the answer to an unsupported base such
    // as 17 or 1.
    EXPECT_EQ(IntToBaseText(0, 2), u"0");
    EXPECT_EQ(IntToBaseText(5, 17), u"");
    EXPECT_EQ(IntToBaseText(5, 1), u"");
    EXPECT_EQ(IntToBaseText(10, 2), u"1010");
    // Negative values appear as their 32-bit two's complement pattern without a sign: 32 ones, or
    // eight F.
    EXPECT_EQ(IntToBaseText(-1, 2), QString(32, QLatin1Char('1')));
    EXPECT_EQ(IntToBaseText(-1, 16), u"FFFFFFFF");
}

TEST(NumberBases, BaseTextToInt)
{
    // -1 is the error result, while an empty text counts as 0. The limit applies to the value and
    // not to the length: 28 characters with leading zeros still give 1.
    struct Case { const char *text; int base; int32_t expected; } cases[] = {
        {"00FF", 16, 255}, {"ff", 16, 255}, {"1G", 16, -1}, {"19", 8, 17}, {"", 10, 0},
        {"000", 2, 0}, {"10", 1, -1}, {"10", 17, -1}, {"7FFFFFFF", 16, 2147483647},
        {"80000000", 16, -1}, {"1 ", 10, -1}, {"0000000000000000000000000001", 10, 1},
        {"100000000000000000000000000000000000000000", 2, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BaseTextToInt(QString::fromLatin1(c.text), c.base), c.expected) << c.text << " base " << c.base;
}

TEST(NumberBases, ConvertNumberBase)
{
    // Binary results are padded to at least eight digits: 5 becomes 00000101, while 511 keeps its
    // nine. A bad character is reported by its index from 0, as in "12" to base 2, and a refused
    // base by the target base. A negative source base puts a minus in front. "1Z" in base 36 is 36
    // + 35 = 71.
    struct Case { const char *text; int from; int to; const char *result; int errorPos; } cases[] = {
        {"A5", 16, 2, "10100101", 0},
        {"a5", 16, 2, "10100101", 0},
        {"5", 10, 2, "00000101", 0},
        {"0", 10, 2, "preset", 0},
        {"", 10, 16, "preset", 0},
        {"12", 2, 10, "preset", 1},
        {"1Z", 36, 10, "71", 0},
        {"255", 10, 16, "FF", 0},
        {"511", 10, 2, "111111111", 0},
        {"5", -10, 2, "-00000101", 0},
        {"5", 10, 37, "preset", 37},
        {"5", 1, 10, "preset", 10},
        {"5", 10, -2, "00000101", 0},
        {"1.5", 10, 2, "preset", 1},
    };
    for (const auto &c : cases) {
        // Rows that expect "preset" back prove that the result was not touched, which also happens
        // for "0" and an empty text without an error.
        QString result = QStringLiteral("preset");
        // No row expects -99, so the position must be written on success too.
        int pos = -99;
        ConvertNumberBase(QString::fromLatin1(c.text), c.from, c.to, result, pos);
        EXPECT_EQ(result, QString::fromLatin1(c.result)) << c.text << " " << c.from << "->" << c.to;
        EXPECT_EQ(pos, c.errorPos) << c.text << " " << c.from << "->" << c.to;
    }
}

TEST(NumberBases, HexToDecText)
{
    EXPECT_EQ(HexToDecText(u""), u"0");
    EXPECT_EQ(HexToDecText(u"ff"), u"255");
    EXPECT_EQ(HexToDecText(u"4142"), u"16706");
    // Sixteen F fill a signed 64-bit value, whose pattern then means -1.
    EXPECT_EQ(HexToDecText(u"FFFFFFFFFFFFFFFF"), u"-1");
    EXPECT_EQ(HexToDecText(u"10000000000000001"), u"1"); // wraps like a 64-bit integer
    for (const char16_t *bad : {u"F F", u"G", u"-1", u"$10"}) {
        try {
            HexToDecText(QString::fromUtf16(bad));
            ADD_FAILURE() << "no error for " << QString::fromUtf16(bad).toStdString();
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), u"Invalid Hex-Number");
        }
    }
}

TEST(NumberBases, BinaryTexts)
{
    EXPECT_EQ(HexToBinaryText(u"a5"), u"10100101");
    EXPECT_EQ(HexToBinaryText(u"0F"), u"00001111");
    EXPECT_EQ(HexToBinaryText(u""), u"");
    EXPECT_THROW(HexToBinaryText(u"1G"), EConvertError);
    EXPECT_EQ(HexToBinText("A5"), QByteArray("10100101"));
    EXPECT_THROW(HexToBinText("z"), EConvertError);

    // Leading zeros are left out, so 0 has no digits at all, unlike IntToBaseText(0, 2), which
    // gives "0".
    EXPECT_EQ(Int64ToBinaryText(0), u"");
    EXPECT_EQ(Int64ToBinaryText(5), u"101");
    EXPECT_EQ(Int64ToBinaryText(int64_t(1) << 40), QStringLiteral("1") + QString(40, QLatin1Char('0')));
    EXPECT_EQ(Int64ToBinaryText(-1), QString(64, QLatin1Char('1')));

    EXPECT_EQ(BinTextToDecText("101"), QByteArray("5"));
    EXPECT_EQ(BinTextToDecText(""), QByteArray("0"));
    EXPECT_EQ(BinTextToDecText("2"), QByteArray("2")); // not rejected: adds its distance from "0"
    EXPECT_EQ(BinTextToDecText(QByteArray(64, '1')), QByteArray("-1"));

    EXPECT_EQ(BinTextToInt64("101"), 5);
    EXPECT_EQ(BinTextToInt64("1x1"), 5); // other characters count as 0
    // A 32-bit intermediate value would turn these 32 ones into -1.
    EXPECT_EQ(BinTextToInt64(QByteArray(32, '1')), 0xFFFFFFFFLL);
    EXPECT_EQ(BinTextToInt64("1" + QByteArray(31, '0')), 0x80000000LL);
}

TEST(BitTexts, BytesNibblesAndShifts)
{
    EXPECT_EQ(ByteToHexText(0x0A), u"0A");
    EXPECT_EQ(ByteToHexText(0xFF), u"FF");
    // Each 16-bit half gives only its low byte: 0xAB12 gives 12 and 0xCD34 gives 34.
    EXPECT_EQ(WordToHexText(0xAB12CD34u, QLatin1Char(':')), u"12:34");
    EXPECT_EQ(LowNibbleBits(0x1A5), u"0101");
    EXPECT_EQ(HighNibbleBits(0x1A5), u"1010");

    // 165 is 10100101. Bits pushed out of the eight are lost, counts of 8 and 12 leave zeros, and
    // a negative count shifts nothing.
    struct Shift { int count; const char *right; const char *left; } shifts[] = {
        {0, "10100101", "10100101"}, {2, "00101001", "10010100"}, {7, "00000001", "10000000"},
        {8, "00000000", "00000000"}, {12, "00000000", "00000000"}, {-3, "10100101", "10100101"},
    };
    for (const auto &s : shifts) {
        EXPECT_EQ(ShiftRightBitText(165, s.count), QString::fromLatin1(s.right)) << s.count;
        EXPECT_EQ(ShiftLeftBitText(165, s.count), QString::fromLatin1(s.left)) << s.count;
    }
    EXPECT_EQ(ShiftRightBitText(0x1A5, 0), u"10100101"); // only the low byte counts

    struct Bit { int pos; const char *bit; } bits[] = {
        {1, "1"}, {2, "0"}, {3, "1"}, {8, "1"}, {0, "1"}, {-5, "1"}, {9, "1"}, {7, "0"},
    };
    for (const auto &b : bits)
        EXPECT_EQ(GetBitText(165, b.pos), QString::fromLatin1(b.bit)) << b.pos;
    EXPECT_EQ(GetBitText(0x100, 9), u"0"); // clamped to bit 8 of the low byte
}

TEST(HexRenderings, CodesAndPairs)
{
    EXPECT_EQ(TextToHexCodes(u"AB"), u"4142");
    EXPECT_EQ(TextToHexCodes(u"\n"), u"0A");
    // Codes up to FF take two digits and higher ones four.
    EXPECT_EQ(TextToHexCodes(u"A\u263A\u00FF\u0100"), u"41263AFF0100");
    EXPECT_EQ(TextToHexCodes(u""), u"");

    EXPECT_EQ(HexCodesToText(u"4142"), u"AB");
    // An odd last digit becomes a character of its own here, while HexPairsToText drops it.
    EXPECT_EQ(HexCodesToText(u"414"), QStringLiteral("A") + QChar(4));
    EXPECT_EQ(HexCodesToText(u"e9"), u"\u00E9");
    EXPECT_THROW(HexCodesToText(u"4G"), EConvertError);

    EXPECT_EQ(HexPairsToText(u"414"), u"A");
    EXPECT_EQ(HexPairsToText(u"4142"), u"AB");
    EXPECT_EQ(HexPairsToText(u"4"), u"");
    // One bad pair empties the whole result, even the valid 41 before it, and nothing is thrown.
    EXPECT_EQ(HexPairsToText(u"41GG"), u"");
}
