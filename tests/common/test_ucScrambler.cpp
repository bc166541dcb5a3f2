#include "common/ucScrambler.h"
#include "common/ucTextRoutines.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <random>

using namespace vx;

namespace {

// Restores the built-in keys whatever a test changed.
class ScramblerTest : public ::testing::Test {
protected:
    void TearDown() override { SetScrambleKeys(ScrambleKeys{}); }
};

QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

} // namespace

// Fixed vectors pin the running-key rule itself (XOR with the register's high byte, the
// register advancing on the scrambled byte, 16-bit wrap-around), independently of the defaults.
TEST_F(ScramblerTest, KnownVectors)
{
    struct Case {
        QByteArray plain;
        uint16_t key, multiplier, addend;
        QByteArray scrambledHex;
    } cases[] = {
        {"AB", 0x0100, 3, 5, "4041"},
        {"Secret!", 0xFFFF, 0xFFFF, 0xFFFF, "ac9a638d9a8bde"},
        {"Secret!", 0x1234, 0x8005, 0x4321, "417a81c026e297"},
    };
    for (const Case &c : cases) {
        ScrambleKeys keys;
        keys.multiplier = c.multiplier;
        keys.addend = c.addend;
        EXPECT_EQ(ScrambleBytes(c.plain, c.key, keys).toHex(), c.scrambledHex) << c.plain.constData();
        EXPECT_EQ(UnscrambleBytes(QByteArray::fromHex(c.scrambledHex), c.key, keys), c.plain);
    }
}

TEST_F(ScramblerTest, RoundTripsEveryByteAndNeedsTheSameKey)
{
    const QByteArray plain = allBytes() + allBytes();
    const ScrambleKeys keys = GetScrambleKeys();
    for (uint16_t key : {uint16_t(0), keys.configKey, keys.passwordKey, uint16_t(0xFFFF)}) {
        const QByteArray scrambled = ScrambleBytes(plain, key);
        EXPECT_EQ(scrambled.size(), plain.size());
        EXPECT_NE(scrambled, plain);
        EXPECT_EQ(UnscrambleBytes(scrambled, key), plain) << key;
        EXPECT_NE(UnscrambleBytes(scrambled, uint16_t(key ^ 0x0101)), plain) << key;
    }
}

// Connection files keep only the first W scrambled bytes of a value.
TEST_F(ScramblerTest, CutScrambledTextGivesCutPlainText)
{
    const QByteArray plain = "a rather long password of forty bytes..";
    const QByteArray scrambled = ScrambleBytes(plain, GetScrambleKeys().configKey);
    EXPECT_EQ(UnscrambleBytes(scrambled.left(30), GetScrambleKeys().configKey), plain.left(30));
}

TEST_F(ScramblerTest, ProcessWideKeysAreSettings)
{
    const ScrambleKeys defaults;
    EXPECT_EQ(GetScrambleKeys(), defaults);
    EXPECT_NE(defaults.configKey, defaults.passwordKey);

    ScrambleKeys site;
    site.multiplier = 0x1111;
    site.addend = 0x2222;
    site.configKey = 0x3333;
    site.passwordKey = 0x4444;
    const QByteArray before = ScrambleBytes("pw", 7);
    SetScrambleKeys(site);
    EXPECT_EQ(GetScrambleKeys(), site);
    EXPECT_EQ(ScrambleBytes("pw", 7), ScrambleBytes("pw", 7, site));
    EXPECT_NE(ScrambleBytes("pw", 7), before);
    EXPECT_EQ(DecryptStr(EncryptStr("pw", 7), 7), "pw");
}

TEST_F(ScramblerTest, EncryptStrStoresPlainWhenTheScrambledFormCannotBeStored)
{
    const uint16_t key = GetScrambleKeys().passwordKey;
    // Plain texts chosen so that their scrambled form holds a zero byte, or begins with the
    // plain marker (which DecryptStr would otherwise take for a plain text).
    const QByteArray withZero = UnscrambleBytes(QByteArray("ab\0cd", 5), key);
    const QByteArray withMarker = UnscrambleBytes("~~^xyz", key);
    for (const QByteArray &plain : {withZero, withMarker}) {
        const QByteArray stored = EncryptStr(plain, key);
        EXPECT_EQ(stored, "~~^" + plain);
        EXPECT_EQ(DecryptStr(stored, key), plain);
    }
}

TEST_F(ScramblerTest, EncryptStrThenDecryptStrGivesThePassword)
{
    const uint16_t key = GetScrambleKeys().passwordKey;
    std::mt19937 rng(12345);
    int scrambledForms = 0;
    for (int n = 0; n < 500; ++n) {
        QByteArray plain;
        const int len = int(rng() % 31);
        for (int i = 0; i < len; ++i)
            plain.append(char(1 + rng() % 255));
        const QByteArray stored = EncryptStr(plain, key);
        ASSERT_EQ(DecryptStr(stored, key), plain) << plain.toHex().constData();
        if (!stored.startsWith("~~^")) {
            ++scrambledForms;
            EXPECT_FALSE(stored.contains('\0'));
        }
    }
    EXPECT_GT(scrambledForms, 400);  // the plain form is the exception
}
