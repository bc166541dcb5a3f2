#pragma once
// "Global Variables": the template's name and value pairs (IMP_MAIN.sCustFld2), which the rule
// language reads. Add beside the "Name" and "Value" boxes, "Edit..." and "Delete..." on the
// grid; "Ok" writes the list and posts the template row at once (also for a template opened for
// viewing); "Close" writes nothing.
#include "client/common/widgets/fcbase.h"
#include "client/templates/ucGlobalVariables.h"
#include "client/templates/ucTemplateDialogCaller.h"

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

namespace vx::client {

class TTitledStringGrid;

class Tfc_GlobalVar : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_GlobalVar(TTemplateDialogCaller &caller, QWidget *parent = nullptr);

    TTitledStringGrid *strGrdparams;
    QWidget *pnlNameValue;
    QLineEdit *edtName, *edtValue;
    QPushButton *btnAdd, *btnOk;
    QMenu *popGrid;
    QAction *mnuEdit, *mnuDelete;

    const TGlobalVariables &Variables() const { return lstSectionNamesTypes; }

    void btnAddClick();
    // Double-click on a row, or "Edit...": asks the row's new value.
    void EditSelectedValue();
    // "Delete...": asks, then deletes the selected row's variable.
    void DeleteSelected();
    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillGrid();
    void updateMenu();

    TTemplateDialogCaller &caller_;
    TGlobalVariables lstSectionNamesTypes;
    bool shown_ = false;
};

} // namespace vx::client
