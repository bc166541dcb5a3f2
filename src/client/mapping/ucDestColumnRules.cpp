/*
 * Decides from type names and texts how a destination column's type, default value and test result
 * are treated. The conversions themselves are left to TestValueError and TestValueMaxLength; the
 * functions here settle when those are asked and what holds otherwise. Nothing is stored between
 * calls, so they can be used in any order.
 */
#include "ucDestColumnRules.h"

#include "client/templates/ucSourceColumns.h"

namespace vx::client {

const QStringList &DestColumnTypes()
{
    static const QStringList types{"STRING", "INTEGER", "DATE_TIME", "DATE",     "TIME", "FLOAT",
                                   "CURRENCY", "MEMO",  "BLOB",      "AUTO_INC", "BYTE"};
    return types;
}

QString FieldTypeToColumnType(TFieldType type)
{
    // Booleans, GUIDs and byte fields count as text. "UNKNOWN" is not among DestColumnTypes, so a
    // caller can meet a type that the dialog's list does not offer.
    switch (type) {
    case ftString:
    case ftBoolean:
    case ftBytes:
    case ftVarBytes:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftFixedWideChar:
        return QStringLiteral("STRING");
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
        return QStringLiteral("INTEGER");
    case ftFloat:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
        return QStringLiteral("FLOAT");
    case ftCurrency:
        return QStringLiteral("CURRENCY");
    case ftDate:
        return QStringLiteral("DATE");
    case ftTime:
    case ftTimeStamp:
        return QStringLiteral("TIME");
    case ftDateTime:
    case ftOraTimeStamp:
        return QStringLiteral("DATE_TIME");
    case ftAutoInc:
        return QStringLiteral("AUTO_INC");
    case ftBlob:
    case ftGraphic:
    case ftOraBlob:
        return QStringLiteral("BLOB");
    case ftMemo:
    case ftOraClob:
    case ftWideMemo:
        return QStringLiteral("MEMO");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

namespace {

bool WholeNumber(const QString &text)
{
    // Blanks around the number are accepted, an empty text is not: " 12 " passes, "" and "12.5"
    // fail.
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

int DefaultValueMaxLength(const QString &type, const QString &lenText, const QString &decText)
{
    if (type == QLatin1String("STRING") && !WholeNumber(lenText))
        return 100;
    if (type == QLatin1String("FLOAT") && (!WholeNumber(lenText) || !WholeNumber(decText)))
        return 100;
    // Reached for a "STRING" only with a usable length and for a "FLOAT" only with both numbers:
    // "10" with empty decimals has already returned 100.
    return TestValueMaxLength(type, lenText, decText);
}

QString DefaultValueError(const QString &type, const QString &value)
{
    if (value.isEmpty() || type == QLatin1String("STRING") || type == QLatin1String("MEMO"))
        return {};
    return TestValueError(type, value);
}

QString CheckResultType(const QString &type, const QString &result, const QString &defaultValue)
{
    // An empty INTEGER result with the default "abc" is checked as "abc" and fails; with an empty
    // default as well there is nothing to check and it passes.
    QString checked = result;
    if (type != QLatin1String("STRING") && type != QLatin1String("MEMO") && checked.isEmpty())
        checked = defaultValue;
    if (checked.isEmpty())
        return {};
    // Dates and times convert by the destination's format, which yields a zero date instead of
    // failing: they are accepted as they are.
    static const QStringList numeric{"NUMERIC", "FLOAT", "INTEGER", "CURRENCY"};
    if (!numeric.contains(type))
        return {};
    const QString error = TestValueError(type, checked);
    return error.isEmpty() ? QString() : QStringLiteral("< Type Error > ") + error;
}

QString StoredTestResult(const QString &result)
{
    // The limit itself is already too long: 1999 characters are stored as they are, 2000 are
    // replaced.
    if (result.size() >= 2000)
        return QStringLiteral("< Info > Result value is greater than 2000 characters");
    return result;
}

} // namespace vx::client
