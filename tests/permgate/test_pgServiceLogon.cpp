// Log-ons of a network service on behalf of its callers: the same work whether the user exists
// or not, and no part in the account's lock-out, which keeps its meaning for the desktop.
#include "PermGateTestDb.h"
#include "pgPasswordHash.h"
#include "pgSecurityService.h"
#include "pgThreadSession.h"

#include <gtest/gtest.h>

using namespace pgtest;
using namespace vx::permgate;

namespace {

class ServiceLogon : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        db = std::make_unique<SecurityDb>(GetParam());
        InstallSecurity(*db);
        db->open()->exec("update sec_setting set setting_value = '2000' where setting_name = 'PWD_HASH_ITERATIONS'");
        TSecurity installer(libFolder());
        ASSERT_EQ(installer.init_install(db->name, db->server, db->user, db->password, db->type), 1);
        ASSERT_EQ(installer.add_agent("TEMP", "temp-pass-1", "", 0), 1);  // hashed at 2000 rounds
        ASSERT_EQ(installer.link_agent_domain("TEMP", "DEFAULT_DOMIAN"), 1);
        ASSERT_EQ(installer.link_agent_system("TEMP", "OMNIVELA"), 1);
        installer.closedb();
    }
    void TearDown() override
    {
        TSecurity(libFolder()).closedb();
        EndCurrentSession();
        db.reset();
    }
    std::unique_ptr<SecurityDb> db;
};

} // namespace

TEST_P(ServiceLogon, UnknownUserCostsOneCheckAtTheConfiguredCount)
{
    SecurityService svc(CurrentSession());
    ASSERT_EQ(svc.init(db->name, db->server, db->user, db->password, "OMNIVELA", db->type), 1);
    struct Case {
        const char *user, *password;
    };
    for (const Case c : {Case{"NOSUCHUSER", "whatever"}, Case{"TEMP", "wrong-pass"}}) {
        SCOPED_TRACE(c.user);
        const quint64 before = PasswordCheckCount(2000);
        EXPECT_EQ(svc.rtlogin(c.user, c.password, "DEFAULT_DOMIAN", false, false), LogonInvalid);
        EXPECT_EQ(PasswordCheckCount(2000), before + 1);
    }
    svc.closeDb();
}

TEST_P(ServiceLogon, ServiceFailuresNeitherCountTowardsNorMeetTheAccountLock)
{
    TSecurity s(libFolder());
    ASSERT_EQ(s.init(db->name, db->server, db->user, db->password, "OMNIVELA", db->type), 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.rtlogin_service("TEMP", "bad-" + QString::number(i), "DEFAULT_DOMIAN"), 1);
    // Nothing locked: the desktop log-on and the service's both let the right password in.
    EXPECT_EQ(s.rtlogin("TEMP", "temp-pass-1", "DEFAULT_DOMIAN"), 0);
    EXPECT_EQ(s.rtlogin_service("TEMP", "temp-pass-1", "DEFAULT_DOMIAN"), 0);

    // Desktop failures lock the desktop log-on as before; the service is not held by it.
    for (int i = 0; i < kLockoutThreshold; ++i)
        EXPECT_EQ(s.rtlogin("TEMP", "bad", "DEFAULT_DOMIAN"), 1);
    EXPECT_EQ(s.rtlogin("TEMP", "temp-pass-1", "DEFAULT_DOMIAN"), 3);
    EXPECT_EQ(s.rtlogin_service("TEMP", "temp-pass-1", "DEFAULT_DOMIAN"), 0);
    s.closedb();
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceLogon, testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });
