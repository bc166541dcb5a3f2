#pragma once
// trans( and the regular-expression functions of the rule language (text family).
namespace vx {
class TFunctionTable;
void RegisterLookupFunctions(TFunctionTable &table);
} // namespace vx
