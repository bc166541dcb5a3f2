#pragma once
// The one place every step of a job passes: each statement and commit sent on the job's
// repository, source and destination connections, and each write, sync, rename and removal of
// its destination files. Steps are counted per role, so that one role's steps come in the same
// order on every run of the same job whatever the other threads do.
//
// The fault sweep of the test suite arms it to fail the n-th step of a role: refused as the
// database or the disk would refuse it, the connection lost from there on, or the process ended
// on the spot. Only code that links the tests calls Arm: no setting, file, template or
// environment variable reaches it. Unarmed, a step costs one relaxed atomic load.
#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vx {

enum class StepRole : std::uint8_t {
    None,         // not a job's: the service's own connections, tests, tools
    Repository,   // the job's repository connections
    Source,       // the job's source database
    Destination,  // the job's destination database (and its bulk loader)
    DestinationWriter,  // the destination's writing thread (inserts into SQLite beside the engine)
    Files,        // the job's destination files
};
constexpr int StepRoleCount = 6;
enum class StepKind : std::uint8_t { Statement, Commit, File };
enum class StepFault : std::uint8_t { Refuse, LoseConnection, EndProcess };

const char *StepRoleName(StepRole role);
const char *StepKindName(StepKind kind);
const char *StepFaultName(StepFault fault);

// One step as it passed, for the sweep's count of a reference run.
struct StepRecord {
    StepRole role;
    StepKind kind;
    std::uint64_t index;  // 1-based, among the steps of its role
    QString text;         // the statement, "COMMIT", or the file operation and the file's name
};

class StepGate {
public:
    // What the caller does with the step: go on, or fail it as the armed fault says (the gate
    // ends the process itself for EndProcess).
    enum class Verdict : std::uint8_t { Go, Refuse, LoseConnection };

    static Verdict Pass(StepRole role, StepKind kind, const QString &text)
    {
        if (role == StepRole::None || !active_.load(std::memory_order_relaxed))
            return Verdict::Go;
        return passWatched(role, kind, text);
    }

    // The exit status of a process the gate ended.
    static constexpr int EndedProcessStatus = 86;

    // Tests only. Recording keeps every step's text; arming fails the step `index` of `role`.
    struct Arming {
        StepRole role = StepRole::None;
        std::uint64_t index = 0;
        StepFault fault = StepFault::Refuse;
    };
    static void Record(bool on);
    static void Arm(const Arming &arming);
    static void Disarm();
    // Clears the counts (and the record), keeping what is armed or recorded.
    static void Restart();
    static std::vector<StepRecord> Recorded();
    // Whether the armed step has come (and was failed).
    static bool Fired();

private:
    static Verdict passWatched(StepRole role, StepKind kind, const QString &text);
    static void update();
    static std::atomic<bool> active_;
};

} // namespace vx
