#pragma once
// The job rows of the repository that the processing server, the job manager and the client
// write alike, so that each is written one way only: a new job's queue row with its
// configuration journal, the journal copy of a finished run, a suspension request, and the name
// of a template version's run log table. None of them checks a user's rights: the callers do.
#include "vxSqlStatement.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace vx {

// The run log table of a template version ("QV_T<main code>_V<version>").
QString JobLogTableName(double mainCode, double verNum);

// Copies the job's queue row into Sys_Jobs_Jnl (a date-time that is NULL becomes 30 December
// 1899); nothing when the job has no queue row. Runs inside the caller's transaction, if any.
void CopyJobToJournal(DbConnection &db, qint64 jobCode);

// Asks the processing server running the job to suspend it (a Sys_Suspend_Job row). A request
// the server has not carried out yet stays as it is; a carried-out one is renewed.
void RequestJobSuspension(DbConnection &db, qint64 jobCode, const QString &requestedBy, const WallClock &requestedAt);

// The queue row of a new job. The defaults are those of a job run once, submitted now.
struct TJobSubmission {
    qint64 iMainCode = 0;
    qint64 iVerNum = 0;
    QString sJobType;
    int iJobType = 0;
    int iPriority = 5;
    QString sSubmitedBy;
    // The submission's time; null: the column's default.
    WallClock dtSubmited;
    WallClock dtActivateDate{QDate(1800, 1, 1), QTime(0, 0)};
    WallClock dtTermDate{QDate(1800, 1, 1), QTime(0, 0)};
    WallClock dtNextRunAt{QDate(1800, 1, 1), QTime(0, 0)};
    QString sJobAffinity = QString(32, QLatin1Char('0'));
    QString sThreadsPriority = QStringLiteral("Normal");
    QString sRunType = QStringLiteral("Once");
    int iLocked = 0;
    QString sStatus = QStringLiteral("Submitted");
    // A linked job: the job before it in a serial chain, or minus the job it runs beside.
    qint64 iCallerJobCode = 0;
    // The codes of every job of the submission joined with ">"; empty: the job's own code.
    QString sJobsList;
    // The schedule's details; only those of the run type are written (-1: not given, the
    // column's default).
    int iRecurrence = -1, iRunHour = -1, iRunMin = -1, iRunEveryHr = -1, iRunEveryMin = -1, iRunMonthDay = -1;
    QString sRunWeekDay;
};

// One processing sequence's journal row of a job: its configuration row, run counter, last
// incremental value and the values entered for its SQL parameters.
struct TJobSequenceRow {
    QVariant iCfgCode, iCurrentCounter, sIncFieldLastValue;
    QString sParamListValue;
};

// The values entered for a job's four stored procedures (empty: none entered).
struct TJobProcedureValues {
    QString sSrcBeforeValue, sSrcAfterValue, sDestBeforeValue, sDestAfterValue;
    bool any() const
    {
        return !sSrcBeforeValue.isEmpty() || !sSrcAfterValue.isEmpty() || !sDestBeforeValue.isEmpty() ||
               !sDestAfterValue.isEmpty();
    }
};

// The sequence rows of a template version in ICFGSEQ order, no parameter values yet.
std::vector<TJobSequenceRow> ReadJobSequenceRows(DbConnection &db, qint64 iMainCode, qint64 iVerNum);

// Writes one job's rows under a code already drawn: the Sys_Proc_Jnl row when a procedure value
// was entered, one Sys_Cfg_Jnl row per sequence and the Sys_Jobs_Que row. Runs inside the
// caller's transaction (its own when none is open), so that a job is either whole or absent.
// A job whose sequences or stored procedures declare parameters but were given no values is
// refused (EVxError): the server could not run it.
void WriteJobRows(DbConnection &db, qint64 jobCode, const TJobSubmission &job,
                  const std::vector<TJobSequenceRow> &sequences, const TJobProcedureValues &procedures = {});

// A row telling the servers that the serial job `invokedJobCode` waits for the parallel job
// `parallelJobCode` of `mainJobCode`, at most `maxWaitMinutes`.
void WriteParallelWait(DbConnection &db, qint64 mainJobCode, qint64 invokedJobCode, qint64 parallelJobCode,
                       int maxWaitMinutes);

// Queues a job for a template version: draws its code from the counter SEQ_JobCode, then
// writes one Sys_Cfg_Jnl row per configuration row of the version (its counter and last
// incremental value) and the Sys_Jobs_Que row in one transaction, so that a failure leaves
// neither. Returns the job code.
qint64 SubmitJob(DbConnection &db, const TJobSubmission &job);

} // namespace vx
