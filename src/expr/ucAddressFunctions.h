#pragma once
// parselocalityaddress(, parsestreetaddress( and classifystring(: the rule functions around the
// engine's address parser (TEngineTables::AddressParsing); the phrase length they use is the
// engine's iSearchWordCount.
namespace vx {
class TFunctionTable;
void RegisterAddressFunctions(TFunctionTable &table);
} // namespace vx
