#pragma once
// The template commands of the main window: New, Edit, View and Delete with their rights, the
// edit lock, the delete checks and their messages, and the opening of editors for the list's
// selected row. Boxes go through the prompter; catalogue texts come from the data module, the
// refusal of a right from the rights library.
#include "ucTemplateEditors.h"
#include "ucTemplateList.h"

#include <functional>

namespace vx::client {

class Tdm_main;
class TSecurity;

// What the flows show beside boxes: the wait panel and the hourglass cursor.
struct TTemplateFlowView {
    std::function<void(bool shown)> waitPanel;
    std::function<void(bool busy)> hourglass;
};

class TTemplateFlows {
public:
    TTemplateFlows(TMainState &state, Tdm_main &dm, TSecurity &security, TTemplateList &list,
                   TTemplateEditors &editors, TTemplateFlowView view = {});

    // An editor for the selected row in the mode Open_type; listed unless pi_bnext.
    QObject *CreateForm(bool pi_bnext);
    // An unlisted editor for the template iNextMainCode / iNextVersion (the chained submission).
    QObject *CreatefcConfigForm(bool pi_bnext);

    // The commands; each is true when an editor opened (the template was deleted).
    bool NewTemplate();
    bool EditTemplate();
    // selectedColumn: the list's selected column, -1 for none; the first column edits.
    bool ViewTemplate(int selectedColumn);
    bool DeleteTemplate();

    // False, after the message in the error box, when the version has queued or journaled jobs
    // (17) or is the follow-up or a parallel template of another (18).
    bool CanDeleteTemplate(double iMainCode, double iVerNum);
    // Claims the edit lock for the current user in one statement: only a version that is not
    // locked, or locked by this user, is taken. False when another user holds it.
    bool ClaimLock(double iMainCode, double iVerNum);

private:
    void releaseOwnLock(double iMainCode, double iVerNum);
    void setWaitPanel(bool shown) const;
    void setHourglass(bool busy) const;

    TMainState &state_;
    Tdm_main &dm_;
    TSecurity &security_;
    TTemplateList &list_;
    TTemplateEditors &editors_;
    TTemplateFlowView view_;
};

} // namespace vx::client
