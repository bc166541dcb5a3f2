#include "ucDestWriter.h"

namespace vx::server {

TDestWriter::TDestWriter(WriteRow write, std::function<void()> place)
    : write_(std::move(write)), place_(std::move(place))
{
    filling_.reserve(kBatchRows);
    thread_ = std::thread([this] { run(); });
}

TDestWriter::~TDestWriter()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        abandon_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void TDestWriter::run()
{
    if (place_)
        place_();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_)
            return;
        std::vector<TBulkRow> batch = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        idle_.notify_all();  // room in the queue
        std::exception_ptr failure;
        try {
            for (TBulkRow &row : batch) {
                if (abandon_.load(std::memory_order_relaxed))
                    break;
                write_(row);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        busy_ = false;
        if (failure) {
            failure_ = failure;
            failed_.store(true, std::memory_order_release);
            queue_.clear();
        } else if (!abandon_) {
            for (TBulkRow &row : batch)
                written_.push_back(std::move(row));
        }
        batch.clear();
        spare_.push_back(std::move(batch));
        idle_.notify_all();
    }
}

void TDestWriter::raiseFailure(std::unique_lock<std::mutex> &lock)
{
    const std::exception_ptr failure = failure_;
    failure_ = nullptr;
    failed_.store(false, std::memory_order_relaxed);
    queue_.clear();
    filling_.clear();
    written_.clear();
    held_ = 0;
    lock.unlock();
    std::rethrow_exception(failure);
}

void TDestWriter::handOver(std::unique_lock<std::mutex> &lock)
{
    idle_.wait(lock, [this] { return failure_ || int(queue_.size()) < kQueuedBatches; });
    if (failure_)
        raiseFailure(lock);
    queue_.push_back(std::move(filling_));
    if (spare_.empty()) {
        filling_ = {};
        filling_.reserve(kBatchRows);
    } else {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    wake_.notify_one();
}

void TDestWriter::Push(TBulkRow &&row)
{
    if (failed_.load(std::memory_order_acquire)) {
        std::unique_lock lock(mutex_);
        raiseFailure(lock);
    }
    filling_.push_back(std::move(row));
    ++held_;
    if (int(filling_.size()) < kBatchRows)
        return;
    std::unique_lock lock(mutex_);
    handOver(lock);
}

void TDestWriter::Drain(std::vector<TBulkRow> &rows)
{
    std::unique_lock lock(mutex_);
    if (!filling_.empty())
        handOver(lock);
    idle_.wait(lock, [this] { return failure_ || (queue_.empty() && !busy_); });
    if (failure_)
        raiseFailure(lock);
    if (rows.empty())
        rows.swap(written_);
    else
        for (TBulkRow &row : written_)
            rows.push_back(std::move(row));
    written_.clear();
    held_ = 0;
}

void TDestWriter::TakeWritten(std::vector<TBulkRow> &rows)
{
    std::lock_guard lock(mutex_);
    if (failure_ || written_.empty())
        return;
    held_ -= qsizetype(written_.size());
    for (TBulkRow &row : written_)
        rows.push_back(std::move(row));
    written_.clear();
}

void TDestWriter::Drop() noexcept
{
    std::unique_lock lock(mutex_);
    queue_.clear();
    abandon_ = true;
    idle_.wait(lock, [this] { return !busy_; });
    abandon_ = false;
    filling_.clear();
    written_.clear();
    failure_ = nullptr;
    failed_.store(false, std::memory_order_relaxed);
    held_ = 0;
}

} // namespace vx::server
