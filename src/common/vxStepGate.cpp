/*
 * Counts job steps per role and fails a chosen one. Record() and Arm() switch on active_, which
 * sends Pass() into passWatched(); there one mutex guards the counts, the record and the armed
 * fault. Steps that pass while the gate is inactive are not counted, so for indexes to start at 1,
 * Restart() and recording or arming come before the run.
 */
#include "vxStepGate.h"

#include <QMutex>
#include <array>
#include <unistd.h>

namespace vx {

std::atomic<bool> StepGate::active_{false};

namespace {

struct GateState {
    QMutex lock;
    bool recording = false;
    StepGate::Arming arming;
    bool armed = false;
    bool fired = false;
    // Indexed by the role's value, so a new StepRole also needs a larger StepRoleCount.
    std::array<std::uint64_t, StepRoleCount> counts{};
    std::vector<StepRecord> record;
};

GateState &state()
{
    static GateState s;
    return s;
}

} // namespace

const char *StepRoleName(StepRole role)
{
    switch (role) {
    case StepRole::None: return "none";
    case StepRole::Repository: return "repository";
    case StepRole::Source: return "source";
    case StepRole::Destination: return "destination";
    case StepRole::DestinationWriter: return "destination writer";
    case StepRole::Files: return "files";
    }
    return "?";
}

const char *StepKindName(StepKind kind)
{
    switch (kind) {
    case StepKind::Statement: return "statement";
    case StepKind::Commit: return "commit";
    case StepKind::File: return "file step";
    }
    return "?";
}

const char *StepFaultName(StepFault fault)
{
    switch (fault) {
    case StepFault::Refuse: return "refused";
    case StepFault::LoseConnection: return "connection lost";
    case StepFault::EndProcess: return "process ended";
    }
    return "?";
}

// With index 3 armed for Destination, that role's first two steps go on, the third fails, and
// later ones go on again because fired is set. Counting comes before the comparison, so an armed
// index of 0 matches no step.
StepGate::Verdict StepGate::passWatched(StepRole role, StepKind kind, const QString &text)
{
    GateState &s = state();
    QMutexLocker locked(&s.lock);
    const std::uint64_t index = ++s.counts[std::size_t(role)];
    if (s.recording)
        s.record.push_back({role, kind, index, text});
    if (!s.armed || s.fired || s.arming.role != role || s.arming.index != index)
        return Verdict::Go;
    s.fired = true;
    switch (s.arming.fault) {
    case StepFault::EndProcess:
        // Nothing after this step runs: no destructor, no buffered write, no commit.
        ::_exit(EndedProcessStatus);
    case StepFault::LoseConnection:
        return Verdict::LoseConnection;
    case StepFault::Refuse:
        break;
    }
    return Verdict::Refuse;
}

// The caller must already hold the state's lock; QMutex is not recursive, so locking here would
// deadlock.
void StepGate::update()
{
    GateState &s = state();
    active_.store(s.recording || s.armed, std::memory_order_relaxed);
}

void StepGate::Record(bool on)
{
    QMutexLocker locked(&state().lock);
    state().recording = on;
    update();
}

// The counts are left alone: with 7 steps already counted for a role, arming its index 5 does not
// fire without a Restart().
void StepGate::Arm(const Arming &arming)
{
    QMutexLocker locked(&state().lock);
    state().arming = arming;
    state().armed = true;
    state().fired = false;
    update();
}

void StepGate::Disarm()
{
    QMutexLocker locked(&state().lock);
    state().armed = false;
    update();
}

// Clearing fired lets a fault that is still armed strike again in the next run.
void StepGate::Restart()
{
    QMutexLocker locked(&state().lock);
    state().counts.fill(0);
    state().record.clear();
    state().fired = false;
}

std::vector<StepRecord> StepGate::Recorded()
{
    QMutexLocker locked(&state().lock);
    return state().record;
}

bool StepGate::Fired()
{
    QMutexLocker locked(&state().lock);
    return state().fired;
}

} // namespace vx
