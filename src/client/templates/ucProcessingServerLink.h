#pragma once
// The designated processing server of a template: the selection both link buttons show and
// what its answer does to IMP_MAIN.sCustFld3 / iCustFld3 and the load-balance box.
#include <QString>

namespace vx::client {

enum class TServerLinkButton { Servers, LinkProcessingServer };

// How the selection dialog is shown.
struct TServerSelection {
    QString sql;      // "select sProcSvr as Processing_Server from Sys_Proc_Svr "
    QString caption;  // "Select Processing Servers"
    int width = 310;  // 310 for "Servers", 567 for " Link processing server   "
    int leftOffset = 300;  // right of the window's left edge
};

enum class TServerLinkOutcome { NoChange, ServerChosen, Cleared };

struct TServerLink {
    TServerLinkOutcome outcome = TServerLinkOutcome::NoChange;
    QString sCustFld3;               // the server; empty after "Clear"
    int iCustFld3 = 0;               // 0 with a server, 1 after "Clear"
    bool loadBalanceEnabled = false;
};

class TProcessingServerLink {
public:
    static TServerSelection Selection(TServerLinkButton button);
    // The dialog's answer: chosen false when it closed without a choice; otherwise the first
    // column of the chosen row ("0" after "Clear").
    static TServerLink Outcome(bool chosen, const QString &firstColumn);
    // "Servers" posts the row at once; the Details button leaves the post to Save and puts the
    // row in edit state only in new or edit mode.
    static bool PostsAtOnce(TServerLinkButton button) { return button == TServerLinkButton::Servers; }
};

} // namespace vx::client
