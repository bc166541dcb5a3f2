// The global variables dialog over a stored template (SQLite and the PostgreSQL test server):
// adding with its refusals (a duplicate name, a "," that would split the text, a 22nd
// variable), editing and deleting, and "Ok" writing IMP_MAIN.sCustFld2 at once, also for a
// template opened for viewing. Pictures in <build>/test-output/template_dialogs.
#include "TemplateDialogsTestSetup.h"
#include "client/templates/widgets/StringGridCells.h"
#include "client/templates/widgets/fcGlobanVar.h"

#include <QLineEdit>
#include <QPushButton>

using namespace vx::client;
using namespace dlgtest;

namespace {

// Works the global variables dialog through its boxes, grid and buttons, and compares the one text
// column that holds all variables before and after. dialog() stores a text such as
// "RATE=1,Mode=test" and opens the window in the wanted mode; the tests then add, edit or delete
// in the dialog's own list. Only Ok turns that list back into text and writes it, so the column is
// checked after run has ended.
class GlobalVarTest : public DialogFixture {
protected:
    // The text and the open mode are both set before Open, so the window reads this text and the
    // dialog sees the right mode when it is constructed.
    Tfc_GlobalVar *dialog(const QString &stored, TMyOpenType mode)
    {
        exec("update Imp_Main set sCustFld2 = '" + stored + "'");
        window->openType = mode;
        window->Open();
        return new Tfc_GlobalVar(*window);
    }
    // Stops at the first row with an empty name, which marks the end of the variables. CellText
    // counts from the first variable, whereas selectRow counts the heading as row 0.
    static QStringList gridRows(Tfc_GlobalVar *d)
    {
        QStringList rows;
        for (int r = 0; !d->strGrdparams->CellText(r, 0).isEmpty(); ++r)
            rows << d->strGrdparams->CellText(r, 0) + "=" + d->strGrdparams->CellText(r, 1);
        return rows;
    }
    static void add(Tfc_GlobalVar *d, const QString &name, const QString &value)
    {
        d->edtName->setText(name);
        d->edtValue->setText(value);
        d->btnAdd->click();
    }
};

// Variables are joined with "," and each name is tied to its value with "=". A value "5=five" is
// accepted, but the name "Zone=A" with value 1 would give "Zone=A=1", which reads as Zone holding
// "A=1". "Rate" clashes with RATE because case is ignored, "  Tax " is trimmed, and a blank name
// is passed over without a box.
TEST_P(GlobalVarTest, AddRefusesWhatWouldComeBackAsOtherVariables)
{
    const QString refusedSeparator = TGlobalVariables::RefusalText(TVariableRefusal::HoldsSeparator);
    struct Case {
        const char *name, *value;
        QString error;  // empty: no box
        bool added;
    } const cases[] = {
        {"Rate", "2", "Duplicate Variable Name!", false},
        {"  Tax ", "5=five", "", true},
        {"   ", "x", "", false},
        {"Region,Zone", "1", refusedSeparator, false},
        {"Zone", "north,south", refusedSeparator, false},
        {"Zone=A", "1", refusedSeparator, false},
    };
    run<Tfc_GlobalVar>(dialog("RATE=1,Mode=test", mytEdit), [&](Tfc_GlobalVar *d) {
        EXPECT_TRUE(d->pnlNameValue->isVisible());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // Boxes and variables pile up over the cases in a single dialog, so each case is
            // measured against the counts just before its own add.
            const int boxes = int(prompter.shown().size());
            const int count = d->Variables().Count();
            add(d, c.name, c.value);
            EXPECT_EQ(d->Variables().Count(), count + (c.added ? 1 : 0));
            if (c.error.isEmpty()) {
                EXPECT_EQ(int(prompter.shown().size()), boxes);
            } else {
                ASSERT_EQ(int(prompter.shown().size()), boxes + 1);
                EXPECT_EQ(prompter.shown().back().text, c.error);
            }
        }
        EXPECT_EQ(gridRows(d), QStringList({"RATE=1", "Mode=test", "Tax=5=five"}));
        vxtest::SaveGrab(d, "Tfc_GlobalVar_edit");
        d->btnOk->click();
    });
    EXPECT_EQ(stored("Imp_Main", "sCustFld2").toString(), "RATE=1,Mode=test,Tax=5=five");
    // Five refused or ignored adds and one accepted add lead to a single post, made by Ok.
    EXPECT_EQ(window->posted, QStringList{"IMP_MAIN"});
}

// Starts with 20 stored variables: V21 fills the last place without a box and V22 is refused. The
// refused name stays in the edit box, and Ok still saves the 21 that were accepted.
TEST_P(GlobalVarTest, ATwentySecondVariableIsRefused)
{
    QStringList twenty;
    // arg replaces both %1 marks with the same number, giving "V1=1" up to "V20=20".
    for (int i = 1; i <= 20; ++i)
        twenty << QString("V%1=%1").arg(i);
    run<Tfc_GlobalVar>(dialog(twenty.join(','), mytEdit), [&](Tfc_GlobalVar *d) {
        add(d, "V21", "21");
        EXPECT_TRUE(prompter.shown().empty());
        add(d, "V22", "22");
        ASSERT_EQ(prompter.shown().size(), 1u);
        EXPECT_EQ(prompter.shown()[0].text, "A template can keep at most 21 variables!");
        EXPECT_EQ(d->edtName->text(), "V22");
        EXPECT_EQ(gridRows(d).size(), 21);
        d->btnOk->click();
    });
    EXPECT_EQ(stored("Imp_Main", "sCustFld2").toString(), twenty.join(',') + ",V21=21");
}

TEST_P(GlobalVarTest, OkWithoutChangesWritesTheEmptyText)
{
    // Written here and not through dialog(), which puts its text in quotes and so could not store
    // NULL.
    exec("update Imp_Main set sCustFld2 = NULL");
    window->Open();
    run<Tfc_GlobalVar>(new Tfc_GlobalVar(*window), [&](Tfc_GlobalVar *d) {
        EXPECT_TRUE(gridRows(d).isEmpty());
        d->btnOk->click();
    });
    EXPECT_EQ(stored("Imp_Main", "sCustFld2").toString(), "");
}

TEST_P(GlobalVarTest, ViewModeEditsValuesAndWritesTheFinalisedTemplate)
{
    // The answers are queued in the order the dialog asks: two edits of RATE, then two delete
    // questions. scriptDone at the end proves that all four were used.
    prompter.answerNextInput(mrOk, "0.25");
    prompter.answerNextInput(mrOk, "1,2");
    prompter.answerNextQuestion(mrNo);
    prompter.answerNextQuestion(mrYes);
    run<Tfc_GlobalVar>(dialog("RATE=1,Mode=test", mytView), [&](Tfc_GlobalVar *d) {
        EXPECT_FALSE(d->pnlNameValue->isVisible());
        // Narrowed by the hidden panel: the grid and its margins.
        EXPECT_LE(d->width(), d->strGrdparams->width() + 30);
        vxtest::SaveGrab(d, "Tfc_GlobalVar_view");
        // Row 0 is the heading, so 1 selects RATE and 2 selects Mode.
        d->strGrdparams->selectRow(1);
        d->EditSelectedValue();
        EXPECT_EQ(prompter.shown()[0].caption, " Edit Variable");
        EXPECT_EQ(prompter.shown()[0].text, "RATE");
        // A value with "," is refused; the value stays.
        d->EditSelectedValue();
        // Boxes are counted from the start of the test: 0 and 1 are the two edit prompts and 2 is
        // the refusal of "1,2".
        EXPECT_EQ(prompter.shown()[2].text, TGlobalVariables::RefusalText(TVariableRefusal::HoldsSeparator));
        EXPECT_EQ(gridRows(d), QStringList({"RATE=0.25", "Mode=test"}));
        d->strGrdparams->selectRow(2);
        d->DeleteSelected();  // No
        EXPECT_EQ(gridRows(d).size(), 2);
        d->DeleteSelected();  // Yes
        EXPECT_EQ(gridRows(d), QStringList({"RATE=0.25"}));
        d->btnOk->click();
    });
    // Ok writes the column although the template was opened for viewing.
    EXPECT_EQ(stored("Imp_Main", "sCustFld2").toString(), "RATE=0.25");
    EXPECT_TRUE(prompter.scriptDone());
}

// The added variable lives only in the dialog's list, so leaving by Close drops it and the stored
// text stays as it was.
TEST_P(GlobalVarTest, CloseWritesNothing)
{
    run<Tfc_GlobalVar>(dialog("RATE=1", mytEdit), [&](Tfc_GlobalVar *d) {
        add(d, "Tax", "5");
        d->pbtnCloseBase->click();
    });
    EXPECT_EQ(stored("Imp_Main", "sCustFld2").toString(), "RATE=1");
}

INSTANTIATE_TEST_SUITE_P(Backends, GlobalVarTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
