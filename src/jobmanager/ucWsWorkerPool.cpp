#include "jobmanager/ucWsWorkerPool.h"

#include "jobmanager/ucWsSessions.h"

#include <QThread>
#include <algorithm>

namespace vx::jobmanager {

void TFairQueue::push(TPoolCall call)
{
    auto &calls = calls_[call.address];
    if (calls.empty())
        turns_.push_back(call.address);
    calls.push_back(std::move(call));
    ++size_;
}

std::optional<TPoolCall> TFairQueue::take(const std::function<bool(const QString &)> &mayTake)
{
    const auto turn = std::find_if(turns_.begin(), turns_.end(), mayTake);
    if (turn == turns_.end())
        return std::nullopt;
    const QString address = *turn;
    turns_.erase(turn);
    const auto calls = calls_.find(address);
    TPoolCall call = std::move(calls->front());
    calls->pop_front();
    if (calls->empty())
        calls_.erase(calls);
    else
        turns_.push_back(address);
    --size_;
    return call;
}

void TFairQueue::clear()
{
    calls_.clear();
    turns_.clear();
    size_ = 0;
}

TWorkerPool::TWorkerPool(Tdm_WebService &dm, int count, int maxQueued)
    : dm_(dm), count_(std::size_t(count)), maxQueued_(std::size_t(maxQueued)), maxPerAddress_(std::max(1, count - 1))
{
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<QThread> t(QThread::create([this] { work(); }));
        t->setObjectName(QStringLiteral("WebServiceWorker"));
        t->start();
        threads_.push_back(std::move(t));
    }
}

TWorkerPool::~TWorkerPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    for (auto &t : threads_)
        t->wait();
}

bool TWorkerPool::post(TPoolCall call)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || waiting_.size() >= maxQueued_)
            return false;
        // A call a free worker takes at once runs and is answered, even when its caller
        // half-closes after sending it.
        if (count_ - busy_ > waiting_.size())
            call.callerGone.reset();
        waiting_.push(std::move(call));
    }
    wake_.notify_one();
    return true;
}

std::optional<TPoolCall> TWorkerPool::next()
{
    return waiting_.take([this](const QString &address) { return busyFor_.value(address) < maxPerAddress_; });
}

void TWorkerPool::work()
{
    dm_.attachWorker();
    QString done;  // the address of the call just served
    for (bool working = false;; working = true) {
        std::optional<TPoolCall> call;
        {
            std::unique_lock lock(mutex_);
            if (working) {
                --busy_;
                if (--busyFor_[done] <= 0)
                    busyFor_.remove(done);
            }
            wake_.wait(lock, [&] { return stopping_ || (call = next()).has_value(); });
            if (stopping_)
                break;
            ++busy_;
            ++busyFor_[call->address];
            // Another worker may be free for what is left (a call of an address that was at its
            // share until now).
            if (waiting_.size() > 0)
                wake_.notify_one();
        }
        done = call->address;
        const bool callerGone = call->callerGone && call->callerGone->load();
        // A worker whose connection failed tries again before each call it takes.
        dm_.attachWorker();
        call->run(callerGone);
    }
    dm_.detachWorker();
}

} // namespace vx::jobmanager
