/*
 * Checks a job's priority, wait time and server choice and puts the accepted values into the main
 * window's submission state. Apply stops at the first refusal and returns its text with the
 * control to focus. The affinity functions convert between text and a 32-character CPU mask,
 * falling back to a mask without CPUs.
 */
#include "ucJobPriority.h"

#include "client/foundation/dmMain.h"
#include "client/shell/ucJobAffinity.h"
#include "common/vxSqlStatement.h"

namespace vx::client {

TAffinity NoAffinity()
{
    TAffinity a;
    a.fill(u'0');
    return a;
}

TAffinity AffinityFromText(const QString &text)
{
    TAffinity a = NoAffinity();
    if (text.size() != int(a.size()))
        return a;
    // Any character other than '1' is stored as '0', so the mask holds just these two.
    for (int i = 0; i < text.size(); ++i)
        a[size_t(i)] = text[i] == u'1' ? u'1' : u'0';
    return a;
}

QString AffinityText(const TAffinity &affinity) { return QString(affinity.data(), int(affinity.size())); }

bool CpuSet(const TAffinity &affinity, int cpu) { return TJobAffinity::IsSet(AffinityText(affinity), cpu); }

// The cpu must lie in 0 to 31, as it is turned straight into an index: CPU 0 is index 31 and CPU 3
// is index 28.
void SetCpu(TAffinity &affinity, int cpu, bool on) { affinity[size_t(31 - cpu)] = on ? u'1' : u'0'; }

TAffinity LoadServerAffinity(DbConnection &db, const QString &sProcServer)
{
    SqlStatement q(db);
    q.setSql("select * from Sys_Proc_Svr where sProcSvr=:sProcSvr");
    q.setValue(u"sProcSvr", sProcServer);
    q.exec();
    if (!q.next())
        return NoAffinity();
    return AffinityFromText(q.value(q.columnIndex(QStringLiteral("sProcessAffinity"))).toString());
}

bool IsPriorityServed(DbConnection &db, int priority, const QString &sProcServer)
{
    SqlStatement q(db);
    q.setSql("select * from Sys_Proc_Svr ");
    q.exec();
    // A blank server name accepts any row whose range fits: priority 5 is served by a row from 3
    // to 7, both ends included.
    const bool anyServer = sProcServer.trimmed().isEmpty();
    while (q.next()) {
        if (q.numberValue(QStringLiteral("iToPriority")) >= priority &&
            priority >= q.numberValue(QStringLiteral("iFmPriority")) &&
            (anyServer || q.value(q.columnIndex(QStringLiteral("sProcSvr"))).toString() == sProcServer))
            return true;
    }
    return false;
}

void TJobPriority::Opening()
{
    state_.sRunType = QStringLiteral("Once");
    state_.bInvokeNextJobWait = false;
}

std::optional<TPriorityRefusal> TJobPriority::Apply(const TPriorityEntry &entry, const QString &sProcServer)
{
    // Written before the checks, so a refused OK changes it too; the wait time below is likewise
    // kept when the priority is refused.
    state_.bInvokeNextJobWait = entry.waitForParallel;
    if (entry.priorityText.isEmpty())
        return TPriorityRefusal{dm_.Get_Message(6, QStringLiteral("Job Priority")), QStringLiteral("cmbJobPrty")};
    bool ok = false;
    const int wait = entry.waitTimeText.trimmed().toInt(&ok);
    if (!ok)
        return TPriorityRefusal{"\"" + entry.waitTimeText + "\" is Invalid maximum wait time",
                                QStringLiteral("edtwaittime")};
    state_.iMaxWaitTimeForNextJob = wait;
    const int priority = entry.priorityText.toInt();
    if (!IsPriorityServed(*dm_.dbMain, priority, sProcServer))
        return TPriorityRefusal{dm_.Get_Message(39), QStringLiteral("cmbJobPrty")};
    state_.iJobType = entry.jobType;
    state_.iPriority = priority;
    state_.sJobProcPriority = entry.performance;
    state_.JobAffinity = entry.affinity;
    return std::nullopt;
}

} // namespace vx::client
