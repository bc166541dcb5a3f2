// The template notes dialog over a stored template (SQLite): read only in view mode, the text
// kept in the template row by "Save", and the question "Close" asks only for a changed text.
// Pictures in <build>/test-output/template_dialogs.
#include "TemplateDialogsTestSetup.h"
#include "client/templates/widgets/fcTemplateNotes.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace vx::client;
using namespace dlgtest;

namespace {

// These tests drive the notes dialog through a callback handed to run, then check what it left
// behind. Text passes from the memo to the window's dataset row when it is saved, and the table
// itself keeps its old text. The prompter supplies the answers and records each box, so a test can
// also show that no question came up.
class NotesTest : public DialogFixture {
protected:
    // The update must come before Open so that the row is loaded with the known text, whatever an
    // earlier case did.
    Tfc_TemplateNotes *dialog(TMyOpenType mode)
    {
        exec("update Imp_Main set sNotes = 'Loads the ledger.'");
        window->openType = mode;
        window->Open();
        return new Tfc_TemplateNotes(*window, *dm);
    }
    QString rowNotes() { return window->qry_IMP_MAIN()->Text("sNotes"); }
};

TEST_P(NotesTest, ViewModeIsReadOnlyAndAsksNothing)
{
    run<Tfc_TemplateNotes>(dialog(mytView), [&](Tfc_TemplateNotes *d) {
        vxtest::SaveGrab(d, "Tfc_TemplateNotes_view");
        EXPECT_EQ(d->windowTitle(), "Template Notes (Read Only)");
        EXPECT_TRUE(d->memNotes->isReadOnly());
        EXPECT_FALSE(d->btnSave->isVisible());
        EXPECT_EQ(d->memNotes->toPlainText(), "Loads the ledger.");
        d->pbtnCloseBase->click();
    });
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_EQ(window->qry_IMP_MAIN()->State(), TDataSetState::Browse);
}

TEST_P(NotesTest, SaveKeepsTheTextForTheWindowsSave)
{
    run<Tfc_TemplateNotes>(dialog(mytEdit), [&](Tfc_TemplateNotes *d) {
        vxtest::SaveGrab(d, "Tfc_TemplateNotes_edit");
        d->memNotes->setPlainText("Loads the ledger nightly.");
        d->btnSave->click();
    });
    EXPECT_EQ(rowNotes(), "Loads the ledger nightly.");
    // The row stays in Edit with one change counted, while the table still holds the old text: the
    // dialog's Save does not post to the database.
    EXPECT_EQ(window->qry_IMP_MAIN()->State(), TDataSetState::Edit);
    EXPECT_EQ(window->changes, 1);
    EXPECT_EQ(stored("Imp_Main", "sNotes").toString(), "Loads the ledger.");
}

TEST_P(NotesTest, CloseAsksOnlyForAChangedText)
{
    struct Case {
        const char *name, *typed;
        int answer;  // mrNone: no question
        bool stillOpenAfterFirstClose;
        QString kept;
    } const cases[] = {
        {"changed back", "Loads the ledger.", mrNone, false, "Loads the ledger."},
        {"No", "Other text", mrNo, false, "Loads the ledger."},
        {"Yes", "Other text", mrYes, false, "Other text"},
        {"Cancel keeps the dialog", "Other text", mrCancel, true, "Loads the ledger."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes add up over the cases, so each case compares against its own starting count.
        const size_t boxes = prompter.shown().size();
        if (c.answer != mrNone)
            prompter.answerNextQuestion(c.answer);
        run<Tfc_TemplateNotes>(dialog(mytEdit), [&](Tfc_TemplateNotes *d) {
            // Typing twice makes "changed back" meaningful: the memo was altered but ends equal to
            // the stored note, so no question is due.
            d->memNotes->setPlainText("Something");
            d->memNotes->setPlainText(c.typed);
            d->pbtnCloseBase->click();
            EXPECT_EQ(d->isVisible(), c.stillOpenAfterFirstClose);
            if (d->isVisible()) {
                // Restoring the original text lets the second close pass unasked, so the Cancel
                // case still adds exactly one box.
                d->memNotes->setPlainText("Loads the ledger.");
                d->pbtnCloseBase->click();
            }
        });
        EXPECT_EQ(prompter.shown().size(), boxes + (c.answer != mrNone ? 1 : 0));
        if (c.answer != mrNone) {
            EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(4));
            EXPECT_EQ(prompter.shown().back().buttons, QStringList({"Yes", "No", "Cancel"}));
        }
        EXPECT_EQ(rowNotes(), c.kept);
        // Drops the pending edit, such as "Other text" after "Yes", before the next case reopens
        // the row.
        window->qry_IMP_MAIN()->Cancel();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, NotesTest, testing::Values(Backend::Sqlite), vxtest::BackendName);

} // namespace
