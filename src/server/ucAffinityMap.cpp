/*
 * Places job threads on processor cores and sets nice values for threads and the process. A
 * placement starts in JobCores, which settles a core text and counts it; CoreTextValue turns that
 * text into the mask PinThread takes, and ReleasejobsAffinityMap undoes the count. The release
 * needs the text JobCores returned, not the job's own, because a job without one was given a core
 * there. Text positions run against core numbers: position 31 is core 0. SetupForCores decides
 * which positions are usable, and the searches and counts skip the others.
 */
#include "server/ucAffinityMap.h"

#include "common/ucNumberBase.h"

#include <algorithm>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vx::server {

namespace {
const QString AllZero(TAffinityMap::Width, QLatin1Char('0'));
}

int64_t CoreTextValue(const QString &text)
{
    return BinTextToInt64(text.toLatin1());
}

TAffinityMap::TAffinityMap()
{
    SetupForCores(CallingThreadCores());
}

QString CoreText(int64_t cores)
{
    QString text = AllZero;
    // Core 5, for example, sets position 32 - 1 - 5 = 26. Bits from 32 on are dropped because the
    // text has no position for them.
    for (int core = 0; core < TAffinityMap::Width; ++core)
        if (cores & (int64_t(1) << core))
            text[TAffinityMap::Width - 1 - core] = QLatin1Char('1');
    return text;
}

void TAffinityMap::SetupForCores(int64_t startCores)
{
    aProcessAffinity_ = CoreText(startCores);
    iServerAffinity_ = CoreTextValue(aProcessAffinity_);
}

QString TAffinityMap::GetJobAffinityText(const QString &aJobAffinity)
{
    if (aJobAffinity.size() != Width || aJobAffinity == AllZero)
        return AllZero;
    return aJobAffinity;
}

QString TAffinityMap::GetAffinityforThreadWithNoAffinity() const
{
    QString result = AllZero;
    // Tries load 0 first, then 1, up to 9, scanning from the left each time. With cores 3 to 0
    // usable and counting 1, 0, 0 and 2, the pass for 0 stops at position 29, so core 2 is chosen.
    for (int d = 0; d <= 9; ++d) {
        for (int pos = 0; pos < Width; ++pos) {
            if (usable(pos) && counts_[pos] == d) {
                result[pos] = QLatin1Char('1');
                return result;
            }
        }
    }
    return result;
}

QString TAffinityMap::FreeCore() const
{
    QString result = AllZero;
    for (int pos = 0; pos < Width; ++pos) {
        if (usable(pos) && counts_[pos] == 0) {
            result[pos] = QLatin1Char('1');
            return result;
        }
    }
    return result;
}

void TAffinityMap::UpdateCurrentjobsAffinityMap(const QString &pi_Affinity)
{
    // A text shorter than Width counts just the positions it has. Unusable cores are skipped here
    // and in the release alike, which keeps the two symmetrical.
    for (int pos = 0; pos < Width && pos < pi_Affinity.size(); ++pos)
        if (usable(pos) && pi_Affinity[pos] == QLatin1Char('1'))
            ++counts_[pos];
}

void TAffinityMap::ReleasejobsAffinityMap(const QString &pi_Affinity)
{
    for (int pos = 0; pos < Width && pos < pi_Affinity.size(); ++pos)
        if (usable(pos) && pi_Affinity[pos] == QLatin1Char('1') && counts_[pos] > 0)
            --counts_[pos];
}

QString TAffinityMap::JobCores(const QString &aJobAffinity)
{
    QString t = GetJobAffinityText(aJobAffinity);
    if (CoreTextValue(t) == 0)
        t = GetAffinityforThreadWithNoAffinity();
    // A job's own text is returned unchanged even if it names unusable cores; those are not
    // counted, and PinThread then answers false.
    UpdateCurrentjobsAffinityMap(t);
    return t;
}

QString TAffinityMap::aCurrentjobsAffinityMap() const
{
    QString map(Width, QLatin1Char('0'));
    for (int pos = 0; pos < Width; ++pos)
        map[pos] = QLatin1Char(char('0' + std::min(counts_[pos], 9)));
    return map;
}

int64_t CallingThreadCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // A failed call gives 0, which leaves a map set up from it without a usable core.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    int64_t cores = 0;
    for (int k = 0; k < 64; ++k)
        if (CPU_ISSET(k, &set))
            cores |= int64_t(1) << k;
    return cores;
}

namespace {
bool MaskToSet(int64_t mask, cpu_set_t &set)
{
    CPU_ZERO(&set);
    for (int k = 0; k < 64; ++k)
        if (mask & (int64_t(1) << k))
            CPU_SET(k, &set);
    return mask != 0;
}
} // namespace

bool SetThreadAffinity(pthread_t thread, int64_t mask)
{
    cpu_set_t set;
    if (!MaskToSet(mask, set))
        return false;
    return pthread_setaffinity_np(thread, sizeof set, &set) == 0;
}

bool TAffinityMap::PinThread(pthread_t thread, int64_t mask) const
{
    // With server mask 1111 and job mask 10100, core 4 is outside, so the thread gets 1111 and the
    // result is false. A mask of 0 is not outside, but MaskToSet rejects it and the thread keeps
    // the cores it had.
    const bool outside = (mask & ~iServerAffinity_) != 0;
    SetThreadAffinity(thread, outside ? iServerAffinity_ : mask);
    if (mask == 0 || outside)
        return false;
    return SetThreadAffinity(thread, mask);
}

bool SetProcessAffinity(int64_t mask)
{
    cpu_set_t set;
    if (!MaskToSet(mask, set))
        return false;
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

int ThreadNiceValue(TThreadPriority priority)
{
    switch (priority) {
    case tpIdle: return 19;
    case tpLowest: return 10;
    case tpLower: return 5;
    case tpNormal: return 0;
    case tpHigher: return -2;
    case tpHighest: return -5;
    case tpTimeCritical: return -10;
    }
    return 0;
}

bool SetThreadNice(pid_t tid, int nice)
{
    return setpriority(PRIO_PROCESS, id_t(tid), nice) == 0;
}

TPriorityPlan PriorityPlanFromName(const QString &name)
{
    // Process class and thread priority: high raises the process, time-critical the most; no
    // class reaches a real-time scheduling policy, which could starve the machine.
    if (name == QLatin1String("High"))
        return {-5, ThreadNiceValue(tpHigher) - 5};
    if (name == QLatin1String("Highest"))
        return {-5, ThreadNiceValue(tpHighest) - 5};
    // The sums give thread values of -7 for High, -10 for Highest and -20 here, the lowest nice
    // value Linux has.
    if (name == QLatin1String("Time-Critical"))
        return {-10, ThreadNiceValue(tpTimeCritical) - 10};
    return {0, 0};
}

bool ApplyPriorityPlan(const TPriorityPlan &plan)
{
    // Linux keeps a nice value per thread: the process's is its main thread's, which the
    // threads it creates later inherit.
    const bool process = setpriority(PRIO_PROCESS, id_t(getpid()), plan.processNice) == 0;
    // Runs even when the process call was refused. On the main thread both calls set the same nice
    // value, so this later one stays: High ends at -7, not -5.
    const bool thread = SetThreadNice(CurrentThreadId(), std::clamp(plan.threadNice, -20, 19));
    return process && thread;
}

pid_t CurrentThreadId()
{
    return pid_t(syscall(SYS_gettid));
}

} // namespace vx::server
