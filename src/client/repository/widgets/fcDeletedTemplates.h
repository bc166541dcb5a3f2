#pragma once
// "Template Recycle Bin": the deleted versions the user may see, restored or deleted for good
// one at a time or all at once, and exported. Thin over TRecycleBin.
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/ShellContext.h"

#include <memory>

class QPushButton;

namespace vx::client {

class TGridSearchBar;
class TMainWindowTemplates;
class TMyDBGrid;
class TRecycleBin;
class TUserRights;

class Tfc_DeletedTemplates : public Tfc_base {
    Q_OBJECT
public:
    // `main` may be null: the main window of the context is used then.
    explicit Tfc_DeletedTemplates(const TShellContext &context, QWidget *parent = nullptr,
                                  TMainWindowTemplates *main = nullptr);
    ~Tfc_DeletedTemplates() override;

    TRecycleBin &Bin() { return *bin_; }

    TMyDBGrid *dbgTemplates;
    TGridSearchBar *searchBar;
    QPushButton *btRestore, *btDelete, *btnDeleteAll, *btnExport;

    void FormShow();
    void btRestoreClick();
    void btDeleteClick();
    void btnDeleteAllClick();
    // fileName empty: the save dialog asks.
    void btnExportClick(const QString &fileName = QString());

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showColumns();
    void updateButtons();
    void guarded(const std::function<void()> &command);

    TShellContext context_;
    std::unique_ptr<TMainWindowTemplates> ownMain_;
    std::unique_ptr<TUserRights> ownRights_;
    std::unique_ptr<TRecycleBin> bin_;
    bool shown_ = false;
};

} // namespace vx::client
