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
    const qint64 job = qint64(std::llround(doJobResumeInfo->iJobCode));
    const int run = doJobResumeInfo->iJobRunSeq;
    // The columns hold 100 characters (the message 1024): longer values are cut rather than
    // losing the whole row.
    const QString values[8] = {pi_sTableName.left(100), pi_sAction.left(20), pi_sKey1_Name.left(100),
                               pi_sKey2_Name.left(100), pi_sKey3_Name.left(100), pi_sKey1_Val.left(100),
                               pi_sKey2_Val.left(100),  pi_sKey3_Val.left(100)};
    const QString error = pi_sError.left(1000);
    ldm_Main->RepositoryLogWrite([=](DbConnection &conn) {
        SqlStatement q(conn);
        q.setSql("Insert into Sys_DB_Rejected (iJobCode,iJobRunSeq,sTableName,sAction,sKey1_Name,sKey2_Name,"
                 "sKey3_Name,\nsKey1_Val,sKey2_Val,sKey3_Val,sError ) \nValues(:iJobCode,:iJobRunSeq,:sTableName,"
                 ":sAction,:sKey1_Name,:sKey2_Name,:sKey3_Name,\n:sKey1_Val,:sKey2_Val,:sKey3_Val,:sError ) ");
        q.setValue(u"iJobCode", job);
        q.setValue(u"iJobRunSeq", run);
        static const char16_t *names[8] = {u"sTableName", u"sAction",   u"sKey1_Name", u"sKey2_Name",
                                           u"sKey3_Name", u"sKey1_Val", u"sKey2_Val",  u"sKey3_Val"};
        for (int i = 0; i < 8; ++i)
            q.setValue(QStringView(names[i]), values[i]);
        q.setValue(u"sError", error);
        q.exec();
    });
    iDBRejCnt += 1;
    if (iDBRejCnt >= iMaxLogErrors) {
        ldm_Main->KeepLogWritesOfFailedBatch();
        throw EVxError("Maximum number of database errors has been reached");
    }
}

} // namespace vx::server
