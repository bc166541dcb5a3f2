/*
 * Edits one header or item row of a translation table, business group or pattern table with a form
 * built from a list of fields. ForHeader and ForItem choose the caption and fields by the store's
 * list; the constructor makes one box per field and fills it from the current row. Saving, adding
 * and testing first write the boxes into that row, then call the store and show its result.
 * Closing goes through done(), which asks about a row still in edit or insert. fields_ and boxes_
 * run in parallel and must keep the same order.
 */
#include "fcRefListDialog.h"

#include "RefListUi.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucPatternStore.h"
#include "client/shell/widgets/AdminWindowParts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

using F = Tfc_RefListDialog::TField;
using K = Tfc_RefListDialog::TKind;

// The test group of the pattern dialogs.
const std::vector<F> kTestFields{{"sInputVal", "Input Value"},
                                 {"sZivValue", "Expected Value"},
                                 {"iCaseSensitive", "Case Sensitive", K::Check},
                                 {"sOutputValue", "Output Result", K::ReadOnly}};

} // namespace

// The returned pointer owns the dialog, which keeps a reference to the store; the store must live
// longer.
std::unique_ptr<Tfc_RefListDialog> Tfc_RefListDialog::ForHeader(TMasterDetailStore &store, QWidget *parent)
{
    switch (store.Spec().list) {
    case TReferenceList::TransTables:
        return std::make_unique<Tfc_RefListDialog>(store, true, "Translation Table Maintenance",
                                                   std::vector<F>{{"sName", "Name"}, {"sDesc", "Description"}}, false,
                                                   parent);
    case TReferenceList::BusGroups:
        return std::make_unique<Tfc_RefListDialog>(store, true, "Business Group  Maintenance",
                                                   std::vector<F>{{"sName", "Group Name"}, {"sDesc", "Description"}},
                                                   false, parent);
    // Every other list is treated as a pattern table and gets the test fields at the end.
    default: {
        std::vector<F> fields{{"sName", "Name"}, {"sDesc", "Description"}};
        fields.insert(fields.end(), kTestFields.begin(), kTestFields.end());
        return std::make_unique<Tfc_RefListDialog>(store, true, " Regular Expression Table Maintenance", fields, false,
                                                   parent);
    }
    }
}

std::unique_ptr<Tfc_RefListDialog> Tfc_RefListDialog::ForItem(TMasterDetailStore &store, QWidget *parent)
{
    switch (store.Spec().list) {
    case TReferenceList::TransTables:
        return std::make_unique<Tfc_RefListDialog>(
            store, false, "Translation Item Maintenance",
            std::vector<F>{{"sSrcValue", "From", K::Text, true}, {"sDestValue", "To", K::Text, true}}, true, parent);
    case TReferenceList::BusGroups:
        return std::make_unique<Tfc_RefListDialog>(store, false, "Group Item Maintenance",
                                                   std::vector<F>{{"sValue", "Item"}, {"sDesc", "Description"}}, true,
                                                   parent);
    default: {
        std::vector<F> fields{{"sPattrnValue", "Pattern"},
                              {"sReplaceValue", "Replace Value"},
                              {"sDesc", "Description"},
                              {"iTerminate", "Break", K::Check}};
        // The test fields must come last, because the constructor puts everything from "sInputVal"
        // onwards into the test group.
        fields.insert(fields.end(), kTestFields.begin(), kTestFields.end());
        return std::make_unique<Tfc_RefListDialog>(store, false, "Pattern Item Maintenance", fields, true, parent);
    }
    }
}

Tfc_RefListDialog::Tfc_RefListDialog(TMasterDetailStore &store, bool header, const QString &caption,
                                     std::vector<TField> fields, bool withAdd, QWidget *parent)
    : Tfc_base(parent), store_(store), header_(header), fields_(std::move(fields))
{
    setWindowTitle(caption);
    // Its opener owns it for one edit.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *column = new QVBoxLayout(clientArea());
    auto *form = new QFormLayout();
    column->addLayout(form);
    QGroupBox *testGroup = nullptr;
    QFormLayout *testForm = nullptr;
    for (const TField &f : fields_) {
        QFormLayout *into = form;
        // This field opens the test group. testForm then stays set, so the fields after it land in
        // the group too; lists without it get neither group nor Test button.
        if (f.field == QLatin1String("sInputVal")) {
            testGroup = new QGroupBox(header ? " Pattern Table Test " : " Pattern Item Test ", clientArea());
            testForm = new QFormLayout(testGroup);
            column->addWidget(testGroup);
        }
        if (testForm)
            into = testForm;
        QWidget *box = nullptr;
        if (f.kind == TKind::Check) {
            auto *check = new QCheckBox(clientArea());
            box = check;
            into->addRow(f.label, check);
        } else {
            auto *edit = new QLineEdit(clientArea());
            edit->setReadOnly(f.kind == TKind::ReadOnly);
            edit->setMinimumWidth(320);
            // textEdited fires for typing only, so the setText calls in readRow do not mark the
            // data as changed.
            connect(edit, &QLineEdit::textEdited, this, [this] { bDataChanged = true; });
            box = edit;
            if (f.nullButton) {
                auto *row = new QHBoxLayout();
                row->addWidget(edit, 1);
                auto *null = new QPushButton(QStringLiteral("NULL"), clientArea());
                null->setObjectName("null_" + f.field);
                null->setAutoDefault(false);
                // Puts the marker text %NULL% into the box; writeRow later passes it on like any
                // typed text.
                connect(null, &QPushButton::clicked, this, [edit] { edit->setText(QStringLiteral("%NULL%")); });
                row->addWidget(null);
                into->addRow(f.label, row);
            } else {
                into->addRow(f.label, edit);
            }
        }
        // The field name becomes the object name, which is how Edit() and Check() find a box.
        box->setObjectName(f.field);
        boxes_.push_back(box);
    }
    if (testForm) {
        auto *row = new QHBoxLayout();
        btnTest = new QPushButton(QStringLiteral("Test"), testGroup);
        btnTest->setObjectName(QStringLiteral("btnTest"));
        btnTest->setAutoDefault(false);
        lblTestResult = new QLabel(testGroup);
        lblTestResult->setObjectName(QStringLiteral("lblTestResult"));
        row->addWidget(btnTest);
        row->addWidget(lblTestResult, 1);
        testForm->addRow(row);
        connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });
    }
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("Save"), clientArea());
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    buttons->addWidget(btnSave);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    if (withAdd) {
        btnAdd = new QPushButton(QStringLiteral("Add"), clientArea());
        btnAdd->setObjectName(QStringLiteral("btnAdd"));
        btnAdd->setAutoDefault(false);
        buttons->addWidget(btnAdd);
        connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    }
    column->addLayout(buttons);
    readRow();
}

// The one place that picks between header and item row; reading, writing and closing all go
// through it.
TQueryDataSet &Tfc_RefListDialog::row() const
{
    return header_ ? store_.Headers() : store_.Items();
}

QLineEdit *Tfc_RefListDialog::Edit(const QString &field) const
{
    // Returns null when the dialog has no such field, or when its box is a check box.
    return findChild<QLineEdit *>(field);
}

QCheckBox *Tfc_RefListDialog::Check(const QString &field) const
{
    return findChild<QCheckBox *>(field);
}

// Fills the boxes from the current row. A check box is ticked only for the value 1.
void Tfc_RefListDialog::readRow()
{
    TQueryDataSet &ds = row();
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (auto *check = qobject_cast<QCheckBox *>(boxes_[i]))
            check->setChecked(ds.Number(fields_[i].field) == 1);
        else
            static_cast<QLineEdit *>(boxes_[i])->setText(ds.Text(fields_[i].field));
    }
}

// Copies every box into the row, the read-only ones included, without saving it. The row must be
// open for change, as the dataset takes the values directly.
void Tfc_RefListDialog::writeRow()
{
    TQueryDataSet &ds = row();
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int column = ds.FieldIndex(fields_[i].field);
        if (auto *check = qobject_cast<QCheckBox *>(boxes_[i]))
            ds.SetFieldValue(column, check->isChecked() ? 1 : 0);
        else
            ds.SetFieldValue(column, static_cast<QLineEdit *>(boxes_[i])->text());
    }
}

void Tfc_RefListDialog::btnSaveClick()
{
    writeRow();
    // Turns true again only after a successful save, so a refused one leaves the dialog marked as
    // not ready to close.
    bCanClose = false;
    const TRefOutcome out = header_ ? store_.SaveHeader() : store_.SaveItem(false);
    readRow();  // blanks of a name became "_"
    if (!ShowRefOutcome(store_.DataModule(), out)) {
        focusFailingBox(out);
        return;
    }
    bDataChanged = false;
    bCanClose = true;
    // accept() comes back through done(), which closes without a question once the row is no
    // longer in edit or insert.
    accept();
}

// Stores the item and keeps the dialog open. On success the boxes are refilled from the row that
// is then current; on failure they keep what was typed.
void Tfc_RefListDialog::btnAddClick()
{
    writeRow();
    const TRefOutcome out = store_.SaveItem(true);
    if (ShowRefOutcome(store_.DataModule(), out)) {
        bDataChanged = false;
        readRow();
    }
    focusFailingBox(out);
}

void Tfc_RefListDialog::focusFailingBox(const TRefOutcome &out)
{
    // Message 11 names the box that must be filled; otherwise the first box takes the focus.
    for (size_t i = 0; i < fields_.size(); ++i) {
        // The message parameter is compared with the label, not the field name. If sParam is
        // "From", the box of "sSrcValue" takes the focus, so labels must match the names used by
        // the store.
        if (out.iMsg == kMsgMustBeEntered && fields_[i].label == out.sParam) {
            boxes_[i]->setFocus();
            return;
        }
    }
    if (!boxes_.empty())
        boxes_.front()->setFocus();
}

void Tfc_RefListDialog::btnTestClick()
{
    // Only a pattern store can run a test; for any other store the click does nothing.
    auto *patterns = dynamic_cast<TPatternStore *>(&store_);
    if (!patterns)
        return;
    // The test works on the row, so the typed values go in first, and reading the row back
    // afterwards shows the output it produced.
    writeRow();
    // Stays false when the test throws, so an error also shows "(Fail)".
    bool pass = false;
    RunShowingError([&] { pass = header_ ? patterns->TestTable() : patterns->TestPattern(); });
    readRow();
    lblTestResult->setText(pass ? QStringLiteral("(Pass)") : QStringLiteral("(Fail)"));
    lblTestResult->setStyleSheet(pass ? QStringLiteral("color: green") : QStringLiteral("color: red"));
}

// Every accept or reject ends here, which makes it the one place to guard a pending row. A row in
// neither edit nor insert closes at once.
void Tfc_RefListDialog::done(int result)
{
    TQueryDataSet &ds = row();
    const bool pending = ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
    if (!pending) {
        Tfc_base::done(result);
        return;
    }
    switch (store_.DataModule().CloseDataChanged(bDataChanged)) {
    case mrYes:
        // After a good save, btnSaveClick calls accept(), so the dialog ends as accepted even if
        // the user began by rejecting it.
        btnSaveClick();  // closes only when the save went through
        return;
    case mrNo:
        // The edit is dropped before closing; otherwise the store would keep a half-changed row in
        // edit after the dialog is gone.
        ds.Cancel();
        bCanClose = true;
        Tfc_base::done(result);
        return;
    default:
        return;  // Cancel: the dialog stays open
    }
}

} // namespace vx::client
