#include "platform/vxDaemon.h"

#include "platform/vxError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vx::platform {

namespace {

// The daemon that receives the signals; a handler may only touch what is async-signal-safe.
std::atomic<Daemon *> signalOwner{nullptr};

extern "C" void onStopSignal(int)
{
    const int saved = errno;
    if (Daemon *d = signalOwner.load())
        d->requestStop();
    errno = saved;
}

} // namespace

Daemon::Daemon(const QString &baseName, const QString &displayName, const QString &eventTitle,
               const QStringList &arguments)
    : suffix_(arguments.value(1)),
      serviceName_(baseName + suffix_),
      displayName_(displayName + suffix_),
      eventTitle_(eventTitle),
      sink_(serviceName_)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw EVxError(QStringLiteral("Could not create the service's wake-up pipe"));
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
}

Daemon::~Daemon()
{
    if (ownsSignals_) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        signalOwner.store(nullptr);
    }
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void Daemon::installSignalHandlers()
{
    signalOwner.store(this);
    ownsSignals_ = true;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void Daemon::requestStop() noexcept
{
    stop_.store(true);
    const char byte = 1;
    // A full pipe already wakes every waiter; the result needs no check.
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
}

bool Daemon::wait(int ms)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 1000));
    while (!stop_.load()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return true;
        pollfd pfd{wakeRead_, POLLIN, 0};
        // The pipe is never drained: once a stop is requested every later wait returns at once.
        ::poll(&pfd, 1, int(std::min<long long>(left, 1000)));
    }
    return false;
}

void Daemon::fail(int exitCode) noexcept
{
    exitCode_.store(exitCode);
    requestStop();
}

QString Daemon::eventText(const QString &text) const { return eventTitle_ + suffix_ + QStringLiteral(": ") + text; }

void Daemon::logEvent(EventType type, int category, int id, const QString &text) const
{
    sink_.report(type, category, id, eventText(text));
}

} // namespace vx::platform
