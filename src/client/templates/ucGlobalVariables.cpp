/*
 * Keeps the variables as a list of raw "name=value" entries and cuts out the name or value each
 * time it is asked for. Load fills the list from the stored text, Add, SetValue and Delete change
 * it, and Text joins it again for storing. The editing methods report a refusal as a code and
 * leave the list untouched; RefusalText turns that code into a message.
 */
#include "ucGlobalVariables.h"

#include "common/ucTextRoutines.h"

namespace vx::client {

void TGlobalVariables::Load(const QString &sCustFld2)
{
    SplitText(sCustFld2, QLatin1Char(','), items_);
}

QString TGlobalVariables::Text() const
{
    // An entry without a name (a stored ",,") carries nothing the rule language can read; the
    // named entries after it are kept rather than dropped with it.
    QStringList named;
    for (int i = 0; i < Count(); ++i) {
        if (IsNotBlank(Name(i)))
            named << items_[i];
    }
    return named.join(QLatin1Char(','));
}

QString TGlobalVariables::Name(int row) const
{
    // A row outside the list reads as an empty entry, so its name is empty too.
    const QString item = items_.value(row);
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    // Only the first "=" separates: "A=1=2" has the name "A" and the value "1=2", while "A" alone
    // is all name with a null value.
    return eq < 0 ? item : item.left(eq);
}

QString TGlobalVariables::Value(int row) const
{
    const QString item = items_.value(row);
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : item.mid(eq + 1);
}

int TGlobalVariables::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Name(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TVariableRefusal TGlobalVariables::Add(const QString &name, const QString &value)
{
    const QString trimmed = name.trimmed();
    if (IndexOfName(trimmed) >= 0)
        return TVariableRefusal::Duplicate;
    if (IsBlank(trimmed))
        return TVariableRefusal::BlankName;
    if (trimmed.contains(QLatin1Char(',')) || trimmed.contains(QLatin1Char('=')) || value.contains(QLatin1Char(',')))
        return TVariableRefusal::HoldsSeparator;
    // Counts the raw entries, so a loaded entry without a name takes up a place too.
    if (Count() >= kMaxVariables)
        return TVariableRefusal::Full;
    items_ << trimmed + QLatin1Char('=') + value;
    return TVariableRefusal::None;
}

TVariableRefusal TGlobalVariables::SetValue(int row, const QString &value)
{
    // A row outside the list shares the code BlankName, for which RefusalText gives no message.
    if (row < 0 || row >= Count())
        return TVariableRefusal::BlankName;
    if (value.contains(QLatin1Char(',')))
        return TVariableRefusal::HoldsSeparator;
    // An entry stored without "=" gains one here: "A" set to 5 becomes "A=5".
    items_[row] = Name(row) + QLatin1Char('=') + value;
    return TVariableRefusal::None;
}

void TGlobalVariables::Delete(int row)
{
    if (row >= 0 && row < Count())
        items_.removeAt(row);
}

QString TGlobalVariables::RefusalText(TVariableRefusal refusal)
{
    switch (refusal) {
    case TVariableRefusal::Duplicate:
        return QStringLiteral("Duplicate Variable Name!");
    case TVariableRefusal::HoldsSeparator:
        return QStringLiteral("A variable name cannot contain \",\" or \"=\", and a value cannot contain \",\"!");
    case TVariableRefusal::Full:
        return QStringLiteral("A template can keep at most %1 variables!").arg(kMaxVariables);
    case TVariableRefusal::None:
    case TVariableRefusal::BlankName:
        break;
    }
    return {};
}

} // namespace vx::client
