/*
 * Edits one validation rule row in a modal dialog and writes it back through the shared rule list.
 * The row and its context arrive through SetRule or, failing that, through dynamic properties read
 * when the dialog is shown. The two "..." buttons open further dialogs, whose answers go into the
 * data set through ChooseRule and SetExpression. showRow then refills the fields from the row, so
 * the data set, not the line edits, is the source of what is displayed. Save and Close both go
 * through save() when there is something to keep.
 */
#include "fcRule.h"

#include "MappingHandOver.h"
#include "fcMapping.h"

#include "client/common/ucPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/ClientControls.h"
#include "client/common/widgets/fcFindRecord.h"
#include "client/common/widgets/fcSelect.h"
#include "client/foundation/dmMain.h"
#include "client/mapping/ucRuleRows.h"
#include "client/templates/ucConfigSession.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::client {

Tfc_Rule::Tfc_Rule(const TShellContext &context, QWidget *parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fc_Rule"));
    setWindowTitle(QStringLiteral("Validation Rule"));
    resize(620, 170);
    auto *layout = new QVBoxLayout(this);
    pnlFields = new QFrame(this);
    auto *form = new QFormLayout(pnlFields);
    edtName = new QLineEdit(pnlFields);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(100);
    // The message cannot be typed: it arrives together with the rule id when a rule is chosen.
    edtName->setEnabled(false);
    edtErrNum = new QLineEdit(pnlFields);
    edtErrNum->setObjectName(QStringLiteral("edtErrNum"));
    ShowAsReadOnly(edtErrNum);
    spbtn_ErrorNum = new QToolButton(pnlFields);
    spbtn_ErrorNum->setObjectName(QStringLiteral("spbtn_ErrorNum"));
    spbtn_ErrorNum->setText(QStringLiteral("..."));
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(edtErrNum, 1);
    idRow->addWidget(spbtn_ErrorNum);
    edtExpression = new QLineEdit(pnlFields);
    edtExpression->setObjectName(QStringLiteral("edtExpression"));
    ShowAsReadOnly(edtExpression);
    spbtn_RuleExpression = new QToolButton(pnlFields);
    spbtn_RuleExpression->setObjectName(QStringLiteral("spbtn_RuleExpression"));
    spbtn_RuleExpression->setText(QStringLiteral("..."));
    auto *ruleRow = new QHBoxLayout;
    ruleRow->addWidget(edtExpression, 1);
    ruleRow->addWidget(spbtn_RuleExpression);
    form->addRow(QStringLiteral("Rule ID"), idRow);
    form->addRow(QStringLiteral("Message"), edtName);
    form->addRow(QStringLiteral("Validation Rule"), ruleRow);
    layout->addWidget(pnlFields);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    BitBtn3 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    buttons->addWidget(btnSave);
    buttons->addWidget(BitBtn3);
    layout->addLayout(buttons);
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could trigger
    // Save or Close.
    for (QPushButton *b : {btnSave, BitBtn3})
        b->setAutoDefault(false);
    connect(spbtn_ErrorNum, &QToolButton::clicked, this, &Tfc_Rule::spbtn_ErrorNumClick);
    connect(spbtn_RuleExpression, &QToolButton::clicked, this, &Tfc_Rule::spbtn_RuleExpressionClick);
    connect(btnSave, &QPushButton::clicked, this, &Tfc_Rule::btnSaveClick);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfc_Rule::BitBtn3Click);
}

void Tfc_Rule::SetRule(TQueryDataSet *rules, TConfigSession *session, const QString &columnName,
                       const QString &columnType, int ruleType)
{
    rules_ = rules;
    session_ = session;
    sColumnName_ = columnName;
    sColumnType_ = columnType;
    iRuleType_ = ruleType;
}

// Values given by SetRule win: the properties are read only while no rule list is set. A property
// that was never set reads as an empty variant, which gives a null list, empty texts or rule type
// 0.
void Tfc_Rule::takeHandOver()
{
    if (rules_)
        return;
    rules_ = qobject_cast<TQueryDataSet *>(property("qry_IMP_RULES").value<QObject *>());
    session_ = SessionOf(property("Ofc_Config"));
    sColumnName_ = property("sColumnName").toString();
    sColumnType_ = property("sColumnType").toString();
    iRuleType_ = property("iRuleType").toInt();
}

void Tfc_Rule::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    takeHandOver();
    // Must be settled before showRow, which uses readOnly_ to decide whether the expression button
    // is enabled.
    readOnly_ = session_ && session_->Open_type == mytView;
    pnlFields->setEnabled(!readOnly_);
    btnSave->setEnabled(!readOnly_);
    showRow();
}

// True while the current row has unposted changes, be it a new row or an existing one. A missing
// rule list counts as not editing.
bool Tfc_Rule::editing() const
{
    return rules_ && (rules_->State() == TDataSetState::Edit || rules_->State() == TDataSetState::Insert);
}

void Tfc_Rule::showRow()
{
    // A row being inserted or edited is shown whatever Eof says, so that a new rule in an
    // otherwise empty list is not taken for "no row". Without a row all three fields are emptied.
    const bool row = rules_ && rules_->Active() && (editing() || !rules_->Eof());
    edtName->setText(row ? rules_->Text(QStringLiteral("SRULENAME")) : QString());
    edtErrNum->setText(row ? rules_->Text(QStringLiteral("IERRORNUM")) : QString());
    edtExpression->setText(row ? rules_->Text(QStringLiteral("sRulZiv")) : QString());
    // The expression stays locked until the rule has an id. An id of blanks counts as none because
    // of the trim.
    const bool hasId = !edtErrNum->text().trimmed().isEmpty();
    edtExpression->setEnabled(hasId);
    spbtn_RuleExpression->setEnabled(hasId && !readOnly_);
}

// Writes id and message to the row first and then redisplays it, which also unlocks the expression
// once the id is filled.
void Tfc_Rule::ChooseRule(const QString &ruleId, const QString &ruleName)
{
    if (!rules_)
        return;
    ApplyChosenRule(*rules_, ruleId, ruleName);
    showRow();
}

// Lists the business rules of the template's message set for selection, using the data module's
// general query. That query is shared, so it is closed and given its own SQL here before each use.
void Tfc_Rule::spbtn_ErrorNumClick()
{
    Tdm_main &dm = *context_.dm;
    TQueryDataSet &general = *dm.qry_General;
    general.Close();
    general.SetSQL(BusinessRuleChoiceSql());
    // The set code comes from the template's current main row. Without a session, an open main
    // query or a row it falls back to 0, and the list is opened for set 0.
    const double set = session_ && session_->qry_IMP_MAIN().Active() && !session_->qry_IMP_MAIN().Eof()
        ? session_->qry_IMP_MAIN().Value(QStringLiteral("iErrorSetCode")).toDouble()
        : 0;
    general.SetParam(QStringLiteral("iErrorSetCode"), set);
    general.Open();
    // An empty list would be a blank window with nothing to say why.
    if (general.Eof()) {
        DisplayInformationBox(EmptyRuleSetText(*dm.dbMain, set));
        return;
    }
    Tfc_FindRecord findRecord;
    Tfc_Select select(general, findRecord, this);
    select.setWindowTitle(QStringLiteral("Select Business Rule"));
    select.resize(850, select.height());
    select.exec();
    // The first column of the selected row is taken as the rule id, the second as the message.
    ChooseRule(select.sColumn_1, select.sColumn_2);
}

// Opens the rule editor on the expression now displayed, together with the column's type. The
// editor's answer is used only if it reports bAccepted; otherwise the row stays as it was.
void Tfc_Rule::spbtn_RuleExpressionClick()
{
    Tfc_Mapping editor(context_, this);
    TMappingTarget target;
    target.caller = TMappingCaller::Rule;
    target.sRule = edtExpression->text();
    target.sFldType = sColumnType_;
    editor.SetCaller(target, session_);
    // Any rule type other than 0 is titled as a destination column. Type 0 with column AMOUNT of
    // type NUMBER gives "Source column ( AMOUNT - NUMBER )".
    editor.setWindowTitle((iRuleType_ != 0 ? QStringLiteral("Destination column ( ") : QStringLiteral("Source column ( "))
                          + sColumnName_ + QStringLiteral(" - ") + sColumnType_ + QStringLiteral(" )"));
    editor.exec();
    if (editor.bAccepted)
        SetExpression(editor.sColumn_1);
}

void Tfc_Rule::SetExpression(const QString &text)
{
    if (!rules_)
        return;
    // The rule is written with the code and version number of the template's current main row,
    // plus the rule type, so the session's main query must stand on the template being edited.
    const TQueryDataSet &main = session_->qry_IMP_MAIN();
    WriteRuleExpression(*rules_, text, main.Value(QStringLiteral("iMainCode")).toDouble(),
                        main.Value(QStringLiteral("iVerNum")).toDouble(), iRuleType_);
    showRow();
}

// Checks the fields and then stores the row. False means a check failed, nothing was written and
// the dialog has to stay open.
bool Tfc_Rule::save()
{
    const int failing = CheckRuleFields(*context_.dm, edtErrNum->text(), edtName->text(), edtExpression->text());
    if (failing >= 0) {
        // The array keeps the order in which the texts are passed to CheckRuleFields, because its
        // result is used as the index: 0 focuses edtErrNum, and a negative result means that every
        // check passed. Change both orders together.
        QWidget *fields[] = {edtErrNum, edtName, edtExpression};
        fields[failing]->setFocus();
        return false;
    }
    // A row in edit or insert state is written through SetExpression, even when the expression
    // itself did not change, since id and message may have.
    if (editing())
        SetExpression(edtExpression->text());
    else if (iRuleType_ == 0 && rules_)
        rules_->Open();
    return true;
}

void Tfc_Rule::btnSaveClick()
{
    if (save())
        accept();
}

// Asks about unsaved changes only when the row is being edited and the template is not view-only.
// Cancel keeps the dialog open, Yes saves and also keeps it open if a check fails, and any other
// answer discards the row's changes. The dialog result is a rejection even after Yes, so a caller
// cannot tell from it whether the row was saved.
void Tfc_Rule::BitBtn3Click()
{
    if (!readOnly_ && editing()) {
        const int answer = context_.dm->CloseWithoutSave(false);
        if (answer == mrCancel)
            return;
        if (answer == mrYes) {
            if (!save())
                return;
        } else {
            rules_->Cancel();
        }
    }
    reject();
}

} // namespace vx::client
