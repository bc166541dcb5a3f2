#pragma once
// "File Folders": the list of data folders with New, Edit, Delete, Export, Import and the
// replacement of a text in every folder's paths (the list's pop-up menu). Thin over TDataFolders.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QAction;
class QPushButton;

namespace vx::client {

class TDataFolders;
class TGridSearchBar;
class TMyDBGrid;

class Tfc_Dir : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_Dir(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_Dir() override;

    TDataFolders &Folders() { return *folders_; }

    TMyDBGrid *dbgrdFolders;
    TGridSearchBar *search;
    QPushButton *btnNew, *btnEdit, *btnDelete, *btbtExport, *btnImport;
    QAction *mnuAddBusFlder;

    void FormShow();
    void UpdateButtons();
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    // A given file skips the file dialogs.
    void btbtExportClick(QString fileName = QString());
    void btnImportClick(QString fileName = QString());
    void mnuAddBusFlderClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openDialog();

    TShellContext context_;
    std::unique_ptr<TDataFolders> folders_;
    bool shown_ = false;
};

} // namespace vx::client
