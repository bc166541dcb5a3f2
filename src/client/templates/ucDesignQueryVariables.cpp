/*
 * Edits a statement in place for a test run: one function fills in system variables and the
 * incremental parameter, the other substitutes global variables as plain text.
 */
#include "ucDesignQueryVariables.h"

#include "common/ucDBRoutines.h"

namespace vx::client {

bool BindDumySystemVariables(SqlStatement &query, const TDesignQueryValues &v)
{
    // Read once, so that the date and time variables agree on the same moment.
    const TDateTime now = v.now != 0 ? v.now : NowDateTime();
    const QList<QPair<QString, QString>> variables{
        {"@_RUN_COUNTER", QString::number(v.iCurrentCounter)},
        {"@_SYSDATETIME", FormatDateTimeText(v.sSrcDateFmt + ' ' + v.sSrcTimeFmt, now)},
        {"@_SYSDATE", FormatDateTimeText(v.sSrcDateFmt, now)},
        {"@_SYSTIME", FormatDateTimeText(v.sSrcTimeFmt, now)},
        {"@_REC_COUNT", "0"},
        {"@_JOBID", "0"},
        {"@_DESCRIPTION", v.sDescription},
        {"@_INC_FLD_VAL", v.sIncFieldLastValue},
    };
    // List order matters: "@_SYSDATE" replaced first would also hit "@_SYSDATETIME" and leave
    // "TIME" behind.
    for (const auto &[name, value] : variables)
        if (query.sql().contains(name, Qt::CaseInsensitive))
            ReplaceQueryParamText(query, name, value);
    // A blank last value leaves the parameter unbound.
    if (!v.sIncFieldLastValue.trimmed().isEmpty() && query.sql().contains(":_INC_FLD_VAL", Qt::CaseInsensitive)
        && query.hasParam(QStringLiteral("_INC_FLD_VAL")))
        SetQueryParamValue(query, QStringLiteral("_INC_FLD_VAL"), v.sIncFieldType, v.sIncFieldLastValue,
                           v.sSrcDBType, v.sSrcDateFmt, v.sSrcTimeFmt);
    return true;
}

void BindGlobalVariables(SqlStatement &query, const QStringList &lstGlobalVars)
{
    QString sql = query.sql();
    for (const QString &entry : lstGlobalVars) {
        // Only the first "=" splits, so "X=a=b" puts in "a=b"; an entry without "=" deletes its
        // name from the text. Later entries also search what earlier ones put in.
        const qsizetype eq = entry.indexOf('=');
        const QString name = eq < 0 ? entry : entry.left(eq);
        if (!name.isEmpty())
            sql.replace(name, eq < 0 ? QString() : entry.mid(eq + 1), Qt::CaseInsensitive);
    }
    if (sql != query.sql())
        query.setSql(sql);
}

} // namespace vx::client
