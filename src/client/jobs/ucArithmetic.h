#pragma once
// Ordinary arithmetic over decimal numbers: + - * /, parentheses and unary minus, with the usual
// precedence. Used for the report formulas once their field names have been replaced by values.
#include <QString>
#include <optional>

namespace vx::client {

// The value of the text, or none for a syntax error, text left over after a complete
// expression, a division by zero or a result that is not finite.
std::optional<double> EvaluateArithmetic(const QString &text);

} // namespace vx::client
