#pragma once
// The date family of the rule language: parts of a date, date arithmetic, conversions between
// date texts, serial numbers and Julian dates, and dates given as separate parts.
#include "expr/ucExprFunctions.h"

namespace vx {

void RegisterDateFunctions(TFunctionTable &table);

} // namespace vx
