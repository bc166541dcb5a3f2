// Placing engine threads on cores: the least loaded usable core for jobs without their own core
// text, counts that never go below 0, the process text of a machine, and a real thread's mask.
#include "server/ucAffinityMap.h"

#include <QFile>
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
    map.Setup(4);
    EXPECT_EQ(map.aProcessAffinity(), QString(28, '0') + "1111");
    EXPECT_EQ(map.iServerAffinity(), 15);
    map.Setup(64);
    EXPECT_EQ(map.aProcessAffinity(), QString(32, '1'));
    EXPECT_EQ(CoreTextValue(QString(28, '0') + "0101"), 5);
}

TEST(AffinityMap, JobsWithoutTextGoToTheLeastLoadedCore)
{
    TAffinityMap map;
    map.Setup(4);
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
        map.Setup(4);
        EXPECT_EQ(map.JobCores(c.stored), c.expected) << c.stored.toStdString();
    }
}

TEST(AffinityMap, ReleaseUncountsAndNeverGoesBelowZero)
{
    TAffinityMap map;
    map.Setup(4);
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
    map.Setup(1);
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

TEST(AffinityMap, ThreadMaskShowsInItsStatusFile)
{
    bool ok = false;
    QString allowed;
    std::thread t([&] {
        // The status file of the calling thread.
        ok = SetThreadAffinity(pthread_self(), 1);
        allowed = allowedCpusOfThisThread();
    });
    t.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(allowed, "0");
    EXPECT_FALSE(SetThreadAffinity(pthread_self(), 0));  // an empty set is refused
}

// A job mask that names a core beyond the server's mask is refused, also when it names a real
// core beside it; the thread then keeps the server mask.
TEST(AffinityMap, JobMasksBeyondTheServerMaskAreRefused)
{
    TAffinityMap map;
    map.Setup(1);  // the server mask: core 0
    struct Case {
        int64_t mask;
        bool set;
    } cases[] = {{1, true}, {1 | (int64_t(1) << 5), false}, {int64_t(1) << 31, false}};
    for (const Case &c : cases) {
        bool set = !c.set;
        QString allowed;
        std::thread t([&] {
            set = map.PinThread(pthread_self(), c.mask);
            allowed = allowedCpusOfThisThread();
        });
        t.join();
        EXPECT_EQ(set, c.set) << c.mask;
        EXPECT_EQ(allowed, "0") << c.mask;
    }
}

TEST(AffinityMap, PriorityNames)
{
    EXPECT_EQ(PriorityPlanFromName("Normal").processNice, 0);
    EXPECT_EQ(PriorityPlanFromName("anything").threadNice, 0);
    EXPECT_LT(PriorityPlanFromName("High").processNice, 0);
    EXPECT_LT(PriorityPlanFromName("Time-Critical").threadNice, PriorityPlanFromName("Highest").threadNice);
}
