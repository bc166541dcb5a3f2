// The stored-procedure parameter dialog: the two hand-over texts read, changed by adding and
// deleting, and written back by "OK" (left as they were by "Close"); a name holding "," is
// refused. Picture in <build>/test-output/template_dialogs.
#include "ScriptedPrompter.h"
#include "WidgetTestSupport.h"
#include "client/templates/widgets/StringGridCells.h"
#include "client/templates/widgets/fcProcParams.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// Runs the stored-procedure parameter dialog on two parallel comma-separated texts, one of names
// and one of types, and checks what it hands back. A table of cases goes through RunDialog, which
// plays a list of these steps on the open dialog, ends it with OK or Close and returns the outcome
// as a Result; a second test looks at the type list and the grid. The texts must stay matched by
// position, so a parameter without a type still takes up a place.
struct Step {
    enum { Add, Delete } kind;
    QString name, type;  // Add: the name and the chosen type ("" none); Delete: the row's name
};

// The texts as they stand after the dialog has ended, so the same struct serves as the expected
// outcome of a case.
struct Result {
    int dialogResult;
    QString names, types;
    QStringList boxes;
};

// exec blocks until the dialog closes, so the steps are handed to AnswerNextModal beforehand and
// run inside it. The dialog writes its result into handOver, which therefore has to live until
// exec returns.
Result RunDialog(const QString &names, const QString &types, const std::vector<Step> &steps, bool ok,
                 const QString &picture = {})
{
    vxtest::ScriptedPrompter prompter;
    TProcParamsHandOver handOver{names, types};
    // A QPointer turns null if the dialog is deleted on closing; the result is taken from exec and
    // handOver, not from the dialog.
    QPointer<Tfc_ProcParams> d = new Tfc_ProcParams(handOver);
    d->setWindowTitle("Source DB Before Execution Store Procedure Parameters");
    vxtest::AnswerNextModal([&](QWidget *) {
        for (const Step &s : steps) {
            if (s.kind == Step::Add) {
                d->edtName->setText(s.name);
                // An empty type matches none of the seven items, so findText gives -1 and the box
                // is left with no choice.
                d->cnbParamType->setCurrentIndex(d->cnbParamType->findText(s.type));
                d->btnNew->click();
            } else {
                // Finds the row by its exact name, case included. The 1 is added because selectRow
                // counts the heading and CellText does not.
                for (int r = 0; r < d->Params().Count(); ++r) {
                    if (d->strGrdparams->CellText(r, 0) == s.name)
                        d->strGrdparams->selectRow(r + 1);
                }
                d->btnDelete->click();
            }
        }
        if (!picture.isEmpty())
            vxtest::SaveGrab(d, picture);
        (ok ? d->btnOK : d->pbtnCloseBase)->click();
    });
    const int result = d->exec();
    return {result, handOver.sProcParamsNames, handOver.sProcParamsTypes, prompter.shownTexts()};
}

// "ID" and "Id" are two parameters, but a second "ID" is dropped without a box and its DATE is
// lost. P without a type followed by Q gives the types ",DATE_TIME", where the leading comma keeps
// Q matched with its own type.
TEST(ProcParamsTest, OkWritesTheListsBackCloseLeavesThem)
{
    const QString refused = TProcParamList::RefusalText();
    struct Case {
        const char *name;
        QString names, types;
        std::vector<Step> steps;
        bool ok;
        Result expected;
    } const cases[] = {
        {"no parameters", "", "", {}, true, {QDialog::Accepted, "", "", {}}},
        {"same name in another case", "ID", "INTEGER",
         {{Step::Add, "Id", "STRING"}, {Step::Add, "ID", "DATE"}}, true,
         {QDialog::Accepted, "ID,Id", "INTEGER,STRING", {}}},
        {"a parameter without type keeps its place", "", "",
         {{Step::Add, "P", ""}, {Step::Add, "Q", "DATE_TIME"}}, true, {QDialog::Accepted, "P,Q", ",DATE_TIME", {}}},
        {"deleting the only parameter", "X", "FLOAT", {{Step::Delete, "X", ""}}, true, {QDialog::Accepted, "", "", {}}},
        {"a comma is refused", "A", "TIME", {{Step::Add, "B,C", "STRING"}}, true,
         {QDialog::Accepted, "A", "TIME", {refused}}},
        {"Close changes nothing", "A,B", "DATE,CURRENCY", {{Step::Delete, "A", ""}}, false,
         {QDialog::Rejected, "A,B", "DATE,CURRENCY", {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunDialog(c.names, c.types, c.steps, c.ok);
        EXPECT_EQ(r.dialogResult, c.expected.dialogResult);
        EXPECT_EQ(r.names, c.expected.names);
        EXPECT_EQ(r.types, c.expected.types);
        EXPECT_EQ(r.boxes, c.expected.boxes);
    }
}

TEST(ProcParamsTest, ShowsTheTypesInOrderAndTheGrid)
{
    vxtest::ScriptedPrompter prompter;
    TProcParamsHandOver handOver{"pFrom,pTo", "DATE,DATE"};
    auto *d = new Tfc_ProcParams(handOver);
    vxtest::AnswerNextModal([&](QWidget *) {
        QStringList types;
        for (int i = 0; i < d->cnbParamType->count(); ++i)
            types << d->cnbParamType->itemText(i);
        EXPECT_EQ(types, QStringList({"INTEGER", "STRING", "DATE_TIME", "DATE", "TIME", "FLOAT", "CURRENCY"}));
        EXPECT_EQ(d->strGrdparams->item(0, 0)->text(), " Parameter Name");
        // Row 1 is the second parameter, because CellText leaves out the heading that item(0, 0)
        // reads above.
        EXPECT_EQ(d->strGrdparams->CellText(1, 0), "pTo");
        EXPECT_EQ(d->strGrdparams->CellText(1, 1), "DATE");
        // The grid has 50 rows, heading included, even though only two parameters are listed.
        EXPECT_EQ(d->strGrdparams->rowCount(), 50);
        vxtest::SaveGrab(d, "Tfc_ProcParams");
        d->pbtnCloseBase->click();
    });
    d->exec();
}

} // namespace
