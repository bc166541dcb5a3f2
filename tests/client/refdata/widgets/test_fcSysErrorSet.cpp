// "Validation Rule Sets" off screen: a set added through its dialog (blanks of the name stored
// as "_"), its messages window with a message added, a linked message's delete refused with the
// list, and the set's delete refused while a live template uses it.
#include "CatalogueWindowFixture.h"
#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucRuleSets.h"
#include "client/refdata/widgets/fcSysErrorSet.h"
#include "client/refdata/widgets/fcSysErrors.h"

#include <QApplication>
#include <QTimer>
#include <functional>

using namespace vx::client;
using namespace cattest;

namespace {

class SysErrorSetWindowTest : public CatalogueWindowFixture {};

// The steps share one database and build on each other: the set made in the first dialog is the
// one that gets a message, and later the one a template refers to. Moving a step changes what the
// following ones find.
TEST_P(SysErrorSetWindowTest, SetsMessagesAndRefusals)
{
    // Both tables start empty, so the counts and the `insert ... select` statements below see just
    // the set and the message that this test adds.
    exec("delete from Sys_Errors");
    exec("delete from Sys_ErrorsSet");
    auto w = open<Tfc_SysErrorSet>("Tfc_SysErrorSet");
    EXPECT_FALSE(w->btnEdit->isEnabled());
    // The answers are queued before the click because btnNewClick returns only after its dialog
    // has closed.
    answerDialog({{"dbeName", "Customer Checks"}, {"dbemaxlogged", "0"}}, "Tfc_ErrorSetHdr");
    w->btnNewClick();
    EXPECT_EQ(rows("select sErrorSet, iMaxErrors from Sys_ErrorsSet"), QStringList{"Customer_Checks|0"});
    EXPECT_TRUE(w->btnDelete->isEnabled());

    // The messages window is modal, so its whole visit runs inside this callback while
    // btnErrorMesgsClick further down is still waiting. The callback has to be registered before
    // that click and must end by closing the window.
    vxtest::AnswerNextModal([this, &w](QWidget *window) {
        auto *messages = qobject_cast<Tfc_SysErrors *>(window);
        ASSERT_TRUE(messages);
        EXPECT_EQ(messages->windowTitle(), "Validation Rule Set: Customer_Checks");
        EXPECT_FALSE(messages->btnDelete->isEnabled());
        answerDialog({{"dbeName", "Customer number missing"}}, "Tfc_ErrorSetDet");
        messages->btnNewClick();
        EXPECT_TRUE(messages->btnDelete->isEnabled());
        // The rule copies iErrorNum from the message just added, so the link holds whatever number
        // the message was given. Its iMainCode 42 and iVerNum 2 come back as "[42:2]" in the
        // refusal text.
        exec("insert into Imp_Rules (iRuleCode, iCfgCode, iFldCode, iMainCode, iVerNum, iErrorNum, iRuleType) "
             "select 1, 1, 1, 42, 2, iErrorNum, 1 from Sys_Errors");
        prompter.closeNextMessage(TMessageBoxClose::Button);
        messages->btnDeleteClick();
        EXPECT_TRUE(prompter.shownTexts().last().endsWith("  Links To : \n\nDestination : [42:2]\n"));
        // Editing it asks first; "No" opens no dialog.
        prompter.answerNextQuestion(mrNo);
        messages->btnEditClick();
        EXPECT_TRUE(prompter.shownTexts().last().endsWith("[42:2]\n\nDo you want to continue ?"));
        EXPECT_FALSE(w->Sets().MessagePending());
        vxtest::SaveGrab(messages, "Tfc_SysErrors");
        messages->close();
    });
    w->btnErrorMesgsClick();
    EXPECT_EQ(one("select count(*) from Sys_Errors"), "1");
    EXPECT_FALSE(w->btnDelete->isEnabled());  // the set holds a message

    // Removing the message leaves the template inserted next as the reason for refusing the
    // delete. The set's code is again read from its own row, and ideleted 0 makes the template a
    // live one.
    exec("delete from Sys_Errors");
    exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, ideleted) "
         "select 42, 2, 'T', 'TESTER', iErrorSetCode, 0 from Sys_ErrorsSet");
    // The rows were changed by direct SQL, which the window does not notice, so the sets are read
    // again and the button states worked out anew before the delete.
    w->Sets().Open();
    w->SetControls();
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnDeleteClick();
    EXPECT_EQ(prompter.shownTexts().last(), dm->Get_Message(16));
    EXPECT_EQ(one("select count(*) from Sys_ErrorsSet"), "1");
    vxtest::SaveGrab(w.get(), "Tfc_SysErrorSet");
    w->close();
    EXPECT_TRUE(prompter.scriptDone());
}

// While a template is open for editing, nothing here may be written: New and Edit say so before
// a dialog opens, so nothing typed is lost.
TEST_P(SysErrorSetWindowTest, TemplateInEditRefusesBeforeAnyTyping)
{
    exec("delete from Sys_Errors");
    exec("delete from Sys_ErrorsSet");
    // The fixed code 77 ties the message to the set. The text "Kept" is read back at the end to
    // show that no refused click changed it.
    exec("insert into Sys_ErrorsSet (iErrorSetCode, sErrorSet, iMaxErrors) values (77, 'Checks', 100)");
    exec("insert into Sys_Errors (iErrorSetCode, iErrorNum, sErrorMsg) values (77, 3001, 'Kept')");
    auto w = open<Tfc_SysErrorSet>("Tfc_SysErrorSet");
    // Set only after the window is open, and cleared again before it closes, so the flag covers
    // just the clicks under test.
    dm->bEditTransaction = true;
    // A dialog that opens all the same is noted and closed.
    QStringList dialogs;
    // The timer captures this by reference and so compares with the window assigned further down,
    // not with null.
    QWidget *list = nullptr;
    QTimer guard;
    // A modal dialog runs its own event loop, in which this timer keeps firing. That is how an
    // unexpected dialog gets closed even though the click that opened it has not returned.
    guard.setInterval(50);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The set list and the messages window may be modal here. Any other modal window is noted
        // by class name and closed, so the test fails with that name instead of hanging.
        if (modal && modal != list && !qobject_cast<Tfc_SysErrors *>(modal)) {
            dialogs << modal->metaObject()->className();
            modal->close();
        }
    });
    guard.start();
    // Runs one click that must show exactly one message, number 70, and open no dialog. An ASSERT
    // in here leaves only this lambda, so the clicks after it are still tried.
    const auto refused = [&](const char *what, const std::function<void()> &click) {
        SCOPED_TRACE(what);
        const size_t before = prompter.shown().size();
        prompter.closeNextMessage(TMessageBoxClose::Button);
        click();
        // Checked before the text: without a new message, last() would return that of an earlier
        // refusal, which reads the same.
        ASSERT_EQ(prompter.shown().size(), before + 1);
        EXPECT_EQ(prompter.shownTexts().last(), dm->Get_Message(70));
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(",").toStdString();
        dialogs.clear();
    };
    list = w.get();
    refused("new set", [&] { w->btnNewClick(); });
    refused("edit set", [&] { w->btnEditClick(); });
    EXPECT_FALSE(w->Sets().SetPending());
    // Opening the messages window is still allowed during the edit; the refusal comes from New and
    // Edit inside it.
    vxtest::AnswerNextModal([&](QWidget *window) {
        auto *messages = qobject_cast<Tfc_SysErrors *>(window);
        ASSERT_TRUE(messages);
        refused("new message", [&] { messages->btnNewClick(); });
        refused("edit message", [&] { messages->btnEditClick(); });
        EXPECT_FALSE(w->Sets().MessagePending());
        messages->close();
    });
    w->btnErrorMesgsClick();
    guard.stop();
    dm->bEditTransaction = false;
    EXPECT_EQ(one("select sErrorMsg from Sys_Errors"), "Kept");
    w->close();
}

// The TEST_P bodies run only through an instantiation, and this one gives them the Sqlite backend
// alone.
INSTANTIATE_TEST_SUITE_P(Backends, SysErrorSetWindowTest, testing::Values(vxtest::Backend::Sqlite),
                         vxtest::BackendName);

} // namespace
