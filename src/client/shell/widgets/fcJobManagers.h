#pragma once
// The job managers window: the Sys_Proc_Broker list with Promote, Lock, Polling Interval and
// Refresh. Thin over TJobManagers.
#include "ShellContext.h"
#include "client/common/widgets/fcbase.h"
#include "client/shell/ucJobManagers.h"

class QPushButton;

namespace vx::client {

class TMyDBGrid;

class Tfc_JobManagers : public Tfc_base {
    Q_OBJECT
public:
    explicit Tfc_JobManagers(const TShellContext &context, QWidget *parent = nullptr);
    ~Tfc_JobManagers() override;

    TJobManagers &Managers() { return managers_; }

    TMyDBGrid *dbgManagers;
    QPushButton *btnPromote, *btnLock, *btnPollingtime;
    QPushButton *BitBtn1;   // "Refresh"
    QPushButton *btnClose;  // the base form's Close button

    void UpdateButtons();

private:
    // Runs a button's command, showing its error, and updates the buttons.
    void guarded(const std::function<void()> &command);
    void showColumns();

    TJobManagers managers_;
};

} // namespace vx::client
