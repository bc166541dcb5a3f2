/*
 * Builds the choice lists for security class and caveat, and records the chosen caveat with the
 * security library. fill pairs the display texts with their stored values, and selectValue then
 * picks the entry that matches the row's value. ChosenValue turns the selection back into a
 * number, which can serve as the caveat id for SaveCaveats.
 */
#include "ucTemplateSecurityLists.h"

#include "client/common/ucSecurity.h"
#include "common/ucRowSet.h"
#include "platform/vxError.h"

namespace vx::client {

namespace {

TChoiceList fill(const QStringList &texts, const QStringList &levels)
{
    TChoiceList list;
    list.texts = texts;
    // Texts and values always end up the same length: three texts with two levels give the third
    // an empty value, and surplus levels are ignored.
    for (int i = 0; i < texts.size(); ++i)
        list.values << (i < levels.size() ? levels[i].trimmed() : QString());
    return list;
}

void selectValue(TChoiceList &list, const QVariant &value)
{
    const QString text = TRowSet::VariantText(value).trimmed();
    bool ok = false;
    // Read as a double so that a stored "2.0" finds the entry "2". Text that is not a number
    // leaves the selection as it was, and so does 2.5, by the whole-number test below.
    const double number = text.toDouble(&ok);
    if (!ok)
        return;
    if (double(qint64(number)) != number)
        return;
    for (int i = 0; i < list.values.size(); ++i) {
        bool isInt = false;
        // The isInt test matters because toLongLong returns 0 on failure; without it, a stored 0
        // would select an entry with an empty value.
        if (list.values[i].toLongLong(&isInt) == qint64(number) && isInt) {
            list.index = i;
            return;
        }
    }
}

// Goes through an integer because the default text of a double keeps six digits: 1234567 would
// become "1.23457e+06".
QString wholeNumber(double value) { return QString::number(qint64(value)); }

} // namespace

TChoiceList TTemplateSecurityLists::SetClass(TMyOpenType mode, const TMainState &state, const QVariant &iclass_level)
{
    TChoiceList list;
    if (mode != mytView) {
        list = fill(state.lstEditClassDesc, state.lstEditClassLvl);
        // When editing, the second entry is the default if there is one; a matching stored level
        // replaces it below.
        if (list.texts.size() > 1)
            list.index = 1;
    } else {
        list = fill(state.lstViewClassDesc, state.lstViewClassLvl);
    }
    selectValue(list, iclass_level);
    return list;
}

TChoiceList TTemplateSecurityLists::SetCaveats(const TMainState &state, const QVariant &ICAVEAT_ID)
{
    TChoiceList list = fill(state.lstCaveatDesc, state.lstCaveatId);
    selectValue(list, ICAVEAT_ID);
    return list;
}

// Returns none when the chosen value is empty, not a whole number or too large for an int.
int TTemplateSecurityLists::ChosenValue(const TChoiceList &list, int none)
{
    bool ok = false;
    const int value = list.value().toInt(&ok);
    return ok ? value : none;
}

// Template 12 in version 3 gives "12:3". Removing and recording a caveat must use this same form
// to reach the same object.
QString TTemplateSecurityLists::CaveatObjectId(double iMainCode, double iVerNum)
{
    return wholeNumber(iMainCode) + ":" + wholeNumber(iVerNum);
}

void TTemplateSecurityLists::SaveCaveats(TSecurity &security, double iMainCode, double iVerNum, int caveatId)
{
    // A refusal is raised: the save must not report a restriction the library does not hold.
    const QString object = CaveatObjectId(iMainCode, iVerNum);
    // Old caveats are removed before the new one is recorded, so the template doesn't keep both. A
    // caveatId of zero or less stops after the removal and leaves the template without one.
    if (!security.unregister_all_caveats(object, 0))
        throw EVxError("The security caveats of template " + object + " could not be removed");
    if (caveatId > 0 && !security.register_object(object, QString::number(caveatId), 0))
        throw EVxError("The security caveat of template " + object + " could not be recorded");
}

} // namespace vx::client
