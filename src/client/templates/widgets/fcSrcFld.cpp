/*
 * Builds and runs the dialog that edits one source column and its validation rules, working
 * directly on the column window's data. The boxes are bound to the current row of its column list,
 * and the grid shows its rule list. showEvent sorts out what may be changed: a virtual column
 * opens up name, type and mapping, another column keeps those locked, and view mode locks more. Ok
 * and the New and Edit rule commands go through SaveColumn first and stop when it refuses. Type
 * defaults and corrected values are written only while the row is in edit or insert state.
 */
#include "fcSrcFld.h"

#include "FieldControls.h"
#include "fcConfig.h"
#include "fcSrcFields.h"
#include "client/templates/ucRowValues.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/dmMain.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/templates/ucConfigSession.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

namespace {

const QString kReadOnlyStyle = QStringLiteral("background-color: rgb(251, 251, 251);");

// A read-only box also gives up keyboard and mouse focus, so Tab passes over it. The empty style
// sheet brings the normal look back when the box is unlocked again.
void SetReadOnly(QLineEdit *box, bool readOnly)
{
    box->setReadOnly(readOnly);
    box->setStyleSheet(readOnly ? kReadOnlyStyle : QString());
    box->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

} // namespace

Tfc_SrcFld::Tfc_SrcFld(Tfc_SrcFields &columns) : Tfc_base(&columns), Ofc_SrcFields(columns)
{
    setObjectName(QStringLiteral("fc_SrcFld"));
    // Closing hides the dialog without deleting it, so it is still there for its caller once it
    // has finished.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Source Column "));
    OCaller = &columns;
    resize(560, 460);
    pbtnCloseBase->hide();
    auto *layout = new QVBoxLayout(clientArea());
    auto *form = new QFormLayout;
    DBText1 = new QLabel(clientArea());
    DBText1->setObjectName(QStringLiteral("DBText1"));
    // The default of 32767 is QLineEdit's own limit. The smaller limits passed below stop typing
    // at that many characters, such as 60 for a name.
    const auto box = [this](const char *name, int maxLength = 32767) {
        auto *edit = new QLineEdit(clientArea());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(maxLength);
        return edit;
    };
    dbedtname = box("dbedtname", 60);
    dbcmbType = new QComboBox(clientArea());
    dbcmbType->setObjectName(QStringLiteral("dbcmbType"));
    dbedtLength = box("dbedtLength", 6);
    dbedtScale = box("dbedtScale", 6);
    dbeMapping = box("dbeMapping", 512);
    btnMapping = new QToolButton(clientArea());
    btnMapping->setObjectName(QStringLiteral("btnMapping"));
    btnMapping->setText(QStringLiteral("..."));
    dbeTestvalue = box("dbeTestvalue", 512);
    lblTestValue = new QLabel(QStringLiteral(" Test Value"), clientArea());
    form->addRow(QStringLiteral("Position"), DBText1);
    form->addRow(QStringLiteral(" Name"), dbedtname);
    form->addRow(QStringLiteral(" Type"), dbcmbType);
    form->addRow(QStringLiteral("Length"), dbedtLength);
    form->addRow(QStringLiteral("Decimal"), dbedtScale);
    auto *mapping = new QHBoxLayout;
    mapping->addWidget(dbeMapping, 1);
    mapping->addWidget(btnMapping);
    form->addRow(QStringLiteral(" Mapping Rule"), mapping);
    form->addRow(lblTestValue, dbeTestvalue);
    layout->addLayout(form);
    auto *rules = new QHBoxLayout;
    dbgrdRules = new TMyDBGrid(clientArea());
    dbgrdRules->setObjectName(QStringLiteral("dbgrdRules"));
    dbgrdRules->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdRules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrdRules->installEventFilter(this);
    rules->addWidget(dbgrdRules, 1);
    auto *ruleButtons = new QVBoxLayout;
    // Takes the member pointer by reference, so the call itself fills btnRuleDelete, btnOk and the
    // others. The layout argument lets the same helper serve the rule buttons and the bottom row.
    const auto button = [&](QPushButton *&b, const char *name, const QString &text, QBoxLayout *into) {
        b = new QPushButton(text, clientArea());
        b->setObjectName(QString::fromLatin1(name));
        into->addWidget(b);
    };
    button(btnRuleDelete, "btnRuleDelete", QStringLiteral("Delete"), ruleButtons);
    button(btnRuleEdit, "btnRuleEdit", QStringLiteral("Edit"), ruleButtons);
    button(btnRuleNew, "btnRuleNew", QStringLiteral("New"), ruleButtons);
    ruleButtons->addStretch(1);
    rules->addLayout(ruleButtons);
    layout->addLayout(rules, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    button(btnOk, "btnOk", QStringLiteral("Ok"), bottom);
    button(btnCancel, "btnCancel", QStringLiteral("Cancel"), bottom);
    layout->addLayout(bottom);

    // The bindings hold on to this data set and not to one record, so they follow whichever row is
    // current. That row must not be moved while the dialog is open, or the boxes would edit
    // another column.
    TQueryDataSet &row = Ofc_SrcFields.Columns().Columns();
    fields_ = new TFieldControls(this);
    fields_->Bind(dbedtname, row, QStringLiteral("sFldName"));
    fields_->Bind(dbcmbType, row, QStringLiteral("sFldType"));
    fields_->BindNumber(dbedtLength, row, QStringLiteral("iFldLen"));
    fields_->BindNumber(dbedtScale, row, QStringLiteral("iDecimals"));
    fields_->Bind(dbeMapping, row, QStringLiteral("sFldMap"));
    fields_->Bind(dbeTestvalue, row, QStringLiteral("sFldDefValue"));
    dbgrdRules->SetDataSet(&Ofc_SrcFields.Columns().qry_IMP_RULES());
    // Has to be repeated after OpenRules; showRule and RuleDelete both do so.
    ShowSourceRuleColumns(dbgrdRules);

    // Wraps a command so that a std::exception, for example from a failed save, ends in an error
    // box and does not travel through Qt's signal dispatch. The command is copied into the
    // returned closure, because the wrapper outlives this constructor.
    const auto guarded = [](const std::function<void()> &command) {
        return [command] {
            try {
                command();
            } catch (const std::exception &e) {
                DisplayErrorBox(QString::fromUtf8(e.what()));
            }
        };
    };
    // The person's choice of type (the bound box has written it by then).
    connect(dbcmbType, &QComboBox::textActivated, this, [this] { ApplyType(); });
    // The room for a test value depends on length and decimals, so it is worked out again on each
    // change of either box, including changes made by a refresh.
    connect(dbedtLength, &QLineEdit::textChanged, this, [this] { limitTestValue(); });
    connect(dbedtScale, &QLineEdit::textChanged, this, [this] { limitTestValue(); });
    // Blanks are not part of a name.
    connect(dbedtname, &QLineEdit::editingFinished, this, [this, &row] {
        // For example "CUST NO" becomes "CUSTNO". The value goes to the row first, and Refresh
        // then brings it back into the box.
        if (editing() && dbedtname->text().contains(u' ')) {
            PutValue(row, "sFldName", dbedtname->text().remove(u' '));
            fields_->Refresh();
        }
    });
    connect(dbeTestvalue, &QLineEdit::editingFinished, this, [this] { CheckTestValue(); });
    connect(btnMapping, &QToolButton::clicked, this, guarded([this] { OpenMapping(); }));
    connect(btnOk, &QPushButton::clicked, this, guarded([this] {
                if (SaveColumn())
                    accept();
            }));
    connect(btnCancel, &QPushButton::clicked, this, guarded([this] { Cancel(); }));
    connect(btnRuleNew, &QPushButton::clicked, this, guarded([this] { RuleNew(); }));
    connect(btnRuleEdit, &QPushButton::clicked, this, guarded([this] { RuleEdit(); }));
    connect(dbgrdRules, &QAbstractItemView::doubleClicked, this, guarded([this] { RuleEdit(); }));
    connect(btnRuleDelete, &QPushButton::clicked, this, guarded([this] { RuleDelete(); }));
}

// True while the row can take values. Code that writes to the row outside the bound boxes asks
// this first.
bool Tfc_SrcFld::editing() const
{
    const TQueryDataSet &row = Ofc_SrcFields.Columns().Columns();
    return row.State() == TDataSetState::Edit || row.State() == TDataSetState::Insert;
}

// Sets the dialog up for the current row on each show. The order matters: the type list is filled
// before Refresh so that the row's type can be selected, ApplyType then works from that type, and
// the view mode lock comes after it.
void Tfc_SrcFld::showEvent(QShowEvent *event)
{
    Tfc_base::showEvent(event);
    TQueryDataSet &row = Ofc_SrcFields.Columns().Columns();
    Tfc_Config *config = Ofc_SrcFields.Config();
    viewing_ = config && config->Session().Open_type == mytView;
    isVirtual_ = row.Integer(QStringLiteral("iVertual")) == 1;
    {
        // Filling an empty combo box selects its first entry. With signals blocked that selection
        // is not announced, so it cannot be taken for a choice of type.
        const QSignalBlocker block(dbcmbType);
        dbcmbType->clear();
        dbcmbType->addItems(SourceColumnTypes(isVirtual_));
    }
    DBText1->setText(row.Text(QStringLiteral("iFldPosInFile")));
    fields_->Refresh();
    // The mapping rule is never typed here; it comes from the mapping window through OpenMapping.
    SetReadOnly(dbeMapping, true);
    if (isVirtual_) {
        dbeTestvalue->hide();
        lblTestValue->hide();
        SetReadOnly(dbedtname, false);
        setTabOrder(dbedtname, dbcmbType);
        dbedtname->setFocus();
    } else {
        // The definition of a column that is not virtual is fixed here. The test value and the
        // rules stay open to change.
        btnMapping->setEnabled(false);
        SetReadOnly(dbedtname, true);
        SetReadOnly(dbedtLength, true);
        SetReadOnly(dbedtScale, true);
        dbcmbType->setEnabled(false);
        if (!dbedtname->text().isEmpty())
            dbeTestvalue->setFocus();
    }
    // While the row is being edited, this already writes the type's fixed length and decimals on
    // opening, not only after a new choice.
    ApplyType();
    if (viewing_) {
        for (QWidget *w : std::initializer_list<QWidget *>{btnRuleEdit, btnRuleNew, btnRuleDelete, btnOk, dbedtname,
                                                           dbcmbType, dbedtLength, dbedtScale, btnMapping, dbeTestvalue})
            w->setEnabled(false);
    }
    RefreshRuleButtons();
}

// A negative length or decimals in the rule means the type sets none and the row keeps its value,
// while zero is written. With len 10 and decimals -1, iFldLen becomes 10 and iDecimals stays as it
// was.
void Tfc_SrcFld::ApplyType()
{
    TQueryDataSet &row = Ofc_SrcFields.Columns().Columns();
    const TSrcTypeRule rule = SourceTypeRule(dbcmbType->currentText());
    if (editing()) {
        if (rule.len >= 0)
            PutValue(row, "iFldLen", rule.len);
        if (rule.decimals >= 0)
            PutValue(row, "iDecimals", rule.decimals);
        fields_->Refresh();
    }
    // Columns that are not virtual keep the lock from showEvent, and view mode must not have its
    // boxes enabled again.
    if (isVirtual_ && !viewing_) {
        dbedtLength->setEnabled(rule.lengthEnabled);
        dbedtScale->setEnabled(rule.decimalsEnabled);
        // The cursor jumps to the length only when the type box has the focus, so the call from
        // showEvent does not pull it away from the name.
        if (rule.lengthEnabled && isVisible() && dbcmbType->hasFocus()) {
            dbedtLength->setFocus();
            dbedtLength->selectAll();
        }
    }
    limitTestValue();
}

// QLineEdit cuts off text beyond a new maximum, so a shorter length also shortens a test value
// already entered. The lower bound of 1 keeps room for one character when the computed maximum is
// zero or less.
void Tfc_SrcFld::limitTestValue()
{
    dbeTestvalue->setMaxLength(
        qMax(1, TestValueMaxLength(dbcmbType->currentText(), dbedtLength->text(), dbedtScale->text())));
}

// An empty test value is accepted without a check. A wrong one is reported and, while the row is
// edited, set to null, and Refresh then empties the box.
void Tfc_SrcFld::CheckTestValue()
{
    const QString value = dbeTestvalue->text();
    if (value.isEmpty())
        return;
    const QString error = TestValueError(dbcmbType->currentText(), value);
    if (error.isEmpty())
        return;
    DisplayErrorBox(error);
    dbeTestvalue->setFocus();
    if (editing()) {
        PutValue(Ofc_SrcFields.Columns().Columns(), "sFldDefValue", QVariant());
        fields_->Refresh();
    }
}

// Each fault shows its message, puts the cursor in the box to correct and returns false, so the
// callers stay in the dialog. The checks themselves are in TSourceColumns::SaveColumn, which gets
// the length as typed text and whether the source is a plug-in.
bool Tfc_SrcFld::SaveColumn()
{
    TSourceColumns &columns = Ofc_SrcFields.Columns();
    TQueryDataSet &row = columns.Columns();
    Tfc_Config *config = Ofc_SrcFields.Config();
    Tdm_main &dm = config->Session().dm();
    Ofc_SrcFields.sCurrentFieldName = row.Text(QStringLiteral("sFldName"));
    const bool plugIn = config->Session().qry_IMP_SRC().Text(QStringLiteral("sDBType")) == QLatin1String("Plug-in");
    switch (columns.SaveColumn(dbedtLength->text(), plugIn)) {
    case TSrcColumnFault::None:
        break;
    case TSrcColumnFault::Name:
        DisplayErrorBox(dm.Get_Message(11, QStringLiteral("Name")));
        dbedtname->setFocus();
        return false;
    case TSrcColumnFault::Type:
        DisplayErrorBox(dm.Get_Message(6, QStringLiteral("Type")));
        dbcmbType->setFocus();
        return false;
    case TSrcColumnFault::Length:
        DisplayErrorBox(dm.Get_Message(11, QStringLiteral("Length")));
        dbedtLength->setFocus();
        return false;
    case TSrcColumnFault::Mapping:
        DisplayErrorBox(dm.Get_Message(5));
        dbeMapping->setFocus();
        return false;
    case TSrcColumnFault::Duplicate:
        DisplayErrorBox(dm.Get_Message(25));
        dbedtname->setFocus();
        return false;
    }
    // The label is not bound to the row, so a position set by the save has to be copied into it by
    // hand.
    DBText1->setText(row.Text(QStringLiteral("iFldPosInFile")));
    return true;
}

// Asks only when the row is in edit or insert state. Yes saves and stays open if the save is
// refused, No drops the changes, and another answer returns to the dialog with nothing changed.
void Tfc_SrcFld::Cancel()
{
    TQueryDataSet &row = Ofc_SrcFields.Columns().Columns();
    if (editing()) {
        const int answer = Ofc_SrcFields.Config()->Session().uc_Config().CloseWithoutSave(false);
        if (answer == mrYes) {
            if (!SaveColumn())
                return;
        } else if (answer == mrNo) {
            row.Cancel();
        } else {
            return;
        }
    }
    reject();
}

// The mapping window is given name, type and length, so these are checked first, without saving
// the column. Values are read from the boxes, while the old rule and the test value come from the
// row.
void Tfc_SrcFld::OpenMapping()
{
    Tdm_main &dm = Ofc_SrcFields.Config()->Session().dm();
    const QString name = dbedtname->text().trimmed();
    const QString type = dbcmbType->currentText();
    if (name.isEmpty()) {
        DisplayErrorBox(dm.Get_Message(11, QStringLiteral("Name")));
        dbedtname->setFocus();
        return;
    }
    if (type.isEmpty()) {
        DisplayErrorBox(dm.Get_Message(6, QStringLiteral("Type")));
        dbcmbType->setFocus();
        return;
    }
    // toInt gives 0 for blank or non-numeric text, so "" and "abc" are refused like "0", while
    // "20" passes. Other types need no length here.
    if (type == QLatin1String("STRING") && dbedtLength->text().trimmed().toInt() <= 0) {
        DisplayErrorBox(dm.Get_Message(11, QStringLiteral("Length")));
        dbedtLength->setFocus();
        return;
    }
    Tfc_Config *config = Ofc_SrcFields.Config();
    TQueryDataSet &row = Ofc_SrcFields.Columns().Columns();
    bool accepted = false;
    QString rule;
    // For name TOTAL, type STRING and length 20 the title reads " Source Virtual Column: [ TOTAL :
    // STRING : 20 ]".
    ShowRegisteredWindow(
        *config->registry, config->Context(), QStringLiteral("Tfc_Mapping"),
        QStringLiteral(" Source Virtual Column: [ ") + name + QStringLiteral(" : ") + type + QStringLiteral(" : ") +
            dbedtLength->text() + QStringLiteral(" ]"),
        {{QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(config)},
         {QStringLiteral("OCallerClass"), QStringLiteral("Tfc_SrcFld")},
         {QStringLiteral("sRule"), row.Text(QStringLiteral("sFldMap"))},
         {QStringLiteral("sFldType"), type},
         {QStringLiteral("sFldDefValue"), row.Text(QStringLiteral("sFldDefValue"))}},
        this, [&accepted, &rule](QWidget *w) {
            // The result is read from the window's properties as it finishes, while the window
            // still exists. It lands in locals captured by reference, so the window has to finish
            // before ShowRegisteredWindow returns.
            QObject::connect(qobject_cast<QDialog *>(w), &QDialog::finished, w, [w, &accepted, &rule] {
                accepted = w->property("bAccepted").toBool();
                rule = w->property("sColumn_1").toString();
            });
        });
    if (accepted) {
        PutValue(row, "SFLDMAP", rule);
        fields_->Refresh();
    }
}

// Edit and Delete need an open, non-empty rule list, New only needs a dialog that is not in view
// mode. Call it after whatever may change the number of rules.
void Tfc_SrcFld::RefreshRuleButtons()
{
    const TQueryDataSet &rules = Ofc_SrcFields.Columns().qry_IMP_RULES();
    const bool has = rules.Active() && !rules.IsEmpty();
    btnRuleEdit->setEnabled(!viewing_ && has);
    btnRuleDelete->setEnabled(!viewing_ && has);
    btnRuleNew->setEnabled(!viewing_);
}

// Runs the rule dialog on the shared rule list, either on the current rule or on a freshly
// inserted one, then reloads the list and returns to the same place.
void Tfc_SrcFld::showRule(bool insert)
{
    TSourceColumns &columns = Ofc_SrcFields.Columns();
    TQueryDataSet &rules = columns.qry_IMP_RULES();
    if (insert) {
        // Stepping past the last rule before Insert puts the new one at the end and not in front
        // of the last. An empty list has nothing to step over.
        rules.Last();
        if (!rules.IsEmpty())
            rules.Next();
        rules.Insert();
    }
    Tfc_Config *config = Ofc_SrcFields.Config();
    ShowRegisteredWindow(*config->registry, config->Context(), QStringLiteral("Tfc_Rule"), QString(),
                         {{QStringLiteral("Ofc_Config"), QVariant::fromValue<QObject *>(config)},
                          {QStringLiteral("qry_IMP_RULES"), QVariant::fromValue<QObject *>(&rules)},
                          {QStringLiteral("sColumnName"), dbedtname->text()},
                          {QStringLiteral("sColumnType"), dbcmbType->currentText()},
                          {QStringLiteral("iRuleType"), 0}},
                         nullptr);  // the rule dialog is a plain dialog, not a base form with a caller
    // A rule still in edit or insert state was not posted by the dialog, so it is dropped before
    // the list is reopened.
    if (rules.State() != TDataSetState::Browse && rules.State() != TDataSetState::Inactive)
        rules.Cancel();
    // The position is taken before OpenRules reloads the list. If it now lies outside, as 3 does
    // in a list of three rows, the move is left out.
    const int at = rules.RecNo();
    columns.OpenRules();
    ShowSourceRuleColumns(dbgrdRules);
    if (at < rules.RecordCount())
        rules.MoveTo(at);
}

// The column is saved first because rules are stored under its iFldCode. If the save is refused,
// no rule is inserted.
void Tfc_SrcFld::RuleNew()
{
    if (SaveColumn())
        showRule(true);
    RefreshRuleButtons();
}

void Tfc_SrcFld::RuleEdit()
{
    const TQueryDataSet &rules = Ofc_SrcFields.Columns().qry_IMP_RULES();
    // Double click and Enter in the grid also lead here, so the button's state is checked to keep
    // view mode and an empty list out.
    if (btnRuleEdit->isEnabled() && !rules.IsEmpty() && SaveColumn())
        showRule(false);
    RefreshRuleButtons();
}

void Tfc_SrcFld::RuleDelete()
{
    TSourceColumns &columns = Ofc_SrcFields.Columns();
    TQueryDataSet &rules = columns.qry_IMP_RULES();
    if (btnRuleDelete->isEnabled() && !rules.IsEmpty() && !rules.Eof()) {
        QString answer;
        AskWarningYesNo(Ofc_SrcFields.Config()->Session().dm().Get_Message(14, QStringLiteral("Source Column validation rule")),
                        answer);
        if (answer != QLatin1String("No")) {
            const TRowSet &row = rules;
            SqlStatement q(Ofc_SrcFields.Config()->Session().EditBuffer());
            // Removes the rule straight from the edit buffer, not through the data set, so the
            // list must be reopened to show it gone. iVerNum in the condition leaves the same rule
            // of other versions alone.
            q.setSql(QStringLiteral("delete from Imp_Rules where iRuleCode = :iRuleCode and iFldCode = :iFldCode "
                                    "and iVerNum = :iVerNum"));
            q.setValue(u"iRuleCode", row.Value(QStringLiteral("iRuleCode")));
            q.setValue(u"iFldCode", row.Value(QStringLiteral("iFldCode")));
            q.setValue(u"iVerNum", row.Value(QStringLiteral("iVerNum")));
            q.exec();
            columns.OpenRules();
            ShowSourceRuleColumns(dbgrdRules);
        }
    }
    RefreshRuleButtons();
}

// Enter edits and Delete removes the current rule. Returning true ends the key press here, so
// Enter does not go on to the grid or press a dialog button.
bool Tfc_SrcFld::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbgrdRules && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RuleEdit();
            return true;
        }
        if (key == Qt::Key_Delete) {
            RuleDelete();
            return true;
        }
    }
    return Tfc_base::eventFilter(watched, event);
}

} // namespace vx::client
