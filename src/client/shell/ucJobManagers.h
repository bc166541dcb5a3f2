#pragma once
// The job managers window's logic: the Sys_Proc_Broker rows with the master first, the state
// of its buttons, locking and unlocking the master, promoting another job manager to master,
// and a job manager's polling interval. Refused with message 70 while a template is open for
// editing; every change leaves an action-log row.
#include "client/common/ucQueryDataSet.h"

#include <memory>

namespace vx::client {

class Tdm_main;

struct TJobManagerButtons {
    bool promote = false;
    bool lock = false;
    bool pollingTime = false;
    QString lockCaption = QStringLiteral("Lock");
};

class TJobManagers {
public:
    explicit TJobManagers(Tdm_main &dm);
    ~TJobManagers();

    // "select * from Sys_Proc_Broker order by sBrokerType"; posted rows write their changed
    // columns by key.
    TQueryDataSet &List() const { return *list_; }
    // Opens or re-reads the list, keeping the current job manager where it is still listed.
    void Refresh();
    bool HasRows() const { return list_->Active() && !list_->IsEmpty() && !list_->Eof(); }
    TJobManagerButtons UpdateButtons() const;
    bool Locate(const QString &machine);

    // Lock or unlock the master row (the current one): asks, writes sLocked and sStatus.
    bool LockMaster();
    // Makes the current row the master: the former master takes its type, locked and "Idle",
    // in one transaction with the promoted row. True when written.
    bool Promote();
    // Asks for the current row's polling interval (5 to 300 seconds) and writes it.
    bool ChangePollingInterval();

    // The promotion's remembered values.
    QString sPrcoSvr;
    QString sBrokerType;

private:
    bool refusedWhileEditing();

    Tdm_main &dm_;
    std::unique_ptr<TQueryDataSet> list_;
};

} // namespace vx::client
