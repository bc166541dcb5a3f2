#pragma once
// CPU placement of the engine threads. Every job thread is pinned to a set of cores: the
// job's own core text when it has one, otherwise the least loaded usable core. The map counts
// the jobs placed on each core so that the next job without its own text goes where the
// fewest run. Core texts are 32 characters, the last one standing for core 0.
//
// The dispatcher guards one map with its own lock; the class itself is not thread-safe.
//
// Also here: the process and thread priorities the service and the dispatcher apply. On Linux
// both are nice values (setpriority); raising a priority needs privileges, and without them
// the call is refused and the caller logs that once.
#include "common/ucAppConstants.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <pthread.h>
#include <sys/types.h>

namespace vx::server {

class TAffinityMap {
public:
    static constexpr int Width = 32;

    // Set up for the cores the calling thread may run on.
    TAffinityMap();

    // Set-up for the cores the server was started on (bit k: core k): the process core text
    // marks those of cores 0 to 31 (the texts have no room for more) and the server mask is its
    // value. Only those cores are usable. Does not touch the process; see SetProcessAffinity.
    void SetupForCores(int64_t startCores);

    const QString &aProcessAffinity() const { return aProcessAffinity_; }
    int64_t iServerAffinity() const { return iServerAffinity_; }

    // The job's own text when it is exactly 32 characters and not all "0"; else 32 "0".
    static QString GetJobAffinityText(const QString &aJobAffinity);
    // One "1" at the least loaded usable core (the highest-numbered among equals); 32 "0"
    // when every usable core counts more than 9.
    QString GetAffinityforThreadWithNoAffinity() const;
    // One "1" at a usable core no thread is counted on (the highest-numbered); 32 "0" when
    // every usable core counts one or more.
    QString FreeCore() const;
    void UpdateCurrentjobsAffinityMap(const QString &pi_Affinity);
    // Never takes a count below 0.
    void ReleasejobsAffinityMap(const QString &pi_Affinity);

    // Steps 1 to 3 of placing a job: the core text its thread gets, counted in the map.
    QString JobCores(const QString &aJobAffinity);

    // Pins a job's thread to the cores of its core text value: first to that mask, or to the
    // server mask when it names any core outside it; then to the job's mask once more, which is
    // refused when it is 0 or names any core outside the server mask (Linux itself would pin
    // the valid part and call that success). True when the job's own mask was set.
    bool PinThread(pthread_t thread, int64_t mask) const;

    // The core-count map: one digit per core, counts above 9 shown as 9 (the counts themselves
    // are kept whole, so releasing a busy core stays exact).
    QString aCurrentjobsAffinityMap() const;

private:
    bool usable(int position) const { return (iServerAffinity_ >> (Width - 1 - position)) & 1; }
    QString aProcessAffinity_;
    int64_t iServerAffinity_ = 0;
    std::array<int, Width> counts_{};
};

// Where a job's helper thread (its source parsed ahead) runs: the cores of mask, held while
// hold lives. mask 0: no core to spare, the job's own thread does that work.
struct TStageCores {
    int64_t mask = 0;
    std::shared_ptr<void> hold;
};

// The value of a core text (bit k set when character 32 - k is "1").
int64_t CoreTextValue(const QString &text);
// The core text of cores 0 to 31 of a mask (bit k: core k); the texts have no room for more.
QString CoreText(int64_t cores);

// The cores the calling thread may run on (bit k: core k; cores from 64 on are left out). Read
// at start, these are the cores the server was started on (taskset, systemd's CPUAffinity=, a
// container's CPU set), which its threads inherit.
int64_t CallingThreadCores();

// Sets a thread's CPU mask; false when the system refuses it (a 0 mask, cores outside the
// process's set).
bool SetThreadAffinity(pthread_t thread, int64_t mask);
// Sets the calling thread's CPU mask, which the threads it creates afterwards inherit (the
// service thread's mask is the process's); false when refused.
bool SetProcessAffinity(int64_t mask);

// The nice value a thread priority maps to (normal 0; higher priorities are lower values).
int ThreadNiceValue(TThreadPriority priority);
// A kernel thread id's nice value; false when refused (raising needs privileges).
bool SetThreadNice(pid_t tid, int nice);

// The service's priority names ("Normal", "High", "Highest", "Time-Critical", any other
// text normal): the process's nice value and the calling thread's.
struct TPriorityPlan {
    int processNice = 0;
    int threadNice = 0;
};
TPriorityPlan PriorityPlanFromName(const QString &name);
// Applies a plan to the whole process and then to the calling thread; false when the system
// refused a part of it.
bool ApplyPriorityPlan(const TPriorityPlan &plan);

// The calling thread's kernel id.
pid_t CurrentThreadId();

} // namespace vx::server
