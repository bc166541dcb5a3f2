#include "jobmanager/ucLoginBackoff.h"

#include <algorithm>
#include <vector>

namespace vx::jobmanager {

QString TLoginBackoff::key(const QString &user, const QString &address)
{
    // User names are compared as the rights library compares them: without regard to case.
    return user.trimmed().toLower() + QLatin1Char('\n') + address;
}

bool TLoginBackoff::mayTry(const QString &user, const QString &address, qint64 nowMs) const
{
    QMutexLocker lock(&mutex_);
    const auto it = entries_.constFind(key(user, address));
    return it == entries_.cend() || it->closedUntilMs <= nowMs;
}

void TLoginBackoff::failed(const QString &user, const QString &address, qint64 nowMs)
{
    QMutexLocker lock(&mutex_);
    const QString k = key(user, address);
    if (!entries_.contains(k) && entries_.size() >= kMaxEntries)
        prune(nowMs);
    Entry &e = entries_[k];
    ++e.failures;
    e.lastFailureMs = nowMs;
    if (e.failures > kFreeFailures) {
        const int steps = std::min(e.failures - kFreeFailures - 1, 20);
        e.closedUntilMs = nowMs + std::min<qint64>(qint64(1000) << steps, kMaxBackoffSeconds * 1000);
    }
}

void TLoginBackoff::succeeded(const QString &user, const QString &address)
{
    QMutexLocker lock(&mutex_);
    entries_.remove(key(user, address));
}

int TLoginBackoff::size() const
{
    QMutexLocker lock(&mutex_);
    return int(entries_.size());
}

void TLoginBackoff::prune(qint64 nowMs)
{
    // Pairs no longer closed and quiet for longer than the longest back-off go first.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->closedUntilMs <= nowMs && nowMs - it->lastFailureMs > kMaxBackoffSeconds * 1000)
            it = entries_.erase(it);
        else
            ++it;
    }
    // Then the older half of the pairs not closed now, and only if that is not enough the older
    // half of all: a caller that fails with many other names must not push out of the table the
    // pair it is held back on.
    const auto forgetOlderHalf = [&](bool openOnly) {
        const auto candidate = [&](const Entry &e) { return !openOnly || e.closedUntilMs <= nowMs; };
        std::vector<qint64> times;
        times.reserve(size_t(entries_.size()));
        for (const Entry &e : entries_)
            if (candidate(e))
                times.push_back(e.lastFailureMs);
        if (times.empty())
            return;
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        const qint64 median = times[times.size() / 2];
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (candidate(*it) && it->lastFailureMs <= median)
                it = entries_.erase(it);
            else
                ++it;
        }
    };
    if (entries_.size() >= kMaxEntries)
        forgetOlderHalf(true);
    if (entries_.size() >= kMaxEntries)
        forgetOlderHalf(false);
}

} // namespace vx::jobmanager
