/*
 * Queues the threads of this process that want to write the same database file. queueOf() maps a
 * path to one shared Queue, take() draws a ticket there and waits until it is at the front and the
 * file is free, and release() gives the turn back and wakes the waiters. The Queue's mutex guards
 * its other fields; holder means something only while depth is above zero.
 */
#include "vxSqliteWriteTurn.h"

#include "vxDbError.h"

#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace vx {

struct SqliteWriteTurn::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<unsigned long long> waiting;  // tickets in the order they were drawn
    unsigned long long nextTicket = 0;
    std::thread::id holder;
    int depth = 0;  // turns the holder took; the file is free at zero
};

std::shared_ptr<SqliteWriteTurn::Queue> SqliteWriteTurn::queueOf(const QString &fileName)
{
    if (fileName.isEmpty() || fileName == QLatin1String(":memory:") || fileName.contains(QLatin1String("mode=memory"))
        || fileName.startsWith(QLatin1String("file::memory:")))
        return nullptr;
    static std::mutex registryMutex;
    static std::map<QString, std::shared_ptr<Queue>> byFile;
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    std::lock_guard lock(registryMutex);
    // canonicalFilePath() is empty for a file that does not exist yet, so the absolute path serves
    // as the key then.
    auto &queue = byFile[canonical.isEmpty() ? info.absoluteFilePath() : canonical];
    if (!queue)
        queue = std::make_shared<Queue>();
    return queue;
}

SqliteWriteTurn SqliteWriteTurn::take(const std::shared_ptr<Queue> &queue, int timeoutMs)
{
    if (!queue)
        return {};
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock lock(queue->mutex);
    // Waiting here would block the thread on itself until the timeout. A second turn raises depth
    // to 2, and the file comes free only after both are released.
    if (queue->depth > 0 && queue->holder == me) {
        ++queue->depth;
        return SqliteWriteTurn(queue);
    }
    const unsigned long long ticket = queue->nextTicket++;
    queue->waiting.push_back(ticket);
    const bool mine = queue->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return queue->depth == 0 && queue->waiting.front() == ticket;
    });
    if (!mine) {
        // A ticket left behind would reach the front with nobody waiting on it and block those
        // after it. The wake-up lets the next in line look again.
        std::erase(queue->waiting, ticket);
        queue->changed.notify_all();
        // SQLite's own words and code (SQLITE_BUSY) for a lock it waited for in vain.
        throw EDbError(QStringLiteral("database is locked"), QSqlError::StatementError, QStringLiteral("5"));
    }
    queue->waiting.pop_front();
    queue->holder = me;
    queue->depth = 1;
    return SqliteWriteTurn(queue);
}

SqliteWriteTurn &SqliteWriteTurn::operator=(SqliteWriteTurn &&other) noexcept
{
    if (this != &other) {
        release();
        queue_ = std::move(other.queue_);
    }
    return *this;
}

void SqliteWriteTurn::release() noexcept
{
    if (!queue_)
        return;
    {
        std::lock_guard lock(queue_->mutex);
        if (--queue_->depth == 0)
            queue_->holder = {};
    }
    // Only the front ticket can go on, and notify_one() might wake a different waiter, which would
    // just sleep again.
    queue_->changed.notify_all();
    queue_.reset();
}

} // namespace vx
