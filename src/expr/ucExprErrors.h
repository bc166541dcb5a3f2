#pragma once
// Errors of the rule language. Every rule error carries a bracketed code and the exact text the
// suite's users and logs know: "[ZIV-", the code, "]", three blanks, the text, CR LF.
#include "platform/vxError.h"

#include <QString>

namespace vx {

// A rule-language error; message() is the full "[ZIV-nnnn]   text\r\n".
class EExprError : public EVxError {
public:
    EExprError(int code, const QString &message) : EVxError(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// A fault of the arithmetic or conversion layer ("Floating point division by zero", "List index
// out of bounds (-1)"). It is not a rule error: the engine reports it as error 1046 with the
// expression appended.
class EExprRuntimeFault : public EVxError {
public:
    using EVxError::EVxError;
};

// "[ZIV-" code "]   " text CR LF.
QString FormatExprErrorText(int code, const QString &text);

// The run-time's texts for arithmetic faults, as rule writers see them inside error 1046.
namespace fault {
inline constexpr const char *ZeroDivide = "Floating point division by zero";
inline constexpr const char *InvalidOp = "Invalid floating point operation";
inline constexpr const char *Overflow = "Floating point overflow";
inline constexpr const char *IntDivideByZero = "Division by zero";
[[noreturn]] void Raise(const char *text);
} // namespace fault

// Error texts (followed by the item the table of codes names).
namespace exprmsg {
inline constexpr const char *ConvertToNumeric = "Convert to numeric value: ";
inline constexpr const char *InvalidOperation = "Invalid operation: ";
inline constexpr const char *InvalidValues = "Invalid values: ";
inline constexpr const char *InvalidGroupName = "Invalid group name: ";
inline constexpr const char *WrongNumber = "Wrong number in: ";
inline constexpr const char *InvalidSyntax = "Invalid syntax: ";
inline constexpr const char *StringTermination = "String termination error: ";
inline constexpr const char *InvalidBracketSet = "Invalid set of parameter [..]: ";
inline constexpr const char *InvalidVariableName = "Invalid varaible name: ";
inline constexpr const char *InvalidFunction = "Invalid function: ";
inline constexpr const char *InvalidOpCode = "Invalid operation / function code: ";
inline constexpr const char *UnknownVariable = "Unknown variable: ";
inline constexpr const char *FunctionWithParams = "Function with parameters: ";
inline constexpr const char *NotEnoughParams = "Not enough parameters: ";
inline constexpr const char *InvalidInList = "Invalid parameter for operation in [..]: ";
inline constexpr const char *TooManyParams = "Too many parameters: ";
} // namespace exprmsg

} // namespace vx
