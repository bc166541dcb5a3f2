#include "ucJobRows.h"

#include "ucDBRoutines.h"
#include "ucStoredValues.h"

#include <QStringList>
#include <cmath>
#include <vector>

namespace vx {

namespace {

qint64 WholeNumber(const QVariant &value)
{
    const QString text = SqlValueText(value).trimmed();
    return text.isEmpty() ? 0 : std::llround(text.toDouble());
}

} // namespace

QString JobLogTableName(double mainCode, double verNum)
{
    return "QV_T" + SqlValueText(mainCode) + "_V" + SqlValueText(verNum);
}

void CopyJobToJournal(DbConnection &db, qint64 jobCode)
{
    static const QStringList columns{
        "iJobCode", "iJobRunSeq", "iMainCode", "iVerNum", "iRegionCode", "sJobType", "sSubmitedBy", "dtSubmited",
        "sProcSvr", "iPriority", "dtProcStarted", "dtProcCompleted", "iSrcRejCnt", "iSrcAccCnt", "iDestRejCnt",
        "iDestAccCnt", "sStatus", "iCallerJobCode", "iOrigJobCode", "iLocked", "sJobsList", "iRecurrence",
        "dtActivateDate", "dtTermDate", "dtNextRunAt", "sRunType", "sRunMonth", "iRunMonthDay", "sRunWeekDay",
        "iRunHour", "iRunMin", "iRunEveryHr", "iRunEveryMin", "iJobType", "sJobAffinity", "sThreadsPriority"};
    SqlStatement q(db);
    q.setSql("select * from Sys_Jobs_Que where iJobCode=:iJobCode");
    q.setValue(u"iJobCode", jobCode);
    q.exec();
    if (!q.next())
        return;
    QStringList params;
    for (const QString &c : columns)
        params << ":" + c;
    SqlStatement ins(db);
    ins.setSql("Insert into Sys_Jobs_Jnl (" + columns.join(',') + ")\nValues(" + params.join(',') + ")");
    for (const QString &c : columns) {
        const int i = q.columnIndex(c);
        if (c == QLatin1String("iJobCode")) {
            // The one 19-digit column: the code asked for, since a driver may read a numeric
            // column as a double and round a code above 2^53.
            ins.setValue(c, jobCode);
        } else if (c.startsWith('i')) {
            ins.setValue(c, WholeNumber(q.value(i)));
        } else if (c.startsWith("dt")) {
            WallClock w = q.wallClockValue(i);
            if (w.isNull())
                w = {QDate(1899, 12, 30), QTime(0, 0)};
            ins.setWallClock(c, w);
        } else {
            ins.setValue(c, SqlValueText(q.value(i)));
        }
    }
    q.close();
    ins.exec();
}

void RequestJobSuspension(DbConnection &db, qint64 jobCode, const QString &requestedBy, const WallClock &requestedAt)
{
    SqlStatement q(db);
    q.setSql("select iExecuted from Sys_Suspend_Job where iJobCode = :iJobCode");
    q.setValue(u"iJobCode", jobCode);
    q.exec();
    const bool exists = q.next();
    const qint64 executed = exists ? std::llround(q.numberValue(QStringLiteral("iExecuted"))) : 0;
    q.close();
    if (exists && executed != 1)
        return;
    SqlStatement w(db);
    // The update renews only a carried-out request, so a second requester racing this one
    // cannot reset a request the server is about to carry out.
    if (exists)
        w.setSql("update Sys_Suspend_Job set sSubmitedBy = :sSubmitedBy, dtSubmited = :dtSubmited, iExecuted = 0 "
                 "where iJobCode = :iJobCode and iExecuted = 1");
    else
        w.setSql("insert into Sys_Suspend_Job (iJobCode, sSubmitedBy, dtSubmited, iExecuted) "
                 "values (:iJobCode, :sSubmitedBy, :dtSubmited, 0)");
    w.setValue(u"iJobCode", jobCode);
    w.setValue(u"sSubmitedBy", requestedBy);
    w.setWallClock(u"dtSubmited", requestedAt);
    w.exec();
}

qint64 SubmitJob(DbConnection &db, const TJobSubmission &job)
{
    struct CfgRow {
        QVariant cfgCode, currentCounter, lastValue;
    };
    std::vector<CfgRow> cfgRows;
    SqlStatement cfg(db);
    cfg.setSql("Select * from IMP_CFG\nwhere IMAINCODE  = :IMAINCODE and IVERNUM  = :IVERNUM order by ICFGSEQ ");
    cfg.setValue(u"IMAINCODE", job.iMainCode);
    cfg.setValue(u"IVERNUM", job.iVerNum);
    cfg.exec();
    while (cfg.next())
        cfgRows.push_back({cfg.value(QStringLiteral("iCfgCode")), cfg.value(QStringLiteral("iCurrentCounter")),
                           cfg.value(QStringLiteral("sIncFieldLastValue"))});
    cfg.close();

    // The code is drawn in its own short transaction, so that concurrent submissions wait on
    // the counter only for a moment.
    const qint64 jobCode = DrawCounterValue(db, QStringLiteral("Sequences"), QStringLiteral("SEQ_JobCode"));
    db.inOwnTransaction([&] {
        SqlStatement jnl(db);
        jnl.setSql("insert into SYS_CFG_JNL\n"
                   "(IJOBCODE, ICFGCODE, ICURRENTCOUNTER, IINCFLDVISABLE, SINCFIELDLASTVALUE,\n"
                   "SPARAMLISTVALUE, SMININCFIELDVALUE, SMAXINCFIELDVALUE) \n"
                   "Values (:IJOBCODE, :ICFGCODE, :ICURRENTCOUNTER, :IINCFLDVISABLE, :SINCFIELDLASTVALUE,\n"
                   ":SPARAMLISTVALUE, :SMININCFIELDVALUE, :SMAXINCFIELDVALUE) ");
        for (const CfgRow &r : cfgRows) {
            jnl.setValue(u"IJOBCODE", jobCode);
            jnl.setValue(u"ICFGCODE", r.cfgCode);
            jnl.setValue(u"ICURRENTCOUNTER", r.currentCounter);
            jnl.setValue(u"IINCFLDVISABLE", 1);
            jnl.setValue(u"SINCFIELDLASTVALUE", r.lastValue);
            jnl.setValue(u"SPARAMLISTVALUE", QString(""));
            jnl.setValue(u"SMININCFIELDVALUE", r.lastValue);
            jnl.setValue(u"SMAXINCFIELDVALUE", QString(""));
            jnl.exec();
        }
        SqlStatement que(db);
        que.setSql("insert into Sys_Jobs_Que \n"
                   "(iJobCode,IMAINCODE,IVERNUM,sJobType,iJobType,iPriority,sSubmitedBy,dtActivateDate,dtTermDate,"
                   "SJOBAFFINITY,\nSTHREADSPRIORITY,sRunType,dtNextRunAt,iLocked,sStatus,SJOBSLIST)\n"
                   "Values (:iJobCode,:IMAINCODE,:IVERNUM,:sJobType,:iJobType,:iPriority,:sSubmitedBy,"
                   ":dtActivateDate,:dtTermDate,:SJOBAFFINITY,\n"
                   ":STHREADSPRIORITY,:sRunType,:dtNextRunAt,:iLocked,:sStatus,:SJOBSLIST)");
        que.setValue(u"iJobCode", jobCode);
        que.setValue(u"IMAINCODE", job.iMainCode);
        que.setValue(u"IVERNUM", job.iVerNum);
        que.setValue(u"sJobType", job.sJobType);
        que.setValue(u"iJobType", job.iJobType);
        que.setValue(u"iPriority", job.iPriority);
        que.setValue(u"sSubmitedBy", job.sSubmitedBy);
        que.setWallClock(u"dtActivateDate", job.dtActivateDate);
        que.setWallClock(u"dtTermDate", job.dtTermDate);
        que.setValue(u"SJOBAFFINITY", job.sJobAffinity);
        que.setValue(u"STHREADSPRIORITY", job.sThreadsPriority);
        que.setValue(u"sRunType", job.sRunType);
        que.setWallClock(u"dtNextRunAt", job.dtNextRunAt);
        que.setValue(u"iLocked", job.iLocked);
        que.setValue(u"sStatus", job.sStatus);
        que.setValue(u"SJOBSLIST", QString::number(jobCode));
        que.exec();
    });
    return jobCode;
}

} // namespace vx
