#include "FnTestEngine.h"
#include "common/ucByteEncoding.h"
#include "expr/ucCryptoUtils.h"

#include <string>

using vxtest::FnTest;
using namespace vx;

namespace {

// Made with the openssl command-line tool: the key is the SHA-256 digest of the phrase's first
// N UTF-16LE bytes (N its character count), cut to the key size; AES-CBC with a zero IV.
struct Vector {
    const char *text;
    const char *phrase;
    int bits;
    const char *base64;
};
const Vector kVectors[] = {
    {"Hello wörld", "secret12", 256, "x8m1TVLRCHbYg+d55k2oFO4gwfYD5CvEjz5B+0CUrUs="},
    {"ABCDEFGH", "pass", 128, "FfLEdOlOP34gPDXTLzCz8B8WgQHZvLd+o+O80rcVoNo="},
    {"Zürich – 東京", "Kennwort", 192, "3r8RX6tnwiOBnR3PGt2s/6AxzMH9vnaJ8VQI6bCVtEc="},
    {"12345678901234567890123456789012345678901234567890", "x", 256,
     "E+H7JCvcPdeOWhR13CRKmmaDXgrCnelxe5nzW1z/JKpghIvwFuV47LUqU44iLaxGk6Er3SQE+L0FXE8VGSCVvW/yFrxkLRpteci5PUV75tGMmLQK4KSHTjuDr07u2vINsWUBtjVK/Mm4wLSbL0u3HA=="},
};

TEST(TextEncryption, MatchesOpensslVectors)
{
    for (const Vector &v : kVectors) {
        SCOPED_TRACE(v.text);
        const QString text = QString::fromUtf8(v.text);
        const QString phrase = QString::fromUtf8(v.phrase);
        const QString ours = AesEncryptToBase64(text, phrase, v.bits);
        // Lines of 76 characters with CR LF (the tool writes one line here).
        EXPECT_EQ(Base64ToBytes(ours), QByteArray::fromBase64(QByteArray(v.base64)));
        EXPECT_EQ(AesDecryptFromBase64(QString::fromLatin1(v.base64), phrase, v.bits), text);
    }
    const QString longCipher = AesEncryptToBase64(QString::fromUtf8(kVectors[3].text), QStringLiteral("x"), 256);
    EXPECT_EQ(longCipher.indexOf(QStringLiteral("\r\n")), 76);
}

TEST(TextEncryption, KeyRules)
{
    // Only the first half of an even-length phrase counts.
    EXPECT_EQ(CryptoDeriveAesKey(QStringLiteral("abXY"), 256), CryptoDeriveAesKey(QStringLiteral("abZZ"), 256));
    EXPECT_NE(CryptoDeriveAesKey(QStringLiteral("abXY"), 256), CryptoDeriveAesKey(QStringLiteral("acXY"), 256));
    for (int bits : {128, 100, 0})
        EXPECT_EQ(CryptoDeriveAesKey(QStringLiteral("k"), bits).size(), 16) << bits;
    EXPECT_EQ(CryptoDeriveAesKey(QStringLiteral("k"), 192).size(), 24);
    EXPECT_EQ(AesEncryptToBase64(QStringLiteral("ABCDEFGH"), QStringLiteral("p"), 128).size(), 44);
    EXPECT_THROW(AesDecryptFromBase64(QStringLiteral("AAAA"), QStringLiteral("p"), 128), EVxError);
}

TEST(TextEncryption, MaskPassPhrases)
{
    const struct {
        const char *expression;
        const char *masked;
    } cases[] = {
        {"encrypt(a, \"s3cret\", 256) | x", "encrypt(a,***, 256) | x"},
        {"DECRYPT(f(a, b), \"p,(w\", 128)", "DECRYPT(f(a, b),***, 128)"},
        {"decrypt(a, p)", "decrypt(a,***)"},
        {"upper(a)", "upper(a)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskPassPhrases(QString::fromUtf8(c.expression)), QString::fromUtf8(c.masked));
}

class CryptoFunctions : public FnTest {};

TEST_F(CryptoFunctions, RuleFunctions)
{
    set("T", QStringLiteral("Grüße ☃"));
    const QString cipher = run("encrypt(T, \"abcd\", 256)");
    set("C", cipher);
    EXPECT_EQ(run("decrypt(C, \"abcd\", 256)"), QStringLiteral("Grüße ☃"));
    EXPECT_EQ(run("decrypt(C, \"abzz\", 256)"), QStringLiteral("Grüße ☃"));  // same first half
    EXPECT_EQ(run("encrypt(\"\", \"abcd\", 256)"), QString());
    EXPECT_EQ(run("decrypt(\"\", \"abcd\", 256)"), QString());
    // An empty phrase is refused for new values but still reads stored ones.
    QString message;
    EXPECT_EQ(errorCode("encrypt(T, \"\", 256)", &message), 1059);
    set("OLD", AesEncryptToBase64(QStringLiteral("legacy"), QString(), 128));
    EXPECT_EQ(run("decrypt(OLD, \"\", 128)"), QStringLiteral("legacy"));
    // A wrong phrase fails with 1060, and the phrase never appears in the message.
    EXPECT_EQ(errorCode("decrypt(C, \"wrong-phrase\", 256)", &message), 1060);
    EXPECT_FALSE(message.contains(QStringLiteral("wrong-phrase")));
    EXPECT_EQ(errorCode("encrypt(T, \"k\", \"x\")"), 1000);
}

// Error texts that quote the rule (parse errors, run-time faults, the evaluation limit) show
// "***" in place of the pass phrase.
TEST_F(CryptoFunctions, ErrorTextsHidePassPhrases)
{
    set("T", QStringLiteral("text"));
    std::string chain = "existvar(zz)";
    for (int i = 0; i < 40; ++i)
        chain += " > \"\"";
    const std::string call = "encrypt(T, \"Zebra-Phrase-77\", 256)";
    const struct {
        std::string rule;
        int code;
    } cases[] = {
        {call + " x", 1002},                                      // invalid operation
        {call + " | \"abc", 1013},                                 // unterminated text
        {"substr(T, 1, 2, 3, 4, 5, 6) | " + call, 1046},          // too many values
        {"1, " + call, 1046},                                     // a run-time fault
        {chain + " | " + call, 1046},                             // the evaluation limit
        {"decrypt(T, \"Zebra-Phrase-77\", 256) + (", 1002},
    };
    for (const auto &c : cases) {
        QString message;
        EXPECT_EQ(errorCode(c.rule.c_str(), &message), c.code) << c.rule;
        EXPECT_FALSE(message.contains(QStringLiteral("Zebra"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("***"))) << message.toStdString();
    }
}

} // namespace
