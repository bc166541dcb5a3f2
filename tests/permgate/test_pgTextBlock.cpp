/*
 * Passes text through caller-owned character blocks and numbered messages, checking both the
 * result and the bytes beyond it. Blocks passed by reference carry their capacity as the length of
 * the text already in them, so the tests fill them with spaces before writing.
 */
#include "permgate/pgMessages.h"
#include "permgate/pgTextBlock.h"
#include "platform/vxError.h"

#include <gtest/gtest.h>
#include <TestSupport.h>

#include <cstring>

using namespace vx::permgate;

TEST(TextBlock, AnswersNeverPassTheBlockTheCallerGave)
{
    // The block held 5 characters on entry: at most 5 come back, then the terminator.
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // Five spaces and the terminator take indexes 0 to 5, so the '#' at index 6 is the first byte
    // that must survive.
    std::memcpy(buffer, "     ", 6);
    char *block = buffer;
    EXPECT_TRUE(WriteTextRef(&block, "ADMINISTRATOR"));
    EXPECT_STREQ(buffer, "ADMIN");
    EXPECT_EQ(buffer[6], '#');

    // The extra element is a guard: the terminator has to fit inside kLevelBlockSize.
    char fixed[kLevelBlockSize + 1];
    fixed[kLevelBlockSize] = '#';
    WriteFixed(fixed, kLevelBlockSize, "12345678901234");
    EXPECT_STREQ(fixed, "123456789");
    EXPECT_EQ(fixed[kLevelBlockSize], '#');
    EXPECT_EQ(ReadText("caf\xe9"), QString::fromUtf8("café"));
}

TEST(TextBlock, UserIdsAndPasswordsTravelAsUtf8AndAreNeverCutInsideACharacter)
{
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    std::memcpy(buffer, "     ", 6);  // room for five bytes: two Cyrillic letters and a half
    char *block = buffer;
    // The three letters need six bytes. Two whole letters take four, and the fifth byte stays
    // unused rather than hold half a letter.
    EXPECT_TRUE(WriteUtf8Ref(&block, QString::fromUtf8("ЖДЖ")));
    EXPECT_STREQ(buffer, "ЖД");
    EXPECT_EQ(buffer[6], '#');
    EXPECT_EQ(ReadUtf8Ref(&block), QString::fromUtf8("ЖД"));
    char *none = nullptr;
    EXPECT_FALSE(WriteUtf8Ref(&none, "x"));
    EXPECT_EQ(ReadUtf8Ref(nullptr), QString());
    // Bytes that are not UTF-8 are refused, not read as replacement characters.
    for (const char *bad : {"\xFE\xFE", "Z\xD6" "E", "\xC3", "\xED\xA0\x80"}) {
        char *text = const_cast<char *>(bad);
        EXPECT_THROW(ReadUtf8Ref(&text), vx::EVxError) << bad;
    }
}

TEST(Messages, ParametersAreFilledInOnceAndUnknownNumbersGiveNothing)
{
    // The first parameter itself contains %2: filling in one parameter after another would turn it
    // into "50x done".
    QString text;
    ASSERT_TRUE(MessageText(7, "50%2 done", "x", "y", text));
    EXPECT_EQ(text, "50%2 done");
    EXPECT_TRUE(MessageText(3, {}, {}, {}, text));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(MessageText(0, {}, {}, {}, text));
    EXPECT_FALSE(MessageText(8, {}, {}, {}, text));
}
