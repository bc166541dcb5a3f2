#pragma once
// "Validation Rule Sets": the list of rule sets with New, Edit, Rules (the set's messages),
// Delete and the search row. Thin over TRuleSets.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QPushButton;

namespace vx::client {

class TGridSearchBar;
class TMyDBGrid;
class TRuleSets;

class Tfc_SysErrorSet : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_SysErrorSet(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_SysErrorSet() override;

    TRuleSets &Sets() { return *sets_; }

    TMyDBGrid *dbgValidationRls;
    TGridSearchBar *search;
    QPushButton *btnNew, *btnEdit, *btnErrorMesgs, *btnDelete, *btnClose;

    void FormShow();
    void SetControls();
    void btnNewClick();
    void btnEditClick();
    void btnErrorMesgsClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void openDialog();
    void fitNameColumn();

    TShellContext context_;
    std::unique_ptr<TRuleSets> sets_;
    bool shown_ = false;
};

} // namespace vx::client
