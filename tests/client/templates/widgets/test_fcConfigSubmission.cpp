// Submitting from the template window (SQLite and the PostgreSQL test server), drawn off screen:
// the Submit button through the real priority dialog and SQL parameter prompt, and a window
// opened to be submitted at once whose priority dialog is cancelled; pictures go to
// <build>/test-output/template_submit_window.
#include "TemplateWindowTestSetup.h"
#include "client/jobs/widgets/JobWindows.h"
#include "client/jobs/widgets/fcJobPriority.h"
#include "client/jobs/widgets/fcParamPrompt.h"

#include <QButtonGroup>
#include <QRadioButton>

using namespace templatewindowtest;

namespace {

class TemplateSubmitWindowTest : public TemplateWindowTest {
protected:
    void SetUp() override
    {
        TemplateWindowTest::SetUp();
        // The template window opens the job dialogs through the program's registry.
        RegisterJobWindows(TWindowRegistry::instance());
        exec("delete from Sys_Proc_Svr");
        exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr, iFmPriority, iToPriority) values (1, 'SVR', 1, 10)");
        // A finalised template whose source and destination are SQLite files; its one sequence
        // reads one source parameter.
        addFullTemplate(61, 1, "Orders", "Ready");
        for (const char *side : {"Src", "Dest"}) {
            const QString file = dir.path() + "/" + side + ".db";
            {
                auto db = vx::DbConnection::openSqliteFile(file);
                db->exec("create table customers (n integer)");
            }
            exec(QString("update Imp_%1 set sDBConnStr = 'Provider=QSQLITE;Data Source=%2' where iMainCode = 61")
                     .arg(side, file));
        }
        exec("update Imp_Cfg set sSrcSqlQry = 'select * from customers where n > :LOW', sParamListName = 'B_LOW', "
             "sParamListType = 'INTEGER' where iMainCode = 61");
        exec("update Imp_Src set sSrcDateFmt = 'dd/mm/yyyy', sSrcTimeFmt = 'hh:nn:ss' where iMainCode = 61");
    }
    QTemporaryDir dir;
};

TEST_P(TemplateSubmitWindowTest, SubmitQueuesTheJobWithItsParameter)
{
    Tfc_Config *w = openExisting(61, 1, mytView);
    ASSERT_NE(w, nullptr);
    QPointer<Tfc_Config> window(w);
    vxtest::SaveGrab(w, picture("Tfc_Config_Details_Ready"));
    whenShown<Tfc_JobPriority>([this](Tfc_JobPriority *d) {
        vxtest::SaveGrab(d, picture("Tfc_JobPriority"));
        d->btnOK->click();
    });
    whenShown<Tfc_ParamPrompt>([this](Tfc_ParamPrompt *d) {
        d->Inputs[0].edit->setText("3");
        vxtest::SaveGrab(d, picture("Tfc_ExtParams"));
        d->btnSubmmit->click();
    });
    ASSERT_TRUE(w->btnSubmit->isEnabled());
    ASSERT_TRUE(state.OSecurity->has_permission("DPT", text("select iclass_level from Imp_Main where iMainCode = 61"),
                                                "SUBMIT", 1, 0));
    w->btnSubmit->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }));
    const vx::TRowSet q = row("select * from Sys_Jobs_Que where iMainCode = 61");
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Text("sStatus"), "Submitted");
    EXPECT_EQ(q.Text("sSubmitedBy"), state.sUserID);
    EXPECT_EQ(text("select sParamListValue from Sys_Cfg_Jnl where iJobCode = " + q.Text("iJobCode")), "3");
    EXPECT_EQ(state.sJobsList, q.Text("iJobCode"));
}

TEST_P(TemplateSubmitWindowTest, SubmitOnOpenClosesWhenThePriorityIsCancelled)
{
    state.bSubmit = true;
    bool priorityShown = false;
    whenShown<Tfc_JobPriority>([&](Tfc_JobPriority *d) {
        priorityShown = true;
        EXPECT_EQ(d->rbJobType->checkedId(), 1);  // a drop on the schedule: "Scheduled"
        d->pbtnCloseBase->click();
    });
    Tfc_Config *w = openExisting(61, 1, mytView);
    ASSERT_NE(w, nullptr);
    QPointer<Tfc_Config> window(w);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 20000));
    EXPECT_TRUE(priorityShown);
    EXPECT_EQ(text("select count(*) from Sys_Jobs_Que"), "0");
    EXPECT_FALSE(state.bSubmit);
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateSubmitWindowTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
