#pragma once
// The rules of "Submit Job for Processing ..." and "Job Affinity" without their widgets: the
// server affinity a pinned template may use, the priority check against the processing servers,
// the OK checks in their order, and the CPU mask conversions. The results go into the main
// window's submission fields; nothing is written to the repository.
#include "client/shell/ucMainState.h"

#include <QString>
#include <optional>

namespace vx {
class DbConnection;
}

namespace vx::client {

class Tdm_main;

// 32 "0": no CPU chosen.
TAffinity NoAffinity();
TAffinity AffinityFromText(const QString &text);  // a text of any other length gives NoAffinity
QString AffinityText(const TAffinity &affinity);
// CPU n is character 32 - n (1-based): the last character stands for CPU 0.
bool CpuSet(const TAffinity &affinity, int cpu);
void SetCpu(TAffinity &affinity, int cpu, bool on);

// The CPUs the designated server allows: its Sys_Proc_Svr row's sProcessAffinity when it is 32
// characters long, else none.
TAffinity LoadServerAffinity(DbConnection &db, const QString &sProcServer);

// A processing server serves the priority: iFmPriority <= priority <= iToPriority, and it is the
// designated server when one is named (exact, letter case included). Lock and status do not
// count.
bool IsPriorityServed(DbConnection &db, int priority, const QString &sProcServer);

// What the dialog holds when OK is pressed.
struct TPriorityEntry {
    QString priorityText;   // "1".."10", empty when none is selected
    QString performance;    // "Normal", "High", "Highest"
    int jobType = 0;        // 0 Immediate, 1 Scheduled
    bool waitForParallel = true;
    QString waitTimeText = QStringLiteral("60");
    TAffinity affinity = NoAffinity();
};

// A refused OK: the text for the error box and the control to focus.
struct TPriorityRefusal {
    QString text;
    QString control;
};

class TJobPriority {
public:
    TJobPriority(Tdm_main &dm, TMainState &state) : dm_(dm), state_(state) {}

    // The opening: sRunType "Once", bInvokeNextJobWait false.
    void Opening();
    // OK's checks in their order; on success every field is written and nothing returned.
    std::optional<TPriorityRefusal> Apply(const TPriorityEntry &entry, const QString &sProcServer);
    // Cancel: iJobType -1.
    void Cancel() { state_.iJobType = -1; }
    // Any close: the wait flag kept for the job list.
    void Closing(bool waitForParallel) { state_.bWaitForParellelJobs = waitForParallel; }

private:
    Tdm_main &dm_;
    TMainState &state_;
};

} // namespace vx::client
