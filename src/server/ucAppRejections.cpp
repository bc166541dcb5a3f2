// TucApplication: the rejection log (Sys_Rejected) and the database-error log (Sys_DB_Rejected),
// both capped per run.
#include "ucApplication.h"

#include "platform/vxError.h"
#include "server/dmMain.h"

#include <cmath>

namespace vx::server {

void WriteRejectedRow(DbConnection &conn, const TRejectedRow &r)
{
    SqlStatement q(conn);
    q.setSql("Insert into Sys_Rejected (iJobCode,iJobRunSeq,iRuleCode,iFrom,sParam1,sParam2,sParam3,skey1,skey2,"
             "skey3,MapExc)\nValues(:iJobCode,:iJobRunSeq,:iRuleCode,:iFrom,:sParam1,:sParam2,:sParam3,:skey1,"
             ":skey2,:skey3,:MapExc)");
    BindRejectedValues(q, r);
    q.exec();
}

void WriteDBRejectedRow(DbConnection &conn, const TDBRejectedRow &r)
{
    SqlStatement q(conn);
    q.setSql("Insert into Sys_DB_Rejected (iJobCode,iJobRunSeq,sTableName,sAction,sKey1_Name,sKey2_Name,"
             "sKey3_Name,\nsKey1_Val,sKey2_Val,sKey3_Val,sError ) \nValues(:iJobCode,:iJobRunSeq,:sTableName,"
             ":sAction,:sKey1_Name,:sKey2_Name,:sKey3_Name,\n:sKey1_Val,:sKey2_Val,:sKey3_Val,:sError ) ");
    BindDBRejectedValues(q, r);
    q.exec();
}

void TucApplication::Log_Bus_Err(TdcRejected *r, bool pi_bIncCnt)
{
    TRejectedRow row;
    row.iJobCode = qint64(std::llround(r->iJobCode));
    row.iRuleCode = qint64(std::llround(r->iRuleCode));
    row.iJobRunSeq = iJobRunSeq;
    row.iFrom = r->iFrom;
    row.sParam1 = r->sParam1.left(50);
    row.sParam2 = r->sParam2.left(50);
    row.sParam3 = r->sParam3.left(50);
    row.sKey1 = r->sKey1.left(50);
    row.sKey2 = r->sKey2.left(50);
    row.sKey3 = r->sKey3.left(50);
    row.MapExc = r->MapExc;
    // A resumed run meets again the rows that a stop left in the log beyond its resume point.
    if (!ldm_Main->LogAhead().Met(TLogKind::Rejected))
        ldm_Main->RepositoryRejectedWrite(row);
    if (pi_bIncCnt)
        iCurrRejCnt += 1;
    if (iCurrRejCnt >= iMaxLogErrors) {
        // Rows of earlier records still being written are settled first: an error of theirs came
        // before this rejection and ends the job in its place.
        ldm_Main->FinishBulkWrites();
        ldm_Main->KeepLogWritesOfFailedBatch();
        throw EVxError("[Business-Rules]:Maximum number of business validation rules has been reached");
    }
}

void TucApplication::Insert_On_DB_Error(const QString &pi_sTableName, const QString &pi_sAction,
                                        const QString &pi_sKey1_Name, const QString &pi_sKey2_Name,
                                        const QString &pi_sKey3_Name, const QString &pi_sKey1_Val,
                                        const QString &pi_sKey2_Val, const QString &pi_sKey3_Val,
                                        const QString &pi_sError)
{
    if (pi_sError.contains("[Business-Rules]"))
        throw EVxError(pi_sError);
    TDBRejectedRow row;
    row.iJobCode = qint64(std::llround(doJobResumeInfo->iJobCode));
    row.iJobRunSeq = doJobResumeInfo->iJobRunSeq;
    // The columns hold 100 characters (the message 1024): longer values are cut rather than
    // losing the whole row.
    row.sTableName = pi_sTableName.left(100);
    row.sAction = pi_sAction.left(20);
    row.sKey1_Name = pi_sKey1_Name.left(100);
    row.sKey2_Name = pi_sKey2_Name.left(100);
    row.sKey3_Name = pi_sKey3_Name.left(100);
    row.sKey1_Val = pi_sKey1_Val.left(100);
    row.sKey2_Val = pi_sKey2_Val.left(100);
    row.sKey3_Val = pi_sKey3_Val.left(100);
    row.sError = pi_sError.left(1000);
    if (!ldm_Main->LogAhead().Met(TLogKind::DBRejected))
        ldm_Main->RepositoryDBRejectedWrite(row);
    iDBRejCnt += 1;
    if (iDBRejCnt >= iMaxLogErrors) {
        ldm_Main->KeepLogWritesOfFailedBatch();
        throw EVxError("Maximum number of database errors has been reached");
    }
}

} // namespace vx::server
