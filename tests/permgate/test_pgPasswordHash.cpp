/*
 * Takes hashes made inside the tests straight back into verification, so random salts need no
 * fixed expected values; the tests share no state.
 */
#include "permgate/pgPasswordHash.h"

#include <gtest/gtest.h>
#include <TestSupport.h>

using namespace vx::permgate;

TEST(PasswordHash, VerifiesOnlyTheRightPasswordAndSaltsEveryHash)
{
    const QString a = HashPassword("S3cret pässword", 1000);
    const QString b = HashPassword("S3cret pässword", 1000);
    EXPECT_NE(a, b);  // a fresh salt each time
    EXPECT_TRUE(a.startsWith("$pbkdf2-sha256$1000$"));
    EXPECT_FALSE(a.contains("S3cret"));
    EXPECT_TRUE(VerifyPassword("S3cret pässword", a));
    EXPECT_TRUE(VerifyPassword("S3cret pässword", b));
    EXPECT_FALSE(VerifyPassword("S3cret password", a));
    EXPECT_FALSE(VerifyPassword("", a));
}

TEST(PasswordHash, MalformedHashesNeverMatchAndLowCountsAreRaised)
{
    // The second value equals the password tried, so it would match if stored text were ever
    // compared directly. The others have no number as count, another scheme, or empty salt and
    // digest.
    for (const char *stored : {"", "secret", "$pbkdf2-sha256$x$AAAA$AAAA", "$md5$1000$AAAA$AAAA",
                               "$pbkdf2-sha256$1000$$"})
        EXPECT_FALSE(VerifyPassword("secret", stored)) << stored;
    // The prefix shows that the raised count is the one recorded.
    EXPECT_TRUE(HashPassword("x", 1).startsWith(QString("$pbkdf2-sha256$%1$").arg(kMinimumHashIterations)));
}

TEST(PasswordHash, GeneratedPasswordsHaveTheLengthAndDiffer)
{
    const QString a = GeneratePassword(20), b = GeneratePassword(20);
    EXPECT_EQ(a.size(), 20);
    EXPECT_NE(a, b);
}
