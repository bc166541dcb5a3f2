/*
 * Converts between Unicode text and Windows-1252 bytes, then decodes whole text files and splits
 * them into lines. File decoding looks at a leading mark first, then at whether the remaining
 * bytes are valid UTF-8, and otherwise reads them as 8-bit text.
 */
#include "platform/vxAnsiCodec.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::platform;

TEST(AnsiCodec, RoundTripsEveryDefinedByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Windows-1252 leaves a few values, such as 0x81, without a character; they must survive the
    // round trip too, as must the zero byte.
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
}

TEST(AnsiCodec, MapsTheWindowsSpecificRangeAndReplacesTheRest)
{
    struct Case { QString text; QByteArray bytes; } cases[] = {
        {QString::fromUtf8("€"), "\x80"},
        {QString::fromUtf8("Ÿ"), "\x9f"},
        {QString::fromUtf8("é"), "\xe9"},
        {QString::fromUtf8("Ā"), "?"},       // no Windows-1252 form
        {QString::fromUtf8("a€b"), "a\x80" "b"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(toAnsi(c.text), c.bytes) << c.text.toStdString();
    }
    EXPECT_EQ(fromAnsi("\x80"), QString::fromUtf8("€"));
}

TEST(AnsiCodec, DecodesSettingsFilesOfEitherEncoding)
{
    // Validity is judged over the whole content: in the sixth case C3 A9 alone would be é, but the
    // lone E9 at the end makes everything 8-bit, giving Ã©té. The UTF-16 rows state their length
    // because their zero bytes would otherwise end the literal.
    struct Case { QByteArray bytes; QString text; } cases[] = {
        {"\xEF\xBB\xBFZ\xC3\xBCrich", QString::fromUtf8("Zürich")},  // UTF-8 mark dropped
        {"Z\xC3\xBCrich", QString::fromUtf8("Zürich")},              // valid UTF-8
        {"Z\xFCrich", QString::fromUtf8("Zürich")},                   // 8-bit file
        {"", ""},
        // A mark proves nothing about the bytes after it; it is never a character.
        {"\xEF\xBB\xBFZ\xFCrich", QString::fromUtf8("Zürich")},
        {"\xEF\xBB\xBF\xC3\xA9t\xE9", QString::fromUtf8("Ã©té")},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", QChar(0xFEFF) + QString("x")},  // a second mark is a character
        {QByteArray("\xFF\xFEZ\0\xFC\0r\0\xAC\x20", 10), QString::fromUtf8("Zür€")},
        {QByteArray("\xFE\xFF\0Z\0\xFC\0r\x20\xAC", 10), QString::fromUtf8("Zür€")},
        {QByteArray("\xFF\xFE", 2), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeTextFile(c.bytes), c.text) << c.bytes.toHex().constData();
    EXPECT_EQ(splitTextLines("a\r\nb\n\nc\n"), QStringList({"a", "b", "", "c"}));
    EXPECT_EQ(splitTextLines("a\rb\r\rc\r"), QStringList({"a", "b", "", "c"}));
    // CR LF is one break but LF CR is two, so the CR after the first pair yields an empty line.
    EXPECT_EQ(splitTextLines("a\r\n\rb\n\r\nc"), QStringList({"a", "", "b", "", "c"}));
    EXPECT_EQ(splitTextLines(""), QStringList());
}
