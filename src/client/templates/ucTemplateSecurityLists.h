#pragma once
// The security level and caveat boxes of the template window (SetClass, SetCaveats) over the
// main window's lists, and the caveat registration of a template version with the user-rights
// library: the object is "code:version", written without decimals.
#include "client/shell/ucMainState.h"
#include "ucChoiceList.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vx::client {

class TSecurity;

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
    // The integer of a box's choice, `none` without one (ICAVEAT_ID 0, iclass_level unchanged).
    static int ChosenValue(const TChoiceList &list, int none);
    // SetCaveats(true): every caveat of the object removed, then the chosen one (caveatId > 0)
    // registered; raises EVxError when the library refuses either.
    static void SaveCaveats(TSecurity &security, double iMainCode, double iVerNum, int caveatId);
};

} // namespace vx::client
