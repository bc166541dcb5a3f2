#pragma once
// Tfc_SrcFld ("Source Column "): the editor of one source column and of its validation rules,
// over the columns window's list (its current row) and rule list.
#include "client/common/widgets/fcbase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx::client {

class TFieldControls;
class TMyDBGrid;
class Tfc_SrcFields;

class Tfc_SrcFld : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_SrcFld(Tfc_SrcFields &columns);

    Tfc_SrcFields &Ofc_SrcFields;

    QLabel *DBText1, *lblTestValue;
    QLineEdit *dbedtname, *dbedtLength, *dbedtScale, *dbeMapping, *dbeTestvalue;
    QComboBox *dbcmbType;
    QToolButton *btnMapping;
    TMyDBGrid *dbgrdRules;
    QPushButton *btnRuleNew, *btnRuleEdit, *btnRuleDelete, *btnOk, *btnCancel;

    // Checks and posts the row; true when saved.
    bool SaveColumn();
    void RefreshRuleButtons();
    // The type's length and decimals, written while the row is edited.
    void ApplyType();
    void CheckTestValue();
    void OpenMapping();
    void RuleNew();
    void RuleEdit();
    void RuleDelete();
    void Cancel();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRule(bool insert);
    void limitTestValue();
    bool editing() const;

    TFieldControls *fields_;
    bool isVirtual_ = false;
    bool viewing_ = false;
};

} // namespace vx::client
