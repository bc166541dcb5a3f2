/*
 * Edits one destination column, the current row of the owner window's column query, together with
 * its validation rules. Length, decimals, default value and mapping rule are bound to the row
 * through TFieldControls, while name and type pass through editor_, which also checks and posts
 * the row. The commands for new columns, mapping and rules start with such a check and stop when
 * it fails; showRow then brings the boxes back in line with the row. The dialog keeps a reference
 * to its owner and uses the owner's logic object throughout, so both must exist before it is built
 * and outlive it.
 */
#include "fcDestFld.h"

#include "fcDestTables.h"

#include "client/common/ucPrompter.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucWaitWork.h"
#include "client/mapping/ucDestColumnRules.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucConfigSession.h"
#include "client/templates/widgets/FieldControls.h"
#include "client/templates/widgets/fcConfig.h"
#include "client/templates/widgets/fcSrcFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

// Builds the boxes and their connections only; the row's values arrive in FormShow, at the first
// show. fields_ has this dialog as its parent, so Qt deletes it.
Tfc_DestFld::Tfc_DestFld(Tfc_DestTables &owner)
    : QDialog(&owner), owner_(owner), editor_(owner.Logic()), fields_(new TFieldControls(this))
{
    setObjectName(QStringLiteral("fc_DestFld"));
    setWindowTitle(QStringLiteral("Destination Column"));
    resize(620, 480);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    DBText1 = new QLabel(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    form->addRow(QStringLiteral("Position"), DBText1);
    dbedtname = new QComboBox(this);
    dbedtname->setObjectName(QStringLiteral("dbedtname"));
    dbedtname->setEditable(true);
    dbedtname->setMaxVisibleItems(40);
    form->addRow(QStringLiteral("Name"), dbedtname);
    cmbType = new QComboBox(this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->addItems(DestColumnTypes());
    cmbType->setMaxVisibleItems(30);
    form->addRow(QStringLiteral(" Type"), cmbType);
    const auto edit = [&](QLineEdit *&e, const char *name, const char *label, int max) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(max);
        form->addRow(QString::fromLatin1(label), e);
    };
    // Length and decimals take at most six characters. The 100 for the default value is just a
    // starting limit, which setDefaultLimit replaces as soon as a row is shown.
    edit(dbedtLength, "dbedtLength", "Length", 6);
    edit(dbedtScale, "dbedtScale", "Decimal", 6);
    edit(dbeDefVal, "dbeDefVal", "Default Value", 100);
    auto *mappingRow = new QHBoxLayout;
    dbedMapping = new QLineEdit(this);
    dbedMapping->setObjectName(QStringLiteral("dbedMapping"));
    // The rule's text can't be typed here; it is changed in the mapping window behind the "..."
    // button.
    dbedMapping->setReadOnly(true);
    dbedMapping->setFocusPolicy(Qt::NoFocus);
    dbedMapping->setStyleSheet(QStringLiteral("background-color: rgb(251,251,251)"));
    btnMapping = new QToolButton(this);
    btnMapping->setObjectName(QStringLiteral("btnMapping"));
    btnMapping->setText(QStringLiteral("..."));
    mappingRow->addWidget(dbedMapping, 1);
    mappingRow->addWidget(btnMapping);
    form->addRow(QStringLiteral("Mapping Rule"), mappingRow);
    layout->addLayout(form);
    auto *ruleBox = new QGroupBox(QStringLiteral(" Validation Rules "), this);
    auto *ruleRow = new QHBoxLayout(ruleBox);
    dbgdRules = new TMyDBGrid(ruleBox);
    dbgdRules->setObjectName(QStringLiteral("dbgdRules"));
    dbgdRules->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgdRules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ruleRow->addWidget(dbgdRules, 1);
    auto *ruleButtons = new QVBoxLayout;
    const auto button = [this](QPushButton *&b, const char *name, const char *text, QBoxLayout *into) {
        b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        into->addWidget(b);
    };
    button(btnRuleNew, "btnRuleNew", "New", ruleButtons);
    button(btnRuleEdit, "btnRuleEdit", "Edit", ruleButtons);
    button(btnRuleDelete, "btnRuleDelete", "Delete", ruleButtons);
    ruleButtons->addStretch(1);
    ruleRow->addLayout(ruleButtons);
    layout->addWidget(ruleBox, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    button(btnAdd, "btnAdd", "New Column", bottom);
    button(btnSave, "btnSave", "Ok", bottom);
    button(btnCancel, "btnCancel", "Cancel", bottom);
    layout->addLayout(bottom);

    // Qt doesn't support exceptions thrown out of a slot, so each button command is wrapped and a
    // failure ends in an error box.
    const auto guarded = [](const std::function<void()> &command) { return GuardedCommand(command); };
    connect(btnSave, &QPushButton::clicked, this, guarded([this] {
                if (Ok())
                    accept();
            }));
    connect(btnCancel, &QPushButton::clicked, this, guarded([this] { CancelClick(); }));
    connect(btnAdd, &QPushButton::clicked, this, guarded([this] { NewColumnClick(); }));
    connect(btnMapping, &QToolButton::clicked, this, guarded([this] { MappingClick(); }));
    connect(btnRuleNew, &QPushButton::clicked, this, guarded([this] { RuleNew(); }));
    connect(btnRuleEdit, &QPushButton::clicked, this, guarded([this] { RuleEdit(); }));
    connect(btnRuleDelete, &QPushButton::clicked, this, guarded([this] { RuleDelete(); }));
    connect(dbgdRules, &QAbstractItemView::doubleClicked, this, guarded([this] { RuleEdit(); }));
    connect(dbedtname, &QComboBox::editTextChanged, this, [this](const QString &text) {
        // The editor may store a different text from the one typed, and the box then takes over
        // the stored one. Setting it fires this handler again, which ends once the editor gives
        // the text back unchanged; without the comparison each keystroke would also reset the box
        // needlessly.
        const QString stored = editor_.NameChanged(text);
        if (stored != text)
            dbedtname->setEditText(stored);
    });
    // The name is settled in two ways, by finishing the entry here and by picking from the list
    // below. Both go through NameLeft and then refresh the boxes that depend on the type.
    connect(dbedtname->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { applyTypeRule(editor_.NameLeft(dbedtname->currentText())); });
    connect(dbedtname, &QComboBox::textActivated, this,
            [this](const QString &text) { applyTypeRule(editor_.NameLeft(text)); });
    // textActivated comes only from the person's own choice, so the setCurrentIndex call in
    // showRow does not lead back here. The type goes into the row before the rule is applied,
    // because applyTypeRule reads it from there.
    connect(cmbType, &QComboBox::textActivated, this, [this](const QString &type) {
        if (editor_.Editing() || owner_.Logic().Columns().State() == TDataSetState::Browse) {
            PutRowValue(editor_.Row(), QStringLiteral("SFLDTYPE"), type);
            applyTypeRule(editor_.ApplyTypeRule(type));
        }
    });
    // The room for a default value depends on length and decimals, so the limit follows each
    // change in either box.
    connect(dbedtLength, &QLineEdit::textChanged, this, [this] { setDefaultLimit(); });
    connect(dbedtScale, &QLineEdit::textChanged, this, [this] { setDefaultLimit(); });
    // A refused default value is replaced by refreshing the boxes from the row, and the focus goes
    // back to the box for another entry.
    connect(dbeDefVal, &QLineEdit::editingFinished, this, [this] {
        const QString error = editor_.DefaultValueLeft();
        if (!error.isEmpty()) {
            DisplayErrorBox(error);
            fields_->Refresh();
            dbeDefVal->setFocus();
        }
    });
}

Tfc_DestFld::~Tfc_DestFld() = default;

void Tfc_DestFld::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later show events, for instance after the dialog was hidden, must not bind and load the row
    // again.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

// Loads the dialog for the column row that is current now. It runs at the first show and again
// from NewColumnClick after a row was appended.
void Tfc_DestFld::FormShow()
{
    TConfigSession &session = owner_.Config()->Session();
    session.bSaved = false;
    editor_.bCanSave = true;
    viewing_ = session.Open_type == mytView;
    TQueryDataSet &row = editor_.Row();
    fields_->BindNumber(dbedtLength, row, QStringLiteral("iFldLen"));
    fields_->BindNumber(dbedtScale, row, QStringLiteral("iDecimals"));
    fields_->Bind(dbeDefVal, row, QStringLiteral("sFldDefValue"));
    fields_->Bind(dbedMapping, row, QStringLiteral("sFldMap"));
    // Cancel is missing from this list on purpose of use: in a template opened for viewing it is
    // the way out. showRow narrows the result further for length, decimals and the rule buttons,
    // so it has to run after this loop.
    for (QWidget *w : std::initializer_list<QWidget *>{dbedtname, cmbType, dbedtLength, dbedtScale, dbeDefVal,
                                                       btnRuleNew, btnRuleEdit, btnRuleDelete, btnSave, btnAdd,
                                                       btnMapping})
        w->setEnabled(!viewing_);
    dbgdRules->SetDataSet(&owner_.Logic().qry_IMP_RULES());
    // For a destination other than a file the box offers the column names of the real table.
    // owner_.Destination() may be null here, for example for a plug-in or after a failed
    // connection.
    if (owner_.Logic().DestKind() != QLatin1String("File")) {
        editor_.GetFieldsMetadata(owner_.Destination());
        const QString name = row.Text(QStringLiteral("sFldName"));
        // Clearing and filling the box changes its text; without the blocker each change would
        // reach editor_.NameChanged as if it had been typed.
        const QSignalBlocker block(dbedtname);
        dbedtname->clear();
        dbedtname->addItems(editor_.MetaNames());
        dbedtname->setEditText(name);
    }
    showRow();
    dbedtname->setFocus();
}

// Copies the row into the boxes and works out again which of them are usable. Unposted changes are
// shown as well, as it reads the row's current values.
void Tfc_DestFld::showRow()
{
    TQueryDataSet &row = editor_.Row();
    DBText1->setText(row.Text(QStringLiteral("iFldPosInFile")));
    {
        // Loading a name is not an edit, so the handler of editTextChanged must stay quiet.
        const QSignalBlocker block(dbedtname);
        dbedtname->setEditText(row.Text(QStringLiteral("sFldName")));
    }
    // A type missing from the list gives index -1 and leaves the box without a choice. The type is
    // set before the bound boxes are refreshed, since their change handlers compute the default
    // value's limit from it.
    cmbType->setCurrentIndex(cmbType->findText(row.Text(QStringLiteral("SFLDTYPE"))));
    fields_->Refresh();
    const TSrcTypeRule rule = SourceTypeRule(row.Text(QStringLiteral("SFLDTYPE")));
    // Viewing wins over the type: a type that allows a length still leaves the box disabled when
    // viewing_ is set.
    dbedtLength->setEnabled(!viewing_ && rule.lengthEnabled);
    dbedtScale->setEnabled(!viewing_ && rule.decimalsEnabled);
    setDefaultLimit();
    ShowSourceRuleColumns(dbgdRules);
    set_Buttons();
}

// The rule passed in is not used: showRow derives it again from the row's SFLDTYPE, so the row
// must already hold the new type. When that type takes a length, the box gets the focus with its
// text selected, and typing replaces the old value.
void Tfc_DestFld::applyTypeRule(const TSrcTypeRule &)
{
    showRow();
    if (dbedtLength->isEnabled()) {
        dbedtLength->setFocus();
        dbedtLength->selectAll();
    }
}

// Reads type, length and decimals from the boxes rather than the row, so it also works in the
// middle of typing. The limit never drops below 1: a computed 0 becomes 1, a computed 12 stays 12.
// Qt cuts a text that is longer than the new limit.
void Tfc_DestFld::setDefaultLimit()
{
    dbeDefVal->setMaxLength(
        qMax(1, DefaultValueMaxLength(cmbType->currentText(), dbedtLength->text(), dbedtScale->text())));
}

void Tfc_DestFld::set_Buttons()
{
    const bool rules = owner_.Logic().qry_IMP_RULES().RecordCount() > 0;
    btnRuleEdit->setEnabled(!viewing_ && rules);
    btnRuleDelete->setEnabled(!viewing_ && rules);
}

// Turns a check's result into a yes or no for the caller. On failure it shows the message and
// moves the focus to the box at fault; a result that names none of these four boxes leaves the
// focus where it is.
bool Tfc_DestFld::showCheck(const TDestColumnCheck &check)
{
    if (check.ok())
        return true;
    DisplayErrorBox(check.message);
    QWidget *focus = nullptr;
    switch (check.box) {
    case TDestColumnBox::Name: focus = dbedtname; break;
    case TDestColumnBox::Type: focus = cmbType; break;
    case TDestColumnBox::Length: focus = dbedtLength; break;
    case TDestColumnBox::Scale: focus = dbedtScale; break;
    default: break;
    }
    if (focus)
        focus->setFocus();
    return false;
}

// The boxes are refilled after success and failure alike, so they show what the row holds once the
// editor has finished with it.
bool Tfc_DestFld::validateAndPost()
{
    const bool ok = showCheck(editor_.ValidateAndPost(dbedtname->currentText(), cmbType->currentText(),
                                                      dbedtLength->text(), dbedtScale->text()));
    showRow();
    return ok;
}

bool Tfc_DestFld::Ok()
{
    // The checks for leaving the name and default value boxes are run here again, because this
    // command can be called while neither box has been left.
    editor_.NameLeft(dbedtname->currentText());
    const QString error = editor_.DefaultValueLeft();
    if (!error.isEmpty()) {
        DisplayErrorBox(error);
        showRow();
        return false;
    }
    return validateAndPost();
}

// Escape and the window's close button end up in reject(), so they get the same question about
// unsaved changes as the Cancel button.
void Tfc_DestFld::reject()
{
    CancelClick();
}

void Tfc_DestFld::CancelClick()
{
    if (!editor_.Editing()) {
        // The base class is named explicitly here and below: a plain reject() would call the
        // override above, which calls this method again without end.
        QDialog::reject();
        return;
    }
    // Yes closes only if the column passes its check and is posted, No drops the row's changes and
    // closes, and another answer keeps the dialog open with the edit intact.
    const int answer = owner_.Config()->Session().uc_Config().CloseWithoutSave(false);
    if (answer == mrYes) {
        if (validateAndPost())
            QDialog::reject();
    } else if (answer == mrNo) {
        editor_.Row().Cancel();
        QDialog::reject();
    }
}

void Tfc_DestFld::NewColumnClick()
{
    // The current column must be posted before the next one is appended; if it fails the check,
    // the dialog stays on it.
    if (validateAndPost()) {
        editor_.AppendNextColumn();
        // MappingClick passes this flag on to its check, so it has to say that the row is a new
        // column.
        owner_.Logic().bInsertDestCol = true;
        shown_ = false;
        // A dialog that is already visible gets no new show event, so the appended row is loaded
        // by a direct call.
        FormShow();
        shown_ = true;
    }
    set_Buttons();
}

void Tfc_DestFld::MappingClick()
{
    const TDestColumnCheck check =
        editor_.MappingCheck(dbedtname->currentText(), cmbType->currentText(), dbedtLength->text(), dbedtScale->text(),
                             owner_.Logic().bInsertDestCol);
    // Two things stop the command: a failed check, which showCheck reports, and a cleared
    // bCanSave, for which no message is shown here.
    if (!showCheck(check) || !editor_.bCanSave)
        return;
    Tfc_Config *config = owner_.Config();
    const TQueryDataSet &row = editor_.Row();
    const TQueryDataSet &table = owner_.Logic().Tables();
    QVariantMap values{{QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(config)},
                       {QStringLiteral("OCallerClass"), QStringLiteral("Tfc_DestFld")},
                       {QStringLiteral("sRule"), row.Text(QStringLiteral("sFldMap"))},
                       {QStringLiteral("sFldType"), cmbType->currentText()},
                       {QStringLiteral("sFldDefValue"), row.Text(QStringLiteral("sFldDefValue"))},
                       {QStringLiteral("sDestDateFmt"), table.Text(QStringLiteral("sDestDateFmt"))},
                       {QStringLiteral("sDestTimeFmt"), table.Text(QStringLiteral("sDestTimeFmt"))}};
    ShowRegisteredWindow(*config->registry, config->Context(), QStringLiteral("Tfc_Mapping"),
                         "Mapping rule for destination Column: [" + dbedtname->currentText() + " : "
                             + cmbType->currentText() + "]",
                         values, this);
    // The mapping window may have changed the row, so the boxes are filled again on return.
    showRow();
}

// The caller has to put the rule query into Insert or Edit first, as the rule dialog receives that
// same query and works on its current row. The rule type 1 handed over is the one RuleDelete
// filters on.
void Tfc_DestFld::openRuleDialog()
{
    Tfc_Config *config = owner_.Config();
    ShowRegisteredWindow(*config->registry, config->Context(), QStringLiteral("Tfc_Rule"), QString(),
                         {{QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(config)},
                          {QStringLiteral("qry_IMP_RULES"),
                           QVariant::fromValue<QObject *>(&owner_.Logic().qry_IMP_RULES())},
                          {QStringLiteral("iRuleType"), 1},
                          {QStringLiteral("sColumnName"), dbedtname->currentText()},
                          {QStringLiteral("sColumnType"), cmbType->currentText()}},
                         nullptr);  // the rule dialog is no base form: it takes no caller
    TQueryDataSet &rules = owner_.Logic().qry_IMP_RULES();
    // A query still inserting or editing means the rule was not posted; cancelling keeps a
    // half-made rule from staying in the list.
    if (rules.State() != TDataSetState::Browse)
        rules.Cancel();
}

void Tfc_DestFld::RuleNew()
{
    // A rule belongs to a column, so the column is checked and posted before a rule is added to
    // it.
    if (!validateAndPost())
        return;
    // The list is opened afresh for the posted column before the insert, and once more after the
    // dialog to show the stored result.
    owner_.Logic().OpenRules();
    owner_.Logic().qry_IMP_RULES().Insert();
    openRuleDialog();
    owner_.Logic().OpenRules();
    showRow();
}

void Tfc_DestFld::RuleEdit()
{
    // A double click in the grid arrives here even while the Edit button is disabled, hence the
    // test. The check that posts the column comes last, so it runs only if there is a rule to
    // edit.
    if (!btnRuleEdit->isEnabled() || owner_.Logic().qry_IMP_RULES().IsEmpty() || !validateAndPost())
        return;
    owner_.Logic().qry_IMP_RULES().Edit();
    openRuleDialog();
    showRow();
}

void Tfc_DestFld::RuleDelete()
{
    TQueryDataSet &rules = owner_.Logic().qry_IMP_RULES();
    if (!btnRuleDelete->isEnabled() || rules.IsEmpty())
        return;
    QString answer;
    AskWarningYesNo(owner_.Context().dm->Get_Message(14, QStringLiteral("Destination Column validation rule")), answer);
    if (answer == QLatin1String("No"))
        return;
    // The code is read while the query still stands on the chosen rule. The statement then deletes
    // straight from the edit buffer, behind the query's back, so the list has to be reopened
    // afterwards. The iRuleType condition leaves a rule of another type with the same code alone.
    const qint64 code = rules.Integer(QStringLiteral("iRuleCode"));
    SqlStatement q(owner_.Config()->Session().EditBuffer());
    q.setSql(QStringLiteral("delete from Imp_Rules where iRuleCode = :iRuleCode and iRuleType = 1"));
    q.setValue(u"iRuleCode", code);
    q.exec();
    owner_.Logic().OpenRules();
    showRow();
}

} // namespace vx::client
