#pragma once
// Key sequences in rules: getnextsequence(, getcurrentsequence(, getnextcombsequence(,
// getcurrentcombsequence( and setsequence( draw from the named counters of the repository
// through the engine's counter list (TEngineTables::Sequences) and connection.
#include <QString>
#include <cstdint>

namespace vx {
class SqlDialect;
class TExprRun;
class TFunctionTable;

// A job's check-point keeps the names of the counters its rules draw from
// (SysResumeJobsSeq.sSequenceName): 100 characters, as User_Sequences holds them, except in the
// delivered SQL Server and Oracle schemas, where the column holds 50. There a longer name is
// refused (EVxError naming it) when a rule first draws from it, before the job's first commit
// point could fail on it.
constexpr int kDeliveredCheckPointCounterNameWidth = 50;
void CheckCheckPointCounterName(const SqlDialect &repository, const QString &name);

QString GetNextSequence(TExprRun &run, const QString &pi_sSequenceName);
QString GetCurrentSequence(TExprRun &run, const QString &pi_sSequenceName);
QString GetNextCombSequence(TExprRun &run, const QString &pi_sSequenceName, const QString &pi_sFormat);
QString GetCurrentCombSequence(TExprRun &run, const QString &pi_sSequenceName, const QString &pi_sFormat);
QString SetSequence(TExprRun &run, const QString &pi_sSequenceName, int32_t pi_iSeqNumber);

void RegisterSequenceFunctions(TFunctionTable &table);
} // namespace vx
