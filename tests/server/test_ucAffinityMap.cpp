// Placing engine threads on cores: the least loaded usable core for jobs without their own core
// text, counts that never go below 0, the process text of the cores a server was started on,
// and a real thread's mask.
#include "server/ucAffinityMap.h"

#include <QFile>
#include <sched.h>
#include <gtest/gtest.h>
#include <thread>

using namespace vx::server;

namespace {

QString Cores(std::initializer_list<int> cores)
{
    QString t(32, QLatin1Char('0'));
    for (int c : cores)
        t[31 - c] = QLatin1Char('1');
    return t;
}

} // namespace

TEST(AffinityMap, ProcessTextOfAFourCoreMachine)
{
    TAffinityMap map;
    map.SetupForCores(0xF);
    EXPECT_EQ(map.aProcessAffinity(), QString(28, '0') + "1111");
    EXPECT_EQ(map.iServerAffinity(), 15);
    map.SetupForCores(~int64_t(0));  // 64 cores
    EXPECT_EQ(map.aProcessAffinity(), QString(32, '1'));
    EXPECT_EQ(CoreTextValue(QString(28, '0') + "0101"), 5);
}

TEST(AffinityMap, JobsWithoutTextGoToTheLeastLoadedCore)
{
    TAffinityMap map;
    map.SetupForCores(0xF);
    const QString expected[] = {Cores({3}), Cores({2}), Cores({1}), Cores({0}), Cores({3})};
    for (const QString &e : expected)
        EXPECT_EQ(map.JobCores(QString()), e);
    EXPECT_EQ(map.aCurrentjobsAffinityMap(), QString(28, '0') + "2111");
}

TEST(AffinityMap, OwnTextsShortOrAllZeroCountAsNone)
{
    struct Case {
        QString stored;
        QString expected;
    } cases[] = {
        {Cores({0, 1}), Cores({0, 1})},
        {QString(31, '0') + "", Cores({3})},                // 31 characters
        {QString(), Cores({3})},                            // empty
        {QString(32, '0'), Cores({3})},                     // all zero
        {QString(33, '1'), Cores({3})},                     // too long
    };
    for (const Case &c : cases) {
        TAffinityMap map;
        map.SetupForCores(0xF);
        EXPECT_EQ(map.JobCores(c.stored), c.expected) << c.stored.toStdString();
    }
}

TEST(AffinityMap, ReleaseUncountsAndNeverGoesBelowZero)
{
    TAffinityMap map;
    map.SetupForCores(0xF);
    const QString job = map.JobCores(Cores({0, 1}));
    EXPECT_EQ(map.aCurrentjobsAffinityMap(), QString(28, '0') + "0011");
    map.ReleasejobsAffinityMap(job);
    map.ReleasejobsAffinityMap(job);
    EXPECT_EQ(map.aCurrentjobsAffinityMap(), QString(32, '0'));
    // Cores outside the usable range are neither counted nor released.
    map.UpdateCurrentjobsAffinityMap(Cores({5}));
    EXPECT_EQ(map.aCurrentjobsAffinityMap(), QString(32, '0'));
}

TEST(AffinityMap, CountsAboveNineStayExact)
{
    TAffinityMap map;
    map.SetupForCores(1);
    for (int i = 0; i < 12; ++i)
        map.UpdateCurrentjobsAffinityMap(Cores({0}));
    EXPECT_EQ(map.aCurrentjobsAffinityMap().right(1), "9");
    EXPECT_EQ(map.GetAffinityforThreadWithNoAffinity(), QString(32, '0'));  // every core above 9
    for (int i = 0; i < 3; ++i)
        map.ReleasejobsAffinityMap(Cores({0}));
    EXPECT_EQ(map.aCurrentjobsAffinityMap().right(1), "9");
    map.ReleasejobsAffinityMap(Cores({0}));
    EXPECT_EQ(map.aCurrentjobsAffinityMap().right(1), "8");
}

// The cores the calling thread may run on, as its status file lists them.
static QString allowedCpusOfThisThread()
{
    QFile f("/proc/thread-self/status");
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("Cpus_allowed_list:"))
                return QString::fromLatin1(line.mid(18)).trimmed();
    return {};
}

// The lowest core this test was started on (taskset, a container's set), and another core below
// 32: one of the test's own where it has several, else one beside it.
struct TwoCores {
    int own, other;
};
static TwoCores coresOfThisTest()
{
    const int64_t cores = CallingThreadCores() & 0xFFFFFFFF;
    const int own = cores ? __builtin_ctzll(uint64_t(cores)) : 0;
    const int64_t rest = cores & ~(int64_t(1) << own);
    return {own, rest ? __builtin_ctzll(uint64_t(rest)) : (own == 0 ? 1 : own - 1)};
}

TEST(AffinityMap, ThreadMaskShowsInItsStatusFile)
{
    const int own = coresOfThisTest().own;
    bool ok = false;
    QString allowed;
    std::thread t([&] {
        // The status file of the calling thread.
        ok = SetThreadAffinity(pthread_self(), int64_t(1) << own);
        allowed = allowedCpusOfThisThread();
    });
    t.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(allowed, QString::number(own));
    EXPECT_FALSE(SetThreadAffinity(pthread_self(), 0));  // an empty set is refused
}

// A job mask that names a core beyond the server's mask is refused, also when it names a real
// core beside it; the thread then keeps the server mask.
TEST(AffinityMap, JobMasksBeyondTheServerMaskAreRefused)
{
    const auto [own, other] = coresOfThisTest();
    const int64_t ownMask = int64_t(1) << own;
    TAffinityMap map;
    map.SetupForCores(ownMask);  // the server mask: one core of this test
    struct Case {
        int64_t mask;
        bool set;
    } cases[] = {{ownMask, true}, {ownMask | (int64_t(1) << other), false}, {int64_t(1) << (own == 31 ? 30 : 31), false}};
    for (const Case &c : cases) {
        bool set = !c.set;
        QString allowed;
        std::thread t([&] {
            set = map.PinThread(pthread_self(), c.mask);
            allowed = allowedCpusOfThisThread();
        });
        t.join();
        EXPECT_EQ(set, c.set) << c.mask;
        EXPECT_EQ(allowed, QString::number(own)) << c.mask;
    }
}

// The cores a server may use are those it was started on: its process text shows them (cores 0
// to 31 only, the texts have no room for more), jobs without their own text go to the least
// loaded of them, and only they are counted.
TEST(AffinityMap, ProcessTextAndPlacementFollowTheCoresTheServerWasStartedOn)
{
    const int64_t all = ~int64_t(0);
    struct Case {
        const char *name;
        int64_t startCores;
        QString processText;
        std::vector<QString> jobsWithoutText;  // where each next job goes
    } cases[] = {
        {"cores 0-3 (the whole machine)", 0xF, Cores({0, 1, 2, 3}), {Cores({3}), Cores({2}), Cores({1}), Cores({0}), Cores({3})}},
        {"cores 4-7", 0xF0, Cores({4, 5, 6, 7}), {Cores({7}), Cores({6}), Cores({5}), Cores({4}), Cores({7})}},
        {"cores 1 and 3", 0b1010, Cores({1, 3}), {Cores({3}), Cores({1}), Cores({3})}},
        {"core 5", int64_t(1) << 5, Cores({5}), {Cores({5}), Cores({5})}},
        {"64 cores", all, QString(32, '1'), {Cores({31}), Cores({30})}},
        {"cores 30, 31, 32 and 40", (int64_t(3) << 30) | (int64_t(1) << 32) | (int64_t(1) << 40), Cores({30, 31}),
         {Cores({31}), Cores({30}), Cores({31})}},
        {"core 33 only", int64_t(1) << 33, QString(32, '0'), {QString(32, '0')}},
    };
    for (const Case &c : cases) {
        TAffinityMap map;
        map.SetupForCores(c.startCores);
        EXPECT_EQ(map.aProcessAffinity(), c.processText) << c.name;
        EXPECT_EQ(map.iServerAffinity(), CoreTextValue(c.processText)) << c.name;
        for (const QString &expected : c.jobsWithoutText)
            EXPECT_EQ(map.JobCores(QString()), expected) << c.name;
    }
}

TEST(AffinityMap, OnlyTheStartCoresAreCounted)
{
    TAffinityMap map;
    map.SetupForCores(0xF0);  // cores 4-7
    struct Case {
        QString job;
        QString counted;
    } cases[] = {
        {Cores({4, 5}), Cores({4, 5})},
        {Cores({0, 4}), Cores({4})},        // core 0 lies outside
        {Cores({0, 1}), QString(32, '0')},  // no start core at all
    };
    for (const Case &c : cases) {
        map.UpdateCurrentjobsAffinityMap(c.job);
        EXPECT_EQ(map.aCurrentjobsAffinityMap(), c.counted) << c.job.toStdString();
        map.ReleasejobsAffinityMap(c.job);
        EXPECT_EQ(map.aCurrentjobsAffinityMap(), QString(32, '0')) << c.job.toStdString();
    }
}

// A map made on a thread started on one core of this test's set: the map knows that core only,
// and a job's own mask naming any other core (one of this test's, one the machine lacks, or
// both) leaves the thread on the start core and is reported refused; a mask of 0 changes nothing.
TEST(AffinityMap, JobMasksOutsideTheStartCoresGetTheStartCores)
{
    const int64_t own = CallingThreadCores() & 0xFFFFFFFF;
    if (own == 0 || (own & (own - 1)) == 0)
        GTEST_SKIP() << "this test runs on one core (or none below 32): no second core to tell apart";
    const int last = 63 - __builtin_clzll(uint64_t(own));
    const int first = __builtin_ctzll(uint64_t(own));
    int absent = 31;
    while (absent > 0 && (own & (int64_t(1) << absent)))
        --absent;
    const int64_t lastMask = int64_t(1) << last, firstMask = int64_t(1) << first;
    struct Case {
        const char *name;
        int64_t mask;
        bool set;
        QString allowed;  // empty: the thread's mask before
    } cases[] = {
        {"the start core", lastMask, true, QString::number(last)},
        {"another core of this test", firstMask, false, QString::number(last)},
        {"that core and the start core", firstMask | lastMask, false, QString::number(last)},
        {"a core outside this test's set", int64_t(1) << absent, false, QString::number(last)},
        {"no core", 0, false, QString()},
    };
    for (const Case &c : cases) {
        QString processText, before, allowed;
        bool set = !c.set;
        std::thread t([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(last, &one);
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
            TAffinityMap map;  // made where the server starts: on its start cores
            processText = map.aProcessAffinity();
            before = allowedCpusOfThisThread();
            set = map.PinThread(pthread_self(), c.mask);
            allowed = allowedCpusOfThisThread();
        });
        t.join();
        EXPECT_EQ(processText, Cores({last})) << c.name;
        EXPECT_EQ(set, c.set) << c.name;
        EXPECT_EQ(allowed, c.allowed.isEmpty() ? before : c.allowed) << c.name;
    }
}

TEST(AffinityMap, PriorityNames)
{
    EXPECT_EQ(PriorityPlanFromName("Normal").processNice, 0);
    EXPECT_EQ(PriorityPlanFromName("anything").threadNice, 0);
    EXPECT_LT(PriorityPlanFromName("High").processNice, 0);
    EXPECT_LT(PriorityPlanFromName("Time-Critical").threadNice, PriorityPlanFromName("Highest").threadNice);
}
