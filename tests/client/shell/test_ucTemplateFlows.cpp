// The template commands on SQLite and PostgreSQL with the real rights library: Edit with the
// lock (a "Ready" version, another user's lock, the user's own lock, two connections claiming one
// lock), View and the first column, New, and Delete with its refusals, its question and a delete
// that fails halfway.
#include "TemplateCommandsFixture.h"

#include "client/shell/ucMainState.h"

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// Runs the Edit, View, New and Delete commands against a real database, once for each backend. A
// test writes template rows directly, rereads the list, selects a row and calls the command on the
// flows object. It then compares three things: the boxes caught by the scripted prompter, the
// editors built by the factory, and the rows read back from the tables. The list has to be
// refreshed after direct inserts and before a row is selected, since it does not see them by
// itself.
class TemplateFlowsTest : public TemplateCommandsFixture {
protected:
    // Reads the table itself and not the list, so a stale list cannot hide a wrong lock. It
    // filters by code alone, which is enough while each code has one version.
    TRowSet lockOf(int code) { return row(QString("select iLocked, sLockedBy from Imp_Main where iMainCode = %1").arg(code)); }
    TestEditor *lastEditor() { return made.empty() ? nullptr : made.back().get(); }
};

} // namespace

TEST_P(TemplateFlowsTest, EditTakesTheLockOrAsksForANewVersion)
{
    struct Case {
        const char *name;
        QString status, lockedBy;
        int answer;             // the answer to the new-version question (0: none asked)
        bool opens;
        QString box;            // the box shown ("" for none)
        // Compared only when a box is expected, so the value in the "in edit" case has no effect.
        TBoxImage image;
        // A "Ready" version stays unlocked even when the answer is yes, because the edit goes on
        // in a new version. A version in "Edit" status gets the user's lock.
        int lockAfter;          // iLocked afterwards
        QString lockedByAfter;
    };
    const Case cases[] = {
        {"ready, yes", "Ready", "", mrYes, true, "New version will be created , are you sure ?", TBoxImage::Warning, 0, ""},
        {"ready, no", "Ready", "", mrNo, false, "New version will be created , are you sure ?", TBoxImage::Warning, 0, ""},
        {"in edit", "Edit", "", 0, true, "", TBoxImage::Error, 1, "ADMIN"},
        {"another user's lock", "Edit", "BOB", 0, false, "Template is locked by [ BOB ]", TBoxImage::Error, 1, "BOB"},
        {"own lock", "Edit", "ADMIN", 0, true, "Template is locked by [ ADMIN ]", TBoxImage::Warning, 1, "ADMIN"},
    };
    int code = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own code, so a lock left by one case cannot decide the next.
        ++code;
        addTemplate(code, 1, c.name, c.status, c.lockedBy);
        list->Refresh();
        list->RefreshButtonsStatus();
        select(code, 1);
        // A new prompter for each case makes the box count below cover this case alone.
        vxtest::ScriptedPrompter boxes;
        if (c.answer)
            boxes.answerNextQuestion(c.answer);
        // Editors made by earlier cases stay in the vector, so only the growth is checked: one if
        // the command opens, otherwise none.
        const size_t before = made.size();
        EXPECT_EQ(flows->EditTemplate(), c.opens);
        EXPECT_EQ(made.size(), before + (c.opens ? 1 : 0));
        if (c.opens) {
            EXPECT_EQ(lastEditor()->openType(), mytEdit);
            EXPECT_EQ(lastEditor()->iMainCode(), code);
            EXPECT_FALSE(list->commands.edit || list->commands.newTemplate);
        }
        ASSERT_EQ(boxes.shown().size(), c.box.isEmpty() ? 0u : 1u);
        if (!c.box.isEmpty()) {
            EXPECT_EQ(boxes.shown()[0].text, c.box);
            EXPECT_EQ(boxes.shown()[0].image, c.image);
        }
        // Fails if a prepared answer was never used, that is, if the expected question was not
        // asked.
        EXPECT_TRUE(boxes.scriptDone());
        TRowSet lock = lockOf(code);
        EXPECT_EQ(lock.Integer("iLocked"), c.lockAfter);
        EXPECT_EQ(lock.Text("sLockedBy"), c.lockedByAfter);
        // Close the editor again, as the window does when it closes.
        for (QObject *e : QList<QObject *>(state.lstList))
            editors->Remove(e);
    }
}

TEST_P(TemplateFlowsTest, EditWhileAnotherTemplateIsEditedOrTheSameIsOpen)
{
    addTemplate(1, 1, "one");
    addTemplate(2, 1, "two");
    list->Refresh();
    list->RefreshButtonsStatus();
    select(1, 1);
    ASSERT_TRUE(flows->EditTemplate());
    select(2, 1);
    // Entering the grid brings the enabled commands up to date with the newly selected row, so
    // Edit is judged for template 2 and not for template 1.
    list->dbgTemplatesEnter();
    EXPECT_FALSE(flows->EditTemplate());
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, "Only one template allowed in edit mode!");
    select(1, 1);
    list->dbgTemplatesEnter();
    EXPECT_FALSE(flows->EditTemplate());  // restored instead
    // The count is still 1: asking to edit the template already open shows no further box and only
    // restores its editor.
    EXPECT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(made.front()->restores, 1);
    EXPECT_EQ(made.size(), 1u);
}

TEST_P(TemplateFlowsTest, TwoConnectionsClaimingOneLockOneWins)
{
    addTemplate(1, 1, "shared");
    // A second client: its own data module and connection, user BOB.
    TMainState other;
    // The lock is decided by user ID, so the second client needs a different one from the
    // fixture's ADMIN.
    other.sUserID = "BOB";
    TMainStateLink otherLink(other);
    Tdm_main otherDm(otherLink, inst.chooser);
    otherDm.DataModuleCreate();
    ASSERT_TRUE(otherDm.bConnected);
    otherDm.SetTemplateSecurity(QString(), "(0)", {"40", "40", "40"});
    // The second client's editors go into the same vector, so the fixture owns them and they
    // outlive this local object.
    TTemplateEditors otherEditors(other, [&]() -> QObject * {
        made.push_back(std::make_unique<TestEditor>(other.Open_type));
        return made.back().get();
    });
    TTemplateList otherList(other, otherDm, otherEditors);
    // Refresh goes back to the remembered statement, so it has to be taken before the list is
    // first refreshed.
    otherList.RememberStatements();
    TTemplateFlows otherFlows(other, otherDm, *security, otherList, otherEditors);

    // Both have read the version unlocked; only one claim takes it.
    EXPECT_TRUE(flows->ClaimLock(1, 1));
    // The claim must test and set the lock in the database, since what each client read earlier is
    // out of date. The loser gets false and the holder's name is not overwritten.
    EXPECT_FALSE(otherFlows.ClaimLock(1, 1));
    EXPECT_TRUE(flows->ClaimLock(1, 1));  // the holder may claim again
    EXPECT_EQ(lockOf(1).Text("sLockedBy"), "ADMIN");

    // The loser's Edit opens nothing and names the holder.
    otherList.Refresh();
    otherList.RefreshButtonsStatus();
    EXPECT_FALSE(otherFlows.EditTemplate());
    EXPECT_TRUE(other.lstList.isEmpty());
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shown().back().text, "Template is locked by [ ADMIN ]");
    EXPECT_EQ(prompter.shown().back().image, TBoxImage::Error);
}

TEST_P(TemplateFlowsTest, ViewEditsOnTheFirstColumn)
{
    addTemplate(1, 1, "one");
    list->Refresh();
    list->RefreshButtonsStatus();
    select(1, 1);
    // Column 2 is an ordinary column and gives a view; columns 0 and -1 further down turn the same
    // command into an edit.
    ASSERT_TRUE(flows->ViewTemplate(2));
    EXPECT_EQ(lastEditor()->openType(), mytView);
    // The template's own editor disabled View: a second view opens nothing.
    EXPECT_FALSE(list->commands.view);
    EXPECT_FALSE(flows->ViewTemplate(3));
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(lockOf(1).Integer("iLocked"), 0);

    // Closing the view editor and refreshing the buttons enables View again, which the loop needs.
    editors->Remove(made[0].get());
    list->RefreshButtonsStatus();
    for (int column : {0, -1}) {
        SCOPED_TRACE(column);
        ASSERT_TRUE(flows->ViewTemplate(column));
        EXPECT_EQ(lastEditor()->openType(), mytEdit);
        EXPECT_EQ(lockOf(1).Integer("iLocked"), 1);
        editors->Remove(lastEditor());
        list->RefreshButtonsStatus();
    }
}

TEST_P(TemplateFlowsTest, NewNeedsACreateClassification)
{
    list->RefreshButtonsStatus();
    ASSERT_TRUE(flows->NewTemplate());
    EXPECT_EQ(lastEditor()->openType(), mytNew);
    EXPECT_FALSE(list->commands.newTemplate || list->commands.edit);
    // With the first editor closed, the refusal below can come only from the empty class list.
    editors->Remove(lastEditor());

    state.lstNewClassLvl.clear();
    EXPECT_FALSE(flows->NewTemplate());
    EXPECT_EQ(made.size(), 1u);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, security->get_message(3));
}

TEST_P(TemplateFlowsTest, DeleteRefusalsQuestionAndRecycleBin)
{
    struct Case {
        const char *name;
        QString setup;
        bool inTransaction;
        int message;  // refused with this catalogue message (0: asked, answered No)
    };
    // The first four set-ups each tie template 2 to something else: a queued job, a journaled job,
    // or template 1 as its follow-up or parallel run. Template 1 is the one that points, and
    // template 2 is the one that may not go.
    const Case cases[] = {
        {"queued job", "insert into Sys_Jobs_Que (iJobCode, iMainCode, iVerNum, sJobType, sSubmitedBy) "
                       "values (1, 2, 1, 'NOW', 'ADMIN')", false, 17},
        {"journaled job", "insert into Sys_Jobs_Jnl (iJobCode, iJobRunSeq, iMainCode, iVerNum, sJobType, sSubmitedBy) "
                          "values (1, 1, 2, 1, 'NOW', 'ADMIN')", false, 17},
        {"follow-up", "update Imp_Main set iNextiImpCode = 2, iNextVerNum = 1 where iMainCode = 1", false, 18},
        {"parallel", "insert into IMP_MAIN_PRL (iMainCode, iVerNum, iMainCode_Prl, iVerNum_Prl) values (1, 1, 2, 1)",
         false, 18},
        {"in a transaction", "", true, 70},
        {"answered No", "", false, 0},
    };
    addTemplate(1, 1, "one");
    addTemplate(2, 1, "two");
    addTemplate(3, 1, "three");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.setup.isEmpty())
            exec(c.setup);
        list->Refresh();
        list->RefreshButtonsStatus();
        select(2, 1);
        // Set after the buttons were refreshed, because a refresh during a transaction would
        // disable Delete. The next line switches it on as well, so the refusal has to come from
        // the transaction check.
        dm->bEditTransaction = c.inTransaction;
        list->commands.del = true;
        vxtest::ScriptedPrompter boxes;
        if (!c.message)
            boxes.answerNextQuestion(mrNo);
        EXPECT_FALSE(flows->DeleteTemplate());
        ASSERT_EQ(boxes.shown().size(), 1u);
        // Message 12 is the question, filled with code 2 and version 1; the other numbers are
        // refusals that need no answer.
        EXPECT_EQ(boxes.shown()[0].text,
                  c.message ? dm->Get_Message(c.message) : dm->Get_Message(12, "2", "1"));
        EXPECT_EQ(row("select iDeleted from Imp_Main where iMainCode = 2").Integer("iDeleted"), 0);
        dm->bEditTransaction = false;
        // Undoes the set-up, or a leftover job or link would refuse the next case for the wrong
        // reason.
        for (const char *t : {"Sys_Jobs_Que", "Sys_Jobs_Jnl", "IMP_MAIN_PRL"})
            exec(QString("delete from ") + t);
        exec("update Imp_Main set iNextiImpCode = 0, iNextVerNum = 0");
    }

    // Yes: the version goes to the recycle bin and the list stays at the same position.
    list->Refresh();
    list->RefreshButtonsStatus();
    select(2, 1);
    const int position = list->CurrentDataSet().RecNo();
    vxtest::ScriptedPrompter boxes;
    boxes.answerNextQuestion(mrYes);
    ASSERT_TRUE(flows->DeleteTemplate());
    EXPECT_EQ(row("select iDeleted from Imp_Main where iMainCode = 2").Integer("iDeleted"), 1);
    // Two rows remain, so the expected position is capped at 1, while the bookmark keeps the
    // position from before the delete.
    EXPECT_EQ(list->CurrentDataSet().RecNo(), std::min(position, 1));
    EXPECT_EQ(names().size(), 2);
    EXPECT_EQ(state.iRecBookmark, position);
    EXPECT_FALSE(dm->dbMain->inTransaction());
}

// Qt's default formatting of a double keeps six digits and would turn 1234567 into 1.23457e+06.
// The long code shows that in both the question and the log entry.
TEST_P(TemplateFlowsTest, LongCodesAreWrittenInFull)
{
    addTemplate(1234567, 12, "long", "Edit", "BOB");
    list->Refresh();
    list->RefreshButtonsStatus();
    select(1234567, 12);
    vxtest::ScriptedPrompter boxes;
    boxes.answerNextQuestion(mrNo);
    EXPECT_FALSE(flows->DeleteTemplate());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Template ID 1234567, version number 12 will be deleted, are you sure?");
    // The delete was answered No, so the row is still selected and still locked by BOB when it is
    // unlocked.
    list->UnlockTemplate();
    EXPECT_EQ(row("select sAction from Sys_Act_Log where sActionType = 'Unlock Template'").Text("sAction"),
              "(1234567:12) was locked by BOB");
}

TEST_P(TemplateFlowsTest, ADeleteThatFailsHalfwayMovesNothing)
{
    addTemplate(1, 1, "one");
    // Here template 1 owns the link, so the delete is not refused as it is for the template
    // pointed at. The link is removed along with the version, and that is the step made to fail.
    exec("insert into IMP_MAIN_PRL (iMainCode, iVerNum, iMainCode_Prl, iVerNum_Prl) values (1, 1, 9, 9)");
    // The version's parallel links refuse to go, after the version row was flagged.
    if (dm->dbMain->dbType() == 6)
        exec("create trigger vx_fail_prl before delete on IMP_MAIN_PRL begin select raise(abort, 'injected failure'); end");
    else {
        exec("create or replace function vx_fail_prl() returns trigger language plpgsql as "
             "$$ begin raise exception 'injected failure'; end $$");
        // PostgreSQL triggers call a function, so the function has to exist before this statement,
        // whereas SQLite takes the body inside the trigger.
        exec("create trigger vx_fail_prl before delete on IMP_MAIN_PRL for each row execute function vx_fail_prl()");
    }
    list->Refresh();
    list->RefreshButtonsStatus();
    select(1, 1);
    vxtest::ScriptedPrompter boxes;
    boxes.answerNextQuestion(mrYes);
    EXPECT_FALSE(flows->DeleteTemplate());
    // The first box is the question and the second reports the database error.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(boxes.shown()[1].text.contains("injected failure")) << boxes.shown()[1].text.toStdString();
    // The flag had already been set when the trigger fired, so a 0 here shows that the whole
    // transaction was rolled back.
    EXPECT_EQ(row("select iDeleted from Imp_Main where iMainCode = 1").Integer("iDeleted"), 0);
    EXPECT_EQ(row("select * from IMP_MAIN_PRL").RecordCount(), 1);
    EXPECT_FALSE(dm->dbMain->inTransaction());
    EXPECT_EQ(names(), QStringList{"one"});
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateFlowsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
