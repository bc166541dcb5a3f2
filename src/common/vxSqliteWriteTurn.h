#pragma once
// Connections of one process that write the same SQLite file take its write lock in the order
// they asked for it. SQLite's own wait only polls the lock now and then, so a thread that
// commits and at once begins again (a job loading rows) keeps it from a thread beside it for as
// long as it goes on; that thread's stop order or log row would wait until the load ended.
// Other processes still meet the lock through SQLite's busy wait.

#include <QString>

#include <memory>

namespace vx {

class SqliteWriteTurn {
public:
    struct Queue;

    SqliteWriteTurn() = default;
    // The turns of a file, whatever path names it; null for an empty name or an in-memory
    // database, which have none. A connection finds them once, when it opens the file.
    static std::shared_ptr<Queue> queueOf(const QString &fileName);
    // Waits for this thread's turn (at most timeoutMs) and holds it until the turn is released
    // or destroyed; raises EDbError "database is locked" when the wait runs out. A thread that
    // already holds the file's turn (a second connection of its own) is let through at once, as
    // before: SQLite's lock then decides. No queue, no turn.
    static SqliteWriteTurn take(const std::shared_ptr<Queue> &queue, int timeoutMs);
    static SqliteWriteTurn take(const QString &fileName, int timeoutMs) { return take(queueOf(fileName), timeoutMs); }
    ~SqliteWriteTurn() { release(); }
    SqliteWriteTurn(SqliteWriteTurn &&other) noexcept : queue_(std::move(other.queue_)) {}
    SqliteWriteTurn &operator=(SqliteWriteTurn &&other) noexcept;
    SqliteWriteTurn(const SqliteWriteTurn &) = delete;
    SqliteWriteTurn &operator=(const SqliteWriteTurn &) = delete;

    bool held() const { return bool(queue_); }
    void release() noexcept;

private:
    explicit SqliteWriteTurn(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<Queue> queue_;
};

} // namespace vx
