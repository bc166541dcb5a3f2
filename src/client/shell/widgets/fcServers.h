#pragma once
// The processing servers window: the Sys_Proc_Svr list with New, Edit, Delete, Lock and the
// pinning menu, and the doors to the job managers, the engine parameters and the server's
// e-mail settings. Thin over TProcessingServers.
#include "ShellContext.h"
#include "client/common/widgets/fcbase.h"
#include "client/shell/ucProcessingServers.h"

class QMenu;
class QPushButton;

namespace vx::client {

class TMyDBGrid;

class Tfc_Servers : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_Servers(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_Servers() override;

    TProcessingServers &Servers() { return servers_; }

    TMyDBGrid *dbgServers;
    QPushButton *btnEdit, *btnNew, *btnDelete, *btnLock;
    QPushButton *BitBtn1;  // "Job Managers"
    QPushButton *Button1;  // "Parameters"
    QPushButton *Button2;  // "Email"
    QMenu *popServers;
    QAction *mnuAssignFolders, *mnuAssignTemplates;

    void UpdateButtons();
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnLockClick();
    void BitBtn1Click();
    void Button1Click();
    void Button2Click();

private:
    // Runs a button's command, showing its error, and updates the buttons.
    void guarded(const std::function<void()> &command);
    void showColumns();

    TShellContext context_;
    TProcessingServers servers_;
};

} // namespace vx::client
