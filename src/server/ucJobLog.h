#pragma once
// TdcJobLog: one row of the per-template run log (table QV_T<code>_V<version>), written after
// every destination row a job inserts, updates or deletes while the engine setting QV_JOB_LOG is
// "ON". Rows go through the data module's batch writes, so they are committed with the
// destination rows they describe.
#include "server/BaseDataClass.h"

#include <QString>

namespace vx::server {

class Tdm_Main;

class TdcJobLog : public TdcBase {
public:
    TdcJobLog(Tdm_Main *pi_ldm_Main, double pi_iMainCode, double pi_iVerNum, bool pi_bQVJobLog);
    void SetJobRunSeq(double pi_iJobRunSeq);
    double JobRunSeq() const { return iJobRunSeq; }
    // Writes the row when the run log is on; a row the table refuses (a key longer than its
    // column) is written once more with every key cut to 100 characters.
    void InsertQVJobLog();
    void InsertQVJobLog_WithLongKeys();

    double iJobCode = 0, iCfgCode = 0, iTblCode = 0;
    QString sSrcKey1Value, sSrcKey2Value, sSrcKey3Value;
    QString sDestKey1Value, sDestKey2Value, sDestKey3Value;
    int iCount = 0;
    bool lbQVJobLog = false;
    Tdm_Main *ldm_Main = nullptr;
    QString sTableName;

private:
    void write(bool cutKeys, bool retryCut);
    double iJobRunSeq = 1;
};

} // namespace vx::server
