// Submitting templates with their serial and parallel links (SQLite and the PostgreSQL test
// server): every queue, journal and wait row a submission writes, what a stop leaves, and the
// questions' order, with the dialogs scripted.
#include "ScriptedPrompter.h"
#include "TemplateStoreTestSetup.h"
#include "client/shell/ucMainState.h"
#include "client/templates/ucTemplateSubmission.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace tstest;
using vxtest::Backend;

namespace {

// Template codes of the cases (version 1 each).
constexpr qint64 A = 71, B = 72, C = 73, P = 74, Q = 75, R = 76, X = 99;

// Submits template A under different links and dialog answers and compares the rows left in the
// job queue, the journals and the wait table. The fixture seeds the templates without links or
// parameters, each test adds what it needs, and scripted dialogs fill in the shared TMainState or
// the hand-over object as a user would. Job codes are known only after a submission, so the
// expected rows name templates, which the test then translates into the codes that were drawn.
struct Link {
    qint64 from, to;
};

// One row of the table of linked jobs. The templates in notReady and both kinds of links are put
// into the repository before the submission, and the remaining fields describe what it must leave
// behind.
struct SubmitCase {
    const char *name;
    std::vector<qint64> notReady;  // templates left in "Edit"
    std::vector<Link> serial;      // next-template links
    std::vector<Link> parallel;    // parallel links
    bool wait = true;              // " Wait for parallel jobs completion "
    TSubmitOutcome outcome = TSubmitOutcome::Submitted;
    // Expected queue rows in writing order: template, iLocked, caller (a template whose job is
    // meant, negative for "minus that job", 0 none).
    std::vector<std::tuple<qint64, int, qint64>> jobs;
    // Expected wait rows: main, invoked, parallel (templates whose jobs are meant).
    std::vector<std::tuple<qint64, qint64, qint64>> waits;
    QString message;  // the error box's text, empty for none
};

// The state object is shared: the dialogs write the user's choices into it, and the submission
// leaves the drawn job codes there for the tests to read.
class TemplateSubmissionTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        state.sUserID = QStringLiteral("SUBMITTER");
        // X gets no template, so a link to it stands for a template that cannot be found.
        for (qint64 code : {A, B, C, P, Q, R})
            addTemplate(code);
    }

    void addTemplate(qint64 code)
    {
        TemplateShape shape;
        shape.code = code;
        shape.ver = 1;
        SeedTemplate(repo(), shape);
        // The seed fills every column; these are set by each case.
        repo().exec("delete from IMP_MAIN_PRL where iMainCode = " + QString::number(code) +
                    " or iMainCode_Prl = " + QString::number(code));
        // A next code of 0 means that no template follows.
        repo().exec("update Imp_Main set iNextiImpCode = 0, iNextVerNum = 0 where iMainCode = " + QString::number(code));
        // With empty parameter names the procedures raise no question, so a test that wants one
        // sets a name itself.
        for (const char *table : {"Imp_Src", "Imp_Dest"})
            repo().exec(QString("update %1 set sBeforeParamName = '', sAfterParamName = '' where iMainCode = %2")
                            .arg(table)
                            .arg(code));
        // The same for the sequences: without a parameter list no SQL parameters are asked for.
        repo().exec("update Imp_Cfg set sParamListName = '', sParamListType = '' where iMainCode = " +
                    QString::number(code));
        repo().exec("update Imp_Src set sSrcDateFmt = 'dd/mm/yyyy', sSrcTimeFmt = 'hh:nn:ss' where iMainCode = " +
                    QString::number(code));
    }
    // The next template is stored in the template's own row, so there can be one at most, and a
    // second call for the same template replaces the first.
    void link(const Link &l)
    {
        repo().exec(QString("update Imp_Main set iNextiImpCode = %1, iNextVerNum = 1 where iMainCode = %2")
                        .arg(l.to)
                        .arg(l.from));
    }
    // Each parallel link is a row of its own, so a template can have several.
    void parallel(const Link &l)
    {
        repo().exec(QString("insert into IMP_MAIN_PRL (iMainCode, iVerNum, iMainCode_Prl, iVerNum_Prl) "
                            "values (%1, 1, %2, 1)")
                        .arg(l.from)
                        .arg(l.to));
    }

    // The priority dialog's OK with the given wait choice.
    TSubmitDialogs dialogs(bool wait)
    {
        TSubmitDialogs d;
        // The lambda captures the fixture and writes straight into its state, so the dialogs must
        // not outlive the test.
        d.askPriority = [this, wait] {
            ++priorityAsked;
            state.sRunType = QStringLiteral("Once");
            // Job type 0 runs without a schedule and is queued as "Submitted".
            // ScheduledJobCarriesTheRunTypesColumns covers type 1.
            state.iJobType = 0;
            state.iPriority = 5;
            state.sJobProcPriority = QStringLiteral("Normal");
            state.bInvokeNextJobWait = wait;
            return true;
        };
        d.askSchedule = [] { return true; };
        d.askProcedure = [](TSubmitHandOver &, const QString &) { return true; };
        d.askSqlParams = [](TSubmitHandOver &) { return true; };
        return d;
    }

    // Each call builds a new submission over the same state, so what one run left in the state is
    // there for the next.
    TSubmitOutcome submit(const TSubmitDialogs &d, qint64 code = A)
    {
        TTemplateSubmission s(*dm, state, d);
        return s.Submit(code, 1, QStringLiteral("DB -> DB"), QString(), QString());
    }

    // Ordered by job code, which is the order in which the codes were drawn and not that in which
    // the rows were written.
    TRowSet queue() { return Rows(repo(), "select * from Sys_Jobs_Que order by iJobCode"); }

    TMainState state;
    vxtest::ScriptedPrompter prompter;
    int priorityAsked = 0;
};

TEST_P(TemplateSubmissionTest, LinkedJobsTable)
{
    // Take "parallel waited for": A is followed by B and has the parallel P. B is queued locked
    // with A's job as caller, A unlocked without a caller, P unlocked with minus A's job. The wait
    // row {A, B, P} makes B wait for P as well. Without the wait choice, or without a next
    // template, there is no wait row.
    const SubmitCase cases[] = {
        {"alone", {}, {}, {}, true, TSubmitOutcome::Submitted, {{A, 0, 0}}, {}, ""},
        {"serial chain", {}, {{A, B}, {B, C}}, {}, true, TSubmitOutcome::Submitted,
         {{B, 1, A}, {C, 1, B}, {A, 0, 0}}, {}, ""},
        {"parallel waited for", {}, {{A, B}}, {{A, P}}, true, TSubmitOutcome::Submitted,
         {{B, 1, A}, {A, 0, 0}, {P, 0, -A}}, {{A, B, P}}, ""},
        {"parallel not waited for", {}, {{A, B}}, {{A, P}}, false, TSubmitOutcome::Submitted,
         {{B, 1, A}, {A, 0, 0}, {P, 0, -A}}, {}, ""},
        {"parallel without a next template", {}, {}, {{A, P}}, true, TSubmitOutcome::Submitted,
         {{A, 0, 0}, {P, 0, -A}}, {}, ""},
        {"parallel with its own chain", {}, {{P, Q}}, {{A, P}}, true, TSubmitOutcome::Submitted,
         {{A, 0, 0}, {P, 0, -A}, {Q, 0, -A}}, {}, ""},
        {"parallel of a follow-up", {}, {{A, B}, {B, C}}, {{B, R}}, true, TSubmitOutcome::Submitted,
         {{B, 1, A}, {C, 1, B}, {A, 0, 0}, {R, 1, -B}}, {{B, C, R}}, ""},
        {"own parallel", {}, {}, {{A, A}}, true, TSubmitOutcome::Submitted, {{A, 0, 0}, {A, 0, -A}}, {}, ""},
        {"next not finalised", {B}, {{A, B}}, {}, true, TSubmitOutcome::Stopped, {}, {},
         "Template: [72:1] is not finalised"},
        {"further down not finalised", {C}, {{A, B}, {B, C}}, {}, true, TSubmitOutcome::Submitted,
         {{B, 1, A}, {C, 1, B}, {A, 0, 0}}, {}, ""},
        {"chain template missing", {}, {{A, B}, {B, X}}, {}, true, TSubmitOutcome::Stopped, {}, {},
         "After completion invoke template not found: [99:1]"},
        {"loop", {}, {{A, B}, {B, A}}, {}, true, TSubmitOutcome::Stopped, {}, {},
         "Template: [71:1] is linked in a loop"},
        {"parallel not finalised", {P}, {}, {{A, P}, {A, Q}}, true, TSubmitOutcome::Submitted, {{A, 0, 0}}, {},
         "Template: [74:1] is not finalised"},
        // The chain's templates met before the missing one are queued; the parallel stage ends there.
        {"parallel missing further down", {}, {{Q, X}}, {{A, P}, {A, Q}}, true, TSubmitOutcome::Submitted,
         {{A, 0, 0}, {P, 0, -A}, {Q, 0, -A}}, {}, "Parallel template not found: [99:1]"},
        {"parallel missing after a follow-up's parallel", {}, {{A, B}, {P, X}}, {{A, P}, {B, R}}, true,
         TSubmitOutcome::Submitted, {{B, 1, A}, {A, 0, 0}, {P, 0, -A}}, {{A, B, P}},
         "Parallel template not found: [99:1]"},
    };
    for (const SubmitCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The links go together with the queue and the journals, because parallel links would
        // otherwise pile up from case to case.
        for (const char *table : {"Sys_Jobs_Que", "Sys_Cfg_Jnl", "SYS_JOBS_QUE_PRL", "Sys_Proc_Jnl", "IMP_MAIN_PRL"})
            repo().exec(QString("delete from ") + table);
        // Puts all templates back to "Ready" without a successor. It has to come before the case's
        // own links and its "Edit" templates are set.
        repo().exec("update Imp_Main set iNextiImpCode = 0, iNextVerNum = 0, sStatus = 'Ready'");
        for (const Link &l : c.serial)
            link(l);
        for (const Link &l : c.parallel)
            parallel(l);
        for (qint64 t : c.notReady)
            repo().exec("update Imp_Main set sStatus = 'Edit' where iMainCode = " + QString::number(t));
        // The prompter keeps all boxes since the start of the test, so the count marks where this
        // case's messages begin.
        const size_t shownBefore = prompter.shown().size();

        EXPECT_EQ(submit(dialogs(c.wait)), c.outcome);

        const QStringList shown = prompter.shownTexts().mid(int(shownBefore));
        EXPECT_EQ(shown.join("\n"), c.message);
        TRowSet q = queue();
        // An ASSERT, because the code below indexes the drawn codes by the number of expected
        // rows.
        ASSERT_EQ(q.RecordCount(), int(c.jobs.size()));
        // A stopped submission must leave no journal rows either, and without a main job there is
        // nothing more to compare.
        if (c.jobs.empty()) {
            EXPECT_EQ(CountRows(repo(), "Sys_Cfg_Jnl", "1=1", 0, 0), 0);
            continue;
        }
        // The codes are drawn main job first, then the follow-ups, then the parallel jobs; the
        // rows are written follow-ups first, then the main job, then the parallel jobs.
        std::vector<qint64> codes;
        for (q.First(); !q.Eof(); q.Next())
            codes.push_back(q.Integer("iJobCode"));
        // Counts the expected rows in front of the main job's, which is the unlocked A without a
        // caller. The zero caller tells it from the second A row of "own parallel".
        size_t followUps = 0;
        while (followUps < c.jobs.size() && c.jobs[followUps] != std::make_tuple(A, 0, qint64(0)))
            ++followUps;
        ASSERT_LT(followUps, c.jobs.size());
        std::vector<qint64> writing;
        QStringList expectedList;
        for (size_t i = 0; i < c.jobs.size(); ++i) {
            // Turns the order of drawing into the order of writing. For B, C, A with drawn codes
            // 10, 11, 12, A has 10, B 11 and C 12, so the written order is 11, 12, 10. Parallel
            // jobs come last in both orders and keep their index.
            writing.push_back(i < followUps ? codes[i + 1] : i == followUps ? codes[0] : codes[i]);
            expectedList << QString::number(writing.back());
        }
        const qint64 mainJob = codes[0];
        // A always stands for the main job, also where A is its own parallel and is queued twice.
        // A template that is not expected gives -1, which matches no job.
        const auto jobOf = [&](qint64 tpl) {
            if (tpl == A)
                return mainJob;
            for (size_t i = 0; i < c.jobs.size(); ++i)
                if (std::get<0>(c.jobs[i]) == tpl)
                    return writing[i];
            return qint64(-1);
        };
        EXPECT_EQ(qint64(state.iMainJobCode), mainJob);
        // The first follow-up's job, or 0 when the main job has none.
        EXPECT_EQ(qint64(state.iNextJobCode), followUps > 0 ? writing[0] : 0);
        for (size_t i = 0; i < c.jobs.size(); ++i) {
            const auto &[tpl, locked, caller] = c.jobs[i];
            // The rows are sorted by code while the expectations follow the writing order, so each
            // row is searched for from the start.
            q.First();
            while (!q.Eof() && q.Integer("iJobCode") != writing[i])
                q.Next();
            ASSERT_FALSE(q.Eof());
            EXPECT_EQ(q.Integer("iMainCode"), tpl);
            EXPECT_EQ(q.Integer("iLocked"), locked);
            // The sign of the expected caller is kept: a negative template becomes minus its job
            // code, which marks a parallel job.
            const qint64 expectCaller = caller == 0 ? 0 : caller > 0 ? jobOf(caller) : -jobOf(-caller);
            EXPECT_EQ(q.Integer("iCallerJobCode"), expectCaller);
            // Each row carries the codes of the whole submission in writing order, joined by ">".
            // The state holds the same list with commas.
            EXPECT_EQ(q.Text("sJobsList"), expectedList.join('>'));
            EXPECT_EQ(q.Text("sJobType"), "DB -> DB");
            EXPECT_EQ(q.Text("sStatus"), "Submitted");
            EXPECT_EQ(q.Text("sRunType"), "Once");
            EXPECT_EQ(q.Text("sSubmitedBy"), "SUBMITTER");
            EXPECT_EQ(q.Integer("iPriority"), 5);
            EXPECT_EQ(q.Integer("iJobType"), 0);
            EXPECT_EQ(q.Text("SJOBAFFINITY"), QString(32, '0'));
            // A job without a schedule stores 1 January 1800 in these columns and not null.
            for (const char *date : {"dtNextRunAt", "dtActivateDate", "dtTermDate"})
                EXPECT_EQ(q.Value(date).toDateTime(), QDateTime(QDate(1800, 1, 1), QTime(0, 0))) << date;
            // one journal row per sequence of the job's template
            EXPECT_EQ(CountRows(repo(), "Sys_Cfg_Jnl", "iJobCode = :c", writing[i], 0), 2);
        }
        EXPECT_EQ(state.sJobsList, expectedList.join(','));
        // None of the templates here names procedure parameters, so the procedure journal stays
        // empty.
        EXPECT_EQ(CountRows(repo(), "Sys_Proc_Jnl", "1=1", 0, 0), 0);
        TRowSet w = Rows(repo(), "select * from SYS_JOBS_QUE_PRL order by IPRLJOBCODE");
        ASSERT_EQ(w.RecordCount(), int(c.waits.size()));
        for (const auto &[m, inv, prl] : c.waits) {
            EXPECT_EQ(w.Integer("IMAINJOBCODE"), jobOf(m));
            EXPECT_EQ(w.Integer("IINVOKEDJOBCODE"), jobOf(inv));
            EXPECT_EQ(w.Integer("IPRLJOBCODE"), jobOf(prl));
            EXPECT_EQ(w.Integer("IWAITFORPRLJOBS"), 1);
            EXPECT_EQ(w.Integer("IMAXWAITTIME"), 60);
            w.Next();
        }
    }
}

TEST_P(TemplateSubmissionTest, QuestionsAndPrompts)
{
    // The main job's two sequences: the first with two parameters, the second without.
    repo().exec("update Imp_Cfg set sParamListName = 'B_N,B_@REGION', sParamListType = 'INTEGER,STRING' "
                "where iMainCode = 71 and iCfgSeq = 1");
    repo().exec("update Imp_Src set sBeforeParamName = 'P_FROM', sBeforeParamType = 'DATE' where iMainCode = 71");
    repo().exec("update Imp_Main set iNextiImpCode = 72, iNextVerNum = 1 where iMainCode = 71");
    // Only the second sequence of the follow-up has a parameter, so its first one must get a
    // journal row without a question.
    repo().exec("update Imp_Cfg set sParamListName = 'B_M', sParamListType = 'INTEGER' "
                "where iMainCode = 72 and iCfgSeq = 2");

    QStringList asked;
    TSubmitDialogs d = dialogs(true);
    d.askProcedure = [&](TSubmitHandOver &h, const QString &caption) {
        asked << QString("%1 %2").arg(h.iTempMainCode).arg(caption);
        h.sProcParamsValues = QStringLiteral("01/07/2024");
        return true;
    };
    bool wroteMeanwhile = false;
    d.askSqlParams = [&](TSubmitHandOver &h) {
        asked << QString("%1 %2 %3").arg(h.iTempMainCode).arg(h.sCfgSeqNum, h.sParamListName);
        // Nothing holds the repository while a prompt is open: another connection writes.
        dm->get_sequence(QStringLiteral("SEQ_JobCode"));
        wroteMeanwhile = true;
        // One value for each name of the list, in the same order and separated by a bar: B_N gets
        // 42 and B_@REGION gets EU.
        h.sParamListValue = h.iTempMainCode == 71 ? QStringLiteral("42|EU") : QStringLiteral("7");
        return true;
    };
    ASSERT_EQ(submit(d), TSubmitOutcome::Submitted);
    EXPECT_TRUE(wroteMeanwhile);
    // Follow-up first, then the main job: its procedure, then its sequences.
    EXPECT_EQ(asked, QStringList({"72 2 B_M", "71 Source DB Before Execution Store Procedure", "71 1 B_N,B_@REGION"}));
    // Sorted by template and then by sequence, so the main job's values come first here although
    // the follow-up was asked first.
    TRowSet jnl = Rows(repo(), "select q.iMainCode, j.iCfgCode, j.sParamListValue from Sys_Cfg_Jnl j "
                               "join Sys_Jobs_Que q on q.iJobCode = j.iJobCode order by q.iMainCode, j.iCfgCode");
    QStringList values;
    for (jnl.First(); !jnl.Eof(); jnl.Next())
        values << jnl.Text("iMainCode") + ":" + jnl.Text("sParamListValue");
    // A sequence without a list gets an empty value after one with values.
    EXPECT_EQ(values, QStringList({"71:42|EU", "71:", "72:", "72:7"}));
    // One row for the main job alone, because the follow-up's procedures have no parameters.
    TRowSet proc = Rows(repo(), "select * from Sys_Proc_Jnl");
    ASSERT_EQ(proc.RecordCount(), 1);
    EXPECT_EQ(proc.Integer("iJobCode"), qint64(state.iMainJobCode));
    EXPECT_EQ(proc.Text("sSrcBeforeValue"), "01/07/2024");
    EXPECT_TRUE(proc.IsNull("sDestAfterValue"));
    EXPECT_EQ(proc.Text("SSRCBEFORERUN"), "-1");

    // Queued already: Cancel writes nothing, Ok queues again.
    prompter.answerNextQuestion(mrNo);  // Cancel
    EXPECT_EQ(submit(d), TSubmitOutcome::Stopped);
    EXPECT_TRUE(prompter.shownTexts().last().endsWith(" : [ 71 : 1 ] "));
    // Still the two jobs of the first submission, the main one and its follow-up.
    EXPECT_EQ(CountRows(repo(), "Sys_Jobs_Que", "1=1", 0, 0), 2);
    prompter.answerNextQuestion(mrYes);  // Ok
    EXPECT_EQ(submit(d), TSubmitOutcome::Submitted);
    // The second submission adds two more jobs and leaves the earlier ones in place.
    EXPECT_EQ(CountRows(repo(), "Sys_Jobs_Que", "1=1", 0, 0), 4);
}

TEST_P(TemplateSubmissionTest, StopsWriteNothingOrKeepTheSerialStage)
{
    // The update names no template, so the second sequence of each one asks for a parameter. Every
    // job of the chain then brings up one prompt that can be cancelled.
    repo().exec("update Imp_Cfg set sParamListName = 'B_N', sParamListType = 'INTEGER' where iCfgSeq = 2");
    repo().exec("update Imp_Main set iNextiImpCode = 72, iNextVerNum = 1 where iMainCode = 71");
    parallel({A, P});
    parallel({A, Q});
    struct StopCase {
        const char *name;
        // A value of 0 matches no template, so no prompt is cancelled.
        qint64 cancelAt;  // the template whose SQL prompt is cancelled
        bool priorityCancelled;
        bool submitOnOpen;
        TSubmitOutcome outcome;
        int jobs;
    };
    // The serial stage is all or nothing: a cancel at B or A leaves no job at all. A cancel at Q
    // comes after B, A and P were queued, so three jobs remain and the outcome is still Submitted.
    const StopCase cases[] = {
        {"priority cancelled", 0, true, false, TSubmitOutcome::Stopped, 0},
        {"priority cancelled, submit on open", 0, true, true, TSubmitOutcome::StoppedClose, 0},
        {"follow-up prompt cancelled", B, false, false, TSubmitOutcome::Stopped, 0},
        {"main job's second sequence cancelled", A, false, false, TSubmitOutcome::Stopped, 0},
        {"second parallel job cancelled", Q, false, false, TSubmitOutcome::Submitted, 3},
    };
    for (const StopCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Jobs left from the case before would falsify the counts and bring up the question about
        // a template that is queued already.
        repo().exec("delete from Sys_Jobs_Que");
        repo().exec("delete from Sys_Cfg_Jnl");
        // With bSubmit set, a stop is reported as StoppedClose instead of Stopped.
        state.bSubmit = c.submitOnOpen;
        TSubmitDialogs d = dialogs(true);
        if (c.priorityCancelled)
            d.askPriority = [this] {
                // A cancelled priority dialog shows as job type -1 in the state, while the
                // callback itself still returns true.
                state.iJobType = -1;
                return true;
            };
        d.askSqlParams = [&](TSubmitHandOver &h) {
            h.sParamListValue = QStringLiteral("1");
            // The cancel travels in the hand-over object and not in the return value, and it
            // applies to the one template the case names.
            h.bAbortSubmit = qint64(h.iTempMainCode) == c.cancelAt;
            return true;
        };
        EXPECT_EQ(submit(d), c.outcome);
        EXPECT_EQ(CountRows(repo(), "Sys_Jobs_Que", "1=1", 0, 0), c.jobs);
        // Each template has two sequences, so each queued job owns two journal rows and a
        // cancelled job must leave none.
        EXPECT_EQ(CountRows(repo(), "Sys_Cfg_Jnl", "1=1", 0, 0), 2 * c.jobs);
    }
    state.bSubmit = false;
}

TEST_P(TemplateSubmissionTest, ScheduledJobCarriesTheRunTypesColumns)
{
    TSubmitDialogs d = dialogs(true);
    d.askPriority = [this] {
        // Job type 1 makes the job a scheduled one, whose run type and times come from the
        // schedule dialog below.
        state.iJobType = 1;
        state.iPriority = 7;
        state.sJobProcPriority = QStringLiteral("High");
        state.JobAffinity.fill(u'0');
        // Index 29 counts from 0, so 29 zeros stand before the 1 and two after it, which makes the
        // 32 characters expected in the queue row.
        state.JobAffinity[29] = u'1';
        return true;
    };
    d.askSchedule = [this] {
        state.sRunType = QStringLiteral("Weekly");
        state.sRunWeekDay = QStringLiteral("Mon,Wed,Fri");
        state.iRunHour = 6;
        state.iRunMin = 30;
        state.iRecurrence = 12;
        state.iRunMonthDay = 9;  // not of a weekly schedule: not written
        state.dtActivateDate = QDateTimeToDateTime(QDateTime(QDate(2026, 1, 5), QTime(8, 0)));
        state.dtTermDate = QDateTimeToDateTime(QDateTime(QDate(2026, 6, 30), QTime(18, 0)));
        return true;
    };
    ASSERT_EQ(submit(d), TSubmitOutcome::Submitted);
    TRowSet q = queue();
    // No links are set in this test, so the main job is the only row.
    ASSERT_EQ(q.RecordCount(), 1);
    // A scheduled job waits as "Standby", where a job of type 0 is stored as "Submitted".
    EXPECT_EQ(q.Text("sStatus"), "Standby");
    EXPECT_EQ(q.Integer("iJobType"), 1);
    EXPECT_EQ(q.Integer("iPriority"), 7);
    EXPECT_EQ(q.Text("STHREADSPRIORITY"), "High");
    EXPECT_EQ(q.Text("SJOBAFFINITY"), QString(29, '0') + "100");
    EXPECT_EQ(q.Text("sRunType"), "Weekly");
    EXPECT_EQ(q.Text("sRunWeekDay"), "Mon,Wed,Fri");
    EXPECT_EQ(q.Integer("iRunHour"), 6);
    EXPECT_EQ(q.Integer("iRunMin"), 30);
    EXPECT_EQ(q.Integer("iRecurrence"), 12);
    // The state holds 9 for the day of the month, but a weekly run does not use it, so the column
    // must stay null.
    EXPECT_TRUE(q.IsNull("iRunMonthDay"));
    EXPECT_EQ(q.Value("dtActivateDate").toDateTime(), QDateTime(QDate(2026, 1, 5), QTime(8, 0)));
    EXPECT_EQ(q.Value("dtTermDate").toDateTime(), QDateTime(QDate(2026, 6, 30), QTime(18, 0)));
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateSubmissionTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
