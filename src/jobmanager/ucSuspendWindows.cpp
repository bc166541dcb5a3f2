#include "jobmanager/ucSuspendWindows.h"

#include "common/ucJobRows.h"
#include "jobmanager/ucScheduleCalc.h"

#include <QDateTime>
#include <exception>
#include <vector>

namespace vx::jobmanager {

using platform::EventType;

namespace {

WallClock ShiftedByMs(const WallClock &value, int ms)
{
    // UTC arithmetic: a wall-clock time inside a daylight-saving gap stays what it is.
    const QDateTime t = QDateTime(value.date, value.time, Qt::UTC).addMSecs(ms);
    return {t.date(), t.time()};
}

// Moves the window time one day on, only while it still holds the value read (NULL included).
bool MoveWindowTime(DbConnection &db, qint64 jobCode, const QString &column, const QVariant &readValue,
                    TDateTime readTime)
{
    SqlStatement u(db);
    const QString set = "update Sys_Jobs_Que_Mgt set " + column + " = :newTime where iJobCode = :iJobCode and ";
    if (readValue.isNull()) {
        u.setSql(set + column + " is null");
    } else if (readValue.typeId() == QMetaType::QDateTime) {
        // The driver rounded the stored time to milliseconds (PostgreSQL keeps microseconds, as
        // now() writes them): compare at that precision, so every stored time that reads as this
        // value matches, and a time moved by a day never does.
        const QDateTime read = readValue.toDateTime();
        u.setSql(set + column + " > :readFrom and " + column + " < :readTo");
        u.setWallClock(u"readFrom", ShiftedByMs({read.date(), read.time()}, -1));
        u.setWallClock(u"readTo", ShiftedByMs({read.date(), read.time()}, 1));
    } else {
        // A text goes back exactly as the database handed it out, so the comparison holds
        // whatever text form the writer of the window used.
        u.setSql(set + column + " = :oldTime");
        u.setValue(u"oldTime", readValue);
    }
    u.setWallClock(u"newTime", ToWallClock(readTime + 1.0));
    u.setValue(u"iJobCode", jobCode);
    u.exec();
    return u.rowsAffected() == 1;
}

void LogNotMoved(TBrokerLog *log, qint64 jobCode, const QString &column)
{
    if (log)
        log->text(QStringLiteral(": JobID [%1] window %2 was not moved: it no longer holds the time read")
                      .arg(jobCode)
                      .arg(column));
}

} // namespace

void TSuspendWindows::ApplySuspendResume(DbConnection &db, TBrokerLog &log, TDateTime now, const Clock &clock)
{
    SqlStatement q(db);
    q.setSql("select iJobCode, sStatus from Sys_Jobs_Que where iJobType = 1 "
             "and (sStatus = :inProgress or sStatus = :suspended)");
    q.setValue(u"inProgress", QStringLiteral("In Progress"));
    q.setValue(u"suspended", QStringLiteral("Suspended"));
    q.exec();
    std::vector<std::pair<qint64, QString>> jobs;
    while (q.next())
        jobs.emplace_back(IntColumn(q, "iJobCode"), TextColumn(q, "sStatus"));
    q.close();
    for (const auto &[code, status] : jobs) {
        try {
            ApplySuspendResumeToJob(db, code, status, now, clock, &log);
        } catch (const std::exception &e) {
            const QString msg = QStringLiteral("JobID [%1] %2").arg(code).arg(QString::fromUtf8(e.what()));
            log.event(EventType::Error, 10, "OnExecute :" + msg);
            log.text(": OnExecute Exception: " + msg);
        }
    }
}

bool TSuspendWindows::ApplySuspendResumeToJob(DbConnection &db, qint64 jobCode, const QString &status,
                                              TDateTime now, const Clock &clock, TBrokerLog *log)
{
    SqlStatement w(db);
    w.setSql("select dtSuspend, iSuspend, dtResume, iResume from Sys_Jobs_Que_Mgt where iJobCode = :iJobCode");
    w.setValue(u"iJobCode", jobCode);
    w.exec();
    if (!w.next())
        return false;
    const QVariant rawSuspend = w.value(QStringLiteral("dtSuspend"));
    const QVariant rawResume = w.value(QStringLiteral("dtResume"));
    const TDateTime dtSuspend = DateTimeColumn(w, "dtSuspend");
    const TDateTime dtResume = DateTimeColumn(w, "dtResume");
    const qint64 iSuspend = IntColumn(w, "iSuspend");
    const qint64 iResume = IntColumn(w, "iResume");
    w.close();
    const qint64 nowMs = DateTimeMs(now);

    if (DateTimeMs(dtSuspend) < nowMs && iSuspend == 1 && status == QLatin1String("In Progress")) {
        return db.inOwnTransaction([&] {
            if (!MoveWindowTime(db, jobCode, "dtSuspend", rawSuspend, dtSuspend)) {
                LogNotMoved(log, jobCode, "dtSuspend");  // another job manager took this action, or a writer
                return false;
            }
            RequestJobSuspension(db, jobCode, QStringLiteral("Service"), ToWallClock(clock()));
            return true;
        });
    }
    if (DateTimeMs(dtResume) < nowMs && iResume == 1 && status == QLatin1String("Suspended")) {
        return db.inOwnTransaction([&] {
            if (!MoveWindowTime(db, jobCode, "dtResume", rawResume, dtResume)) {
                LogNotMoved(log, jobCode, "dtResume");
                return false;
            }
            SqlStatement u(db);
            // The status stays "Suspended": the processing server resumes the job once unlocked.
            u.setSql("update Sys_Jobs_Que set iLocked = 0 where iJobCode = :iJobCode");
            u.setValue(u"iJobCode", jobCode);
            u.exec();
            return true;
        });
    }
    return false;
}

} // namespace vx::jobmanager
