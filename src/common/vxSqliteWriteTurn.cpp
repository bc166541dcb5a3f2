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

namespace {

// One queue per file, whatever path names it; a name seen before is found without asking the
// file system again, since a transaction begins for every batch of a load.
std::shared_ptr<SqliteWriteTurn::Queue> queueOf(const QString &fileName)
{
    static std::mutex registryMutex;
    static std::map<QString, std::shared_ptr<SqliteWriteTurn::Queue>> byName, byFile;
    {
        std::lock_guard lock(registryMutex);
        if (auto known = byName.find(fileName); known != byName.end())
            return known->second;
    }
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    const QString file = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    std::lock_guard lock(registryMutex);
    auto &queue = byFile[file];
    if (!queue)
        queue = std::make_shared<SqliteWriteTurn::Queue>();
    // Only a full name of an existing file is remembered: a relative one depends on the working
    // folder, and a file yet to be made may still get another canonical path.
    if (!canonical.isEmpty() && info.isAbsolute())
        byName.emplace(fileName, queue);
    return queue;
}

bool inMemory(const QString &fileName)
{
    return fileName.isEmpty() || fileName == QLatin1String(":memory:") || fileName.contains(QLatin1String("mode=memory"))
        || fileName.startsWith(QLatin1String("file::memory:"));
}

} // namespace

SqliteWriteTurn SqliteWriteTurn::take(const QString &fileName, int timeoutMs)
{
    if (inMemory(fileName))
        return {};
    std::shared_ptr<Queue> queue = queueOf(fileName);
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock lock(queue->mutex);
    if (queue->depth > 0 && queue->holder == me) {
        ++queue->depth;
        return SqliteWriteTurn(std::move(queue));
    }
    const unsigned long long ticket = queue->nextTicket++;
    queue->waiting.push_back(ticket);
    const bool mine = queue->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return queue->depth == 0 && queue->waiting.front() == ticket;
    });
    if (!mine) {
        std::erase(queue->waiting, ticket);
        queue->changed.notify_all();
        // SQLite's own words and code (SQLITE_BUSY) for a lock it waited for in vain.
        throw EDbError(QStringLiteral("database is locked"), QSqlError::StatementError, QStringLiteral("5"));
    }
    queue->waiting.pop_front();
    queue->holder = me;
    queue->depth = 1;
    return SqliteWriteTurn(std::move(queue));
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
    queue_->changed.notify_all();
    queue_.reset();
}

} // namespace vx
