#pragma once
// The worker threads of the job manager's web service and the order in which they take calls.
// Each call is queued under its caller's address and the addresses are served in turn, whatever
// their calls are, so the backlog of other addresses (bursts of Logins, each a deliberately slow
// password check, bodies built to be slow to read, or calls sent again and again) delays a call by
// about one call per address with calls waiting, not by all of them; and one address never holds
// every worker, so a call from elsewhere always finds one soon. Within one address, its calls go
// before its password checks, so that its own burst of Logins does not hold up its quick calls.
#include <QHash>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

namespace vx::jobmanager {

class Tdm_WebService;

// One call for the workers.
struct TPoolCall {
    QString address;  // the caller's address
    // Runs on a worker. callerGone: the call had to wait for a worker and its caller went away
    // meanwhile, so that a call that only reads can be dropped instead of served for nobody.
    std::function<void(bool callerGone)> run;
    // Set once the caller has gone; none for a call that is served whatever happens.
    std::shared_ptr<const std::atomic_bool> callerGone;
};

// What a queued call is: a request to read and serve, or the password check of a Login read
// already.
enum class TPoolCallKind { Request, PasswordCheck };

// Waiting calls, one queue per address, taken from the addresses in turn.
class TFairQueue {
public:
    std::size_t size() const { return size_; }
    void push(TPoolCall call, TPoolCallKind kind = TPoolCallKind::Request);
    // The first call of the first address in turn that mayTake accepts (its requests before its
    // password checks), that address then going to the end of the turns; none when no address is
    // accepted.
    std::optional<TPoolCall> take(const std::function<bool(const QString &address)> &mayTake);
    bool hasRequestsFrom(const QString &address) const;
    void clear();

private:
    struct Calls {
        std::deque<TPoolCall> requests, checks;
        bool empty() const { return requests.empty() && checks.empty(); }
    };
    QHash<QString, Calls> calls_;
    std::deque<QString> turns_;  // the addresses with calls waiting, the next in turn first
    std::size_t size_ = 0;
};

class TWorkerPool {
public:
    // maxQueued: calls the queue holds at most, over all addresses.
    TWorkerPool(Tdm_WebService &dm, int count, int maxQueued);
    // Calls not yet begun are dropped; the ones under way finish first.
    ~TWorkerPool();
    // False when the queue is full or the pool is stopping.
    bool post(TPoolCall call, TPoolCallKind kind = TPoolCallKind::Request);
    // Whether requests of the address wait for a worker: a Login's password check is then queued
    // behind them instead of run at once.
    bool RequestsWaitingFrom(const QString &address);

private:
    void work();
    std::optional<TPoolCall> next();  // with the lock held

    Tdm_WebService &dm_;
    const std::size_t count_;
    const std::size_t maxQueued_;
    const int maxPerAddress_;  // workers one address may hold at once
    std::mutex mutex_;
    std::condition_variable wake_;
    TFairQueue waiting_;
    std::size_t busy_ = 0;          // workers with a call
    QHash<QString, int> busyFor_;   // of them, those with a call of each address
    bool stopping_ = false;
    std::vector<std::unique_ptr<QThread>> threads_;
};

} // namespace vx::jobmanager
