// Job Details and the schedule dialog opened by class name on an SQLite client installation,
// drawn off screen: what each shows, what its commands write, and a picture of each under
// <build>/test-output/client_jobs_windows.
#include "ScriptedPrompter.h"
#include "ShellTestInstallation.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/jobs/widgets/JobWindows.h"
#include "client/jobs/widgets/fcSchedule.h"
#include "client/jobs/widgets/fcSystemMonitor.h"
#include "client/templates/widgets/TemplateDialogs.h"
#include "client/templates/widgets/fcDBConfig.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "common/ucDateRoutines.h"
#include "common/ucJobRows.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

using namespace vx::client;
using namespace shelltest;

// The job queue window as a caller: counts its refreshes.
class QueueCaller : public QWidget {
    Q_OBJECT
public:
    int refreshed = 0;
public slots:
    // Being a slot under Q_OBJECT, it can be called by name through a plain QWidget pointer, which
    // is how open() receives the caller.
    void btnRefreshClick() { ++refreshed; }
};

namespace {

// addRun repeats this value as the literal 42 in sJobsList and in the count and resume rows, so a
// change here must be made there too.
constexpr int Job = 42;

// The scripted prompter, with a look at the window while a question is open.
class Prompter : public vxtest::ScriptedPrompter {
public:
    // Runs while the question counts as open, before the scripted answer is returned. Tests that
    // leave it empty get the plain scripted behaviour.
    std::function<void()> onQuestion;

protected:
    int showQuestionBox(const TQuestionBoxRequest &request) override
    {
        if (onQuestion)
            onQuestion();
        return ScriptedPrompter::showQuestionBox(request);
    }
};

// GoogleTest builds a new fixture object for each test, so the installation, main state and window
// registry are set up afresh. A test first writes its rows with addRun, then opens a window on
// them and reads the results back through scalar.
class JobWindowsTest : public testing::Test {
protected:
    JobWindowsTest() : inst(Backend::Sqlite) {}

    void SetUp() override
    {
        dm = inst.startDataModule(state);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a data
        // module without a connection.
        ASSERT_TRUE(dm->bConnected);
        // This name comes back in the rows the commands write, such as sUser in Sys_Imp_Log and
        // sSubmitedBy in Sys_Suspend_Job.
        state.sUserID = "ADMIN";
        // The context holds plain pointers to fixture members and must be filled before open()
        // passes it to the registry.
        context.state = &state;
        context.dm = dm.get();
        RegisterJobWindows(registry);
    }

    // Creates the window by its class name, as the shell does, and returns a QPointer. That
    // pointer turns null when the window is destroyed, which is what closed() waits for.
    template <class TForm>
    QPointer<TForm> open(const QString &className, const QVariantMap &handOver, QWidget *caller = nullptr)
    {
        QWidget *w = registry.create(className, context, handOver);
        auto *form = qobject_cast<TForm *>(w);
        EXPECT_NE(form, nullptr) << className.toStdString();
        // Set before the window is shown, so the caller is already known when the window first
        // appears.
        form->OCaller = caller;
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        return form;
    }
    // Waits for the window's destruction, not merely for it to be hidden. Deferred deletions are
    // sent by hand because plain event processing outside a running event loop does not deliver
    // them. The result is false if the window still exists when the wait times out.
    template <class TForm>
    static bool closed(QPointer<TForm> &form)
    {
        return QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return form.isNull();
        });
    }
    void exec(const QString &sql) { dm->dbMain->exec(sql); }
    // Returns the first value as text, so numbers are compared as strings, such as "0" for a
    // cleared lock.
    QString scalar(const QString &sql) { return vxtest::scalar(*dm->dbMain, sql).toString(); }

    // A template with a file destination and one sequence; job 42's run 1 in the queue.
    void addRun(const QString &status, int locked, int jobType)
    {
        // The rows hang together by their keys: template 5 version 1, its sequence 9, and run 1 of
        // job 42. reference() hands over the same numbers, so they must change together.
        exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus) "
             "values (5, 1, 'Orders', 'ADMIN', 0, 'Ready')");
        exec("insert into Imp_Src (iMainCode, iVerNum, sDBType) values (5, 1, 'Delimited')");
        exec("insert into Imp_Dest (iMainCode, iVerNum, sDBType) values (5, 1, 'File')");
        exec("insert into Imp_Cfg (iCfgCode, iMainCode, iVerNum, iCfgSeq, sDescription) values (9, 5, 1, 1, "
             "'Orders to file')");
        // The run starts at 23:00 and ends at 01:00 the next day. Crossing midnight shows that
        // elapsed time is taken from full dates: two hours and no day.
        exec(QString("insert into Sys_Jobs_Que (iJobCode, iJobRunSeq, iMainCode, iVerNum, sJobType, sSubmitedBy, "
                     "sStatus, iLocked, iJobType, iCallerJobCode, sJobsList, sProcSvr, dtProcStarted, dtProcCompleted) "
                     "values (%1, 1, 5, 1, 'Immediate', 'ADMIN', '%2', %3, %4, 0, '42', 'SVR1', "
                     "'2026-01-05 23:00:00', '2026-01-06 01:00:00')")
                 .arg(Job)
                 .arg(status)
                 .arg(locked)
                 .arg(jobType));
        exec("insert into Sys_Jobs_SrcCnt (iJobCode, iJobRunSeq, iCfgCode, iSourceCnt, iRejcted) values (42, 1, 9, 120, 3)");
        exec("insert into Sys_Jobs_DstCnt (iJobCode, iJobRunSeq, iCfgCode, sTblName, iInserted, iUpdated, iDeleted, "
             "iRejcted) values (42, 1, 9, 'ORDERS_OUT', 117, 0, 0, 0)");
        exec("insert into Sys_Resume_Jobs (iJobCode, iJobRunSeq, iCfgSeq, sTblName, iResumeSrcCnt, sKey1) values "
             "(42, 1, 1, 'ORDERS_OUT', 100, 'K100')");
    }
    // Packs the run that addRun writes into the hand-over a window gets from the named caller. The
    // same run is thus opened in different ways by changing only the caller.
    QVariantMap reference(const char *caller)
    {
        return TJobRunReference::ForCaller(caller, Job, 1, 5, 1).ToHandOver();
    }

    // Members are destroyed in reverse order, so the data module goes before the main state and
    // the installation it was started from. Keep inst ahead of dm.
    ShellInstallation inst;
    Prompter prompter;
    TMainState state;
    std::unique_ptr<Tdm_main> dm;
    TShellContext context;
    TWindowRegistry registry;
};

// Takes one window through unlocking, completion and closing. The prompter collects its texts over
// the whole test, so the indexes 0, 1 and 2 below depend on the order of these steps.
TEST_F(JobWindowsTest, JobDetailsShowsAQueuedRunAndResumesIt)
{
    addRun("Error", 1, 0);
    QueueCaller caller;
    QPointer<Tfc_SystemMonitor> w = open<Tfc_SystemMonitor>("Tfc_SystemMonitor", reference(kJobQueueCaller), &caller);
    ASSERT_TRUE(w);
    // Saved ahead of the checks, so the picture exists even when one of them fails.
    vxtest::SaveGrab(w, "Tfc_SystemMonitor_queue");
    EXPECT_EQ(w->edtStatus->text(), "Error");
    EXPECT_EQ(w->edtProcSvr->text(), "SVR1");
    EXPECT_EQ(w->edtJobsList->text(), "42");
    EXPECT_FALSE(w->edtActivateDate->isVisible()) << "an immediate job has no active period";
    EXPECT_FALSE(w->lblTermDate->isVisible());
    EXPECT_TRUE(w->grpResumeInfo->isVisible());
    EXPECT_TRUE(w->refreshTimer.isActive());
    EXPECT_GE(w->refreshTimer.interval(), 5000);
    // A locked run in status Error can be unlocked but not suspended; the next test shows a
    // running job that can be suspended.
    EXPECT_TRUE(w->btnUnLock->isEnabled());
    EXPECT_FALSE(w->btnSuspend->isEnabled());
    EXPECT_TRUE(w->btnDBConfig->isEnabled());
    EXPECT_TRUE(w->miOutputFiles->isEnabled()) << "a file destination has output files";
    EXPECT_FALSE(w->miSequenceLog->isVisible());
    // From 23:00 on the 5th to 01:00 on the 6th are two hours. The leading space is part of the
    // text.
    EXPECT_EQ(w->StatusBar2Status->text(), " Days: 0  |  Hours: 2  |  Minutes: 0  |  Seconds: 0");
    EXPECT_EQ(w->dbgCOnfig->DataSet()->RecordCount(), 1);
    EXPECT_EQ(w->dbgDestRes->DataSet()->Text("STBLNAME"), "ORDERS_OUT");
    EXPECT_EQ(w->dbgResumeInfo->DataSet()->Text("SKEY1"), "K100");

    // "Configuration" while a template is open for editing: message 70.
    dm->bEditTransaction = true;
    // The click returns after the message, with no settings dialog to answer.
    w->btnDBConfig->click();
    EXPECT_EQ(prompter.shownTexts().value(0), dm->Get_Message(70));
    // Cleared again so that the steps below run without an open template edit.
    dm->bEditTransaction = false;

    // The answer must be queued before the click, because the question is asked and answered
    // inside it.
    prompter.answerNextQuestion(mrYes);
    w->btnUnLock->click();
    EXPECT_EQ(prompter.shownTexts().value(1), dm->Get_Message(23));
    EXPECT_FALSE(w->btnUnLock->isEnabled());
    EXPECT_EQ(scalar("select iLocked from Sys_Jobs_Que"), "0");
    // Activity, run number and user are joined into one string, so a single comparison covers the
    // logged row.
    EXPECT_EQ(scalar("select sActivity || '|' || iJobRunSeq || '|' || sUser from Sys_Imp_Log"), "UnLock|1|ADMIN");

    // The server completes the run: the next poll says so, closes and refreshes the queue.
    vx::CopyJobToJournal(*dm->dbMain, Job);
    // The journal copy is made while the run is still in the queue; only then is it completed and
    // the queue row deleted. Neither statement needs a condition, as the test has just one run.
    exec("update Sys_Jobs_Jnl set sStatus = 'Completed'");
    exec("delete from Sys_Jobs_Que");
    // Called directly, since the timer would take at least five seconds to fire.
    w->refreshTimerTimer();
    EXPECT_EQ(prompter.shownTexts().value(2), "Job was completed successfully");
    EXPECT_TRUE(closed(w));
    // Exactly one refresh: closing after completion must not notify the queue window twice.
    EXPECT_EQ(caller.refreshed, 1);
}

// Answers No and then Yes to the same command, so the first click also proves that a refusal
// leaves the button usable.
TEST_F(JobWindowsTest, JobDetailsSuspendsARunningJob)
{
    addRun("In Progress", 1, 1);
    QPointer<Tfc_SystemMonitor> w = open<Tfc_SystemMonitor>("Tfc_SystemMonitor", reference(kJobQueueCaller));
    EXPECT_TRUE(w->edtActivateDate->isVisible()) << "a scheduled job shows its active period";
    ASSERT_TRUE(w->btnSuspend->isEnabled());
    // Configuration is closed to a running job, while the Error run of the previous test could
    // open it.
    EXPECT_FALSE(w->btnDBConfig->isEnabled());
    prompter.answerNextQuestion(mrNo);
    w->btnSuspend->click();
    EXPECT_EQ(scalar("select count(*) from Sys_Suspend_Job"), "0") << "No writes nothing";
    prompter.answerNextQuestion(mrYes);
    w->btnSuspend->click();
    EXPECT_EQ(prompter.shownTexts().value(0), dm->Get_Message(28));
    EXPECT_FALSE(w->btnSuspend->isEnabled());
    // The command only records a request; iExecuted is 0 because nothing in this test carries it
    // out.
    EXPECT_EQ(scalar("select sSubmitedBy || '|' || iExecuted from Sys_Suspend_Job"), "ADMIN|0");
    EXPECT_EQ(scalar("select sActivity from Sys_Imp_Log"), "Suspend");

    // A running job's elapsed time runs to now.
    w->Now = [] { return QDateTime(QDate(2026, 1, 7), QTime(0, 0, 5)); };
    // The clock was replaced after the window opened, so a poll is needed before the status bar
    // shows the new time.
    w->refreshTimerTimer();
    // From 23:00:00 on the 5th to 00:00:05 on the 7th are 25 hours and 5 seconds, hence one day,
    // one hour and five seconds. The completion time in the row, 01:00 on the 6th, is not used
    // while the job is in progress.
    EXPECT_EQ(w->StatusBar2Status->text(), " Days: 1  |  Hours: 1  |  Minutes: 0  |  Seconds: 5");
    w->close();
}

TEST_F(JobWindowsTest, JobDetailsPollWaitsForItsQuestionsAndLeavesTheSharedListOnTheRun)
{
    addRun("In Progress", 1, 0);
    // Job 41 has the lower code and the same job type 0, so it shares the list with job 42 and
    // stands ahead of it.
    exec("insert into Sys_Jobs_Que (iJobCode, iJobRunSeq, iMainCode, iVerNum, sJobType, sSubmitedBy, sStatus, "
         "iLocked, iJobType, iCallerJobCode) values (41, 0, 5, 1, 'Immediate', 'ADMIN', 'Submitted', 0, 0, 0)");
    // The queue window's list: the data module's queue query, on its first job.
    dm->SetTemplateSecurity(QString(), "(0)", {"20", "20", "20"});
    // A reference to the data module's own query, not a copy; the window's poll moves this very
    // cursor.
    TQueryDataSet &list = *dm->qry_Sys_Jobs_Que;
    list.Close();
    list.SetParam("iJobType", 0);
    list.Open();
    // Without this starting point the later check for job 42 would prove nothing, as the list
    // could have stood there from the start.
    ASSERT_EQ(list.Integer("iJobCode"), 41);

    QPointer<Tfc_SystemMonitor> w = open<Tfc_SystemMonitor>("Tfc_SystemMonitor", reference(kJobQueueCaller));
    ASSERT_TRUE(w->refreshTimer.isActive());
    QList<bool> pollingDuringQuestion;
    // Called while the question is open, so it records the timer's state at that moment and not
    // after the answer.
    prompter.onQuestion = [&] { pollingDuringQuestion << w->refreshTimer.isActive(); };
    prompter.answerNextQuestion(mrNo);
    w->btnSuspend->click();
    prompter.answerNextQuestion(mrNo);
    // Enabled by hand so that the click raises its question whatever state the window gave the
    // button for a running job.
    w->btnUnLock->setEnabled(true);
    w->btnUnLock->click();
    // One entry for each of the two questions, both with the timer stopped. A missing question
    // would shorten the list and fail here too.
    EXPECT_EQ(pollingDuringQuestion, (QList<bool>{false, false}));
    EXPECT_TRUE(w->refreshTimer.isActive()) << "the poll runs again after the answer";

    w->refreshTimerTimer();
    EXPECT_EQ(list.Integer("iJobCode"), Job) << "each poll moves the opener's list to the run";
    EXPECT_TRUE(w->refreshTimer.isActive());
    w->close();
}

TEST_F(JobWindowsTest, JobDetailsConfigurationSavesTheSettingsDialogsChanges)
{
    addRun("Error", 1, 0);
    // Replaces the Delimited source from addRun, so the source side has database settings to edit
    // while the destination stays a file.
    exec("update Imp_Src set sDBType = 'Oracle'");
    // Only this test opens the settings dialog from Job Details, so only here are the template
    // dialogs registered as well.
    RegisterTemplateDialogs(registry);
    QPointer<Tfc_SystemMonitor> w = open<Tfc_SystemMonitor>("Tfc_SystemMonitor", reference(kJobQueueCaller));
    ASSERT_TRUE(w->btnDBConfig->isEnabled());
    // The settings dialog, shown modally over Job Details: a source user typed and saved.
    bool seen = false;
    // The Configuration click does not return while the modal dialog is open, so this runs from a
    // timer inside the dialog's event loop. Until the dialog is the active modal window it tries
    // again every 20 ms. It captures itself by reference and must stay alive until that click
    // returns.
    std::function<void()> edit = [&] {
        auto *dialog = qobject_cast<Tfc_DBConfig *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(20, edit);
            return;
        }
        seen = true;
        vxtest::SaveGrab(dialog, "Tfc_DBConfig_from_Tfc_SystemMonitor");
        EXPECT_FALSE(dialog->pnlHeader->isVisible()) << "no template header for Job Details";
        EXPECT_TRUE(dialog->src.group->isEnabled());
        EXPECT_FALSE(dialog->dest.group->isEnabled()) << "a file destination has no settings here";
        EXPECT_FALSE(w->refreshTimer.isActive()) << "no poll under the dialog";
        dialog->src.edtUser->setFocus();
        // Typed key by key rather than set, so the field receives the same events as from a
        // person's input.
        QTest::keyClicks(dialog->src.edtUser, "NEWUSER");
        dialog->btnSave->click();
    };
    // Scheduled before the click, because nothing after the click runs until the dialog has
    // closed.
    QTimer::singleShot(0, edit);
    w->btnDBConfig->click();
    // Guards against a click that opens no dialog: the checks inside the timer function would then
    // never have run.
    EXPECT_TRUE(seen);
    EXPECT_EQ(scalar("select sDBUserName from Imp_Src"), "NEWUSER");
    EXPECT_TRUE(w->refreshTimer.isActive());
    w->close();
}

// The hand-over holds just the job code, passed as a double. Template 5 and run 1 must therefore
// be found from the queue row.
TEST_F(JobWindowsTest, JobDetailsFromTheMainWindowKnowsOnlyTheJob)
{
    addRun("Submitted", 0, 1);
    exec("update Sys_Jobs_Que set dtProcCompleted = null");
    QPointer<Tfc_SystemMonitor> w = open<Tfc_SystemMonitor>("Tfc_SystemMonitor", {{"iJobCode", double(Job)}});
    EXPECT_EQ(w->Monitor()->Reference().iMainCode, 5);
    EXPECT_EQ(w->Monitor()->Reference().iJobRunSeq, 1);
    EXPECT_EQ(w->edtStatus->text(), "Submitted");
    EXPECT_FALSE(w->btnSuspend->isEnabled());
    // The start time is still in the row. For a job that is not in progress, that alone gives no
    // elapsed time.
    EXPECT_EQ(w->StatusBar2Status->text(), " Read only ") << "no completion time, no elapsed time";
    w->close();
}

// The queue row is left in place after the copy, so polling, resume information and configuration
// must be switched off by the caller and not by a missing row.
TEST_F(JobWindowsTest, JobDetailsFromTheHistoriesReadsTheJournal)
{
    addRun("Error", 1, 1);
    vx::CopyJobToJournal(*dm->dbMain, Job);
    for (const char *caller : {kJobHistoryCaller, kScheduleHistoryCaller}) {
        SCOPED_TRACE(caller);
        QPointer<Tfc_SystemMonitor> w = open<Tfc_SystemMonitor>("Tfc_SystemMonitor", reference(caller));
        vxtest::SaveGrab(w, QString("Tfc_SystemMonitor_%1").arg(caller));
        EXPECT_FALSE(w->refreshTimer.isActive());
        EXPECT_FALSE(w->grpResumeInfo->isVisible());
        EXPECT_FALSE(w->btnDBConfig->isEnabled());
        // The two histories differ here: the schedule history offers the unlock, the job history
        // does not.
        EXPECT_EQ(w->btnUnLock->isEnabled(), QString(caller) == kScheduleHistoryCaller);
        EXPECT_EQ(w->dbgCOnfig->DataSet()->RecordCount(), 1);
        w->close();
        // Waits for the destruction so that the second caller starts without the first window.
        EXPECT_TRUE(closed(w));
    }
}

TEST_F(JobWindowsTest, ScheduleFromTheHalfHourSlotAndOnePanelPerRunType)
{
    // With bSubmit set, the dialog takes its start from dtSlot, the half hour picked in the
    // schedule.
    state.bSubmit = true;
    // Three days ahead keeps the slot in the future on whatever day the test runs.
    const QDateTime slot(QDate::currentDate().addDays(3), QTime(14, 30));
    state.dtSlot = vx::QDateTimeToDateTime(slot);
    QPointer<Tfc_Schedule> w = open<Tfc_Schedule>("Tfc_Schedule", {});
    EXPECT_EQ(w->dtActivateDate1->date(), slot.date());
    EXPECT_EQ(w->dtActivateDate2->time(), slot.time());
    EXPECT_EQ(w->dtTermDate1->date(), slot.date().addDays(365));
    EXPECT_EQ(w->dtNextRunAt2->time(), slot.time());
    // Fields whose value the slot decides are closed to input. The casts give the list one common
    // element type, which the loop needs.
    for (QWidget *fixed : {static_cast<QWidget *>(w->dtActivateDate1), static_cast<QWidget *>(w->dtNextRunAt2),
                           static_cast<QWidget *>(w->RunHour), static_cast<QWidget *>(w->RunMonthDay)})
        EXPECT_FALSE(fixed->isEnabled());
    for (QComboBox *hours : {w->RunHour, w->wkRunHour, w->mnRunHour})
        EXPECT_EQ(hours->currentText(), "14");
    for (QComboBox *minutes : {w->RunMin, w->wkRunMin, w->mnRunMin}) {
        EXPECT_EQ(minutes->currentText(), "30");
        // Only the hour is fixed by the slot; the minutes are preset to 30 but can still be
        // changed.
        EXPECT_TRUE(minutes->isEnabled());
    }
    EXPECT_EQ(w->RunMonthDay->currentText(), slot.toString("dd"));
    EXPECT_FALSE(w->StatusBarBase->isVisible());
    EXPECT_EQ(w->focusWidget(), w->dtTermDate1) << "the first field open to input";

    // Both arrays follow the button ids 0 to 4 of rbPriority, so index 2 is Weekly in the buttons,
    // the panels and the names.
    QWidget *panels[] = {w->pnlOnce, w->pnlDaily, w->pnlWeekly, w->pnlMonthly, w->pnlRep};
    const char *types[] = {"Once", "Daily", "Weekly", "Monthly", "Repeatable"};
    for (int chosen = 0; chosen < 5; ++chosen) {
        w->rbPriority->button(chosen)->click();
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(panels[p]->isVisible(), p == chosen) << types[chosen] << " shows " << p;
        vxtest::SaveGrab(w, QString("Tfc_Schedule_%1").arg(types[chosen]));
    }
    w->rbPriority->button(2)->click();
    w->ChWen->setChecked(true);
    w->ChFri->setChecked(true);
    w->btnOK->click();
    EXPECT_TRUE(closed(w));
    EXPECT_TRUE(prompter.shownTexts().isEmpty()) << prompter.shownTexts().join("\n").toStdString();
    EXPECT_EQ(state.sRunType, "Weekly");
    EXPECT_EQ(state.sRunWeekDay, "Wed,Fri");
    EXPECT_EQ(state.iRunHour, 14);
    EXPECT_EQ(state.iRunMin, 30);
    // The recurrence field was not touched, so this is the value the dialog supplies by itself.
    EXPECT_EQ(state.iRecurrence, 1000);
    EXPECT_EQ(vx::DateTimeToQDateTime(state.dtActivateDate), slot);
}

TEST_F(JobWindowsTest, ScheduleTabOrderFollowsTheLayout)
{
    QPointer<Tfc_Schedule> w = open<Tfc_Schedule>("Tfc_Schedule", {});
    EXPECT_EQ(w->focusWidget(), w->dtActivateDate1) << "the dialog opens on its first field, not on Cancel";
    // Tab from the period through the run options into the chosen panel, then OK and Cancel.
    struct Case {
        int runType;
        // Widgets that must follow one another in this order; others may stand between them, as
        // the days between chMon and ChSun do.
        std::vector<QWidget *> order;
    } cases[] = {
        {0, {w->dtActivateDate1, w->dtActivateDate2, w->dtTermDate1, w->dtTermDate2, w->rbPriority->button(0),
             w->dtNextRunAt1, w->dtNextRunAt2, w->btnOK, w->pbtnCloseBase}},
        {1, {w->dtTermDate2, w->rbPriority->button(1), w->RunHour, w->RunMin, w->edtDlyRecur, w->btnOK}},
        {2, {w->rbPriority->button(2), w->wkRunHour, w->wkRunMin, w->edtWkRecur, w->chMon, w->ChSun, w->btnOK}},
        {3, {w->rbPriority->button(3), w->RunMonthDay, w->mnRunHour, w->mnRunMin, w->edtMthRecur, w->btnOK}},
        {4, {w->rbPriority->button(4), w->RunEveryHr, w->RunEveryMin, w->edtRepRecur, w->btnOK}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.runType);
        w->rbPriority->button(c.runType)->click();
        std::vector<QWidget *> chain;
        QWidget *f = w->dtActivateDate1;
        // The focus chain is a ring, so the walk ends on returning to its first widget. The test
        // comes after the step because the start also marks the end.
        do {
            // The chain also holds widgets of hidden panels and ones that Tab skips; those are
            // left out.
            if (f->isVisible() && (f->focusPolicy() & Qt::TabFocus))
                chain.push_back(f);
            f = f->nextInFocusChain();
        } while (f != w->dtActivateDate1);
        // Starts at -1 so that a first expected widget at position 0 counts as later.
        int last = -1;
        for (QWidget *expected : c.order) {
            // A widget that is not found gives the size of the chain as its position, which the
            // next check catches.
            const int at = int(std::find(chain.begin(), chain.end(), expected) - chain.begin());
            ASSERT_LT(at, int(chain.size())) << expected->objectName().toStdString() << " is not in the tab order";
            EXPECT_GT(at, last) << expected->objectName().toStdString() << " comes too early";
            last = at;
        }
    }
    w->close();
}

TEST_F(JobWindowsTest, ScheduleRefusalKeepsTheDialogAndCancelAborts)
{
    // Stands in for the submitting window; the dialog reports a cancel by setting a property on
    // it.
    QWidget editor;
    QPointer<Tfc_Schedule> w = open<Tfc_Schedule>("Tfc_Schedule", {}, &editor);
    w->rbPriority->button(1)->click();
    // A recurrence of zero is refused with message 30.
    w->edtDlyRecur->setText("0");
    w->btnOK->click();
    EXPECT_EQ(prompter.shownTexts(), QStringList{dm->Get_Message(30)});
    EXPECT_TRUE(w->isVisible());
    // The refusal must leave the main state untouched, so no half-filled schedule is handed on.
    EXPECT_TRUE(state.sRunType.isEmpty());
    w->pbtnCloseBase->click();
    EXPECT_TRUE(closed(w));
    EXPECT_TRUE(editor.property("bAbortSubmit").toBool());
}

} // namespace

#include "test_JobWindows.moc"
