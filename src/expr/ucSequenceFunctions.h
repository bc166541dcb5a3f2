#pragma once
// Key sequences in rules: getnextsequence(, getcurrentsequence(, getnextcombsequence(,
// getcurrentcombsequence( and setsequence( draw from the named counters of the repository
// through the engine's counter list (TEngineTables::Sequences) and connection.
#include <QString>
#include <QStringList>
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
// The check-point also keeps, under names of its own, how many rows of the rejection log and of
// the database-error log a stop left written beyond it; no counter may take one of those names, in
// any case.
constexpr int kDeliveredCheckPointCounterNameWidth = 50;
extern const QString kCheckPointLogCountNames[2];
void CheckCheckPointCounterName(const SqlDialect &repository, const QString &name);

// Counter names as the engine tells them apart: the next and current functions store a name
// upper-cased, the combined ones as written, and a job takes a name in any case for one counter.
// Two names are one counter when their keys are equal ("zähler" and "ZÄHLER", "straße" and
// "STRASSE"); Qt's case mapping decides, never a database's upper().
QString SequenceNameKey(const QString &name);
// The counter names a rule names: each in double quotes right after the parenthesis of one of the
// four drawing functions (any case); a name built from parts or written another way is none.
QStringList SequenceNamesInRule(const QString &rule);

QString GetNextSequence(TExprRun &run, const QString &pi_sSequenceName);
QString GetCurrentSequence(TExprRun &run, const QString &pi_sSequenceName);
QString GetNextCombSequence(TExprRun &run, const QString &pi_sSequenceName, const QString &pi_sFormat);
QString GetCurrentCombSequence(TExprRun &run, const QString &pi_sSequenceName, const QString &pi_sFormat);
QString SetSequence(TExprRun &run, const QString &pi_sSequenceName, int32_t pi_iSeqNumber);

void RegisterSequenceFunctions(TFunctionTable &table);
} // namespace vx
