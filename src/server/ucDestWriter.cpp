/*
 * Carries batches of destination rows round a ring between two threads: the engine thread fills
 * filling_, queue_ holds it until the writer takes it, written_ until it is settled, and spare_
 * keeps the emptied batch for refilling. mutex_ guards these lists and is released while rows are
 * written or settled. wake_ tells the writer of work or the end; idle_ tells the engine thread
 * that a batch was taken or finished. A failure parks the writer until the engine thread raises or
 * drops it, after which the same thread goes on.
 */
#include "ucDestWriter.h"

namespace vx::server {

namespace {

// The EDbError test comes first so that a database error keeps its own details; other exceptions
// keep only their message, under UnknownError.
EDbError asDbError(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const EDbError *>(&e))
        return *db;
    if (const auto *vx = dynamic_cast<const EVxError *>(&e))
        return EDbError(vx->message(), QSqlError::UnknownError, QString());
    return EDbError(QString::fromUtf8(e.what()), QSqlError::UnknownError, QString());
}

} // namespace

EDestWriteFailure::EDestWriteFailure(const std::exception &cause) : EDbError(asDbError(cause)) {}

TDestWriter::TDestWriter(WriteRow write, std::function<void()> place)
    : write_(std::move(write)), place_(std::move(place)), filling_(std::make_unique<TDestBatch>())
{
    filling_->rows.reserve(kBatchRows);
    filling_->writes.reserve(kBatchRows);
    thread_ = std::thread([this] { run(); });
}

TDestWriter::~TDestWriter()
{
    {
        // The flags change under the lock, so the writer cannot check them and then miss the
        // wake-up before it sleeps. Batches still queued are not written.
        std::lock_guard lock(mutex_);
        stop_ = true;
        abandon_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Batches are emptied only on the engine thread, which made what they hold; this thread only
// reads their values and notes the rows' outcomes.
void TDestWriter::run()
{
    if (place_)
        place_();
    std::unique_lock lock(mutex_);
    for (;;) {
        // A stored failure keeps the thread asleep even with batches queued, so nothing is written
        // after it until raiseFailure or Drop clears failure_.
        wake_.wait(lock, [this] { return stop_ || (!queue_.empty() && !failure_); });
        if (stop_)
            return;
        Batch batch = std::move(queue_.front());
        queue_.pop_front();
        // Set before the lock goes: seeing an empty queue and busy_ false, Drain would take this
        // batch for written.
        busy_ = true;
        lock.unlock();
        idle_.notify_all();  // room in the queue
        std::exception_ptr failure;
        try {
            for (TDestWrite &row : batch->writes) {
                if (abandon_.load(std::memory_order_relaxed))
                    break;
                write_(*batch, row);
            }
        } catch (const std::exception &e) {
            failure = std::make_exception_ptr(EDestWriteFailure(e));
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        busy_ = false;
        if (failure) {
            failure_ = failure;
            failed_.store(true, std::memory_order_release);
        }
        // A batch abandoned or failed goes back unsettled: Drop or the failure empties it.
        written_.push_back(std::move(batch));
        idle_.notify_all();
    }
}

void TDestWriter::recycle(std::deque<Batch> &batches)
{
    for (Batch &batch : batches) {
        batch->clear();
        spare_.push_back(std::move(batch));
    }
    batches.clear();
}

void TDestWriter::raiseFailure(std::unique_lock<std::mutex> &lock)
{
    const std::exception_ptr failure = failure_;
    failure_ = nullptr;
    failed_.store(false, std::memory_order_relaxed);
    recycle(queue_);
    recycle(written_);
    filling_->clear();
    held_ = 0;
    // The lock is released before the throw, with the state already reset for new rows; the rows
    // in filling_ are lost too.
    lock.unlock();
    std::rethrow_exception(failure);
}

void TDestWriter::handOver(std::unique_lock<std::mutex> &lock)
{
    // Only waiting batches count against the limit: 4 of 256 rows are 1024 rows, besides the batch
    // being written. failure_ ends the wait too, since a parked writer would never make room.
    idle_.wait(lock, [this] { return failure_ || int(queue_.size()) < kQueuedBatches; });
    if (failure_)
        raiseFailure(lock);
    queue_.push_back(std::move(filling_));
    if (spare_.empty()) {
        filling_ = std::make_unique<TDestBatch>();
        filling_->rows.reserve(kBatchRows);
        filling_->writes.reserve(kBatchRows);
    } else {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    wake_.notify_one();
}

bool TDestWriter::Added()
{
    if (failed_.load(std::memory_order_acquire)) {
        std::unique_lock lock(mutex_);
        raiseFailure(lock);
    }
    ++held_;
    if (int(filling_->rows.size()) < kBatchRows)
        return false;
    std::unique_lock lock(mutex_);
    handOver(lock);
    return true;
}

void TDestWriter::settle(std::deque<Batch> &written, const SettleBatch &settle)
{
    // Settling runs on the engine thread without the lock: it writes repository rows, and the
    // writer goes on meanwhile.
    try {
        while (!written.empty()) {
            held_ -= qsizetype(written.front()->rows.size());
            settle(*written.front());
            written.front()->clear();
            {
                std::lock_guard lock(mutex_);
                spare_.push_back(std::move(written.front()));
            }
            written.pop_front();
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        recycle(written);
        throw;
    }
}

void TDestWriter::SettleWritten(const SettleBatch &settle)
{
    std::deque<Batch> written;
    {
        std::lock_guard lock(mutex_);
        if (failure_ || written_.empty())
            return;
        written.swap(written_);
    }
    this->settle(written, settle);
}

void TDestWriter::Drain(const SettleBatch &settle)
{
    std::deque<Batch> written;
    {
        std::unique_lock lock(mutex_);
        if (!filling_->rows.empty())
            handOver(lock);
        idle_.wait(lock, [this] { return failure_ || (queue_.empty() && !busy_); });
        if (failure_)
            raiseFailure(lock);
        written.swap(written_);
    }
    this->settle(written, settle);
    held_ = 0;
}

void TDestWriter::Drop() noexcept
{
    std::unique_lock lock(mutex_);
    // The writer may take further queued batches before the wait below gets the lock. While
    // abandon_ is set it skips their rows, so the flag is reset only once busy_ is false.
    abandon_ = true;
    idle_.wait(lock, [this] { return !busy_; });
    abandon_ = false;
    recycle(queue_);
    recycle(written_);
    filling_->clear();
    failure_ = nullptr;
    failed_.store(false, std::memory_order_relaxed);
    held_ = 0;
}

} // namespace vx::server
