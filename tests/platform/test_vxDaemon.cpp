#include "platform/vxDaemon.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>

using namespace vx::platform;

// A crashed service says which one it was and by what it ended, and still ends by that signal,
// so that systemd and a waiting parent see the crash.
TEST(DaemonDeathTest, ACrashIsReportedOnStandardErrorAndEndsByItsSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case { int signal; void (*crash)(); } cases[] = {
        {SIGSEGV, [] { std::raise(SIGSEGV); }},
        {SIGABRT, [] { std::abort(); }},
    };
    for (const auto &c : cases) {
        EXPECT_EXIT(
            {
                Daemon daemon("VerantixServer", "Verantix Server 2.0", "Verantix Server", {"VerantixSvc", "_B"});
                daemon.installSignalHandlers();
                c.crash();
            },
            testing::KilledBySignal(c.signal), "VerantixServer_B: ended by signal " + std::to_string(c.signal))
            << c.signal;
    }
}
