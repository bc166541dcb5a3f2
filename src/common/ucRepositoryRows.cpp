#include "common/ucRepositoryRows.h"

#include "common/vxSqlStatement.h"

namespace vx {

namespace {

qint64 scalar(DbConnection &db, const QString &sql)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.exec();
    return q.next() ? qint64(q.numberValue(0)) : 0;
}

} // namespace

void InsertBrokerRow(DbConnection &db, const QString &machineName)
{
    qint64 maxOrder = 0;
    db.tryGuarded([&] { maxOrder = scalar(db, QStringLiteral("select max(iOrder) as max_cnt from Sys_Proc_Broker")); });
    const bool hadBrokers = scalar(db, QStringLiteral("select count(*) from Sys_Proc_Broker")) > 0;
    const qint64 order = maxOrder + 1;

    SqlStatement brk(db);
    brk.setSql(QStringLiteral("insert into Sys_Proc_Broker (sProcSvr, iPollEvery, iOrder, sLocked, sStatus, sBrokerType) "
                              "values (:sProcSvr, :iPollEvery, :iOrder, :sLocked, :sStatus, :sBrokerType)"));
    brk.setValue(u"sProcSvr", machineName);
    brk.setValue(u"iPollEvery", 10);
    brk.setValue(u"iOrder", order);
    brk.setValue(u"sLocked", hadBrokers ? QStringLiteral("Yes") : QStringLiteral("No"));
    brk.setValue(u"sStatus", hadBrokers ? QStringLiteral("Idle") : QStringLiteral("Processing"));
    brk.setValue(u"sBrokerType", hadBrokers ? QStringLiteral("Slave") + QString::number(order) : QStringLiteral("Master"));
    brk.exec();
}

} // namespace vx
