#pragma once
// Numbers of the rule language. Every rule value is a text; operators read numbers from texts
// and print results back. Numbers are held in extended precision (64-bit mantissa), the point is
// always "." and no locale is consulted, so a job prints the same digits on every machine.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace vx {

using TExprNumber = long double;

// Reads a number: blanks (U+0020) are trimmed from both ends, then an optional sign, digits with
// an optional "." and more digits (at least one digit in all; ".5" and "5." both read), and an
// optional exponent (E or e, optional sign, digits). The same syntax IsFloatText accepts.
// False for anything else, the empty text included, and for a magnitude beyond the range.
bool TryParseExprNumber(QStringView text, TExprNumber &value);

// A number a number column may hold: TryParseExprNumber's syntax and finite as a double, so that
// no database keeps a text, an infinity or NaN in it.
bool IsFiniteNumberText(QStringView text);

// A currency amount (a 64-bit count of ten-thousandths) as an exact decimal text, the fifth
// decimal rounding half away from zero: 922337203685477.5807 stays so, where a double gives .6.
// Nothing for what is no finite number or lies beyond the type's range.
std::optional<QString> CurrencyAmountText(QStringView text);

// Fixed-point text of a number: rounded to 12 decimals (halves away from zero) at no more than
// the 18 significant digits extended precision carries, trailing zeros and a bare point removed,
// "-0" written as "0"; no exponent and no grouping. 1/3 prints 0.333333333333, 3 prints 3.
QString ExprNumberToText(TExprNumber value);
// The same text in Latin-1 for the numbers of up to 18 digits that most rules print, without
// building a QString; its length, or 0 for a number that takes ExprNumberToText's general path.
int ExprNumberFixedText(TExprNumber value, char (&buf)[48]);

// The number ExprNumberToText's text reads back as, mostly without printing it: what an operator
// sees when it reads another operator's result. A finite value only.
TExprNumber ExprNumberReadBack(TExprNumber value);

// The whole number a rule means by a number: nudged by 0.0000001 away from zero, then truncated,
// so 2.9999999 reads as 3 and -1.5 as -1. Wraps to 32 bits; a magnitude beyond 64 bits raises the
// run-time's invalid-operation fault.
int32_t ExprNumberToInt32(TExprNumber value);

// The shortest general text of a number (15 significant digits), cut before its first ".".
QString ExprIntegerText(double value);

} // namespace vx
