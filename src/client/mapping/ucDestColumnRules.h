#pragma once
// Rules of a destination column that need no dataset: the type list of the column dialog, the
// suite's type name of a destination field type, the default value box's longest text, the
// default value's conversion check and the result check of Test All.
#include "common/ucFieldTypes.h"

#include <QString>
#include <QStringList>

namespace vx::client {

// The column dialog's type list, in its order.
const QStringList &DestColumnTypes();

// The suite's type name of a field type the data-access layer reports for a result column
// ("UNKNOWN" for any other).
QString FieldTypeToColumnType(TFieldType type);

// The default value box's longest text for the type and the length and decimals texts. While
// the length or decimals text of a "STRING" or "FLOAT" column is no whole number the box keeps
// its 100 characters.
int DefaultValueMaxLength(const QString &type, const QString &lenText, const QString &decText);

// Why the default value does not convert to the column's type with the suite's format
// settings; empty when it does, when it is empty, or when the type takes any text.
QString DefaultValueError(const QString &type, const QString &value);

// Test All's check of one rule result: an empty result of a type other than "STRING" and
// "MEMO" is checked through the column's default value; the numeric types must convert, every
// other type (dates and times included) is accepted. Empty when the check passes, else
// "< Type Error > " and the conversion's text.
QString CheckResultType(const QString &type, const QString &result, const QString &defaultValue);

// The text Test All stores for a result: results of 2000 characters or more are replaced by
// the information text.
QString StoredTestResult(const QString &result);

} // namespace vx::client
