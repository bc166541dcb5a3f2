#pragma once
// The file family of the rule language: record files opened under an identifier and column
// values written to files. The work is done by the record-file operations.
#include "expr/ucExprFunctions.h"

namespace vx {

void RegisterFileFunctions(TFunctionTable &table);

} // namespace vx
