#pragma once
// "Stored Procedures Parameters": the names and types of a stored procedure's parameters. The
// caller hands the two stored texts over in TProcParamsHandOver (its sProcParamsNames and
// sProcParamsTypes); "OK" writes them back joined with "," and closes with the OK result,
// "Close" leaves them as they were.
#include "client/common/widgets/fcbase.h"
#include "client/templates/ucProcParams.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vx::client {

class TTitledStringGrid;

// The template window's hand-over fields of the dialog.
struct TProcParamsHandOver {
    QString sProcParamsNames;
    QString sProcParamsTypes;
};

class Tfc_ProcParams : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_ProcParams(TProcParamsHandOver &caller, QWidget *parent = nullptr);

    TTitledStringGrid *strGrdparams;
    QLineEdit *edtName;
    QComboBox *cnbParamType;
    QPushButton *btnNew, *btnDelete, *btnOK;

    const TProcParamList &Params() const { return params_; }

    void btnNewClick();
    void btnDeleteClick();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillGrid();

    TProcParamsHandOver &caller_;
    TProcParamList params_;
};

} // namespace vx::client
