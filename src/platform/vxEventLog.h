#pragma once
// The services' event log: entries go to syslog under the service's name, the event type
// chosen as the priority, the category and event id written into the text.
//
// The texts must never hold a password, a connection string or any other secret: every caller
// passes only status and error texts that were built without them.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <syslog.h>

namespace vx::platform {

// The event types callers pass (the values the stored event types use).
enum class EventType : std::uint32_t {
    Success = 0x0000,
    Error = 0x0001,
    Warning = 0x0002,
    Information = 0x0004,
    AuditSuccess = 0x0008,
    AuditFailure = 0x0010,
};

// The syslog priority an event type is written with; an unknown type counts as information.
int syslogPriority(EventType type);

// "[category 1, id 1001] text"
QString eventLogText(int category, int id, const QString &text);

class EventLogSink {
public:
    // ident: the service name the entries appear under; facility: a syslog facility.
    explicit EventLogSink(const QString &ident, int facility = LOG_DAEMON);
    ~EventLogSink();
    EventLogSink(const EventLogSink &) = delete;
    EventLogSink &operator=(const EventLogSink &) = delete;

    // Writes one entry. Never raises: a log that cannot be written must not stop a service.
    void report(EventType type, int category, int id, const QString &text) const;

    const QString &ident() const { return identText_; }

private:
    QString identText_;
    QByteArray ident_;
    int facility_;
};

} // namespace vx::platform
