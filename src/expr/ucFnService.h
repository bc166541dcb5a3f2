#pragma once
// The service family of the rule language (variables, sub-expressions, global variables,
// masking, encryption, GUIDs) and the business-group functions.
#include "expr/ucExprFunctions.h"

namespace vx {

void RegisterServiceFunctions(TFunctionTable &table);
void RegisterGroupFunctions(TFunctionTable &table);

} // namespace vx
