/*
 * Lets a user lock, promote and retime the job managers stored in Sys_Proc_Broker. The list's
 * current row is the state the methods share: UpdateButtons derives from it what is allowed, and
 * each changing method checks that again, refuses while a transaction is open, asks the user and
 * only then writes. Locking and promotion post through the dataset, the polling interval goes
 * through a statement of its own. The list has to be open first, as Refresh leaves it, since
 * without a current row UpdateButtons allows nothing.
 */
#include "ucJobManagers.h"

#include "ucAdminRows.h"

#include "client/common/ucPrompter.h"
#include "client/foundation/dmMain.h"
#include "client/foundation/ucTableRowWriter.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

const QString kYes = QStringLiteral("Yes");
const QString kMaster = QStringLiteral("Master");

// Edits the current row with the values and posts it; the row is given back on a failure.
void PostRow(TQueryDataSet &ds, const QString &type, const QString &locked, const QString &status)
{
    ds.Edit();
    // An empty type keeps the stored sBrokerType, so that LockMaster changes only sLocked and
    // sStatus.
    if (!type.isEmpty())
        SetField(ds, "sBrokerType", type);
    SetField(ds, "sLocked", locked);
    SetField(ds, "sStatus", status);
    PostOrCancel(ds);
}

} // namespace

// The list runs on dbMain, the connection on which Promote opens its transaction, so the rereads
// and posts made there belong to it.
TJobManagers::TJobManagers(Tdm_main &dm) : dm_(dm), list_(std::make_unique<TQueryDataSet>(*dm.dbMain))
{
    list_->SetSQL(QStringLiteral("select * from Sys_Proc_Broker order by sBrokerType"));
    BindTableRowWriter(*list_, QStringLiteral("Sys_Proc_Broker"));
}

TJobManagers::~TJobManagers() = default;

void TJobManagers::Refresh()
{
    // Taken before Close, since the machine name is what finds the row again after the reread.
    const QString current = HasRows() ? list_->Text(QStringLiteral("sProcSvr")) : QString();
    list_->Close();
    list_->Open();
    if (!current.isEmpty())
        Locate(current);
}

bool TJobManagers::Locate(const QString &machine)
{
    return LocateRow(*list_, QStringLiteral("sProcSvr"), machine);
}

TJobManagerButtons TJobManagers::UpdateButtons() const
{
    TJobManagerButtons b;
    if (!HasRows())
        return b;
    b.pollingTime = true;
    if (list_->Text(QStringLiteral("sBrokerType")) == kMaster) {
        b.lock = true;
        b.lockCaption = list_->Text(QStringLiteral("sLocked")) == kYes ? QStringLiteral("Unlock") : QStringLiteral("Lock");
    } else {
        b.promote = true;
    }
    return b;
}

bool TJobManagers::refusedWhileEditing()
{
    if (!dm_.InTransaction())
        return false;
    DisplayErrorBox(dm_.Get_Message(70));
    return true;
}

bool TJobManagers::LockMaster()
{
    // The button test comes first, so message 70 shows only where the action applies to the
    // current row.
    if (!UpdateButtons().lock || refusedWhileEditing())
        return false;
    const bool lock = list_->Text(QStringLiteral("sLocked")) != kYes;
    QString answer;
    AskWarningYesNo(dm_.Get_Message(lock ? 74 : 75), answer);
    if (answer != kYes)
        return false;
    const QString machine = list_->Text(QStringLiteral("sProcSvr"));
    if (lock) {
        PostRow(*list_, QString(), kYes, QStringLiteral("Idle"));
        dm_.InsertActionLog(QStringLiteral("Lock"), QStringLiteral("Locked Job Manager ") + machine);
    } else {
        PostRow(*list_, QString(), QStringLiteral("No"), QStringLiteral("Processing"));
        dm_.InsertActionLog(QStringLiteral("Unlock"), QStringLiteral("Unlocked Job Manager ") + machine);
    }
    return true;
}

bool TJobManagers::Promote()
{
    if (!UpdateButtons().promote || refusedWhileEditing())
        return false;
    QString answer;
    AskConfirmYesNo(dm_.Get_Message(76), answer);
    if (answer != kYes)
        return false;
    // Kept before the list is reread and walked, which moves the current row; the steps below and
    // the log entry need both values.
    sPrcoSvr = list_->Text(QStringLiteral("sProcSvr"));
    sBrokerType = list_->Text(QStringLiteral("sBrokerType"));
    // The two rows swap their types together: a job manager never sees two masters or none.
    // The promoted row is found by its machine, as two rows may carry the same type.
    try {
        dm_.dbMain->inOwnTransaction([&] {
            // The list may be older than another window's promotion: the rows are locked, so
            // that promotions queue, and read again, so that the masters demoted are the ones
            // stored now.
            dm_.dbMain->exec(QStringLiteral("update Sys_Proc_Broker set iOrder = iOrder"));
            Refresh();
            // With A as Master and B of type T, promoting B turns A into T, locked and Idle, and
            // then B into Master, unlocked and Processing. If B is already Master by now, the
            // machine test keeps it from being demoted.
            for (list_->First(); !list_->Eof(); list_->Next()) {
                if (list_->Text(QStringLiteral("sBrokerType")) == kMaster
                    && list_->Text(QStringLiteral("sProcSvr")) != sPrcoSvr)
                    PostRow(*list_, sBrokerType, kYes, QStringLiteral("Idle"));
            }
            // The row may have gone since the list was shown; raising inside the transaction keeps
            // the demotions above from standing without a new master.
            if (!Locate(sPrcoSvr))
                throw EVxError(QStringLiteral("Job Manager ") + sPrcoSvr + QStringLiteral(" not found"));
            PostRow(*list_, kMaster, QStringLiteral("No"), QStringLiteral("Processing"));
        });
    } catch (...) {
        // The dataset may still show posted values that the failed transaction did not keep.
        Refresh();
        throw;
    }
    Refresh();
    dm_.InsertActionLog(QStringLiteral("Promote"), QStringLiteral("Job Manager \"") + sPrcoSvr + QStringLiteral("\" [")
                                                       + sBrokerType + QStringLiteral("] to master "));
    return true;
}

bool TJobManagers::ChangePollingInterval()
{
    if (!UpdateButtons().pollingTime || refusedWhileEditing())
        return false;
    const QString machine = list_->Text(QStringLiteral("sProcSvr"));
    QString value = list_->Text(QStringLiteral("iPollEvery"));
    QString answer;
    InputQueryBox(QStringLiteral("Job Manager On ") + machine, QStringLiteral("New Polling Interval (Sec)"), value,
                  answer, 130, 400);
    if (answer == QLatin1String("Cancel"))
        return false;
    // Text that is no whole number, such as "30s" or an empty entry, raises an error, while a
    // number out of range gets a message box and a false return. Blanks around the number are
    // allowed.
    bool ok = false;
    const int seconds = value.trimmed().toInt(&ok);
    if (!ok)
        throw EVxError("'" + value + "' is not a valid integer value");
    // 4, 0 and negative numbers stop here, so 5 is the lowest accepted; the next test lets 300
    // pass and stops 301.
    if (seconds <= 4) {
        DisplayErrorBox(dm_.Get_Message(82));
        return false;
    }
    if (seconds >= 301) {
        DisplayErrorBox(dm_.Get_Message(83));
        return false;
    }
    // Written past the dataset, so the list shows the new interval only after the Refresh below.
    SqlStatement q(*dm_.dbMain);
    q.setSql(QStringLiteral("update Sys_Proc_Broker set iPollEvery=:iPollEvery where sProcSvr =:sProcSvr"));
    q.setValue(u"iPollEvery", seconds);
    q.setValue(u"sProcSvr", machine);
    q.exec();
    Refresh();
    dm_.InsertActionLog(QStringLiteral("Change Polling Interval"),
                        QStringLiteral("Job Manager ") + machine + QStringLiteral(" polling interval ") + value.trimmed());
    return true;
}

} // namespace vx::client
