#pragma once
// The Source SQL window's work without widgets: the parameters of the section a text belongs to,
// the pickers' formats, the checks and the binding of the values typed, and the text a column
// generation runs (the query's columns without its rows).
#include "common/vxSqlStatement.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vx::client {

struct TSourceSqlParam {
    QString name;  // without its section prefix
    QString type;  // "DATE_TIME", "DATE", "TIME", "INTEGER", "FLOAT", "CURRENCY", "STRING" (upper case)
};

class TSourceSqlParams {
public:
    // The sequence's names and types (each joined by ","), the n-th type for the n-th name; the
    // names of the section ("B_", "H_", "F_") without their prefix, in order.
    static QList<TSourceSqlParam> SectionParams(const QString &sParamListName, const QString &sParamListType,
                                                const QString &sSection);
    // The date pickers' format from the source's date format ("mm" is the month there).
    static QString PickerDateFormat(const QString &sSrcDateFmt);
    // The time pickers' format from the source's time format ("nn" minutes, "hh" hours, no
    // milliseconds).
    static QString PickerTimeFormat(const QString &sSrcTimeFmt);
    // The generation text: the query's columns and no rows.
    static QString GenerationSql(const QString &sSQL);
    // The refusal of an empty value ("<name> must be selected" / "<name> must be entered"), or
    // empty when the value may be bound.
    static QString CheckValue(const TSourceSqlParam &param, const QString &valueText);
    // Binds the values (text, in the source's formats) by type and removes every parameter the
    // section does not list ("_INC_FLD_VAL" stays). Raises EVxError on a value that does not
    // convert.
    static void Bind(SqlStatement &query, const QList<TSourceSqlParam> &params, const QStringList &values,
                     const QString &sSrcDateFmt, const QString &sSrcTimeFmt, const QString &sSrcDBType);
    // An error text as the window shows it: the Jet engine's long opening shortened.
    static QString ShownErrorText(const QString &text);
};

} // namespace vx::client
