/*
 * Checks the machine name, taken from VERANTIX_MACHINE_NAME or else from the host name, and the
 * upper-cased login name. The expected values are worked out from the same system calls, so the
 * tests hold on any host.
 */
#include "platform/vxMachine.h"

#include <TestSupport.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace vx::platform;

TEST(Machine, OverrideIsTrimmedUpperCasedAndCut)
{
    // The literals are split after \x9f because a hex escape would otherwise take the following
    // "e" as another digit.
    struct Case { const char *env; QString name; } cases[] = {
        {"node-a", "NODE-A"},
        {"  srv2\t", "SRV2"},
        {"stra\xc3\x9f" "e", "STRASSE"},                     // full case rules: ß becomes SS
        {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNO"}, // 15 characters
        {"grosse-stra\xc3\x9f" "e", "GROSSE-STRASSE"},      // 14 after upper-casing
        {"gro\xc3\x9f" "e-stra\xc3\x9f" "ex", "GROSSE-STRASSEX"}, // cut after upper-casing
    };
    for (const auto &c : cases) {
        qputenv("VERANTIX_MACHINE_NAME", c.env);
        EXPECT_EQ(MachineName(), c.name) << c.env;
    }
    qunsetenv("VERANTIX_MACHINE_NAME");
}

TEST(Machine, HostNameIsShortUpperAndCut)
{
    // An override of blanks only counts as none, so the host name is used.
    qputenv("VERANTIX_MACHINE_NAME", "   ");
    // Zero-filled and one byte longer than the size passed, so the name is terminated even if cut.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const QString expected = QString::fromLocal8Bit(host).section('.', 0, 0).trimmed().toUpper().left(15);
    EXPECT_EQ(MachineName(), expected);
    EXPECT_FALSE(MachineName().contains('.'));
    EXPECT_LE(MachineName().size(), 15);
    qunsetenv("VERANTIX_MACHINE_NAME");
}

TEST(Machine, UserNameIsTheEffectiveLoginUpperCasedInAToZOnly)
{
    const passwd *pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    QString expected = QString::fromLocal8Bit(pw->pw_name);
    // Letters beyond ASCII keep their case.
    for (QChar &c : expected)
        if (c.unicode() < 128)
            c = c.toUpper();
    EXPECT_EQ(UserNameUpper(), expected);
}
