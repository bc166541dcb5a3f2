#include "platform/vxDaemon.h"

#include "platform/vxError.h"

#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <execinfo.h>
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

// A crash leaves the service's name, the signal and the call stack on standard error (the
// journal under systemd), then ends the process by that signal as it would have ended anyway.
char crashPrefix[128] = "";

void writeAll(const char *text, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= size_t(n);
    }
}

extern "C" void onFatalSignal(int signalNumber)
{
    char line[192];
    char number[16];
    int digits = 0;
    for (int v = signalNumber; v > 0 || digits == 0; v /= 10)
        number[digits++] = char('0' + v % 10);
    size_t length = strnlen(crashPrefix, sizeof crashPrefix);
    memcpy(line, crashPrefix, length);
    const char middle[] = "ended by signal ";
    memcpy(line + length, middle, sizeof middle - 1);
    length += sizeof middle - 1;
    while (digits > 0)
        line[length++] = number[--digits];
    line[length++] = '\n';
    writeAll(line, length);
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    // The handler was reset on entry (SA_RESETHAND): the signal now takes its default course.
    ::raise(signalNumber);
}

void installCrashReport(const QString &serviceName)
{
    const QByteArray prefix = serviceName.toUtf8().left(100) + ": ";
    memcpy(crashPrefix, prefix.constData(), size_t(prefix.size()));
    crashPrefix[prefix.size()] = '\0';
    // backtrace() loads its unwinder on first use; do that now, not inside a crashed process.
    void *frame[1];
    backtrace(frame, 1);
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = int(SA_RESETHAND | SA_NODEFER);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(s, &sa, nullptr);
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
    installCrashReport(serviceName_);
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
    const QString entry = eventText(text);
    if (type == EventType::Error) {
        QMutexLocker lock(&lastErrorLock_);
        lastError_ = entry;
    }
    sink_.report(type, category, id, entry);
}

int Daemon::run(const std::function<int()> &body)
{
    const auto tell = [](const QString &text) {
        const QByteArray line = QStringLiteral("Error: %1\n").arg(text).toUtf8();
        writeAll(line.constData(), size_t(line.size()));
    };
    try {
        const int status = body();
        if (status != 0) {
            QMutexLocker lock(&lastErrorLock_);
            if (!lastError_.isEmpty())
                tell(lastError_);
        }
        return status;
    } catch (...) {
        QString text;
        try {
            throw;
        } catch (const EVxError &e) {
            text = e.message();
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
            text = QStringLiteral("Unknown error");
        }
        // The event log as well as standard error: a daemon's standard error is often nobody's.
        logEvent(EventType::Error, 0, 0, text);
        tell(eventText(text));
        return 1;
    }
}

} // namespace vx::platform
