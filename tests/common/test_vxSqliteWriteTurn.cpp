// Writers of one SQLite file in one process take turns: a thread that commits and begins again
// without pause does not keep the file from a thread waiting beside it.
#include "TestSupport.h"
#include "common/vxDbConnection.h"
#include "common/vxDbError.h"
#include "common/vxSqliteWriteTurn.h"

#include <atomic>
#include <thread>
#include <gtest/gtest.h>

using namespace vx;

TEST(SqliteWriteTurn, AWriterBesideABusyLoaderGetsItsTurnAtOnce)
{
    vxtest::TempDir dir;
    const QString file = dir.file("turns.db");
    DbConnection::openSqliteFile(file)->exec("create table T (ID integer)");

    // The loader commits and begins again as a job loading rows does, until the other writer
    // is through or it has committed far more often than taking turns can ever let it.
    constexpr int Cap = 2000;
    std::atomic<bool> written{false};
    std::atomic<int> commits{0};
    std::atomic<bool> loading{false};
    std::thread loader([&] {
        auto db = DbConnection::openSqliteFile(file);
        while (!written && commits < Cap) {
            db->inOwnTransaction([&] {
                for (int row = 0; row < 100; ++row)
                    db->exec("insert into T values (1)");
            });
            ++commits;
            loading = true;
        }
    });
    while (!loading)
        std::this_thread::yield();
    auto db = DbConnection::openSqliteFile(file);
    db->inOwnTransaction([&] { db->exec("insert into T values (2)"); });
    const int commitsMeanwhile = commits;
    written = true;
    loader.join();
    EXPECT_LT(commitsMeanwhile, Cap / 2);
}

TEST(SqliteWriteTurn, AWaitThatRunsOutFailsAsALockedDatabaseAndLeavesTheQueueWorking)
{
    vxtest::TempDir dir;
    const QString file = dir.write("turns.db", "");
    SqliteWriteTurn held = SqliteWriteTurn::take(file, 1000);
    ASSERT_TRUE(held.held());
    // The holder's own thread is let through (a second connection of its own).
    EXPECT_TRUE(SqliteWriteTurn::take(file, 0).held());

    // Another thread waits in vain, also when it names the file another way.
    std::thread other([&] {
        try {
            SqliteWriteTurn::take(dir.path() + "/./turns.db", 100);
            ADD_FAILURE() << "a turn while another thread holds the file";
        } catch (const EDbError &e) {
            EXPECT_STREQ(e.what(), "database is locked");
        }
    });
    other.join();

    held.release();
    std::thread next([&] { EXPECT_TRUE(SqliteWriteTurn::take(file, 1000).held()); });
    next.join();
    EXPECT_FALSE(SqliteWriteTurn::take(":memory:", 0).held());
}
