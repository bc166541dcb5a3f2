/*
 * Removes the rows of finished runs, one transaction per run. DeleteJobRun first looks for the
 * template's log table, then checks the queue inside the transaction to decide whether the
 * job-level rows go too. The private exec binds each statement's parameters by looking at its
 * text.
 */
#include "ucRunDeleter.h"

#include "common/ucDBRoutines.h"
#include "common/ucJobRows.h"
#include "common/vxDbConnection.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

TRunDeleter::TRunDeleter(DbConnection &db, TActionLogWriter logAction) : db_(db), logAction_(std::move(logAction)) {}

QString TRunDeleter::ActionText(const TRunKey &run)
{
    return "Job #:" + QString::number(run.iJobCode) + ", Template ID: " + QString::number(run.iMainCode) +
           " Version #: " + QString::number(run.iVerNum);
}

void TRunDeleter::exec(const QString &sql, const TRunKey &run)
{
    SqlStatement q(db_);
    q.setSql(sql);
    // The search is case-sensitive, so the statements must spell their parameters in upper case
    // exactly as here. The parallel link takes the job code under its own parameter name; the run
    // number is bound only where the text asks for it.
    if (sql.contains(QLatin1String(":IPRLJOBCODE"))) {
        q.setValue(u"IPRLJOBCODE", run.iJobCode);
    } else {
        q.setValue(u"IJOBCODE", run.iJobCode);
        if (sql.contains(QLatin1String(":IJOBRUNSEQ")))
            q.setValue(u"IJOBRUNSEQ", run.iJobRunSeq);
    }
    q.exec();
}

bool TRunDeleter::jobQueued(qint64 iJobCode)
{
    SqlStatement q(db_);
    q.setSql(QStringLiteral("select iJobCode from Sys_Jobs_Que where iJobCode=:iJobCode"));
    q.setValue(u"iJobCode", iJobCode);
    q.exec();
    return q.next();
}

void TRunDeleter::DeleteJobRun(const TRunKey &run)
{
    // Probed before the transaction: on PostgreSQL a failing probe would abort it.
    SqlStatement probe(db_);
    const QString logTable = JobLogTableName(double(run.iMainCode), double(run.iVerNum));
    const bool hasLogTable = TableExists(probe, logTable, db_.dialect());
    // The deletes and the action-log note share this transaction, so an error in either undoes
    // both.
    db_.inOwnTransaction([&] {
        const bool queued = jobQueued(run.iJobCode);
        const QString ofRun = QStringLiteral(" where IJOBCODE=:IJOBCODE and IJOBRUNSEQ=:IJOBRUNSEQ");
        exec("delete from SYS_JOBS_SRCCNT" + ofRun, run);
        exec("delete from SYS_JOBS_DSTCNT" + ofRun, run);
        exec("delete from Sys_Imp_Log" + ofRun, run);
        if (!queued)
            exec(QStringLiteral("delete from SYS_CFG_JNL where IJOBCODE=:IJOBCODE"), run);
        exec("delete from SYS_REJECTED" + ofRun, run);
        exec("delete from SYS_DESTTBL_JNL" + ofRun, run);
        if (!queued)
            exec(QStringLiteral("delete from SYS_PROC_JNL where IJOBCODE=:IJOBCODE"), run);
        // The table name depends on template and version and the table may not exist; a delete on
        // a missing table would fail the whole run's deletion.
        if (hasLogTable)
            exec("delete from " + logTable + ofRun, run);
        exec("delete from SYS_JOBS_JNL" + ofRun, run);
        if (!queued)
            exec(QStringLiteral("delete from SYS_JOBS_QUE_PRL where IPRLJOBCODE=:IPRLJOBCODE "), run);
        exec("delete from Sys_DB_Rejected" + ofRun, run);
        // The writer may be empty, in which case the run is deleted without a note.
        if (logAction_)
            logAction_(db_, QStringLiteral("Delete Job"), ActionText(run));
    });
}

void TRunDeleter::DeleteRuns(const std::vector<TRunKey> &runs)
{
    // Each run has its own transaction, so runs deleted before an error stay deleted.
    for (const TRunKey &run : runs)
        DeleteJobRun(run);
}

} // namespace vx::client
