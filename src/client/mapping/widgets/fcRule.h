#pragma once
// "Validation Rule": one rule row of a column's rule list: the rule id and message chosen from
// the template's validation message set, and the expression written in the rule editor.
#include "client/shell/widgets/ShellContext.h"

#include <QDialog>

class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx::client {

class TConfigSession;
class TQueryDataSet;

class Tfc_Rule : public QDialog {
    Q_OBJECT
public:
    explicit Tfc_Rule(const TShellContext &context, QWidget *parent = nullptr);

    // The rule list whose current row is edited (in insert or edit for New and Edit), the
    // template window's session, the column's name and type and the rule type (0 source, 1
    // destination column).
    void SetRule(TQueryDataSet *rules, TConfigSession *session, const QString &columnName, const QString &columnType,
                 int ruleType);

    QFrame *pnlFields;
    QLineEdit *edtName, *edtErrNum, *edtExpression;
    QToolButton *spbtn_ErrorNum, *spbtn_RuleExpression;
    QPushButton *btnSave, *BitBtn3;

    // The choice of the "Select Business Rule" list applied to the row.
    void ChooseRule(const QString &ruleId, const QString &ruleName);
    void spbtn_ErrorNumClick();
    void spbtn_RuleExpressionClick();
    // The expression accepted by the rule editor, written into the row and posted.
    void SetExpression(const QString &text);
    void btnSaveClick();
    void BitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takeHandOver();
    void showRow();
    bool editing() const;
    bool save();

    TShellContext context_;
    TQueryDataSet *rules_ = nullptr;
    TConfigSession *session_ = nullptr;
    QString sColumnName_, sColumnType_;
    int iRuleType_ = 0;
    bool readOnly_ = false;
};

} // namespace vx::client
