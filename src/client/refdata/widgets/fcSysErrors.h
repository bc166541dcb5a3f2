#pragma once
// "Validation Rules": the rule messages of the current rule set with New, Edit, Delete, Export
// and Import. Thin over TRuleSets.
#include "client/common/widgets/fcbase.h"

class QPushButton;

namespace vx::client {

class TGridSearchBar;
class TMyDBGrid;
class TRuleSets;
class Tdm_main;

class Tfc_SysErrors : public Tfc_base {
    Q_OBJECT
public:
    Tfc_SysErrors(Tdm_main &dm, TRuleSets &sets, QWidget *parent = nullptr);
    ~Tfc_SysErrors() override;

    TMyDBGrid *dbgMessg;
    TGridSearchBar *search;
    QPushButton *btnNew, *btnEdit, *btnDelete, *BitBtn1, *BitBtn2, *btnClose;

    void SetControls();
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    // A given file skips the file dialogs.
    void BitBtn1Click(QString fileName = QString());
    void BitBtn2Click(QString fileName = QString());

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void openDialog();

    Tdm_main &dm_;
    TRuleSets &sets_;
};

} // namespace vx::client
