/*
 * Checks both filter values by pattern, then writes them into the statement text; a failed check
 * raises before any replacement.
 */
#include "ucRecordFilters.h"

#include "platform/vxError.h"

#include <QRegularExpression>

namespace vx::client {

void CheckRecordFilterValues(const QString &level, const QString &caveats)
{
    static const QRegularExpression integer(QStringLiteral("^\\s*-?\\d+\\s*$"));
    // At least one integer is needed: "( 1, -2 )" passes, while "()" and "(1,)" raise.
    static const QRegularExpression list(QStringLiteral("^\\s*\\(\\s*-?\\d+(\\s*,\\s*-?\\d+)*\\s*\\)\\s*$"));
    if (!integer.match(level).hasMatch())
        throw EVxError("Invalid classification level: " + level);
    if (!list.match(caveats).hasMatch())
        throw EVxError("Invalid caveat list: " + caveats);
}

QString FillRecordFilters(const QString &sql, const QString &level, const QString &caveats)
{
    CheckRecordFilterValues(level, caveats);
    QString out = sql;
    // Trimmed because the patterns admit surrounding white space; spaces inside the list stay.
    out.replace(QStringLiteral("#_iclass_level"), level.trimmed(), Qt::CaseInsensitive);
    out.replace(QStringLiteral("#_icaveat_id"), caveats.trimmed(), Qt::CaseInsensitive);
    return out;
}

} // namespace vx::client
