/*
 * Carries the parameter values typed for a source query from the sequence's stored lists to the
 * bound statement. SectionParams cuts the lists down to one section, CheckValue judges one typed
 * text, and Bind pairs parameters and values by position, so the values must stand in the order
 * SectionParams returned. Nothing is kept between calls.
 */
#include "ucSourceSqlParams.h"

#include "common/ucDBRoutines.h"
#include "common/ucTextRoutines.h"

namespace vx::client {

QList<TSourceSqlParam> TSourceSqlParams::SectionParams(const QString &sParamListName, const QString &sParamListType,
                                                       const QString &sSection)
{
    const QStringList names = sParamListName.isEmpty() ? QStringList() : sParamListName.split(',');
    const QStringList types = sParamListType.isEmpty() ? QStringList() : sParamListType.split(',');
    QList<TSourceSqlParam> params;
    for (int i = 0; i < names.size(); ++i) {
        // The index runs over the whole lists, so types stay aligned past skipped names:
        // "B_Id,H_Day" with "INTEGER,DATE" and section "H_" gives Day with DATE.
        if (!names[i].contains(sSection))
            continue;
        // A name without its type has nothing to be bound by.
        params.append({names[i].mid(2).trimmed(), types.value(i).trimmed().toUpper()});
    }
    return params;
}

QString TSourceSqlParams::PickerDateFormat(const QString &sSrcDateFmt)
{
    QString f = sSrcDateFmt;
    return f.replace(QStringLiteral("mm"), QStringLiteral("MM"));
}

QString TSourceSqlParams::PickerTimeFormat(const QString &sSrcTimeFmt)
{
    QString f = sSrcTimeFmt;
    f.replace(QStringLiteral("nn"), QStringLiteral("mm"));
    f.replace(QStringLiteral("hh"), QStringLiteral("HH"));
    // ".z" goes first to take the point along: "hh:nn:ss.zzz" becomes "HH:mm:sszz" here, and
    // "HH:mm:ss" once the other z's are removed.
    f.replace(QStringLiteral(".z"), QString());
    f.remove(u'z');
    return f;
}

QString TSourceSqlParams::GenerationSql(const QString &sSQL)
{
    return "select * from (" + sSQL + ") ZVZXJIWZ where 1=2";
}

QString TSourceSqlParams::CheckValue(const TSourceSqlParam &p, const QString &valueText)
{
    if (!valueText.trimmed().isEmpty())
        return {};
    if (p.type == "DATE_TIME" || p.type == "DATE" || p.type == "TIME")
        return p.name + " must be selected";
    if (p.type == "INTEGER" || p.type == "FLOAT" || p.type == "CURRENCY" || p.type == "STRING")
        return p.name + " must be entered";
    // A type outside both lists, such as the empty one of a name without a type, passes even when
    // blank.
    return {};
}

void TSourceSqlParams::Bind(SqlStatement &query, const QList<TSourceSqlParam> &params, const QStringList &values,
                            const QString &sSrcDateFmt, const QString &sSrcTimeFmt, const QString &sSrcDBType)
{
    QStringList names;
    for (int i = 0; i < params.size(); ++i) {
        const TSourceSqlParam &p = params[i];
        // Listed before the test below, so a parameter the text lacks still counts as the
        // section's own.
        names << p.name;
        // A name that begins with "@" stands bare in the text: SetQueryParamValue writes a
        // number or an identifier in and binds any other text, so typed text never becomes SQL.
        if (p.name.startsWith('@') || query.hasParam(p.name))
            SetQueryParamValue(query, p.name, p.type, values.value(i), sSrcDBType, sSrcDateFmt, sSrcTimeFmt);
    }
    RemoveUnlistedParams(query, names);
}

QString TSourceSqlParams::ShownErrorText(const QString &text)
{
    QString shown = text;
    return shown.replace(QStringLiteral("The Microsoft Jet database engine c"), QStringLiteral("C"), Qt::CaseInsensitive);
}

} // namespace vx::client
