#pragma once
// The security level and caveat boxes of the template window (SetClass, SetCaveats) over the
// main window's lists, and the caveat registration of a template version with the user-rights
// library: the object is "code:version", written without decimals.
#include "client/shell/ucMainState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vx::client {

class TSecurity;

// A box's entries: texts, the integer attached to each, and the chosen entry (-1: none).
struct TChoiceList {
    QStringList texts;
    QList<int> values;
    int selected = -1;
    // The integer of the chosen entry, or `none` without a choice.
    int chosenValue(int none) const { return selected >= 0 && selected < values.size() ? values[selected] : none; }
    bool operator==(const TChoiceList &) const = default;
};

class TTemplateSecurityLists {
public:
    // SetClass: the editable levels (any mode but view, second entry preselected) or the viewable
    // ones (view, nothing preselected), then the entry whose integer equals iclass_level.
    static TChoiceList SetClass(TMyOpenType mode, const TMainState &state, const QVariant &iclass_level);
    // SetCaveats: every caveat, nothing preselected, then the entry whose integer equals
    // ICAVEAT_ID.
    static TChoiceList SetCaveats(const TMainState &state, const QVariant &ICAVEAT_ID);
    // The user-rights object of a template version: code, ":" and version, no decimals.
    static QString CaveatObjectId(double iMainCode, double iVerNum);
    // SetCaveats(true): every caveat of the object removed, then the chosen one (caveatId > 0)
    // registered.
    static void SaveCaveats(TSecurity &security, double iMainCode, double iVerNum, int caveatId);
};

} // namespace vx::client
