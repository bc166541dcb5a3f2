/*
 * Writes the repository rows that put a template version's job in the queue, record its run in the
 * journal, ask for its suspension or make one job wait for another. A submission flows from the
 * version's configuration rows through a freshly drawn job code to the journal and queue rows,
 * which share that code. Parameter values are checked before any of those rows is written. The
 * functions keep no state between calls; everything passes through the DbConnection they are
 * given, and each closes a finished read before it writes.
 */
#include "ucJobRows.h"

#include "ucDBRoutines.h"
#include "ucStoredValues.h"
#include "platform/vxError.h"

#include <QStringList>
#include <cmath>
#include <string_view>
#include <vector>

namespace vx {

namespace {

qint64 WholeNumber(const QVariant &value)
{
    const QString text = SqlValueText(value).trimmed();
    return text.isEmpty() ? 0 : std::llround(text.toDouble());
}

// The server splits a sequence's or procedure's values at "|" and pairs them with the names:
// a job with names and no values at all fails at its start ("List index out of bounds") or
// calls the procedure without arguments, so it is refused before it is queued.
void CheckParameterValues(DbConnection &db, const TJobSubmission &job, const std::vector<TJobSequenceRow> &sequences,
                          const TJobProcedureValues &procedures)
{
    // Gathers the parameter names of the sequences and of the procedures first, so that one
    // exception lists everything still to be entered instead of stopping at the first gap.
    QStringList missing;
    SqlStatement cfg(db);
    cfg.setSql("select iCfgCode, sParamListName from IMP_CFG where IMAINCODE = :IMAINCODE and IVERNUM = :IVERNUM");
    cfg.setValue(u"IMAINCODE", job.iMainCode);
    cfg.setValue(u"IVERNUM", job.iVerNum);
    cfg.exec();
    while (cfg.next()) {
        const QString names = SqlValueText(cfg.value(1));
        if (names.trimmed().isEmpty())
            continue;
        // Matched by configuration code and not by position, since this query has no ordering. A
        // configuration row without an entry in `sequences` adds nothing to the list.
        for (const TJobSequenceRow &r : sequences)
            if (WholeNumber(r.iCfgCode) == WholeNumber(cfg.value(0)) && r.sParamListValue.isEmpty())
                missing << names;
    }
    cfg.close();
    for (const char *side : {"IMP_SRC", "IMP_DEST"}) {
        // The string_view makes this a comparison of the characters; comparing two char pointers
        // would depend on how the literals are stored.
        const bool source = side == std::string_view("IMP_SRC");
        SqlStatement proc(db);
        proc.setSql(QStringLiteral("select sBeforeProc, sBeforeParamName, sAfterProc, sAfterParamName from ") + side +
                    " where IMAINCODE = :IMAINCODE and IVERNUM = :IVERNUM");
        proc.setValue(u"IMAINCODE", job.iMainCode);
        proc.setValue(u"IVERNUM", job.iVerNum);
        proc.exec();
        // A version without a row on this side has no procedures there to check.
        if (!proc.next())
            continue;
        // Before comes first and after second, in step with the select list: for i = 1 the loop
        // reads columns 2 and 3, the after procedure and its parameter names, and tests values[1].
        const QString values[] = {source ? procedures.sSrcBeforeValue : procedures.sDestBeforeValue,
                                  source ? procedures.sSrcAfterValue : procedures.sDestAfterValue};
        for (int i = 0; i < 2; ++i) {
            // All three conditions must hold for a refusal: a procedure is named, it declares
            // parameters, and no value was entered. Parameter names left beside an empty procedure
            // name do no harm.
            const QString name = SqlValueText(proc.value(2 * i)).trimmed();
            const QString params = SqlValueText(proc.value(2 * i + 1));
            if (!name.isEmpty() && !params.trimmed().isEmpty() && values[i].isEmpty())
                missing << params;
        }
    }
    if (!missing.isEmpty())
        throw EVxError("Template " + QString::number(job.iMainCode) + ":" + QString::number(job.iVerNum) +
                       " has parameters that need values: " + missing.join(u','));
}

} // namespace

QString JobLogTableName(double mainCode, double verNum)
{
    return "QV_T" + SqlValueText(mainCode) + "_V" + SqlValueText(verNum);
}

void CopyJobToJournal(DbConnection &db, qint64 jobCode)
{
    // The prefix of each name decides how its value is copied below: "i" as a whole number, "dt"
    // as a date-time, anything else as text. A column added here must follow that spelling and
    // must exist under the same name in both tables.
    static const QStringList columns{
        "iJobCode", "iJobRunSeq", "iMainCode", "iVerNum", "iRegionCode", "sJobType", "sSubmitedBy", "dtSubmited",
        "sProcSvr", "iPriority", "dtProcStarted", "dtProcCompleted", "iSrcRejCnt", "iSrcAccCnt", "iDestRejCnt",
        "iDestAccCnt", "sStatus", "iCallerJobCode", "iOrigJobCode", "iLocked", "sJobsList", "iRecurrence",
        "dtActivateDate", "dtTermDate", "dtNextRunAt", "sRunType", "sRunMonth", "iRunMonthDay", "sRunWeekDay",
        "iRunHour", "iRunMin", "iRunEveryHr", "iRunEveryMin", "iJobType", "sJobAffinity", "sThreadsPriority"};
    SqlStatement q(db);
    q.setSql("select * from Sys_Jobs_Que where iJobCode=:iJobCode");
    q.setValue(u"iJobCode", jobCode);
    q.exec();
    if (!q.next())
        return;
    QStringList params;
    for (const QString &c : columns)
        params << ":" + c;
    SqlStatement ins(db);
    ins.setSql("Insert into Sys_Jobs_Jnl (" + columns.join(',') + ")\nValues(" + params.join(',') + ")");
    for (const QString &c : columns) {
        // Looked up by name because "select *" returns the columns in the table's own order, not
        // in the order of this list.
        const int i = q.columnIndex(c);
        if (c == QLatin1String("iJobCode")) {
            // The one 19-digit column: the code asked for, since a driver may read a numeric
            // column as a double and round a code above 2^53.
            ins.setValue(c, jobCode);
        } else if (c.startsWith('i')) {
            // An empty value is journalled as 0, not as NULL.
            ins.setValue(c, WholeNumber(q.value(i)));
        } else if (c.startsWith("dt")) {
            WallClock w = q.wallClockValue(i);
            if (w.isNull())
                w = {QDate(1899, 12, 30), QTime(0, 0)};
            ins.setWallClock(c, w);
        } else {
            ins.setValue(c, SqlValueText(q.value(i)));
        }
    }
    // Every value has been handed to the insert by now, so the read can end before the insert runs
    // on the same connection.
    q.close();
    ins.exec();
}

// Chooses between three outcomes by the job's present row: none leads to an insert, one with
// iExecuted = 1 to an update that sets it back to 0, and any other leaves the table as it is, with
// the first requester's name and time.
void RequestJobSuspension(DbConnection &db, qint64 jobCode, const QString &requestedBy, const WallClock &requestedAt)
{
    SqlStatement q(db);
    q.setSql("select iExecuted from Sys_Suspend_Job where iJobCode = :iJobCode");
    q.setValue(u"iJobCode", jobCode);
    q.exec();
    const bool exists = q.next();
    const qint64 executed = exists ? std::llround(q.numberValue(QStringLiteral("iExecuted"))) : 0;
    q.close();
    if (exists && executed != 1)
        return;
    SqlStatement w(db);
    // The update renews only a carried-out request, so a second requester racing this one
    // cannot reset a request the server is about to carry out.
    if (exists)
        w.setSql("update Sys_Suspend_Job set sSubmitedBy = :sSubmitedBy, dtSubmited = :dtSubmited, iExecuted = 0 "
                 "where iJobCode = :iJobCode and iExecuted = 1");
    else
        w.setSql("insert into Sys_Suspend_Job (iJobCode, sSubmitedBy, dtSubmited, iExecuted) "
                 "values (:iJobCode, :sSubmitedBy, :dtSubmited, 0)");
    // Both statements use the same three parameter names, so one set of bindings serves whichever
    // was chosen.
    w.setValue(u"iJobCode", jobCode);
    w.setValue(u"sSubmitedBy", requestedBy);
    w.setWallClock(u"dtSubmited", requestedAt);
    w.exec();
}

// Counter and last value stay QVariants as the driver gave them, so they reach the journal without
// a conversion here. sParamListValue starts empty; a caller with entered values must fill it
// before WriteJobRows, which refuses a sequence that declares parameters and has none.
std::vector<TJobSequenceRow> ReadJobSequenceRows(DbConnection &db, qint64 iMainCode, qint64 iVerNum)
{
    std::vector<TJobSequenceRow> rows;
    SqlStatement cfg(db);
    cfg.setSql("Select * from IMP_CFG\nwhere IMAINCODE  = :IMAINCODE and IVERNUM  = :IVERNUM order by ICFGSEQ ");
    cfg.setValue(u"IMAINCODE", iMainCode);
    cfg.setValue(u"IVERNUM", iVerNum);
    cfg.exec();
    while (cfg.next())
        rows.push_back({cfg.value(QStringLiteral("iCfgCode")), cfg.value(QStringLiteral("iCurrentCounter")),
                        cfg.value(QStringLiteral("sIncFieldLastValue")), QString()});
    cfg.close();
    return rows;
}

void WriteJobRows(DbConnection &db, qint64 jobCode, const TJobSubmission &job,
                  const std::vector<TJobSequenceRow> &sequences, const TJobProcedureValues &procedures)
{
    // Runs ahead of the transaction, so a refused job has written nothing that would need rolling
    // back.
    CheckParameterValues(db, job, sequences, procedures);
    db.inOwnTransaction([&] {
        if (procedures.any()) {
            SqlStatement proc(db);
            proc.setSql("insert into Sys_Proc_Jnl (iJobCode, SSRCBEFORERUN, SSRCAFTERRUN, SDESTBEFORERUN, "
                        "SDESTAFTERRUN, sSrcBeforeValue, sSrcAfterValue, sDestBeforeValue, sDestAfterValue)\n"
                        "Values (:iJobCode, '-1', '-1', '-1', '-1', :sSrcBeforeValue, :sSrcAfterValue, "
                        ":sDestBeforeValue, :sDestAfterValue)");
            proc.setValue(u"iJobCode", jobCode);
            // A value not entered stays NULL, as a row whose column was never written.
            const auto value = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
            proc.setValue(u"sSrcBeforeValue", value(procedures.sSrcBeforeValue));
            proc.setValue(u"sSrcAfterValue", value(procedures.sSrcAfterValue));
            proc.setValue(u"sDestBeforeValue", value(procedures.sDestBeforeValue));
            proc.setValue(u"sDestAfterValue", value(procedures.sDestAfterValue));
            proc.exec();
        }
        SqlStatement jnl(db);
        jnl.setSql("insert into SYS_CFG_JNL\n"
                   "(IJOBCODE, ICFGCODE, ICURRENTCOUNTER, IINCFLDVISABLE, SINCFIELDLASTVALUE,\n"
                   "SPARAMLISTVALUE, SMININCFIELDVALUE, SMAXINCFIELDVALUE) \n"
                   "Values (:IJOBCODE, :ICFGCODE, :ICURRENTCOUNTER, :IINCFLDVISABLE, :SINCFIELDLASTVALUE,\n"
                   ":SPARAMLISTVALUE, :SMININCFIELDVALUE, :SMAXINCFIELDVALUE) ");
        // One statement is executed again for each sequence, so every parameter is set anew on
        // each pass; one left out could carry over the previous sequence's value.
        for (const TJobSequenceRow &r : sequences) {
            jnl.setValue(u"IJOBCODE", jobCode);
            jnl.setValue(u"ICFGCODE", r.iCfgCode);
            jnl.setValue(u"ICURRENTCOUNTER", r.iCurrentCounter);
            jnl.setValue(u"IINCFLDVISABLE", 1);
            jnl.setValue(u"SINCFIELDLASTVALUE", r.sIncFieldLastValue);
            jnl.setValue(u"SPARAMLISTVALUE", r.sParamListValue);
            // The last incremental value is stored twice, here also as the lower bound.
            jnl.setValue(u"SMININCFIELDVALUE", r.sIncFieldLastValue);
            jnl.setValue(u"SMAXINCFIELDVALUE", QString(""));
            jnl.exec();
        }
        // The schedule columns of the run type only; the others keep their defaults.
        QStringList columns{"iJobCode", "IMAINCODE", "IVERNUM", "sJobType", "iJobType", "iPriority", "sSubmitedBy",
                            "dtActivateDate", "dtTermDate", "SJOBAFFINITY", "STHREADSPRIORITY",
                            "sRunType", "iLocked", "iCallerJobCode", "sStatus", "SJOBSLIST"};
        const QString &type = job.sRunType;
        const bool timed = type == QLatin1String("Daily") || type == QLatin1String("Weekly") ||
                           type == QLatin1String("Monthly");
        if (!job.dtSubmited.isNull())
            columns << "dtSubmited";
        // The run time of a one-time schedule; of another run type only when one was given.
        if (type == QLatin1String("Once") || job.dtNextRunAt.date != QDate(1800, 1, 1))
            columns << "dtNextRunAt";
        // Leaves a column out of the insert altogether when its value is -1, which lets the
        // table's default apply. A Weekly job with iRunHour 6 and iRunMin -1 thus names iRunHour
        // but not iRunMin.
        const auto given = [&](const char *column, int value) {
            if (value != -1)
                columns << QString::fromLatin1(column);
        };
        if (type == QLatin1String("Repeatable") || timed)
            given("iRecurrence", job.iRecurrence);
        if (type == QLatin1String("Repeatable")) {
            given("iRunEveryHr", job.iRunEveryHr);
            given("iRunEveryMin", job.iRunEveryMin);
        }
        if (timed) {
            given("iRunHour", job.iRunHour);
            given("iRunMin", job.iRunMin);
        }
        if (type == QLatin1String("Weekly"))
            columns << "sRunWeekDay";
        if (type == QLatin1String("Monthly"))
            given("iRunMonthDay", job.iRunMonthDay);
        // The parameters are built from the chosen columns, so an optional one exists only if its
        // column was added above. That is why the optional bindings below ask hasParam first.
        QStringList params;
        for (const QString &c : columns)
            params << ":" + c;
        SqlStatement que(db);
        que.setSql("insert into Sys_Jobs_Que \n(" + columns.join(',') + ")\nValues (" + params.join(',') + ")");
        que.setValue(u"iJobCode", jobCode);
        que.setValue(u"IMAINCODE", job.iMainCode);
        que.setValue(u"IVERNUM", job.iVerNum);
        que.setValue(u"sJobType", job.sJobType);
        que.setValue(u"iJobType", job.iJobType);
        que.setValue(u"iPriority", job.iPriority);
        que.setValue(u"sSubmitedBy", job.sSubmitedBy);
        if (que.hasParam(u"dtSubmited"))
            que.setWallClock(u"dtSubmited", job.dtSubmited);
        que.setWallClock(u"dtActivateDate", job.dtActivateDate);
        que.setWallClock(u"dtTermDate", job.dtTermDate);
        que.setValue(u"SJOBAFFINITY", job.sJobAffinity);
        que.setValue(u"STHREADSPRIORITY", job.sThreadsPriority);
        que.setValue(u"sRunType", job.sRunType);
        que.setValue(u"iLocked", job.iLocked);
        que.setValue(u"iCallerJobCode", job.iCallerJobCode);
        que.setValue(u"sStatus", job.sStatus);
        // A job submitted alone lists itself: job 57 with no list stores "57".
        que.setValue(u"SJOBSLIST", job.sJobsList.isEmpty() ? QString::number(jobCode) : job.sJobsList);
        if (que.hasParam(u"dtNextRunAt"))
            que.setWallClock(u"dtNextRunAt", job.dtNextRunAt);
        // Lists all the optional numbers whatever the run type; the choice was already made in
        // `columns`, and the loop binds just those that got in.
        const std::pair<const char16_t *, int> numbers[] = {
            {u"iRecurrence", job.iRecurrence}, {u"iRunEveryHr", job.iRunEveryHr}, {u"iRunEveryMin", job.iRunEveryMin},
            {u"iRunHour", job.iRunHour},       {u"iRunMin", job.iRunMin},         {u"iRunMonthDay", job.iRunMonthDay}};
        for (const auto &[name, value] : numbers)
            if (que.hasParam(name))
                que.setValue(name, value);
        if (que.hasParam(u"sRunWeekDay"))
            que.setValue(u"sRunWeekDay", job.sRunWeekDay);
        que.exec();
    });
}

// Writes a single pair, so a serial job that waits for several parallel jobs needs one call for
// each. No transaction is opened here; a caller that wants these rows to stand or fall with the
// jobs must hold one.
void WriteParallelWait(DbConnection &db, qint64 mainJobCode, qint64 invokedJobCode, qint64 parallelJobCode,
                       int maxWaitMinutes)
{
    SqlStatement q(db);
    q.setSql("Insert into SYS_JOBS_QUE_PRL (IMAINJOBCODE,IINVOKEDJOBCODE,IPRLJOBCODE,IWAITFORPRLJOBS,IMAXWAITTIME)"
             "Values(:IMAINJOBCODE,:IINVOKEDJOBCODE,:IPRLJOBCODE,:IWAITFORPRLJOBS,:IMAXWAITTIME)");
    q.setValue(u"IMAINJOBCODE", mainJobCode);
    q.setValue(u"IINVOKEDJOBCODE", invokedJobCode);
    q.setValue(u"IPRLJOBCODE", parallelJobCode);
    q.setValue(u"IWAITFORPRLJOBS", 1);
    q.setValue(u"IMAXWAITTIME", maxWaitMinutes);
    q.exec();
}

// Passes on neither sequence parameter values nor procedure values, so a version that declares
// parameters for a sequence or a named procedure ends in EVxError. Such versions have to be queued
// through WriteJobRows with the values filled in.
qint64 SubmitJob(DbConnection &db, const TJobSubmission &job)
{
    const std::vector<TJobSequenceRow> sequences = ReadJobSequenceRows(db, job.iMainCode, job.iVerNum);
    // The code is drawn in its own short transaction, so that concurrent submissions wait on
    // the counter only for a moment.
    const qint64 jobCode = DrawCounterValue(db, QStringLiteral("Sequences"), QStringLiteral("SEQ_JobCode"));
    // The code is already spent at this point: if the write is refused or fails, the number is not
    // given back and the job codes show a gap.
    WriteJobRows(db, jobCode, job, sequences);
    return jobCode;
}

} // namespace vx
