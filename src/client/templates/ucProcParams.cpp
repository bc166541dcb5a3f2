/*
 * Edits two parallel lists, names and types, in which the same index means the same parameter.
 * Load makes them line up, and Add and Delete change both together so that they stay so.
 */
#include "ucProcParams.h"

#include "common/ucTextRoutines.h"

namespace vx::client {

const QStringList &ProcParamTypes()
{
    static const QStringList types = {QStringLiteral("INTEGER"), QStringLiteral("STRING"),
                                      QStringLiteral("DATE_TIME"), QStringLiteral("DATE"),
                                      QStringLiteral("TIME"),    QStringLiteral("FLOAT"),
                                      QStringLiteral("CURRENCY")};
    return types;
}

void TProcParamList::Load(const QString &names, const QString &types)
{
    SplitText(names, QLatin1Char(','), names_);
    SplitText(types, QLatin1Char(','), types_);
    // Pads the types so that one appended later lands beside its own name: names "a,b" with types
    // "DATE" give "DATE" and an empty type.
    while (types_.size() < names_.size())
        types_ << QString();
}

TProcParamAdd TProcParamList::Add(const QString &name, const QString &type)
{
    // The name is compared as typed, so "Id" and "ID" are two parameters.
    if (IsBlank(name) || names_.contains(name, Qt::CaseSensitive))
        return TProcParamAdd::Ignored;
    if (name.contains(QLatin1Char(',')) || type.contains(QLatin1Char(',')))
        return TProcParamAdd::HoldsSeparator;
    names_ << name;
    types_ << type;
    return TProcParamAdd::Added;
}

void TProcParamList::Delete(int row)
{
    if (row < 0 || row >= Count())
        return;
    names_.removeAt(row);
    if (row < types_.size())
        types_.removeAt(row);
}

QString TProcParamList::RefusalText()
{
    return QStringLiteral("A parameter name cannot contain \",\"!");
}

} // namespace vx::client
