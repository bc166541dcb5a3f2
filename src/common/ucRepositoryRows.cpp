/*
 * Writes repository rows whose content or existence depends on what is already stored. The broker
 * row needs reads before its insert, so a row lock, two queries and the insert share one
 * transaction. The engine setting leaves the test for an existing row to a single statement that
 * the dialect builds.
 */
#include "common/ucRepositoryRows.h"

#include "common/vxSqlStatement.h"

namespace vx {

namespace {

// Gives the first column of the first row as an integer, or 0 when the select yields no row.
qint64 scalar(DbConnection &db, const QString &sql)
{
    SqlStatement q(db);
    q.setSql(sql);
    q.exec();
    return q.next() ? qint64(q.numberValue(0)) : 0;
}

} // namespace

void AddBrokerRow(DbConnection &db, const QString &machineName)
{
    db.inOwnTransaction([&] {
        // Registrations queue on the counter row that also numbers the servers; SQLite's write
        // transaction serialises them already.
        SqlStatement lock(db);
        // Setting the column to itself leaves the numbering unchanged but still takes the row's
        // write lock. It has to run before the reads below, or two registrations could both count
        // zero brokers.
        lock.setSql(QStringLiteral("update Sequences set sequence_id = sequence_id where SEQUENCE_NAME = :SEQUENCE_NAME"));
        lock.setValue(u"SEQUENCE_NAME", QStringLiteral("SEQ_ServerCode"));
        lock.exec();

        qint64 maxOrder = 0;
        db.tryGuarded([&] { maxOrder = scalar(db, QStringLiteral("select max(iOrder) as max_cnt from Sys_Proc_Broker")); });
        // The role follows from the row count, not from the highest order. With one broker of
        // order 1 stored, the new row gets order 2 and becomes "Slave2"; with no rows and maxOrder
        // at 0 it gets order 1 and becomes "Master".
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
        brk.setValue(u"sBrokerType",
                     hadBrokers ? QStringLiteral("Slave") + QString::number(order) : QStringLiteral("Master"));
        brk.exec();
    });
}

void InsertEngineSettingIfAbsent(DbConnection &db, const QString &name, const QString &value,
                                 const QString &description)
{
    SqlStatement ins(db);
    // The name is passed apart from the other two columns because it is the key that decides
    // whether the row is absent.
    ins.setSql(db.dialect().insertIfAbsentSql(QStringLiteral("SYS_ENG_CFG"), {QStringLiteral("sParamName")},
                                              {QStringLiteral("sParamValue"), QStringLiteral("sParamDesc")}));
    ins.setValue(u"sParamName", name);
    ins.setValue(u"sParamValue", value);
    ins.setValue(u"sParamDesc", description);
    db.inOwnTransaction([&] { ins.exec(); });
}

} // namespace vx
