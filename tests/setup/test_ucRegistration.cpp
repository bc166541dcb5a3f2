// Registering server machines and the security database, and the key counters behind them, on
// SQLite and on the PostgreSQL test server; concurrent registrations included.
#include "SetupTestDatabases.h"
#include "common/ucStoredValues.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "setup/ucRegistration.h"
#include "setup/ucRepositoryCreator.h"

#include <gtest/gtest.h>
#include <barrier>
#include <set>
#include <thread>

using namespace vx;
using namespace vx::setup;
using vxtest::Backend;

namespace {

// Every test runs once per backend on a newly created repository, so the counters and tables hold
// only their seed rows at the start.
class RegistrationTest : public testing::TestWithParam<Backend> {
protected:
    // Members are initialised in declaration order, so backend_ is ready when db_ is opened from
    // it. The repository has to be created here because the tests use its tables and counters
    // directly.
    RegistrationTest() : backend_(GetParam()), db_(backend_.open()) { TRepositoryCreator(*db_).create(); }

    // Returns the first column of the first row. With no row the result is an invalid QVariant
    // whose toInt() is 0, so an expected 0 cannot tell a missing row from a stored zero.
    QVariant scalar(const QString &sql)
    {
        SqlStatement q(*db_);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }

    // "name|type|status|locked|order" of every broker row, by order.
    QStringList brokers()
    {
        SqlStatement q(*db_);
        q.setSql("select sProcSvr, sBrokerType, sStatus, sLocked, iOrder from Sys_Proc_Broker order by iOrder");
        q.exec();
        QStringList rows;
        while (q.next())
            rows << QString("%1|%2|%3|%4|%5").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                  q.value(3).toString(), QString::number(q.numberValue(4)));
        return rows;
    }

    // Destruction runs in reverse order: the connection closes first, then the backend goes, and
    // the root last.
    vxtest::ScopedRoot root_;
    vxtest::DbBackend backend_;
    std::unique_ptr<DbConnection> db_;
};

} // namespace

// The order number decides the role: order 1 becomes the unlocked Master, and a later machine
// becomes a locked Slave with its order in the name, such as Slave2 for order 2.
TEST_P(RegistrationTest, FirstMachineIsMasterLaterOnesLockedSlaves)
{
    EXPECT_TRUE(TRegistration(*db_, "ALPHA").RegisterProcessingServer(true));
    EXPECT_TRUE(TRegistration(*db_, "BETA").RegisterProcessingServer(true));
    EXPECT_EQ(brokers(), (QStringList{"ALPHA|Master|Processing|No|1", "BETA|Slave2|Idle|Yes|2"}));
    EXPECT_EQ(scalar("select iServerCode from Sys_Proc_Svr where sProcSvr = 'BETA'").toInt(), 2);
    EXPECT_EQ(scalar("select sStatus from Sys_Proc_Svr where sProcSvr = 'ALPHA'").toString(), "Unregistered");
    EXPECT_EQ(scalar("select iThreads from Sys_Proc_Svr where sProcSvr = 'ALPHA'").toInt(), 3);

    // Registered already: nothing written, the counter where it was.
    EXPECT_FALSE(TRegistration(*db_, "ALPHA").RegisterProcessingServer(true));
    // ALPHA drew 1 and BETA 2. A draw made before noticing that ALPHA is registered would have
    // left 3 here.
    EXPECT_EQ(scalar("select sequence_id from Sequences where SEQUENCE_NAME = 'SEQ_ServerCode'").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from Sys_Proc_Svr").toInt(), 2);

    // The next order follows the highest, not the count.
    db_->exec("update Sys_Proc_Broker set iOrder = 5 where sProcSvr = 'BETA'");
    // The highest order is 5, so GAMMA gets 6 and the name Slave6; counting the two existing rows
    // would have given 3.
    EXPECT_TRUE(TRegistration(*db_, "GAMMA").RegisterProcessingServer(true));
    EXPECT_EQ(brokers().last(), "GAMMA|Slave6|Idle|Yes|6");
}

// A broker row without its server row makes the registration fail partway. The server row and the
// counter draw must be undone together, so the counter is back at its seed value 0.
TEST_P(RegistrationTest, LeftoverBrokerRowFailsTheWholeRegistration)
{
    db_->exec("insert into Sys_Proc_Broker (sProcSvr, sBrokerType, iOrder) values ('ALPHA', 'Master', 1)");
    EXPECT_THROW(TRegistration(*db_, "ALPHA").RegisterProcessingServer(true), EVxError);
    EXPECT_EQ(scalar("select count(*) from Sys_Proc_Svr").toInt(), 0);
    EXPECT_EQ(scalar("select sequence_id from Sequences where SEQUENCE_NAME = 'SEQ_ServerCode'").toInt(), 0);
    // The connection is usable afterwards.
    EXPECT_TRUE(TRegistration(*db_, "BETA").RegisterProcessingServer(true));
}

// Four machines, each on its own connection, register at the same moment. Finding no master and
// taking the next order must act as one step, or two machines could both become Master or share an
// order.
TEST_P(RegistrationTest, ConcurrentFirstRegistrationsMakeOneMaster)
{
    constexpr int kMachines = 4;
    for (int round = 0; round < 3; ++round) {
        // The rows are cleared for each round but the counter is not, so server codes keep rising.
        // That is why the codes are checked below for being distinct and not for their highest
        // value.
        db_->exec("delete from Sys_Proc_Svr");
        db_->exec("delete from Sys_Proc_Broker");
        std::barrier start(kMachines);
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (int i = 0; i < kMachines; ++i) {
            // The index is captured by value, because the loop changes it while the threads are
            // already running.
            threads.emplace_back([&, i] {
                try {
                    auto db = backend_.open();
                    start.arrive_and_wait();
                    if (!TRegistration(*db, QString("M%1").arg(i)).RegisterProcessingServer(true))
                        ++failures;
                } catch (const std::exception &) {
                    // An exception leaving a thread's function would end the whole program, so it
                    // is counted and reported from the main thread.
                    ++failures;
                }
            });
        }
        for (auto &t : threads)
            t.join();
        ASSERT_EQ(failures.load(), 0);
        EXPECT_EQ(scalar("select count(*) from Sys_Proc_Broker where sBrokerType = 'Master'").toInt(), 1);
        // Four distinct orders with a highest of 4 can only be 1 to 4, so this and the next check
        // together rule out both duplicates and gaps.
        EXPECT_EQ(scalar("select count(distinct iOrder) from Sys_Proc_Broker").toInt(), kMachines);
        EXPECT_EQ(scalar("select max(iOrder) from Sys_Proc_Broker").toInt(), kMachines);
        EXPECT_EQ(scalar("select count(distinct iServerCode) from Sys_Proc_Svr").toInt(), kMachines);
        EXPECT_EQ(scalar("select sLocked from Sys_Proc_Broker where iOrder = 1").toString(), "No");
    }
}

// Parallel draws from one counter must neither repeat nor skip a value, whichever connection makes
// them.
TEST_P(RegistrationTest, CounterDrawsAreDistinctAcrossConnections)
{
    constexpr int kThreads = 4, kDraws = 25;
    std::mutex mutex;
    std::set<qint64> seen;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            auto db = backend_.open();
            for (int n = 0; n < kDraws; ++n) {
                const qint64 v = GetNextSequenceValue(*db, "SEQ_DirCode");
                // The lock is taken after the draw and guards only the set, so the draws
                // themselves still compete in the database.
                std::lock_guard lock(mutex);
                seen.insert(v);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    // The seed value is 1000 and 4 x 25 = 100 draws follow. 100 distinct values between 1001 and
    // 1100 leave no gap.
    EXPECT_EQ(int(seen.size()), kThreads * kDraws);
    EXPECT_EQ(*seen.begin(), 1001);
    EXPECT_EQ(*seen.rbegin(), 1000 + kThreads * kDraws);
    // A counter without a row in Sequences is an error and is not created on demand.
    EXPECT_THROW(GetNextSequenceValue(*db_, "SEQ_Nothing"), EVxError);
}

// Writing replaces the SEC row and leaves rows of other registration types alone; the password is
// stored sealed and comes back in clear when read.
TEST_P(RegistrationTest, SecurityRegistrationRewritesOnlyTheSecRowAndSealsThePassword)
{
    TRegistration reg(*db_, "ALPHA");
    TDatabaseFields sec{6, "sec.db", "secuser", "", "s3cret;pw"};
    reg.WriteSecurityRegistration(TDatabaseFields{}, false); // no name: nothing
    EXPECT_EQ(scalar("select count(*) from Imp_Security").toInt(), 0);

    reg.WriteSecurityRegistration(sec, true);
    // This row of another type has to survive the second write. The count of 2 afterwards shows
    // that the SEC row was replaced and not added again.
    db_->exec("insert into Imp_Security (iDBType, sDBSchema, sRegType) values (1, 'other', 'PTH')");
    sec.sPassword = "another";
    sec.sDatabase = "sec2.db";
    reg.WriteSecurityRegistration(sec, false);
    EXPECT_EQ(scalar("select count(*) from Imp_Security").toInt(), 2);
    EXPECT_EQ(scalar("select sDBSchema from Imp_Security where sRegType = 'PTH'").toString(), "other");
    EXPECT_EQ(scalar("select iPSWDLogin from Imp_Security where sRegType = 'SEC'").toInt(), 0);

    // Sealed, not the legacy form, on the kinds whose column was widened.
    const QByteArray stored = scalar("select sDBPassword from Imp_Security where sRegType = 'SEC'").toByteArray();
    // The prefix marks the sealed form, and the clear password must not appear anywhere in the
    // column.
    EXPECT_TRUE(stored.startsWith("vxs1:"));
    EXPECT_FALSE(stored.contains("another"));

    TDatabaseFields read;
    // Starts as true, the opposite of the stored value, so the later check proves that the read
    // really sets it.
    bool login = true;
    ASSERT_TRUE(reg.ReadSecurityRegistration(read, login));
    EXPECT_EQ(read.sPassword, "another");
    EXPECT_EQ(read.sDatabase, "sec2.db");
    EXPECT_EQ(read.sUserName, "secuser");
    EXPECT_EQ(read.iDBType, 6);
    EXPECT_FALSE(login);

    // A legacy scrambled value is still read.
    SqlStatement q(*db_);
    q.setSql("update Imp_Security set sDBPassword = :pw where sRegType = 'SEC'");
    // The legacy form is produced with the dialect of type 1, whatever backend the test runs on,
    // and then put in place of the sealed value. The reader has to tell the two forms apart by the
    // stored value.
    q.setValue(u"pw", StoredPassword(SqlDialect::forType(1), "legacy", TStoredPasswordKey::Configuration));
    q.exec();
    ASSERT_TRUE(reg.ReadSecurityRegistration(read, login));
    EXPECT_EQ(read.sPassword, "legacy");
}

// Runs each test above once for SQLite and once for PostgreSQL, with BackendName supplying the
// suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, RegistrationTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
