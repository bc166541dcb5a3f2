#pragma once
// Key sequences in rules: getnextsequence(, getcurrentsequence(, getnextcombsequence(,
// getcurrentcombsequence( and setsequence( draw from the named counters of the repository
// through the engine's counter list (TEngineTables::Sequences) and connection.
#include <QString>
#include <cstdint>

namespace vx {
class TExprRun;
class TFunctionTable;

QString GetNextSequence(TExprRun &run, const QString &pi_sSequenceName);
QString GetCurrentSequence(TExprRun &run, const QString &pi_sSequenceName);
QString GetNextCombSequence(TExprRun &run, const QString &pi_sSequenceName, const QString &pi_sFormat);
QString GetCurrentCombSequence(TExprRun &run, const QString &pi_sSequenceName, const QString &pi_sFormat);
QString SetSequence(TExprRun &run, const QString &pi_sSequenceName, int32_t pi_iSeqNumber);

void RegisterSequenceFunctions(TFunctionTable &table);
} // namespace vx
