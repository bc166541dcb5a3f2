#pragma once
// Takes the connections waiting on a listening socket, in the thread it lives in. A failed
// accept (the process out of descriptors, say) leaves the connection waiting and the socket
// readable, so retried at once it would fail again without end, at full speed: after a failure
// accepting pauses for a moment, and only the first failure of a run is reported.
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>

namespace vx::jobmanager {

class TSocketAcceptor : public QObject {
public:
    // accepted: a new connection (non-blocking, closed on exec) and its peer; the descriptor is
    // the callee's. failed: the first failure of each run, in the system's words.
    TSocketAcceptor(qintptr listening, int pauseMs, std::function<void(int, const QHostAddress &)> accepted,
                    std::function<void(const QString &)> failed);

private:
    void acceptWaiting();

    const int listening_;
    std::function<void(int, const QHostAddress &)> accepted_;
    std::function<void(const QString &)> failed_;
    QSocketNotifier notifier_;
    QTimer pause_;
    bool failing_ = false;
};

} // namespace vx::jobmanager
