#include "platform/vxEventLog.h"

#include <mutex>
#include <utility>

namespace vx::platform {

namespace {

// openlog keeps one ident per process and keeps only the pointer to it. Every entry is written
// under this lock, after making the sink's ident the current one, so several sinks in one
// process (several services in a test process) never write under each other's names; the
// current ident is a copy owned here, so it outlives the sink that set it.
struct SyslogState {
    std::mutex mutex;
    QByteArray currentIdent;
    int currentFacility = -1;
    int sinks = 0;
};

SyslogState &syslogState()
{
    // Never destroyed: a sink that lives in a static object may still write during exit.
    static SyslogState *state = new SyslogState;
    return *state;
}

} // namespace

int syslogPriority(EventType type)
{
    switch (type) {
    case EventType::Error: return LOG_ERR;
    case EventType::Warning: return LOG_WARNING;
    case EventType::AuditSuccess: return LOG_NOTICE;
    case EventType::AuditFailure: return LOG_WARNING;
    case EventType::Success:
    case EventType::Information:
    default: return LOG_INFO;
    }
}

QString eventLogText(int category, int id, const QString &text)
{
    return QStringLiteral("[category %1, id %2] %3").arg(category).arg(id).arg(text);
}

EventLogSink::EventLogSink(const QString &ident, int facility)
    : identText_(ident), ident_(ident.toUtf8()), facility_(facility)
{
    SyslogState &state = syslogState();
    std::lock_guard lock(state.mutex);
    ++state.sinks;
}

EventLogSink::~EventLogSink()
{
    SyslogState &state = syslogState();
    std::lock_guard lock(state.mutex);
    if (--state.sinks == 0 && state.currentFacility >= 0) {
        closelog();
        state.currentIdent.clear();
        state.currentFacility = -1;
    }
}

void EventLogSink::report(EventType type, int category, int id, const QString &text) const
{
    const QByteArray line = eventLogText(category, id, text).toUtf8();
    SyslogState &state = syslogState();
    std::lock_guard lock(state.mutex);
    if (state.currentFacility != facility_ || state.currentIdent != ident_) {
        // The previous ident stays alive until openlog has the new pointer.
        const QByteArray previous = std::exchange(state.currentIdent, ident_);
        state.currentFacility = facility_;
        openlog(state.currentIdent.constData(), LOG_PID, facility_);
    }
    // The text goes in as an argument, never as the format: it may hold "%".
    syslog(facility_ | syslogPriority(type), "%s", line.constData());
}

} // namespace vx::platform
