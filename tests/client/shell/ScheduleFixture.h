/*
 * Writes rows straight into the job queue, the journal and the parallel-wait table over the data
 * module's connection, so that a test can start from a chosen job state. Queue and journal share
 * one insert, because both tables are given the same columns; the values come from a job row whose
 * defaults describe an unlocked job in Standby. Counts read the tables back after the code under
 * test has run. The connection exists only once the base SetUp has passed.
 */
#pragma once
// Scheduled jobs on a client installation (SQLite or the PostgreSQL test server): the template
// commands' fixture with queue, journal and parallel-wait rows written as the submission and
// the servers write them.
#include "TemplateCommandsFixture.h"
#include "common/vxSqlStatement.h"

#include <QDateTime>

namespace shelltest {

struct TJobRow {
    int code = 0;
    int mainCode = 1;
    int ver = 1;
    QString status = QStringLiteral("Standby");
    int caller = 0;
    QString jobsList{};
    int locked = 0;
    QDateTime nextRun{};
    int jobType = 1;
    int runSeq = 0;
    QString affinity{};
};

class ScheduleFixture : public TemplateCommandsFixture {
protected:
    // The table name is joined into the statement, while the row's values are bound, so quotes in
    // them need no doubling.
    void writeJob(const QString &table, const TJobRow &j)
    {
        vx::SqlStatement q(*dm->dbMain);
        q.setSql("insert into " + table
                 + " (iJobCode, iJobRunSeq, iMainCode, iVerNum, sJobType, sSubmitedBy, sStatus, iCallerJobCode, "
                   "sJobsList, iLocked, iJobType, dtNextRunAt, sJobAffinity) values (:c, :seq, :m, :v, 'ETL', 'ADMIN', "
                   ":s, :caller, :list, :locked, :type, :next, :aff)");
        q.setValue(u"c", j.code);
        q.setValue(u"seq", j.runSeq);
        q.setValue(u"m", j.mainCode);
        q.setValue(u"v", j.ver);
        q.setValue(u"s", j.status);
        q.setValue(u"caller", j.caller);
        // A null string, the default, goes in as an empty QVariant; an empty but non-null string
        // goes in as text.
        q.setValue(u"list", j.jobsList.isNull() ? QVariant() : QVariant(j.jobsList));
        q.setValue(u"locked", j.locked);
        q.setValue(u"type", j.jobType);
        // An unset time is invalid and gives null. A set one is written by its own date and time
        // fields, as a wall clock shows them.
        if (j.nextRun.isValid())
            q.setWallClock(u"next", vx::WallClock{j.nextRun.date(), j.nextRun.time()});
        else
            q.setNull(u"next");
        q.setValue(u"aff", j.affinity.isNull() ? QVariant() : QVariant(j.affinity));
        q.exec();
    }
    void addJob(const TJobRow &j) { writeJob(QStringLiteral("Sys_Jobs_Que"), j); }
    void addJournal(const TJobRow &j) { writeJob(QStringLiteral("Sys_Jobs_Jnl"), j); }
    void addWait(int mainCode, int invoked, int parallel)
    {
        exec(QStringLiteral("insert into SYS_JOBS_QUE_PRL (IMAINJOBCODE, IINVOKEDJOBCODE, IPRLJOBCODE, "
                            "IWAITFORPRLJOBS, IMAXWAITTIME) values (%1, %2, %3, 1, 10)")
                 .arg(mainCode)
                 .arg(invoked)
                 .arg(parallel));
    }
    qint64 count(const QString &sql)
    {
        // -1 for a result without rows keeps it apart from a real count of 0.
        vx::TRowSet r = row(sql);
        return r.IsEmpty() ? -1 : r.Value(0).toLongLong();
    }
    bool queued(int code) { return count(QStringLiteral("select count(*) from Sys_Jobs_Que where iJobCode = %1").arg(code)) == 1; }
};

} // namespace shelltest
