#pragma once
// The frame both services run in: a foreground process (systemd or a terminal starts it) whose
// first command-line argument is an instance suffix appended to the service's names, which
// stops on SIGTERM or SIGINT, whose waits end within moments of a stop request, and whose event
// log goes to syslog under the service name.
#include "platform/vxEventLog.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace vx::platform {

class Daemon {
public:
    // baseName: "VerantixManager"; displayName: "Verantix Manager 2.0"; eventTitle: the text
    // every event entry begins with ("Verantix Manager"). arguments: the program's command line
    // (arguments.value(1) is the instance suffix; '' when absent).
    Daemon(const QString &baseName, const QString &displayName, const QString &eventTitle,
           const QStringList &arguments);
    ~Daemon();
    Daemon(const Daemon &) = delete;
    Daemon &operator=(const Daemon &) = delete;

    const QString &suffix() const { return suffix_; }
    // The names with the suffix appended directly, so that instances sit side by side.
    const QString &serviceName() const { return serviceName_; }
    const QString &displayName() const { return displayName_; }

    // SIGTERM and SIGINT request a stop of this daemon. One daemon per process owns the signals;
    // the handlers are removed again when it is destroyed. A crash (SIGSEGV, SIGBUS, SIGFPE,
    // SIGILL, SIGABRT) writes the service name, the signal and the call stack to standard error
    // before the process ends by that signal.
    void installSignalHandlers();

    // Any thread, and signal handlers: the waits return and stopRequested() becomes true.
    void requestStop() noexcept;
    bool stopRequested() const noexcept { return stop_.load(); }

    // Waits ms milliseconds, at least one second as the service waits always are, and returns
    // early when a stop is requested. True when the whole time passed without a stop request.
    bool wait(int ms);

    // The exit status the program returns: a service that gives up (connection retries, the
    // exception limit) ends non-zero so that systemd restarts it.
    void fail(int exitCode = 1) noexcept;
    int exitCode() const noexcept { return exitCode_.load(); }

    // One event entry: eventTitle + suffix + ": " + text, under the service name.
    void logEvent(EventType type, int category, int id, const QString &text) const;

    // Runs the service's body and returns its exit status. What ends the service (an error that
    // escapes the body, or the error entry logged last when it gives up) is written to standard
    // error as well: a person who started it in a terminal sees why, and the journal keeps it
    // beside the unit's status. An escaped error gives the status 1, never an abort.
    int run(const std::function<int()> &body);
    // The entry text without writing it (for tests and the text log).
    QString eventText(const QString &text) const;

private:
    QString suffix_;
    QString serviceName_;
    QString displayName_;
    QString eventTitle_;
    EventLogSink sink_;
    std::atomic<bool> stop_{false};
    std::atomic<int> exitCode_{0};
    mutable QMutex lastErrorLock_;
    mutable QString lastError_; // the last error entry, for the word a failing service ends with
    int wakeRead_ = -1;   // self-pipe: a stop request writes one byte, a wait polls the read end
    int wakeWrite_ = -1;
    bool ownsSignals_ = false;
};

} // namespace vx::platform
