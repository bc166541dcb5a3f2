// The wait form's worker without a window: the texts it shows, the work on its own connection
// beside the caller's (SQLite file and PostgreSQL schema), steps handed to the main thread, and
// errors carried back from either thread.
#include "client/foundation/ucWaitWork.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

#include <DbTestBackends.h>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;

// Checks the worker that runs a task on a second thread while the caller waits in an event loop.
// runToEnd is the shared path: it starts a TWaitWorker, waits for Finished, then takes the stored
// exception, so a test gets either a null pointer or the failure. The work reaches the database
// through its TWaitWorkContext, on a connection other than the base handed to Start. The two text
// helpers are checked without a worker.
TEST(WaitTexts, JetNameAndClock)
{
    // The match ignores case and covers repeats, and the replacement starts with a capital even
    // where the input did not. A bare "Microsoft Jet", without "database" after it, stays as it
    // is.
    const struct {
        const char *in, *out;
    } errors[] = {
        {"The Microsoft Jet database engine cannot open the file", "The database engine cannot open the file"},
        {"the microsoft JET DATABASE engine; The Microsoft Jet database again", "The database engine; The database again"},
        {"Microsoft Jet", "Microsoft Jet"},
        {"", ""},
    };
    for (const auto &c : errors)
        EXPECT_EQ(WaitErrorText(c.in), c.out) << c.in;
    // Part seconds are cut off, not rounded: 999 ms shows 0 s and 61500 ms shows 1 min 1 s. A
    // negative time shows as zero.
    const struct {
        qint64 ms;
        const char *text;
    } clocks[] = {{0, "00:00:00"}, {999, "00:00:00"}, {1000, "00:00:01"}, {61'500, "00:01:01"},
                  {3'600'000 + 59 * 60'000 + 59'000, "01:59:59"}, {-5, "00:00:00"}};
    for (const auto &c : clocks)
        EXPECT_EQ(ElapsedClockText(c.ms), c.text) << c.ms;
}

namespace {

// Starts the work and waits (in an event loop, as the form does) until the worker has ended.
std::exception_ptr runToEnd(TWaitWorker &worker, const DbConnection *base, TWaitWork work)
{
    QEventLoop loop;
    // Connected before Start, so that a worker that ends quickly cannot emit Finished unheard.
    QObject::connect(&worker, &TWaitWorker::Finished, &loop, &QEventLoop::quit);
    worker.Start(base, std::move(work));
    // Work that has already ended by now may have sent its signal; entering the loop then could
    // wait forever.
    if (worker.Running())
        loop.exec();
    EXPECT_FALSE(worker.Running());
    return worker.TakeError();
}

class WaitWorker : public testing::TestWithParam<vxtest::Backend> {};

} // namespace

TEST_P(WaitWorker, WorkUsesItsOwnConnectionAndStepsRunOnTheMainThread)
{
    vxtest::DbBackend backend(GetParam());
    auto base = backend.open();
    base->exec("create table wait_rows (v integer)");
    base->exec("insert into wait_rows values (1)");

    TWaitWorker worker;
    QThread *const main = QThread::currentThread();
    // The work writes these by reference from its own thread; they are read only after runToEnd
    // has seen the worker end.
    QThread *workThread = nullptr, *stepThread = nullptr;
    QString workConnection;
    int seen = 0;
    const std::exception_ptr error = runToEnd(worker, base.get(), [&](TWaitWorkContext &context) {
        workThread = QThread::currentThread();
        DbConnection &own = context.Connection();
        workConnection = own.connectionName();
        SqlStatement count(own);
        count.setSql("select count(*) from wait_rows");
        count.exec();
        count.next();
        seen = count.value(0).toInt();
        own.exec("insert into wait_rows values (2)");
        context.OnMainThread([&] { stepThread = QThread::currentThread(); });
    });
    ASSERT_FALSE(error) << ExceptionText(error).toStdString();
    EXPECT_NE(workThread, main);
    EXPECT_EQ(stepThread, main);
    EXPECT_NE(workConnection, base->connectionName());
    EXPECT_EQ(seen, 1);  // the caller's table, in the caller's schema
    // Counting through the caller's connection gives 2, the seeded row plus the worker's, so the
    // worker's insert was committed and not just visible to itself.
    SqlStatement count(*base);
    count.setSql("select count(*) from wait_rows");
    count.exec();
    count.next();
    EXPECT_EQ(count.value(0).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, WaitWorker, testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres),
                         vxtest::BackendName);

TEST(WaitWorkerErrors, ReachTheCallerFromEitherThread)
{
    vxtest::DbBackend backend(vxtest::Backend::Sqlite);
    auto base = backend.open();
    const struct {
        const char *name;
        const DbConnection *base;
        TWaitWork work;
        const char *text;
    } cases[] = {
        {"worker", base.get(), [](TWaitWorkContext &) { throw EVxError("failed on the worker"); },
         "failed on the worker"},
        {"main-thread step", base.get(),
         [](TWaitWorkContext &c) { c.OnMainThread([] { throw EVxError("failed in a step"); }); }, "failed in a step"},
        {"database", base.get(), [](TWaitWorkContext &c) { c.Connection().exec("select * from no_such_table"); },
         "no such table"},
        {"no connection", nullptr, [](TWaitWorkContext &c) { c.Connection(); }, "has no database connection"},
        {"standard exception", nullptr, [](TWaitWorkContext &) { throw std::runtime_error("plain"); }, "plain"},
    };
    // One worker serves every case, so an error left behind by one would show up in the next.
    TWaitWorker worker;
    for (const auto &c : cases) {
        const std::exception_ptr error = runToEnd(worker, c.base, c.work);
        ASSERT_TRUE(error) << c.name;
        EXPECT_TRUE(ExceptionText(error).contains(c.text)) << c.name << ": " << ExceptionText(error).toStdString();
        // runToEnd has already taken the error, and taking it empties the worker.
        EXPECT_FALSE(worker.TakeError()) << c.name;
    }
    // The worker is ready for the next work after a failure.
    bool ran = false;
    // A null base is allowed: the work still runs, and only asking for the connection fails.
    EXPECT_FALSE(runToEnd(worker, nullptr, [&](TWaitWorkContext &c) { ran = !c.HasConnection(); }));
    EXPECT_TRUE(ran);
}

TEST(WaitWorkerErrors, ABaseThatCannotBeReopenedFailsBeforeTheWorkRuns)
{
    vxtest::TempDir dir;
    auto base = DbConnection::openSqliteFile(dir.file("gone.db"));
    // The base object stays open, but its path no longer leads to a file when the worker tries to
    // open its own connection.
    ASSERT_TRUE(QFile::remove(dir.file("gone.db")));
    bool ran = false;
    TWaitWorker worker;
    const std::exception_ptr error = runToEnd(worker, base.get(), [&](TWaitWorkContext &) { ran = true; });
    EXPECT_TRUE(error);
    EXPECT_FALSE(ran);
}
