#include "ucRuleTypeCheck.h"

#include "common/ucDateRoutines.h"
#include "common/ucFormatSettings.h"
#include "common/ucTextRoutines.h"
#include "expr/ucExprNumbers.h"

namespace vx::client {

namespace {

// A conversion that fails gives its own text, as the type checks of the engine's callers do.
QString ConversionError(const QString &value, const QString &type)
{
    return QStringLiteral("'%1' is not a valid %2 value").arg(value, type);
}

bool IsNumberText(const QString &value)
{
    bool ok = false;
    value.trimmed().toDouble(&ok);
    return ok;
}

// Number columns take what the processing server binds: a finite number of the rule language,
// and for currency one within the type's range.
QString CheckNumberColumn(const QString &value, const QString &type)
{
    const bool ok = type == QLatin1String("CURRENCY") ? CurrencyAmountText(value).has_value()
                                                      : IsFiniteNumberText(value);
    return ok ? QString() : ConversionError(value, type == QLatin1String("CURRENCY") ? QStringLiteral("currency")
                                                                                   : QStringLiteral("floating point"));
}

// Checks one non-empty value against a column type. Dates are read with the given patterns.
QString CheckValue(const QString &type, const QString &value, const QString &datePattern,
                   const QString &timePattern, bool plainNumberDates)
{
    const QString t = type.trimmed().toUpper();
    if (t == QLatin1String("NUMERIC") || t == QLatin1String("NUMBER") || t == QLatin1String("AUTO_INC") ||
        t == QLatin1String("FLOAT") || t == QLatin1String("CURRENCY"))
        return CheckNumberColumn(value, t);
    if (t == QLatin1String("INTEGER")) {
        bool ok = false;
        value.trimmed().toLongLong(&ok);
        return ok ? QString() : ConversionError(value, QStringLiteral("integer"));
    }
    struct DateKind {
        const char *type, *error;
        QString pattern;
    } kinds[] = {{"DATE_TIME", "Invalid DateTime", datePattern + QLatin1Char(' ') + timePattern},
                 {"TIME", "Invalid Time", timePattern},
                 {"DATE", "Invalid Date", datePattern}};
    for (const DateKind &k : kinds) {
        if (t != QLatin1String(k.type))
            continue;
        if (plainNumberDates) {
            bool ok = false;
            const double v = value.trimmed().toDouble(&ok);
            return ok && v != 0 ? QString() : QString::fromLatin1(k.error);
        }
        return StrToDateTimeByFormat(value.trimmed(), k.pattern) != 0 ? QString() : QString::fromLatin1(k.error);
    }
    return {};
}

} // namespace

TTypeCheck validateTypeValue(const TMappingTarget &target, const QString &value, uint8_t functionResultType,
                             const QString &sMsg44)
{
    TTypeCheck check;
    QString v = value;
    // The processing server fires a validation rule, or skips a table by its processing rule,
    // only on the exact texts "1" and "0": "TRUE" or "false" would pass here and never act there.
    if (!target.IsValidation()) {
        if (v.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            v = QStringLiteral("1");
        else if (v.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            v = QStringLiteral("0");
    }
    check.sResult = v;

    if (target.IsValidation()) {
        if (v != QLatin1String("1") && v != QLatin1String("0")) {
            check.passed = false;
            check.error = sMsg44;
            return check;
        }
        check.sResult = v == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False");
        return check;
    }

    const TFormatSettings client = FormatSettingsDefaults();
    if (target.caller == TMappingCaller::SrcFld) {
        if (!v.isEmpty())
            check.error = CheckValue(target.sFldType, v, client.ShortDateFormat, client.LongTimeFormat, false);
    } else if (target.IsDestinationColumn()) {
        const QString t = target.sFldType.trimmed().toUpper();
        // The processing server also puts a default that is not blank in place of a blank value.
        const bool takesDefault = v.isEmpty() || (IsBlank(v) && IsNotBlank(target.sFldDefValue));
        if (takesDefault && t != QLatin1String("STRING") && t != QLatin1String("MEMO")) {
            v = target.sFldDefValue;
            check.usedDefault = true;
            check.sResult = v;
        }
        if (!v.isEmpty())
            check.error = CheckValue(target.sFldType, v, target.sDestDateFmt, target.sDestTimeFmt,
                                     functionResultType == kDateTimeFunctionCategory);
    }
    check.passed = check.error.isEmpty();
    return check;
}

} // namespace vx::client
