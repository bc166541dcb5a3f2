#pragma once
// Pattern discovery: getpattern( describes the shape of a value as a regular expression (runs of
// letters and digits, other characters escaped, blanks as "\s"), keeping the key words of a
// business group literally; getwordatposition( reads the words of the last getpattern( call.
#include <QString>
#include <cstdint>

namespace vx {
class TExprRun;
class TFunctionTable;

// The pattern of pi_sValue; counts in braces unless pi_iNoCounts is not 0. Sets the variables
// QV_Pattern.WordCount, QV_Pattern.NoneAlphaNumericCount and QV_Pattern.QualifierCount.
QString DiscoverPattern(TExprRun &run, const QString &pi_sValue, const QString &pi_sBusGroup,
                        int32_t pi_iMaxWordCount, int32_t pi_iNoCounts);
// The n-th word (from 1) of the last call, "" when there is none.
QString GetWordAtPosition(TExprRun &run, int32_t n);

void RegisterPatternDiscoveryFunctions(TFunctionTable &table);
} // namespace vx
