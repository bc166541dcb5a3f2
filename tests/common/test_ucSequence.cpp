// Key counters on SQLite and PostgreSQL: blocks, give-back, resetting, and many holders at once.
#include "DbTestBackends.h"
#include "common/ucSequence.h"
#include "platform/vxError.h"

#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>
#include <thread>

using namespace vx;
using vxtest::Backend;

namespace {

const char *kTable = "create table USER_SEQUENCES (SEQUENCE_NAME varchar(50) primary key, SEQUENCE_ID numeric(15))";

// Reads the counter directly from the table, so a check sees what is stored and not what a holder
// keeps in memory. A missing row gives -999, which no test expects.
double rowValue(DbConnection &c, const QString &name)
{
    SqlStatement q(c);
    q.setSql("select sequence_id from user_sequences where sequence_name = :n");
    q.setValue(u"n", name);
    q.exec();
    return q.next() ? q.numberValue(0) : -999;
}

// Draws `count` numbers on its own connection and returns them.
QList<qlonglong> draw(const vxtest::DbBackend &backend, int count)
{
    // Each call has its own connection and its own holder, so concurrent callers meet only in the
    // database.
    auto c = backend.open();
    QList<qlonglong> got;
    TSequence s("SHARED", 0, 0, *c, false);
    for (int i = 0; i < count; ++i)
        got << s.GetNextSeq().toLongLong();
    return got;
}

} // namespace

// Every test gets a fresh backend and counter table. conn is declared after backend and is
// therefore destroyed first, while its database still exists.
class SequenceTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        backend = std::make_unique<vxtest::DbBackend>(GetParam());
        conn = backend->open();
        conn->exec(kTable);
    }
    std::unique_ptr<vxtest::DbBackend> backend;
    std::unique_ptr<DbConnection> conn;
};

// A holder reserves 1000 numbers at a time. The row stores the end of the last reserved block, and
// the holder hands out the numbers of its block without touching the row.
TEST_P(SequenceTest, BlocksOfAThousandAndTheirGiveBack)
{
    TSequence a("ORD", 0, 0, *conn, false);
    // Creating the holder only inserts the row; the first draw moves it from 0 to 1000.
    EXPECT_EQ(rowValue(*conn, "ORD"), 0);
    EXPECT_EQ(a.GetCurrentSeq(), "0");
    EXPECT_EQ(a.GetNextSeq(), "1");
    EXPECT_EQ(rowValue(*conn, "ORD"), 1000);
    {
        // The inner scope ends b's life while a still works. By then the row stands at 3000 and
        // not at the end of b's block, 2000.
        TSequence b("ORD", 0, 0, *conn, false);
        EXPECT_EQ(b.GetNextSeq(), "1001");
        for (int i = 2; i <= 1000; ++i)
            a.GetNextSeq();
        EXPECT_EQ(a.GetCurrentSeq(), "1000");
        EXPECT_EQ(a.GetNextSeq(), "2001");  // the 1001st draw reserves the block after b's
    }
    // b ended while the counter no longer ended with its block: nothing changed.
    EXPECT_EQ(rowValue(*conn, "ORD"), 3000);
    for (int i = 0; i < 9; ++i)
        a.GetNextSeq();
    EXPECT_EQ(a.GetCurrentSeq(), "2010");
    a.GiveBack();  // the counter still ends with a's block: it falls back to the last number
    EXPECT_EQ(rowValue(*conn, "ORD"), 2010);
    TSequence c("ORD", 0, 0, *conn, false);
    // The row was set back to 2010, so the next holder goes on at 2011 without a gap.
    EXPECT_EQ(c.GetNextSeq(), "2011");
}

TEST_P(SequenceTest, ResettingDropsTheBlockSoNoTwoHoldersShareNumbers)
{
    TSequence a("INV", 0, 0, *conn, false);
    for (int i = 0; i < 10; ++i)
        a.GetNextSeq();
    // The name passed here matches no row, yet the call succeeds: the holder's own counter is set
    // to 500 and the rest of its old block, 11 to 1000, is dropped.
    EXPECT_EQ(a.UpdateSequence("ignored", 500), "500");
    EXPECT_EQ(a.GetNextSeq(), "501");
    TSequence b("INV", 0, 0, *conn, false);
    const QString fromB = b.GetNextSeq();
    // After the reset, a's draw of 501 reserved up to 1500, so a goes on with 502 while b has to
    // start behind that block.
    EXPECT_EQ(a.GetNextSeq(), "502");
    EXPECT_NE(fromB.toLongLong(), 502);
    EXPECT_GT(fromB.toLongLong(), 1500 - 1);

    // Created with update set: the counter moves to the start value.
    TSequence reset("INV", 120, 40, *conn, true);
    EXPECT_EQ(rowValue(*conn, "INV"), 40);
    // The text is the second constructor argument followed by the formatted number: 120 and
    // 000041. The next line keeps number 41 and changes only the pattern.
    EXPECT_EQ(reset.GetNextComSeq("000000"), "120000041");
    EXPECT_EQ(reset.GetCurrentComSeq("#,##0.00"), "12041.00");
}

TEST_P(SequenceTest, ACounterRowThatVanishesFailsTheNextReservation)
{
    TSequence a("GONE", 0, 0, *conn, false);
    // The holder has not drawn yet, so its first draw must reserve a block and finds no row.
    conn->exec("delete from user_sequences where sequence_name = 'GONE'");
    try {
        a.GetNextSeq();
        FAIL();
    } catch (const EVxError &e) {
        EXPECT_EQ(e.message(), "Invalid sequence name: \"GONE\"");
    }
    // UpdateSequence reports the missing row with "-1", whereas drawing throws.
    EXPECT_EQ(a.UpdateSequence("GONE", 5), "-1");
}

TEST_P(SequenceTest, ManyHoldersAtOnceNeverShareANumber)
{
    constexpr int threads = 8, draws = 5000;
    std::vector<QList<qlonglong>> results(threads);
    // Each thread writes only its own slot in both vectors, so no lock is needed; they are read
    // after the joins.
    std::vector<std::string> errors(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // An exception that left the thread function would end the whole process, so its text
            // is kept and checked later.
            try {
                results[t] = draw(*backend, draws);
            } catch (const std::exception &e) {
                errors[t] = e.what();
            }
        });
    for (auto &th : pool)
        th.join();
    QSet<qlonglong> all;
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(errors[t], "");
        for (qlonglong v : results[t])
            all.insert(v);
    }
    // A number drawn twice would shrink the set below 40000. With 5000 draws each, a thread has to
    // reserve several blocks in competition with the others.
    EXPECT_EQ(all.size(), threads * draws);
}

INSTANTIATE_TEST_SUITE_P(Backends, SequenceTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// Child side of the process test: draws numbers from the file named in the environment.
TEST(SequenceProcess, DISABLED_DrawChild)
{
    const QString db = qEnvironmentVariable("VX_SEQ_DB");
    ASSERT_FALSE(db.isEmpty());
    auto c = DbConnection::openSqliteFile(db);
    TSequence s("SHARED", 0, 0, *c, false);
    QFile out(qEnvironmentVariable("VX_SEQ_OUT"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (int i = 0; i < 3000; ++i)
        out.write(s.GetNextSeq().toLatin1() + '\n');
}

TEST(SequenceProcess, SeveralProcessesOnOneSqliteFile)
{
    vxtest::TempDir dir;
    const QString db = dir.file("repo.db");
    // The temporary connection closes at the end of this statement, before a child opens the file.
    DbConnection::openSqliteFile(db)->exec(kTable);
    constexpr int processes = 4;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int p = 0; p < processes; ++p) {
        auto proc = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("VX_SEQ_DB", db);
        env.insert("VX_SEQ_OUT", dir.file(QString("out%1.txt").arg(p)));
        proc->setProcessEnvironment(env);
        // Runs this same test program again with only the disabled child test. All children are
        // started before the first wait, so they draw at the same time.
        proc->start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=SequenceProcess.DISABLED_DrawChild"});
        children.push_back(std::move(proc));
    }
    QSet<qlonglong> all;
    for (int p = 0; p < processes; ++p) {
        ASSERT_TRUE(children[p]->waitForFinished(120000));
        EXPECT_EQ(children[p]->exitCode(), 0) << children[p]->readAllStandardOutput().toStdString();
        for (const QByteArray &line : dir.read(QString("out%1.txt").arg(p)).split('\n'))
            if (!line.isEmpty())
                all.insert(line.toLongLong());
    }
    EXPECT_EQ(all.size(), processes * 3000);
}

TEST(SequenceText, NumberTexts)
{
    EXPECT_EQ(TSequence::SeqFloatToIntStr(1234), "1234");
    EXPECT_EQ(TSequence::SeqFloatToIntStr(1234.75), "1234");
    EXPECT_EQ(TSequence::SeqFloatToStr(2.5), "2.5");
    // Negative zero loses its sign.
    EXPECT_EQ(TSequence::SeqFloatToStr(-0.0), "0");
    EXPECT_EQ(TSequence::SeqFloatToStr(7), "7");
    struct {
        const char *pattern;
        double value;
        // "#" shows nothing for zero, the section after ";" formats negative values without a
        // minus, and a value that rounds to zero, such as -0.04, drops its sign.
        const char *want;
    } cases[] = {{"000000", 7, "000007"},         {"#,##0.00", 1234567.891, "1,234,567.89"},
                 {"0.##", 2.5, "2.5"},            {"#", 0, ""},
                 {"0.00E+00", 12345, "1.23E+04"}, {"'No. '0", 12, "No. 12"},
                 {"0;(0)", -5, "(5)"},            {"0.0", -0.04, "0.0"}};
    for (const auto &c : cases)
        EXPECT_EQ(FormatNumberPattern(c.pattern, c.value), c.want) << c.pattern;
}
