/*
 * Manages the Sys_Proc_Svr rows through one dataset whose current row is the server the actions
 * work on. ButtonState turns that row's status and lock flag into what may be done, and BeginEdit,
 * DeleteServer and LockServer consult it before acting. Adding and locking post through the
 * dataset, while deleting and assigning run SQL statements on the same connection, so DeleteServer
 * has to read the list again afterwards. Open has to come before the actions on a current row,
 * since a closed list counts as having no rows.
 */
#include "ucProcessingServers.h"

#include "ucAdminRows.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucTableRowWriter.h"
#include "common/ucDBRoutines.h"
#include "common/ucRepositoryRows.h"
#include "common/ucServerLiveness.h"
#include "common/vxSqlStatement.h"

#include <algorithm>

namespace vx::client {

namespace {

const QString kYes = QStringLiteral("Yes");

} // namespace

TProcessingServers::TProcessingServers(Tdm_main &dm) : dm_(dm), list_(std::make_unique<TQueryDataSet>(*dm.dbMain))
{
    list_->SetSQL(QStringLiteral("select * from Sys_Proc_Svr"));
    BindTableRowWriter(*list_, QStringLiteral("Sys_Proc_Svr"));
}

TProcessingServers::~TProcessingServers() = default;

void TProcessingServers::Open()
{
    // An open dataset is closed first so that the query runs again. The current row is not kept:
    // BeginEdit finds it again by name, DeleteServer by position.
    list_->Close();
    list_->Open();
}

TServerButtons TProcessingServers::ButtonState() const
{
    TServerButtons b;
    // Without a current row the defaults stand: every button off and the caption "Lock".
    if (!HasRows())
        return b;
    const QString status = list_->Text(QStringLiteral("sStatus"));
    // A server that stopped cleanly is as free to change as an idle one.
    b.edit = b.del = status == QLatin1String("Idle") || status == QLatin1String("Unregistered") ||
                     status == TServerLiveness::Stopped;
    b.lock = true;
    // Any value other than "Yes", an empty one included, counts as unlocked and offers "Lock".
    b.lockCaption = list_->Text(QStringLiteral("sLocked")) == kYes ? QStringLiteral("Unlock") : QStringLiteral("Lock");
    return b;
}

QString TProcessingServers::CurrentName() const
{
    return HasRows() ? list_->Text(QStringLiteral("sProcSvr")) : QString();
}

bool TProcessingServers::Locate(const QString &name)
{
    return LocateRow(*list_, QStringLiteral("sProcSvr"), name);
}

bool TProcessingServers::NewServer()
{
    QString name, answer;
    InputQueryBox(QStringLiteral("Add New Processing Server"), QStringLiteral("Processing Server Name"), name, answer,
                  130, 400);
    if (answer == QLatin1String("Cancel"))
        return false;
    return AddProcessingServer(name);
}

bool TProcessingServers::AddProcessingServer(const QString &name)
{
    // Tested before a code is drawn, so a name already taken uses up no sequence value and leaves
    // the list untouched.
    if (StatementHasRow(*dm_.dbMain, QStringLiteral("select * from Sys_Proc_Svr where sProcSvr =:sProcSvr"),
               QStringLiteral("sProcSvr"), name)) {
        DisplayErrorBox(QStringLiteral("Processing Server already exist!"));
        return false;
    }
    try {
        const double code = dm_.get_sequence(QStringLiteral("SEQ_ServerCode"));
        TQueryDataSet &ds = *list_;
        // Adding also works when the list was not opened before.
        if (!ds.Active())
            ds.Open();
        ds.Insert();
        // The sequence value arrives as a double; the key column is given a whole number.
        SetField(ds, "iServerCode", qint64(code));
        SetField(ds, "sStatus", QStringLiteral("Idle"));
        SetField(ds, "iThreads", 8);
        SetField(ds, "iFmPriority", 1);
        SetField(ds, "iToPriority", 10);
        // A new server takes no jobs until an administrator unlocks it.
        SetField(ds, "sLocked", kYes);
        SetField(ds, "iPollEvery", 10);
        SetField(ds, "sThreadsPriority", QStringLiteral("Normal"));
        SetField(ds, "sProcSvr", name);
        PostOrCancel(ds);
    } catch (const std::exception &e) {
        DisplayErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
    // Kept apart from the insert above: an error here is shown, yet the method still writes the
    // action log and answers true.
    try {
        AddBrokerRow(*dm_.dbMain, name);
    } catch (const std::exception &e) {
        // The server row stays: a job-manager row can be added by hand or the server removed.
        DisplayErrorBox(QString::fromUtf8(e.what()));
    }
    dm_.InsertActionLog(QStringLiteral("Add Processing Server"), name);
    return true;
}

bool TProcessingServers::BeginEdit()
{
    if (!ButtonState().edit)
        return false;
    // The row as stored now: a server may have changed it since the list was read.
    const QString name = CurrentName();
    Open();
    // Reopening loses the position, so the saved name is looked up again. The state is tested a
    // second time because the first test saw the row as last read: if it said "Idle" and the
    // stored status is now one that forbids editing, the edit is refused here.
    if (!Locate(name) || !ButtonState().edit)
        return false;
    list_->Edit();
    return true;
}

bool TProcessingServers::IsLinkedToTemplates(const QString &name)
{
    // Templates name their server in SCUSTFLD3, the column AssignToAllTemplates fills; one
    // matching row is enough to block a deletion.
    return StatementHasRow(*dm_.dbMain, QStringLiteral("select * from IMP_MAIN where SCUSTFLD3 =:sServerName "),
                  QStringLiteral("sServerName"), name);
}

bool TProcessingServers::DeleteServer()
{
    if (!ButtonState().del)
        return false;
    // Name and code are taken while the row is current: the deletes below bind them, and the log
    // still needs the name once the row is gone.
    const QString name = CurrentName();
    const QVariant code = list_->Value(QStringLiteral("iServerCode"));
    QString answer;
    AskWarningYesNo(dm_.Get_Message(14, QStringLiteral("Processing Server : ") + name), answer);
    if (answer != kYes)
        return false;
    if (IsLinkedToTemplates(name)) {
        DisplayErrorBox(QStringLiteral("Processing Server is linked to templates"));
        return false;
    }
    {
        // Only a "Master" row refuses here. A server without a job-manager row passes this test
        // and is stopped by the row count in the transaction.
        SqlStatement q(*dm_.dbMain);
        q.setSql(QStringLiteral("select * from Sys_Proc_Broker where sProcSvr =:sServerName "));
        q.setValue(u"sServerName", name);
        q.exec();
        if (q.next() && q.value(QStringLiteral("sBrokerType")).toString() == QLatin1String("Master")) {
            DisplayErrorBox(QStringLiteral("Job Manager linked to Processing Server is the master job manage"));
            return false;
        }
    }
    DbConnection &db = *dm_.dbMain;
    const bool deleted = db.inOwnTransaction([&] {
        SqlStatement brk(db);
        brk.setSql(QStringLiteral("delete from Sys_Proc_Broker where sProcSvr =:sServerName "));
        brk.setValue(u"sServerName", name);
        brk.exec();
        // Exactly one job-manager row must have gone before the server row is touched. With a
        // count of 0 or 2 the lambda answers false, the second delete does not run, and the method
        // ends without reopening the list or writing the log.
        if (brk.rowsAffected() != 1)
            return false;
        SqlStatement svr(db);
        svr.setSql(QStringLiteral("delete from Sys_Proc_Svr where iServerCode =:iServerCode"));
        svr.setValue(u"iServerCode", code);
        svr.exec();
        return true;
    });
    if (!deleted)
        return false;
    // The deletes went past the dataset, so the position is noted before the rows are read again.
    // std::max keeps the target from falling below 0: a RecNo of 5 gives 4, while 1 and 0 both
    // give 0.
    const int at = list_->RecNo();
    Open();
    list_->MoveTo(std::max(0, at - 1));
    dm_.InsertActionLog(QStringLiteral("Delete Processing Server"), name);
    return true;
}

bool TProcessingServers::LockServer()
{
    if (!HasRows())
        return false;
    // Inside a running transaction the change is refused before the user is asked anything.
    if (dm_.InTransaction()) {
        DisplayErrorBox(dm_.Get_Message(70));
        return false;
    }
    // The direction follows the caption, so the user gets what the button says: a row with sLocked
    // "Yes" shows "Unlock", lock is false, message 73 is asked and "No" is written.
    const bool lock = ButtonState().lockCaption == QLatin1String("Lock");
    QString answer;
    AskWarningYesNo(dm_.Get_Message(lock ? 72 : 73), answer);
    if (answer != kYes)
        return false;
    const QString name = CurrentName();
    list_->Edit();
    SetField(*list_, "sLocked", lock ? kYes : QStringLiteral("No"));
    PostOrCancel(*list_);
    if (lock)
        dm_.InsertActionLog(QStringLiteral("Lock"), QStringLiteral("Locked Processing Server ") + name);
    else
        dm_.InsertActionLog(QStringLiteral("Unlock"), QStringLiteral("Unlocked Processing Server ") + name);
    return true;
}

bool TProcessingServers::assignServer(const QString &question, const QString &sql, const QString &actionType)
{
    if (!HasRows() || ConfirmYesNo(question) != mrYes)
        return false;
    const QString name = CurrentName();
    SqlStatement q(*dm_.dbMain);
    q.setSql(sql);
    // Binding the name to every parameter found in the text lets one helper serve both updates:
    // the folder statement has SPROCSVR and SPROCSVR2, the template statement only SCUSTFLD3.
    for (const QString &param : q.paramNames())
        q.setValue(param, name);
    q.exec();
    dm_.InsertActionLog(actionType, name);
    return true;
}

bool TProcessingServers::AssignToAllFolders()
{
    // The where clause keeps folders that already name this server out of the update.
    return assignServer(QStringLiteral("Assign server to all data folders?"),
                        QStringLiteral("update Sys_Dir set SPROCSVR =:SPROCSVR where SPROCSVR <>:SPROCSVR2"),
                        QStringLiteral("Assign server tod data folders"));
}

bool TProcessingServers::AssignToAllTemplates()
{
    // Every template, as the question says, those without a pinned server included.
    return assignServer(QStringLiteral("Assign server to all templates?"),
                        QStringLiteral("update IMP_MAIN set SCUSTFLD3 =:SCUSTFLD3"),
                        QStringLiteral("Assign server to templates"));
}

} // namespace vx::client
