/*
 * Supplies the server selection dialog's settings and turns its answer into the values to store,
 * without touching a data set itself.
 */
#include "ucProcessingServerLink.h"

namespace vx::client {

TServerSelection TProcessingServerLink::Selection(TServerLinkButton button)
{
    TServerSelection s;
    s.sql = "select sProcSvr as Processing_Server from Sys_Proc_Svr ";
    s.caption = "Select Processing Servers";
    s.width = button == TServerLinkButton::Servers ? 310 : 567;
    s.leftOffset = 300;
    return s;
}

TServerLink TProcessingServerLink::Outcome(bool chosen, const QString &firstColumn)
{
    TServerLink link;
    // A closed dialog and an empty first column both mean NoChange; the other fields then hold
    // only defaults and are not an answer.
    if (!chosen || firstColumn.isEmpty())
        return link;
    if (firstColumn == "0") {
        link.outcome = TServerLinkOutcome::Cleared;
        link.iCustFld3 = 1;
        link.loadBalanceEnabled = true;
        return link;
    }
    link.outcome = TServerLinkOutcome::ServerChosen;
    link.sCustFld3 = firstColumn;
    link.iCustFld3 = 0;
    link.loadBalanceEnabled = false;
    return link;
}

} // namespace vx::client
