// The small operations the record loops share: transactions of the job's connections, SQL
// Server identity insert, and the thread's message check where a suspend order arrives.
#include "server/ZREngineThd.h"

#include "platform/vxError.h"
#include "server/dmMain.h"
#include "server/ucApplication.h"

namespace vx::server {

void ZREngineThd::BeginDestTransaction()
{
    Tdm_Main &dm = *DataModule();
    if (dm.bTransactionControl && dm.HasDestination() && !dm.Destination().inTransaction())
        dm.Destination().beginTransaction();
}

void ZREngineThd::BeginSourceTransaction()
{
    Tdm_Main &dm = *DataModule();
    if (dm.bTransactionControl && dm.HasSource() && !dm.Source().inTransaction())
        dm.Source().beginTransaction();
}

void ZREngineThd::CommitAll()
{
    Tdm_Main &dm = *DataModule();
    if (dm.InBatch()) {
        dm.CommitBatch();
        return;
    }
    // Sources and destination first, the repository (resume point, counts) last.
    if (dm.HasSource() && dm.Source().inTransaction())
        dm.Source().commit();
    if (dm.HasDestination() && !dm.DestinationIsRepository() && dm.Destination().inTransaction())
        dm.Destination().commit();
    if (dm.Main().inTransaction())
        dm.Main().commit();
}

void ZREngineThd::SetIdentityInsert(const QString &pi_sOnOff)
{
    Tdm_Main &dm = *DataModule();
    if (dm.sDestDBType != QLatin1String("SQL Server") && dm.sDestDBType != QLatin1String("SQL Server Native"))
        return;
    if (!ctx.lstDestTbl)
        return;
    for (TbcImp_Dest_Tbl *t : *ctx.lstDestTbl)
        Application()->Set_SQLServerIdintity(t, pi_sOnOff);
}

void ZREngineThd::ProcessThreadMessages()
{
    TThreadMessageQueue::Message m;
    if (messages_.Take(m) && m.msg == WM_SUSPEND_JOB && m.wParam == WM_SUSPEND_JOB)
        throw EVxError(QStringLiteral("Suspended"));
    // Other messages have no window to go to here and are dropped. The termination flag goes
    // with every suspend order; looking at it too means a job never outlives a stop request.
    if (Terminated())
        throw EVxError(QStringLiteral("Suspended"));
}

} // namespace vx::server
