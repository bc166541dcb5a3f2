#pragma once
// Tfc_DestFld ("Destination Column"): one destination column of the destination tables window
// (its current row) with its validation rules: name (offered from the real destination table),
// type, length, decimals, default value, mapping rule through the rule editor. Logic in
// TDestColumnEditor.
#include "client/mapping/ucDestColumnEditor.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx::client {

class TFieldControls;
class TMyDBGrid;
class Tfc_DestTables;

class Tfc_DestFld : public QDialog {
    Q_OBJECT
public:
    explicit Tfc_DestFld(Tfc_DestTables &owner);
    ~Tfc_DestFld() override;

    TDestColumnEditor &Editor() { return editor_; }

    QLabel *DBText1;
    QComboBox *dbedtname, *cmbType;
    QLineEdit *dbedtLength, *dbedtScale, *dbeDefVal, *dbedMapping;
    QToolButton *btnMapping;
    TMyDBGrid *dbgdRules;
    QPushButton *btnRuleNew, *btnRuleEdit, *btnRuleDelete, *btnAdd, *btnSave, *btnCancel;

    // The buttons' commands.
    bool Ok();
    void CancelClick();
    void NewColumnClick();
    void MappingClick();
    void RuleNew();
    void RuleEdit();
    void RuleDelete();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void showRow();
    void applyTypeRule(const TSrcTypeRule &rule);
    void setDefaultLimit();
    bool showCheck(const TDestColumnCheck &check);
    bool validateAndPost();
    void set_Buttons();
    void openRuleDialog();

    Tfc_DestTables &owner_;
    TDestColumnEditor editor_;
    TFieldControls *fields_;
    bool viewing_ = false;
    bool shown_ = false;
};

} // namespace vx::client
