/*
 * Plans a set of linked jobs in memory, asks for their settings, then writes them to the queue.
 * Submit drives it: walkChain and parallelTemplates find the templates, askPrompts fills a
 * TPlannedJob for each, and queueRow turns it into a row. The settings pass through the shared
 * TMainState, which is reset first, filled by the dialogs and read again while writing. Job codes
 * are drawn after the last prompt, because the rows refer to one another by code. In the serial
 * list the follow-ups come first and the main job last, and much of the indexing relies on that.
 */
#include "ucTemplateSubmission.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/shell/ucMainState.h"
#include "common/ucDateRoutines.h"
#include "common/ucWallClock.h"
#include "common/vxSqlStatement.h"
#include "client/foundation/ucWaitWork.h"
#include "common/ucRowSet.h"

#include <QStringList>
#include <cmath>
#include <set>

namespace vx::client {

namespace {

const TDateTime kNoDate = -36522;  // 1 January 1800 00:00, standing for "no date"

QString Pair(qint64 code, qint64 ver) { return "[" + QString::number(code) + ":" + QString::number(ver) + "]"; }

// A null or non-numeric value becomes 0, which the callers read as "no next template"; rounding
// keeps a code held as 41.9999999 from being cut to 41.
qint64 WholeNumber(const QVariant &value) { return std::llround(value.toDouble()); }

} // namespace

TTemplateSubmission::TTemplateSubmission(Tdm_main &dm, TMainState &state, TSubmitDialogs dialogs)
    : dm_(dm), state_(state), dialogs_(std::move(dialogs))
{
}

void TTemplateSubmission::ResetSubmissionFields(TMainState &state)
{
    // Must run before the dialogs, since they write their answers into these same fields. The
    // schedule numbers start at -1 because 0 is a real hour or minute.
    state.iPriority = 0;
    state.iJobType = 0;
    state.iRunMonthDay = state.iRunHour = state.iRunMin = state.iRunEveryHr = state.iRunEveryMin =
        state.iRecurrence = -1;
    state.sRunType.clear();
    state.sRunMonth.clear();
    state.sRunWeekDay.clear();
    state.dtNextRunAt = state.dtActivateDate = state.dtTermDate = kNoDate;
    state.sJobsList.clear();
    state.sParellelJobList.clear();
    state.bWaitForParellelJobs = false;
    state.iMaxWaitTimeForNextJob = 60;
    state.iMainJobCode = 0;
    state.iNextJobCode = 0;
}

void TTemplateSubmission::error(const QString &text) const { DisplayErrorBox(text); }

// Looks the template up in IMP_MAIN and hands back its next-template link. The output arguments
// are written only when the row exists, so callers start them at 0.
bool TTemplateSubmission::templateExists(qint64 code, qint64 ver, qint64 *nextCode, qint64 *nextVer)
{
    SqlStatement q(*dm_.dbMain);
    q.setSql("Select INEXTIIMPCODE, INEXTVERNUM from IMP_MAIN where IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM");
    q.setValue(u"IMAINCODE", code);
    q.setValue(u"IVERNUM", ver);
    q.exec();
    if (!q.next())
        return false;
    if (nextCode)
        *nextCode = WholeNumber(q.value(0));
    if (nextVer)
        *nextVer = WholeNumber(q.value(1));
    return true;
}

std::vector<std::pair<qint64, qint64>> TTemplateSubmission::parallelTemplates(qint64 code, qint64 ver)
{
    std::vector<std::pair<qint64, qint64>> rows;
    SqlStatement q(*dm_.dbMain);
    q.setSql("select * from IMP_MAIN_PRL \n where iMainCode =:iMainCode and iVerNum=:iVerNum");
    q.setValue(u"iMainCode", code);
    q.setValue(u"iVerNum", ver);
    q.exec();
    while (q.next())
        rows.emplace_back(WholeNumber(q.value(QStringLiteral("iMainCode_Prl"))),
                          WholeNumber(q.value(QStringLiteral("iVerNum_Prl"))));
    return rows;
}

bool TTemplateSubmission::walkChain(qint64 code, qint64 ver, const QString &missingText,
                                    std::vector<std::pair<qint64, qint64>> &chain, QString &failure)
{
    // Whatever the caller left in chain counts as already visited, and is then dropped from the
    // result. Submit passes the main template this way: with main 10:1 linking to 11:1 and 11:1
    // back to 10:1, the walk starts at 11:1, finds 10:1 in seen and reports a loop.
    std::set<std::pair<qint64, qint64>> seen(chain.begin(), chain.end());
    chain.clear();
    std::pair<qint64, qint64> at{code, ver};
    for (;;) {
        qint64 nextCode = 0, nextVer = 0;
        if (!templateExists(at.first, at.second, &nextCode, &nextVer)) {
            // The templates collected so far stay in chain. The serial stage ignores them and
            // refuses the submission, while the parallel stage still queues them.
            failure = missingText + Pair(at.first, at.second);
            return false;
        }
        chain.push_back(at);
        seen.insert(at);
        // A next code of zero or less marks the end of the chain, the normal way out of this loop.
        if (nextCode <= 0)
            return true;
        at = {nextCode, nextVer};
        // A chain that leads back into itself would queue jobs without end: none of it is queued.
        if (seen.count(at)) {
            failure = "Template: " + Pair(at.first, at.second) + " is linked in a loop";
            chain.clear();
            return false;
        }
    }
}

// Asks in two rounds: up to four stored procedures (source before and after, destination before
// and after), then the SQL parameters of the configuration rows in ICFGSEQ order. One hand-over
// object serves all the prompts, so fields that are not reset, such as the source date formats,
// remain visible to later ones. On false the job may be partly filled and must not be queued.
bool TTemplateSubmission::askPrompts(TPlannedJob &job)
{
    TSubmitHandOver h;
    h.iTempMainCode = double(job.code);
    h.iTempVerNum = double(job.ver);
    h.sGlobalVars = sGlobalVars_;
    h.sProcServer = sProcServer_;

    struct Procedure {
        QString names, types, caption;
        // Points into job.procedures, so the answer lands directly in the caller's job.
        QString *value;
    };
    std::vector<Procedure> procedures;
    // Collects the before and after procedures of one side without prompting yet. A missing row
    // gives empty names, which the prompt loop below skips.
    const auto readConnection = [&](const QString &table, const QString &side) {
        SqlStatement q(*dm_.dbMain);
        q.setSql("select * from " + table + " where IMAINCODE=:IMAINCODE and IVERNUM=:IVERNUM");
        q.setValue(u"IMAINCODE", job.code);
        q.setValue(u"IVERNUM", job.ver);
        q.exec();
        const bool found = q.next();
        const auto text = [&](const char *c) { return found ? q.value(QString::fromLatin1(c)).toString() : QString(); };
        // Only the source row supplies the formats; the destination pass must leave them alone.
        if (table == QLatin1String("IMP_SRC")) {
            h.sSrcDateFmtParam = text("sSrcDateFmt");
            h.sSrcTimeFmtParam = text("sSrcTimeFmt");
        }
        procedures.push_back({text("sBeforeParamName"), text("sBeforeParamType"),
                              side + " DB Before Execution Store Procedure",
                              table == QLatin1String("IMP_SRC") ? &job.procedures.sSrcBeforeValue
                                                                : &job.procedures.sDestBeforeValue});
        procedures.push_back({text("sAfterParamName"), text("sAfterParamType"),
                              side + " DB After Execution Store Procedure",
                              table == QLatin1String("IMP_SRC") ? &job.procedures.sSrcAfterValue
                                                                : &job.procedures.sDestAfterValue});
    };
    readConnection(QStringLiteral("IMP_SRC"), QStringLiteral("Source"));
    readConnection(QStringLiteral("IMP_DEST"), QStringLiteral("Destination"));

    for (const Procedure &p : procedures) {
        h.sProcParamsNames = p.names;
        h.sProcParamsTypes = p.types;
        // Cleared so that the previous procedure's answer does not show up as this one's.
        h.sProcParamsValues.clear();
        if (p.names.trimmed().isEmpty())
            continue;
        h.bAbortSubmit = false;
        // A dialog that is not set, a false answer and bAbortSubmit all count as a cancel. The
        // flag is lowered before each call because the same object is used again.
        if (!dialogs_.askProcedure || !dialogs_.askProcedure(h, p.caption) || h.bAbortSubmit)
            return false;
        *p.value = h.sProcParamsValues.trimmed().isEmpty() ? QString() : h.sProcParamsValues;
    }

    job.sequences.clear();
    SqlStatement cfg(*dm_.dbMain);
    cfg.setSql("Select * from IMP_CFG\nwhere IMAINCODE  = :IMAINCODE and IVERNUM  = :IVERNUM order by ICFGSEQ ");
    cfg.setValue(u"IMAINCODE", job.code);
    cfg.setValue(u"IVERNUM", job.ver);
    TRowSet rows;
    rows.Open(cfg);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // A row is kept for every configuration, even one without parameters; its counter and last
        // value are taken over and its parameter value stays empty.
        TJobSequenceRow row{rows.Value(QStringLiteral("iCfgCode")), rows.Value(QStringLiteral("iCurrentCounter")),
                            rows.Value(QStringLiteral("sIncFieldLastValue")), QString()};
        h.sParamListName = rows.Text(QStringLiteral("sParamListName"));
        h.sParamListType = rows.Text(QStringLiteral("sParamListType"));
        h.sSqlHeader = rows.Text(QStringLiteral("sSqlHeader"));
        h.sSrcSqlQry = rows.Text(QStringLiteral("sSrcSqlQry"));
        h.sSqlFooter = rows.Text(QStringLiteral("sSqlFooter"));
        h.sCfgSeqNum = rows.Text(QStringLiteral("iCfgSeq"));
        h.sSeqDesc = rows.Text(QStringLiteral("sDescription"));
        h.sParamListValue.clear();
        // Without parameter names there is nothing to ask, and the sequence goes into the job as
        // it is.
        if (!h.sParamListName.trimmed().isEmpty()) {
            h.bAbortSubmit = false;
            if (!dialogs_.askSqlParams || !dialogs_.askSqlParams(h) || h.bAbortSubmit)
                return false;
            row.sParamListValue = h.sParamListValue;
        }
        job.sequences.push_back(std::move(row));
    }
    return true;
}

// Fills the part of the row that comes from the template and the shared settings, so all jobs of
// one submission get the same priority, schedule and run type. The caller still has to set
// sJobsList and, for jobs other than the main one, iCallerJobCode and iLocked where they apply.
TJobSubmission TTemplateSubmission::queueRow(const TPlannedJob &job) const
{
    TJobSubmission r;
    r.iMainCode = job.code;
    r.iVerNum = job.ver;
    r.sJobType = sJobType_;
    r.iJobType = state_.iJobType;
    r.iPriority = state_.iPriority;
    r.sSubmitedBy = state_.sUserID;
    r.dtSubmited = ToWallClock(NowDateTime());
    r.dtActivateDate = ToWallClock(state_.dtActivateDate);
    r.dtTermDate = ToWallClock(state_.dtTermDate);
    r.dtNextRunAt = ToWallClock(state_.dtNextRunAt);
    r.sJobAffinity = QString(state_.JobAffinity.data(), int(state_.JobAffinity.size()));
    r.sThreadsPriority = state_.sJobProcPriority;
    r.sRunType = state_.sRunType;
    r.iRecurrence = state_.iRecurrence;
    r.iRunHour = state_.iRunHour;
    r.iRunMin = state_.iRunMin;
    r.iRunEveryHr = state_.iRunEveryHr;
    r.iRunEveryMin = state_.iRunEveryMin;
    r.iRunMonthDay = state_.iRunMonthDay;
    r.sRunWeekDay = state_.sRunWeekDay;
    // Job type 1 is the scheduled kind, the one for which Submit opens the schedule dialog.
    r.sStatus = state_.iJobType == 1 ? QStringLiteral("Standby") : QStringLiteral("Submitted");
    return r;
}

// Runs in a fixed order: look up, ask, plan the serial jobs, plan the parallel jobs, draw codes,
// write. Returning early is harmless to the queue up to the first transaction, as nothing has been
// written by then.
TSubmitOutcome TTemplateSubmission::Submit(qint64 iMainCode, qint64 iVerNum, const QString &sJobType,
                                           const QString &sGlobalVars, const QString &sProcServer)
{
    // Kept in members because askPrompts and queueRow read them for each job; a new call
    // overwrites them.
    sJobType_ = sJobType;
    sGlobalVars_ = sGlobalVars;
    sProcServer_ = sProcServer;
    ResetSubmissionFields(state_);
    // Applies when the priority, schedule or already-queued question is turned down. Errors and
    // cancelled parameter prompts return Stopped whatever bSubmit says.
    const TSubmitOutcome cancelled = state_.bSubmit ? TSubmitOutcome::StoppedClose : TSubmitOutcome::Stopped;

    qint64 nextCode = 0, nextVer = 0;
    if (!templateExists(iMainCode, iVerNum, &nextCode, &nextVer)) {
        error("Template: " + Pair(iMainCode, iVerNum) + " is not finalised");
        return TSubmitOutcome::Stopped;
    }
    // Set before the dialogs open, and used again below to decide whether wait rows are written.
    state_.bHasNextJob = nextCode > 0;

    // ---- the questions, before anything is written ----
    if (!dialogs_.askPriority || !dialogs_.askPriority() || state_.iJobType == -1)
        return cancelled;
    if (state_.iJobType == 1 && (!dialogs_.askSchedule || !dialogs_.askSchedule()))
        return cancelled;
    {
        SqlStatement q(*dm_.dbMain);
        q.setSql("Select count(*) from Sys_Jobs_Que where IMAINCODE=:IMAINCODE \nand IVERNUM=:IVERNUM ");
        q.setValue(u"IMAINCODE", iMainCode);
        q.setValue(u"IVERNUM", iVerNum);
        q.exec();
        const qint64 queued = q.next() ? WholeNumber(q.value(0)) : 0;
        // Closed before the question appears, so the statement is not held open while the person
        // decides.
        q.close();
        if (queued > 0) {
            // Starts as Cancel, so anything but an explicit "Ok" stops the submission.
            QString answer = QStringLiteral("Cancel");
            AskOkCancel(dm_.Get_Message(3, QString::number(queued)) + " : [ " + QString::number(iMainCode) + " : " +
                            QString::number(iVerNum) + " ] ",
                        answer);
            if (answer != QLatin1String("Ok"))
                return cancelled;
        }
    }

    // ---- the serial stage: follow-ups, then the main job ----
    std::vector<TPlannedJob> serial;
    if (nextCode > 0) {
        if (!dm_.isTemplateFinalised(double(nextCode), double(nextVer))) {
            error("Template: " + Pair(nextCode, nextVer) + " is not finalised");
            return TSubmitOutcome::Stopped;
        }
        // Seeds the walk with the main template so that a follow-up leading back to it is caught
        // as a loop.
        std::vector<std::pair<qint64, qint64>> chain{{iMainCode, iVerNum}};
        QString failure;
        if (!walkChain(nextCode, nextVer, QStringLiteral("After completion invoke template not found: "), chain,
                       failure)) {
            error(failure);
            return TSubmitOutcome::Stopped;
        }
        for (size_t i = 0; i < chain.size(); ++i)
            serial.push_back({chain[i].first, chain[i].second, TJobKind::FollowUp, int(i), {}, {}, 0});
    }
    // The main job must stay last: serial.back() is taken as the main job, serial.front() as the
    // first follow-up, and positions 0 to size - 2 as the follow-ups.
    serial.push_back({iMainCode, iVerNum, TJobKind::Main, -1, {}, {}, 0});
    for (TPlannedJob &job : serial)
        if (!askPrompts(job))
            return TSubmitOutcome::Stopped;

    // ---- the parallel stage: a stop keeps the jobs planned before it ----
    std::vector<TPlannedJob> parallel;
    // Each return ends the whole parallel stage, not just the current template, and leaves the
    // jobs already in the list to be queued.
    const auto planParallel = [&]() {
        for (const auto &[code, ver] : parallelTemplates(iMainCode, iVerNum)) {
            if (!dm_.isTemplateFinalised(double(code), double(ver))) {
                error("Template: " + Pair(code, ver) + " is not finalised");
                return;
            }
            // The templates met before a missing one are queued all the same, then the stage ends.
            std::vector<std::pair<qint64, qint64>> chain;
            QString failure;
            const bool whole = walkChain(code, ver, QStringLiteral("Parallel template not found: "), chain, failure);
            for (const auto &[c, v] : chain) {
                // Templates further down a parallel chain get the same kind as its first one, so
                // all of them are later tied directly to the main job.
                TPlannedJob job{c, v, TJobKind::ParallelOfMain, -1, {}, {}, 0};
                if (!askPrompts(job))
                    return;
                parallel.push_back(std::move(job));
            }
            // Reported after the loop, so the prompts of the templates found come before the
            // message. For a loop the chain is empty and nothing is added.
            if (!whole) {
                error(failure);
                return;
            }
        }
        // Leaves out the main job at the end of the list.
        const int followUps = int(serial.size()) - 1;
        for (int i = 0; i < followUps; ++i) {
            for (const auto &[code, ver] : parallelTemplates(serial[size_t(i)].code, serial[size_t(i)].ver)) {
                if (!dm_.isTemplateFinalised(double(code), double(ver))) {
                    error("Template: " + Pair(code, ver) + " is not finalised");
                    return;
                }
                // The index i is what later finds this job's follow-up in serial. Unlike the main
                // job's parallel templates, these are taken singly, without walking their
                // next-template links.
                TPlannedJob job{code, ver, TJobKind::ParallelOfFollowUp, i, {}, {}, 0};
                if (!askPrompts(job))
                    return;
                parallel.push_back(std::move(job));
            }
        }
    };
    planParallel();

    // ---- the codes, in the order the jobs are met: main job, follow-ups, parallel jobs ----
    TPlannedJob &mainJob = serial.back();
    // Drawing starts only now, so a cancelled prompt in the serial stage uses up no number. With
    // two follow-ups and one parallel job, a sequence at 100 gives main 100, follow-ups 101 and
    // 102, parallel 103.
    mainJob.jobCode = qint64(dm_.get_sequence(QStringLiteral("SEQ_JobCode")));
    state_.iMainJobCode = double(mainJob.jobCode);
    for (size_t i = 0; i + 1 < serial.size(); ++i)
        serial[i].jobCode = qint64(dm_.get_sequence(QStringLiteral("SEQ_JobCode")));
    // With a single entry the front is the main job itself, so iNextJobCode keeps its reset value
    // 0.
    if (serial.size() > 1)
        state_.iNextJobCode = double(serial.front().jobCode);
    for (TPlannedJob &job : parallel)
        job.jobCode = qint64(dm_.get_sequence(QStringLiteral("SEQ_JobCode")));
    // Follows the list order, not the order of drawing: the example above gives "101>102>100>103".
    // Every row carries this same text.
    QStringList codes;
    for (const TPlannedJob &job : serial)
        codes << QString::number(job.jobCode);
    for (const TPlannedJob &job : parallel)
        codes << QString::number(job.jobCode);
    const QString jobsList = codes.join(u'>');

    DbConnection &db = *dm_.dbMain;
    QStringList written;
    try {
        db.inOwnTransaction([&] {
            // Links each follow-up to the job before it: 101 gets caller 100, 102 gets caller 101.
            // The main job's code is already known although its row is written last.
            qint64 previous = mainJob.jobCode;
            for (const TPlannedJob &job : serial) {
                TJobSubmission row = queueRow(job);
                row.sJobsList = jobsList;
                if (job.kind == TJobKind::FollowUp) {
                    row.iLocked = 1;
                    row.iCallerJobCode = previous;
                    previous = job.jobCode;
                }
                WriteJobRows(db, job.jobCode, row, job.sequences, job.procedures);
            }
        });
    } catch (...) {
        error(ExceptionText(std::current_exception()));
        return TSubmitOutcome::Stopped;
    }
    // Filled only after the transaction has succeeded, so the window's list names jobs that exist.
    // It is separated by commas, unlike the ">" list in the rows.
    for (const TPlannedJob &job : serial)
        written << QString::number(job.jobCode);
    state_.sJobsList = written.join(u',');

    const bool wait = state_.bHasNextJob && state_.bInvokeNextJobWait;
    // The try surrounds the whole loop: the first failure ends it, while parallel jobs committed
    // earlier remain queued.
    try {
        for (const TPlannedJob &job : parallel) {
            db.inOwnTransaction([&] {
                TJobSubmission row = queueRow(job);
                row.sJobsList = jobsList;
                if (job.kind == TJobKind::ParallelOfMain) {
                    // The minus sign tells a parallel job from a follow-up: caller -100 runs
                    // beside job 100, caller 100 comes after it.
                    row.iCallerJobCode = -mainJob.jobCode;
                    WriteJobRows(db, job.jobCode, row, job.sequences, job.procedures);
                    // When wait is set there is a next template, so serial.front() is a follow-up
                    // here and not the main job.
                    if (wait)
                        WriteParallelWait(db, mainJob.jobCode, serial.front().jobCode, job.jobCode,
                                          state_.iMaxWaitTimeForNextJob);
                } else {
                    const TPlannedJob &followUp = serial[size_t(job.followUp)];
                    row.iLocked = 1;
                    row.iCallerJobCode = -followUp.jobCode;
                    WriteJobRows(db, job.jobCode, row, job.sequences, job.procedures);
                    // The next follow-up waits for the parallel jobs of this one.
                    const size_t next = size_t(job.followUp) + 1;
                    // The last follow-up has no successor, as the entry after it is the main job.
                    // With serial holding 101, 102 and 100, position 0 gives 1 + 1 < 3 and 102
                    // waits; position 1 gives 2 + 1 < 3, which fails.
                    if (wait && next + 1 < serial.size())
                        WriteParallelWait(db, followUp.jobCode, serial[next].jobCode, job.jobCode,
                                          state_.iMaxWaitTimeForNextJob);
                }
            });
            written << QString::number(job.jobCode);
            state_.sJobsList = written.join(u',');
        }
    } catch (...) {
        // Shown but not returned as a stop, because the main job is already committed.
        error(ExceptionText(std::current_exception()));
    }
    return TSubmitOutcome::Submitted;
}

} // namespace vx::client
