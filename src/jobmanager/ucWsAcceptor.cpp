#include "jobmanager/ucWsAcceptor.h"

#include <cerrno>
#include <sys/socket.h>

namespace vx::jobmanager {

namespace {

// Connections taken in one go before the thread turns to its other work; the notifier calls
// again while more wait.
constexpr int kAcceptsPerWake = 64;

// Errors of a connection that went away or failed before it was taken: the next one may be fine.
bool ConnectionGone(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPERM:  // refused by the firewall
    // errors of the network that Linux passes on from the new connection
    case EPROTO:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETDOWN:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

} // namespace

TSocketAcceptor::TSocketAcceptor(qintptr listening, int pauseMs, std::function<void(int, const QHostAddress &)> accepted,
                                 std::function<void(const QString &)> failed)
    : listening_(int(listening)), accepted_(std::move(accepted)), failed_(std::move(failed)),
      notifier_(listening, QSocketNotifier::Read)
{
    pause_.setSingleShot(true);
    pause_.setInterval(pauseMs);
    QObject::connect(&pause_, &QTimer::timeout, this, [this] { notifier_.setEnabled(true); });
    QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { acceptWaiting(); });
}

void TSocketAcceptor::acceptWaiting()
{
    for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const int fd = ::accept4(listening_, reinterpret_cast<sockaddr *>(&from), &fromLength,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            failing_ = false;
            accepted_(fd, QHostAddress(reinterpret_cast<const sockaddr *>(&from)));
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        if (ConnectionGone(error))
            continue;
        if (!failing_)
            failed_(qt_error_string(error));
        failing_ = true;
        notifier_.setEnabled(false);
        pause_.start();
        return;
    }
}

} // namespace vx::jobmanager
