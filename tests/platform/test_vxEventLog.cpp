/*
 * Checks the event log as it is written to syslog: the priority chosen for each event type, the
 * text that carries category and id, and sinks used from several threads. Every report ends in the
 * one syslog connection of the process, so sinks with different idents must not disturb each
 * other.
 */
#include "platform/vxEventLog.h"

#include <TestSupport.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace vx::platform;

TEST(EventLog, TypesMapToPriorities)
{
    // The cast value 0x40 is none of the six named types above it and shows the fallback,
    // LOG_INFO.
    struct Case { EventType type; int priority; } cases[] = {
        {EventType::Error, LOG_ERR},
        {EventType::Warning, LOG_WARNING},
        {EventType::Information, LOG_INFO},
        {EventType::Success, LOG_INFO},
        {EventType::AuditSuccess, LOG_NOTICE},
        {EventType::AuditFailure, LOG_WARNING},
        {EventType(0x40), LOG_INFO},
    };
    for (const auto &c : cases)
        EXPECT_EQ(syslogPriority(c.type), c.priority) << unsigned(c.type);
}

TEST(EventLog, CategoryAndIdAreWrittenInTheText)
{
    EXPECT_EQ(eventLogText(1, 1001, "Service started"), "[category 1, id 1001] Service started");
    EXPECT_EQ(eventLogText(0, -5, "100% done"), "[category 0, id -5] 100% done");
}

TEST(EventLog, SeveralSinksReportFromSeveralThreads)
{
    // Held by pointer so that it can be destroyed while the other sink lives on.
    auto manager = std::make_unique<EventLogSink>("VerantixManagerTest", LOG_USER);
    EventLogSink server("VerantixServerTest", LOG_USER);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // Parity picks the sink, so each thread alternates and neighbouring threads start
                // on different ones.
                const EventLogSink &sink = (i + t) % 2 ? *manager : server;
                // The text must be logged as data: read as a printf format, %s and %n would take
                // arguments that were never passed.
                EXPECT_NO_THROW(sink.report(EventType::Information, t, i, "test entry %s %n"));
            }
        });
    for (auto &th : threads)
        th.join();
    // The ident set by a sink that is gone must stay valid for the sinks still writing.
    manager.reset();
    EXPECT_NO_THROW(server.report(EventType::Error, 2, 3, QStringLiteral("after the other sink")));
    EXPECT_EQ(server.ident(), "VerantixServerTest");
}
