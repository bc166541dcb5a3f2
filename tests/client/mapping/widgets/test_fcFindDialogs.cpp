// The find and the replace dialog on a code editor, drawn off screen.
#include "ScriptedPrompter.h"
#include "WidgetTestSupport.h"
#include "client/mapping/widgets/fcFindDialog.h"
#include "client/mapping/widgets/fcFindReplaceDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

class FindDialogs : public testing::Test {
protected:
    vxtest::ScriptedPrompter prompter;
    QWidget window;
    CodeEditor *editor = new CodeEditor(&window);

    void SetUp() override
    {
        window.resize(600, 300);
        editor->resize(600, 300);
        editor->SetText("select Cust, cust from T\nwhere CUST = 'x'\norder by Custom");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        BindFindDialogs(&window, editor);
    }
    void TearDown() override
    {
        CloseFindDialogs();
        fc_FindDialog().chkCase->setChecked(false);
        fc_FindDialog().chkWHoleWord->setChecked(false);
        fc_FindReplaceDialog().chkCase->setChecked(false);
        fc_FindReplaceDialog().chkWHoleWord->setChecked(false);
    }
    void Search(TFindDialogBase &dialog, const QString &text)
    {
        if (dialog.edtText->text() != text)
            dialog.edtText->setText(text);
        QTest::keyClick(dialog.edtText, Qt::Key_Return);
    }
};

} // namespace

TEST_F(FindDialogs, FindStartsAtTheTopThenContinuesAndReportsEachMiss)
{
    Tfc_FindDialog &find = fc_FindDialog();
    find.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&find));
    EXPECT_EQ(find.windowTitle(), "Find");
    EXPECT_EQ(find.pnlTitle->text(), " Find ");
    EXPECT_EQ(find.pnlClose->toolTip(), " Close ");
    EXPECT_TRUE(find.edtText->text().isEmpty());

    editor->setCursorPosition(2, 0);  // the first search ignores the caret
    find.chkWHoleWord->setChecked(true);
    Search(find, "cust");
    EXPECT_EQ(editor->selectedText(), "Cust");
    EXPECT_EQ(editor->MarkedMatchCount(), 3);
    find.btnFind->click();
    EXPECT_EQ(editor->selectedText(), "cust");
    EXPECT_EQ(editor->CaretLine(), 1);
    // Match case ticked: the next search goes on from the caret and skips CUST.
    find.chkCase->setChecked(true);
    prompter.closeNextMessage(TMessageBoxClose::Button);
    find.btnFind->click();
    // Unticked again: case no longer matters.
    find.chkCase->setChecked(false);
    editor->setCursorPosition(1, 0);
    find.btnFind->click();
    EXPECT_EQ(editor->selectedText(), "CUST");
    vxtest::SaveGrab(&find, "find_dialog");

    // A text that does not occur: one box per press.
    prompter.closeNextMessage(TMessageBoxClose::Button);
    prompter.closeNextMessage(TMessageBoxClose::Button);
    Search(find, "nowhere");
    find.btnFind->click();
    EXPECT_EQ(prompter.shownTexts(), (QStringList{"Search text \" cust \" not found", "Search text \" nowhere \" not found",
                                                  "Search text \" nowhere \" not found"}));

    // Empty: nothing happens.
    find.edtText->clear();
    find.btnFind->click();
    EXPECT_EQ(prompter.shownTexts().size(), 3);

    // Closing removes the marks.
    Search(find, "from");
    EXPECT_EQ(editor->MarkedMatchCount(), 1);
    find.close();
    EXPECT_EQ(editor->MarkedMatchCount(), 0);
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_F(FindDialogs, OnlyOneIsOpenAtATime)
{
    fc_FindDialog().show();
    fc_FindReplaceDialog().show();
    EXPECT_FALSE(fc_FindDialog().isVisible());
    EXPECT_TRUE(fc_FindReplaceDialog().isVisible());
    fc_FindDialog().show();
    EXPECT_TRUE(fc_FindDialog().isVisible());
    EXPECT_FALSE(fc_FindReplaceDialog().isVisible());
}

// Each showing starts a new search: the replace dialog empties both of its fields, so that no
// earlier replacement sits ready for Replace All.
TEST_F(FindDialogs, ReplaceDialogShowsBothFieldsEmpty)
{
    Tfc_FindReplaceDialog &replace = fc_FindReplaceDialog();
    replace.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&replace));
    replace.edtText->setText("cust");
    replace.edtReplace->setText("Client");
    replace.close();
    replace.show();
    EXPECT_TRUE(replace.edtText->text().isEmpty());
    EXPECT_TRUE(replace.edtReplace->text().isEmpty());
    // Replace All on the empty fields changes nothing.
    EXPECT_EQ(replace.ReplaceAll(), 0);
    EXPECT_EQ(editor->Text(), "select Cust, cust from T\nwhere CUST = 'x'\norder by Custom");
}

TEST_F(FindDialogs, ReplaceAndReplaceAll)
{
    Tfc_FindReplaceDialog &replace = fc_FindReplaceDialog();
    replace.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&replace));
    EXPECT_EQ(replace.windowTitle(), "Replace");
    EXPECT_TRUE(replace.edtReplace->text().isEmpty());
    replace.chkWHoleWord->setChecked(true);
    replace.edtReplace->setText("Client");
    Search(replace, "cust");
    // The replace dialog's first search marks nothing, later ones do.
    EXPECT_EQ(editor->selectedText(), "Cust");
    EXPECT_EQ(editor->MarkedMatchCount(), 0);
    replace.btnReplace->click();
    EXPECT_TRUE(editor->Text().startsWith("select Client, cust"));
    EXPECT_EQ(editor->selectedText(), "cust");
    EXPECT_EQ(editor->MarkedMatchCount(), 2);
    vxtest::SaveGrab(&replace, "replace_dialog");

    // Typing in "Find what:" drops the selection: Replace cannot overwrite it.
    QTest::keyClick(replace.edtText, Qt::Key_End);
    EXPECT_FALSE(editor->hasSelectedText());

    // Replace All within the selection (the first line), then everywhere.
    editor->setSelection(0, 0, 1, 0);
    replace.edtText->setText("cust");
    replace.edtReplace->setText("c2");
    replace.btnReplaceAll->click();
    EXPECT_EQ(editor->Text(), "select Client, c2 from T\nwhere CUST = 'x'\norder by Custom");
    editor->setCursorPosition(0, 0);
    replace.chkCase->setChecked(true);
    replace.edtText->setText("CUST");
    replace.btnReplaceAll->click();
    EXPECT_EQ(editor->Text(), "select Client, c2 from T\nwhere c2 = 'x'\norder by Custom");
}
