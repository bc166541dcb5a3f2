#pragma once
// The processing servers window's logic: the Sys_Proc_Svr rows as a list, the state of its
// buttons, adding a server together with its job-manager row, locking and unlocking, deleting,
// and pinning the current server on every data folder or template. Boxes go through the
// prompter, catalogue texts come from the data module, every change leaves an action-log row.
#include "client/common/ucQueryDataSet.h"

#include <memory>

namespace vx::client {

class Tdm_main;

struct TServerButtons {
    bool edit = false;
    bool del = false;
    bool lock = false;
    QString lockCaption = QStringLiteral("Lock");
};

class TProcessingServers {
public:
    explicit TProcessingServers(Tdm_main &dm);
    ~TProcessingServers();

    // "select * from Sys_Proc_Svr"; a posted row writes its changed columns by key.
    TQueryDataSet &List() const { return *list_; }
    void Open();
    bool HasRows() const { return list_->Active() && !list_->IsEmpty() && !list_->Eof(); }
    // Edit and Delete only on a server that is not processing; the lock caption by the row.
    TServerButtons ButtonState() const;
    QString CurrentName() const;
    // Moves the list to the server of that name; false when it is not listed.
    bool Locate(const QString &name);

    // New: asks for the name; false when the prompt was cancelled or nothing was added.
    bool NewServer();
    // Adds the server row (locked, 8 jobs, priorities 1 to 10, 10 seconds, "Normal"), then its
    // job-manager row. A failure shows its own text; the server row stays when only the
    // job-manager row failed. True when the server row was added.
    bool AddProcessingServer(const QString &name);
    // Re-reads the list so that the current row is as stored now and puts it in edit state;
    // false while Edit is disabled.
    bool BeginEdit();
    // Asks, refuses a server pinned by a template or whose job manager is the master, and
    // deletes the job-manager row and the server row in one transaction; a server without a
    // job-manager row stays, without a message. True when deleted.
    bool DeleteServer();
    bool IsLinkedToTemplates(const QString &name);
    // Lock or Unlock by the button's caption: asks, writes sLocked alone. True when written.
    bool LockServer();
    // The pop-up menu's pinning; each asks first. True when written.
    bool AssignToAllFolders();
    bool AssignToAllTemplates();

private:
    // Asks, then runs the update with the current server's name in each of its parameters.
    bool assignServer(const QString &question, const QString &sql, const QString &actionType);

    Tdm_main &dm_;
    std::unique_ptr<TQueryDataSet> list_;
};

} // namespace vx::client
