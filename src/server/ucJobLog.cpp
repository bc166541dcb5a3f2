/*
 * Writes run-log rows through the data module's repository batch. The constructor has the table
 * prepared, the caller fills the public fields, and both insert methods go through write, which
 * copies those fields into a closure for RepositoryWrite.
 */
#include "ucJobLog.h"

#include "common/ucJobRows.h"
#include "server/dmMain.h"

#include <cmath>

namespace vx::server {

TdcJobLog::TdcJobLog(Tdm_Main *pi_ldm_Main, double pi_iMainCode, double pi_iVerNum, bool pi_bQVJobLog)
    : lbQVJobLog(pi_bQVJobLog), ldm_Main(pi_ldm_Main)
{
    sTableName = JobLogTableName(pi_iMainCode, pi_iVerNum);
    ldm_Main->PrepareJobLog(sTableName);
}

// A run number of 0 is taken as 1, the same value the field starts with.
void TdcJobLog::SetJobRunSeq(double pi_iJobRunSeq) { iJobRunSeq = pi_iJobRunSeq == 0 ? 1 : pi_iJobRunSeq; }

void TdcJobLog::InsertQVJobLog()
{
    if (lbQVJobLog)
        write(false, true);
}

void TdcJobLog::InsertQVJobLog_WithLongKeys() { write(true, false); }

void TdcJobLog::write(bool cutKeys, bool retryCut)
{
    // The closure holds this copy and not the object, so refilling the fields for the next row
    // cannot alter a row already handed over.
    struct Row {
        qint64 job, run, cfg, tbl;
        QString keys[6];
        int count;
    } row{qint64(std::llround(iJobCode)), qint64(std::llround(iJobRunSeq)), qint64(std::llround(iCfgCode)),
          qint64(std::llround(iTblCode)),
          {sSrcKey1Value, sSrcKey2Value, sSrcKey3Value, sDestKey1Value, sDestKey2Value, sDestKey3Value},
          iCount};
    Tdm_Main *dm = ldm_Main;
    const auto insert = [dm](const Row &r, bool cut) {
        static const char16_t *names[6] = {u"sSrcKey1Value", u"sSrcKey2Value", u"sSrcKey3Value",
                                           u"sDestKey1Value", u"sDestKey2Value", u"sDestKey3Value"};
        SqlStatement &q = dm->qry_Job_Log();
        q.setValue(u"iJobCode", r.job);
        q.setValue(u"iJobRunSeq", r.run);
        q.setValue(u"iCfgCode", r.cfg);
        q.setValue(u"iTblCode", r.tbl);
        for (int i = 0; i < 6; ++i)
            q.setValue(QStringView(names[i]), cut ? r.keys[i].left(100) : r.keys[i]);
        q.setValue(u"iCount", r.count);
        q.exec();
    };
    dm->RepositoryWrite([insert, row, cutKeys, retryCut](DbConnection &conn) {
        if (!retryCut) {
            insert(row, cutKeys);
            return;
        }
        // Any exception from the first insert, not only one for an overlong key, leads to the cut
        // insert. A failure of that second insert leaves the closure.
        try {
            RunGuarded(conn, [&] { insert(row, cutKeys); });
        } catch (const std::exception &) {
            insert(row, true);
        }
    });
}

} // namespace vx::server
