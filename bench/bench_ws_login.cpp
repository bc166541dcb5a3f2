// The web service's Logins, measured by hand against a real VerantixMgr on loopback (SQLite
// repository, passwords hashed at the library's default count): Logins per second with 1, 8
// and 64 callers, and the time of a failed Login of an unknown user against one with a wrong
// password (they should cost the same).
#include "WsInstallation.h"

#include <cstdio>

using namespace wstest;

TEST(WebServiceLoginBench, LoginsPerSecondAndFailedLoginTimes)
{
    Installation inst(Backend::Sqlite, {}, 600000);
    ASSERT_TRUE(inst.start());
    for (int clients : {1, 8, 64}) {
        const QJsonObject r = inst.runLoadClient({"rate", "--clients", QString::number(clients), "--seconds", "20"});
        std::printf("%d callers: %.1f Logins/s (%d in 20 s)\n", clients, r.value("per_second").toDouble(),
                    r.value("logins").toInt());
    }
    const QJsonObject f = inst.runLoadClient({"failtimes", "--count", "20"});
    std::printf("failed Login, unknown user: %.0f ms; known user, wrong password: %.0f ms\n",
                f.value("unknown_user_s").toDouble() * 1000, f.value("wrong_password_s").toDouble() * 1000);
    EXPECT_EQ(inst.stop(), 0);
}
