// The submission dialogs opened by class name on an SQLite client installation, drawn off
// screen: the priority dialog's checks and fields, the affinity boxes a server allows, and the
// parameter prompts with more parameters than the original's slots; a picture of each under
// <build>/test-output/jobs_submission_windows.
#include "ScriptedPrompter.h"
#include "ShellTestInstallation.h"
#include "WidgetTestSupport.h"
#include "client/jobs/widgets/JobWindows.h"
#include "client/jobs/widgets/fcAffinity.h"
#include "client/jobs/widgets/fcJobPriority.h"
#include "client/jobs/widgets/fcParamPrompt.h"
#include "client/shell/widgets/WindowRegistry.h"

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
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

using namespace vx::client;
using namespace shelltest;

namespace {

// Opens the submission dialogs on two known processing servers with different priority ranges and
// CPU masks. Results are read from the main state for the priority dialog and from properties on
// the calling widget for the parameter prompts.
class SubmissionDialogsTest : public testing::Test {
protected:
    SubmissionDialogsTest() : inst(Backend::Sqlite) {}

    void SetUp() override
    {
        dm = inst.startDataModule(state);
        ASSERT_TRUE(dm->bConnected);
        context.state = &state;
        context.dm = dm.get();
        RegisterJobWindows(registry);
        // Servers already in the installation are removed, so that only the two below decide which
        // priorities and CPUs are offered.
        dm->dbMain->exec("delete from Sys_Proc_Svr");
        server(1, "SVR_A", 1, 9, QString(32, '0'));
        // This server takes priority 10 alone. The mask is read from the right: 29 zeros and "101"
        // make 32 places, with CPUs 0 and 2 allowed.
        server(2, "PIN", 1, 10, QString(29, '0') + "101");
    }
    void server(int code, const QString &name, int from, int to, const QString &affinity)
    {
        dm->dbMain->exec(QString("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iFmPriority, iToPriority, "
                                 "sProcessAffinity) values (%1, '%2', %3, %4, '%5')")
                             .arg(code)
                             .arg(name)
                             .arg(from)
                             .arg(to)
                             .arg(affinity));
    }
    template <class TForm>
    QPointer<TForm> open(const QString &className, const QVariantMap &handOver, QWidget *caller = nullptr)
    {
        QWidget *w = registry.create(className, context, handOver);
        auto *form = qobject_cast<TForm *>(w);
        EXPECT_NE(form, nullptr) << className.toStdString();
        form->OCaller = caller;
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        return form;
    }
    // True once the window is destroyed. The deferred deletions are sent by hand, as plain event
    // processing outside an event loop leaves them waiting.
    template <class TForm>
    static bool closed(QPointer<TForm> &form)
    {
        return QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return form.isNull();
        });
    }

    ShellInstallation inst;
    vxtest::ScriptedPrompter prompter;
    TMainState state;
    std::unique_ptr<Tdm_main> dm;
    TShellContext context;
    TWindowRegistry registry;
};

TEST_F(SubmissionDialogsTest, PriorityOkAtOnceGivesTheDefaults)
{
    // A value that neither OK nor Cancel writes, so a change shows that the dialog has stored its
    // answer.
    state.iJobType = -7;
    QPointer<Tfc_JobPriority> w = open<Tfc_JobPriority>("Tfc_JobPriority", {{"sProcServer", ""}});
    // Set as soon as the dialog opens, before OK is clicked.
    EXPECT_EQ(state.sRunType, "Once");
    EXPECT_FALSE(w->btnAffinity->isEnabled());  // not pinned: no CPU can be chosen
    vxtest::SaveGrab(w, "Tfc_JobPriority");
    w->btnOK->click();
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(state.iJobType, 0);
    EXPECT_EQ(state.iPriority, 5);
    EXPECT_EQ(state.sJobProcPriority, "Normal");
    EXPECT_EQ(AffinityText(state.JobAffinity), QString(32, '0'));
    EXPECT_EQ(state.iMaxWaitTimeForNextJob, 60);
    EXPECT_TRUE(state.bInvokeNextJobWait);
    EXPECT_TRUE(state.bWaitForParellelJobs);
    EXPECT_TRUE(prompter.shown().empty());
}

TEST_F(SubmissionDialogsTest, PriorityRefusalsKeepTheDialogAndCancelAbandons)
{
    state.iJobType = -7;
    QPointer<Tfc_JobPriority> w = open<Tfc_JobPriority>("Tfc_JobPriority", {{"sProcServer", "SVR_A"}});
    struct Case {
        int priorityIndex;
        QString wait;
        QString message;
    };
    // The list index is one below the priority: index 9 is priority 10, beyond the range 1 to 9 of
    // SVR_A. Index 4 is a valid priority 5, so that case gets as far as the waiting time. Index -1
    // means nothing is selected.
    const Case cases[] = {
        {9, "60", "No processing servers have been setup with this priority"},
        {4, "ab", "\"ab\" is Invalid maximum wait time"},
        {-1, "60", "Job Priority must be selected!"},
    };
    for (const Case &c : cases) {
        w->cmbJobPrty->setCurrentIndex(c.priorityIndex);
        w->edtwaittime->setText(c.wait);
        w->btnOK->click();
        EXPECT_EQ(prompter.shownTexts().last(), c.message);
        EXPECT_TRUE(w->isVisible());
        // A refused OK writes nothing, so the starting value is still there.
        EXPECT_EQ(state.iJobType, -7);
    }
    w->pbtnCloseBase->click();
    EXPECT_TRUE(closed(w));
    // Cancel is told apart from a refusal by -1.
    EXPECT_EQ(state.iJobType, -1);
}

TEST_F(SubmissionDialogsTest, SubmitFromTheScheduleForcesScheduled)
{
    state.bSubmit = true;
    QPointer<Tfc_JobPriority> w = open<Tfc_JobPriority>("Tfc_JobPriority", {{"sProcServer", ""}});
    // A submission from the schedule can only be a scheduled job, so type 1 is preselected and its
    // group closed to changes.
    EXPECT_EQ(w->rbJobType->checkedId(), 1);
    EXPECT_FALSE(w->grbProcessingType->isEnabled());
    w->btnOK->click();
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(state.iJobType, 1);
}

TEST_F(SubmissionDialogsTest, AffinityOfferedOnlyForTheServersCpus)
{
    QPointer<Tfc_JobPriority> w = open<Tfc_JobPriority>("Tfc_JobPriority", {{"sProcServer", "PIN"}});
    ASSERT_TRUE(w->btnAffinity->isEnabled());
    // Built directly from the two masks instead of through the button, so the test can work on the
    // dialog itself. The first mask says which CPUs may be chosen, the second holds the job's
    // choice.
    QPointer<Tfc_Affinity> affinity = new Tfc_Affinity(w->SvrAffinity, w->JobAffinity);
    affinity->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(affinity));
    std::vector<int> enabled;
    for (int n = 0; n < 32; ++n)
        if (affinity->CheckBoxes[size_t(n)]->isEnabled())
            enabled.push_back(n);
    EXPECT_EQ(enabled, (std::vector<int>{0, 2}));
    // CPU 2 is the third place from the right, which gives the text ending in "100" below.
    affinity->CheckBoxes[2]->setChecked(true);
    vxtest::SaveGrab(affinity, "Tfc_Affinity");
    affinity->BitBtn1->click();
    // Copied out before waiting for the dialog's destruction, after which the member can no longer
    // be read.
    const TAffinity chosen = affinity->JobAffinity;
    EXPECT_TRUE(closed(affinity));
    EXPECT_EQ(AffinityText(chosen), QString(29, '0') + "100");
    // The dialog was not opened by the button, so its choice is carried over here.
    w->JobAffinity = chosen;
    // Index 9 is priority 10, the only one the server PIN takes.
    w->cmbJobPrty->setCurrentIndex(9);
    w->btnOK->click();
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(AffinityText(state.JobAffinity), QString(29, '0') + "100");
    EXPECT_EQ(state.iPriority, 10);
}

TEST_F(SubmissionDialogsTest, SqlPromptShowsEveryParameter)
{
    QStringList names, types;
    QString sql = "select * from T where 1=1";
    for (int i = 1; i <= 22; ++i) {
        names << QString("B_P%1").arg(i);
        // The third parameter needs a date and a time, the fourth a date alone, and the others
        // plain text fields. This covers the three kinds of input.
        types << (i == 3 ? "DATE_TIME" : i == 4 ? "DATE" : "INTEGER");
        sql += QString(" and c%1 = :P%1").arg(i);
    }
    TSubmitHandOver h;
    h.iTempMainCode = 71;
    h.iTempVerNum = 2;
    h.sParamListName = names.join(',');
    h.sParamListType = types.join(',');
    h.sSrcSqlQry = sql;
    h.sSrcDateFmtParam = "dd/mm/yyyy";
    h.sSrcTimeFmtParam = "hh:nn:ss";
    h.sSeqDesc = "Orders of the day";
    h.sGlobalVars = "1=7";  // the key of "B_P1" is the text after its third character
    QWidget editor;
    QPointer<Tfc_ParamPrompt> w = open<Tfc_ParamPrompt>("Tfc_ExtParams", h.ToProperties(), &editor);
    // Fatal on a mismatch, because the lines below index up to input 21.
    ASSERT_EQ(w->Inputs.size(), 22);
    EXPECT_EQ(w->windowTitle(), "SQL Parameters  |  Orders of the day ");
    EXPECT_EQ(w->lblId->text(), "71");
    // The global variable with key 1 fills in the first parameter before anything is typed.
    EXPECT_EQ(w->Inputs[0].edit->text(), "7");
    EXPECT_TRUE(w->Inputs[2].date && w->Inputs[2].time);
    // The time field starts exactly at the right edge of its date field.
    EXPECT_EQ(w->Inputs[2].time->x(), w->Inputs[2].date->x() + w->Inputs[2].date->width());
    // Every input 20 pixels right of the widest label.
    int widest = 0;
    for (const auto &in : w->Inputs)
        widest = std::max(widest, in.label->width());
    // The 30 pixels are the gap of 20 plus the labels' own left margin of 10.
    EXPECT_EQ(w->Inputs[21].edit->x(), widest + 30);
    w->Inputs[2].date->setDate(QDate(2024, 7, 1));
    w->Inputs[2].time->setTime(QTime(6, 30));
    w->Inputs[3].date->setDate(QDate(2024, 7, 2));
    // Inputs 2 and 3 have date pickers and no edit, so they are passed over. The preset 7 in the
    // first field is overwritten with 1.
    for (int i = 0; i < 22; ++i)
        if (w->Inputs[i].edit)
            w->Inputs[i].edit->setText(QString::number(i + 1));
    vxtest::SaveGrab(w, "Tfc_ExtParams");
    w->btnSubmmit->click();
    EXPECT_TRUE(closed(w));
    const QString values = editor.property("sParamListValue").toString();
    // 22 values are joined by 21 separators.
    EXPECT_EQ(values.count('|'), 21);
    // The pickers are written in the formats handed over: day first, and a time only for the
    // DATE_TIME parameter.
    EXPECT_TRUE(values.startsWith("1|2|01/07/2024 06:30:00|02/07/2024|5|")) << values.toStdString();
    EXPECT_FALSE(editor.property("bAbortSubmit").toBool());
}

TEST_F(SubmissionDialogsTest, ProcedurePromptChecksAndCancel)
{
    TSubmitHandOver h;
    h.sProcParamsNames = "P_N,P_AT";
    h.sProcParamsTypes = "INTEGER,DATE_TIME";
    h.sSrcDateFmtParam = "yyyy-mm-dd";
    h.sSrcTimeFmtParam = "hh:nn";
    QWidget editor;
    QPointer<Tfc_ParamPrompt> w = open<Tfc_ParamPrompt>("Tfc_SubProcParams", h.ToProperties(), &editor);
    w->setWindowTitle("Source DB Before Execution Store Procedure");
    w->Inputs[0].edit->setText("x");
    w->btnSubmmit->click();
    EXPECT_EQ(prompter.shownTexts().last(), "'x' is not a valid integer value");
    // A failed check already marks the submission as aborted, although the prompt stays open for
    // another try.
    EXPECT_TRUE(editor.property("bAbortSubmit").toBool());
    vxtest::SaveGrab(w, "Tfc_SubProcParams");
    w->pbtnCloseBase->click();
    EXPECT_TRUE(closed(w));
    EXPECT_TRUE(editor.property("bAbortSubmit").toBool());
}

} // namespace
