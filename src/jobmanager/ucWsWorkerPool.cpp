#include "jobmanager/ucWsWorkerPool.h"

#include "jobmanager/ucWsSessions.h"

#include <QThread>
#include <algorithm>

namespace vx::jobmanager {

namespace {

// The pool whose worker the current thread is, if any.
thread_local const TWorkerPool *tWorkerOf = nullptr;

} // namespace

void TFairQueue::push(TPoolCall call, TPoolCallKind kind)
{
    Calls &calls = calls_[call.address];
    if (calls.empty())
        turns_.push_back(call.address);
    (kind == TPoolCallKind::Request ? calls.requests : calls.checks).push_back(std::move(call));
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
    std::deque<TPoolCall> &from = calls->requests.empty() ? calls->checks : calls->requests;
    TPoolCall call = std::move(from.front());
    from.pop_front();
    if (calls->empty())
        calls_.erase(calls);
    else
        turns_.push_back(address);
    --size_;
    return call;
}

bool TFairQueue::hasRequestsFrom(const QString &address) const
{
    const auto calls = calls_.constFind(address);
    return calls != calls_.cend() && !calls->requests.empty();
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

bool TWorkerPool::post(TPoolCall call, TPoolCallKind kind)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || waiting_.size() >= maxQueued_)
            return false;
        // A call a free worker takes at once runs and is answered, even when its caller
        // half-closes after sending it. A worker posting the next step of its own call is free
        // once it returns.
        const std::size_t free = count_ - busy_ + (tWorkerOf == this ? 1 : 0);
        if (free > waiting_.size())
            call.callerGone.reset();
        waiting_.push(std::move(call), kind);
    }
    wake_.notify_one();
    return true;
}

bool TWorkerPool::RequestsWaitingFrom(const QString &address)
{
    std::lock_guard lock(mutex_);
    return waiting_.hasRequestsFrom(address);
}

std::optional<TPoolCall> TWorkerPool::next()
{
    return waiting_.take([this](const QString &address) { return busyFor_.value(address) < maxPerAddress_; });
}

void TWorkerPool::work()
{
    tWorkerOf = this;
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
