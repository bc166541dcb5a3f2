// RTF text helpers: characters above 127 as \uN?, escaping of plain values, and the plain text
// of stored rich text.
#include "client/foundation/ucRtfText.h"

#include <TestSupport.h>

using namespace vx::client;

namespace {

TEST(RtfText, UnicodeEscapes)
{
    struct Case {
        QString text;
        const char *expected;
    };
    const Case cases[] = {
        {"plain {ascii} \\par", "plain {ascii} \\par"},
        {QString::fromUtf8("é"), "\\u233?"},
        {QString::fromUtf8("ß"), "\\u223?"},
        {QString(QChar(0x2013)), "\\u8211?"},
        // above 32767 the value is signed
        {QString(QChar(0xFFFD)), "\\u-3?"},
        {QString(QChar(0x8000)), "\\u-32768?"},
        // outside the BMP: one escape per surrogate
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?"},
        {QString::fromUtf8("a\u00A0b"), "a\\u160?b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(RtfUnicode(c.text), QLatin1String(c.expected));
    }
}

TEST(RtfText, EscapeBackslashFirstThenBraces)
{
    EXPECT_EQ(RtfEscape("a\\b {x} \\{"), "a\\\\b \\{x\\} \\\\\\{");
    EXPECT_EQ(RtfEscape("plain"), "plain");
}

TEST(RtfText, PlainTextOfRichText)
{
    struct Case {
        const char *rtf;
        QString expected;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
         "\\viewkind4\\uc1\\pard\\f0\\fs20 Hello \\b bold\\b0\\par World\\par\n}",
         "Hello bold\r\nWorld"},
        {"{\\rtf1 caf\\'e9 \\u8211? \\u233\\'e9 x}", QString::fromUtf8("café – é x")},
        {"{\\rtf1 a\\tab b\\line c \\{d\\} e\\\\f}", "a\tb\r\nc {d} e\\f"},
        {"{\\rtf1 {\\*\\generator Riched20;}{\\info{\\title T}}text{\\pict\\pngblip 0011}}", "text"},
        // the word processors' typographic quotes and spaces are characters of the text
        {"{\\rtf1 it\\rquote s \\lquote a\\rquote  \\ldblquote b\\rdblquote\\enspace c\\emspace d}",
         QString::fromUtf8("it’s ‘a’ “b”\u2002c\u2003d")},
        {"not rich text", "not rich text"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(RtfToPlainText(QString::fromLatin1(c.rtf)), c.expected);
    }
}

} // namespace
