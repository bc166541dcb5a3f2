#pragma once
// Slows down a caller that keeps giving wrong passwords, without locking the account: failures
// are counted per user name and client address together, so the same user logging on from
// another address is not held up by what an attacker does from this one.
//
// The first kFreeFailures failures cost nothing; each further one closes the pair for a time
// that doubles (1 s, 2 s, 4 s ... at most kMaxBackoffSeconds). While closed, a Login of the
// pair is refused without a password check. A successful Login clears the pair.
#include <QHash>
#include <QMutex>
#include <QString>

namespace vx::jobmanager {

class TLoginBackoff {
public:
    static constexpr int kFreeFailures = 3;
    static constexpr qint64 kMaxBackoffSeconds = 900;
    // Pairs remembered at most; past it the longest-quiet ones are forgotten first.
    static constexpr int kMaxEntries = 10000;

    // Whether a Login of the pair may be checked now (nowMs: a monotonic clock in ms).
    bool mayTry(const QString &user, const QString &address, qint64 nowMs) const;
    void failed(const QString &user, const QString &address, qint64 nowMs);
    void succeeded(const QString &user, const QString &address);
    int size() const;

private:
    struct Entry {
        int failures = 0;
        qint64 closedUntilMs = 0;
        qint64 lastFailureMs = 0;
    };
    static QString key(const QString &user, const QString &address);
    void prune(qint64 nowMs);
    mutable QMutex mutex_;
    QHash<QString, Entry> entries_;
};

} // namespace vx::jobmanager
