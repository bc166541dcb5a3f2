#include "platform/vxAnsiCodec.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::platform;

TEST(AnsiCodec, RoundTripsEveryDefinedByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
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
    struct Case { QByteArray bytes; QString text; } cases[] = {
        {"\xEF\xBB\xBFZ\xC3\xBCrich", QString::fromUtf8("Zürich")},  // UTF-8 mark dropped
        {"Z\xC3\xBCrich", QString::fromUtf8("Zürich")},              // valid UTF-8
        {"Z\xFCrich", QString::fromUtf8("Zürich")},                   // 8-bit file
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeTextFile(c.bytes), c.text);
    EXPECT_EQ(splitTextLines("a\r\nb\n\nc\n"), QStringList({"a", "b", "", "c"}));
    EXPECT_EQ(splitTextLines(""), QStringList());
}
