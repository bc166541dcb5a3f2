#pragma once
// The mathematics family (trigonometry in degrees, hyperbolic functions, roots and logarithms,
// rounding, aggregates, randomness, number tests, a variable counter) and the number-base family
// (hexadecimal, binary and arbitrary bases, bit texts, bitwise operations, format().
#include "expr/ucExprFunctions.h"

#include <QString>
#include <random>

namespace vx {

void RegisterMathFunctions(TFunctionTable &table);
void RegisterNumberBaseFunctions(TFunctionTable &table);

// The random generator of random( and getrandgroupitem(: one per thread (an engine is used by one
// thread), seeded once from the system's entropy, so calls within one clock tick still differ.
std::mt19937_64 &RuleRandomGenerator();

// format( without the platform's unchecked formatting: every specifier of the text is parsed and
// checked against the single value; the result is the text in single quotes formatted with it.
// Throws EConvertError for a specifier that does not fit.
QString FormatRuleValue(const QString &format, const QString &valueText);

} // namespace vx
