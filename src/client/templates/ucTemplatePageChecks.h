#pragma once
// The checks that run when the template window enters its Source, Destination or Data Mapping
// page: the validators of the pages before it, the template header posted, and the source and
// destination test connections opened, each failure naming the page to go back to and what to
// reset there. The steps reach the window through hooks, so the order and the outcome are
// decided here and tested without a window; the window runs the connection hooks behind its
// wait form.
#include "client/shell/ucMainState.h"
#include "ucTemplateValidators.h"

#include <functional>

namespace vx::client {

struct TPageEntryHooks {
    std::function<TCheckResult()> validateDetails;
    std::function<TCheckResult()> validateSource;
    std::function<TCheckResult()> validateDestination;
    // PostTemplateHeader.
    std::function<void()> postHeader;
    // Set_Src_DB / Set_Dest_DB: true when connected (or nothing to connect); on false `error`
    // holds the text to show ("Source: ..." / "Destination: ...").
    std::function<bool(QString &error)> connectSource;
    std::function<bool(QString &error)> connectDestination;
};

struct TPageEntryResult {
    bool ok = true;
    TTemplatePage backTo = TTemplatePage::Details;  // the page to return to on failure
    QString control;             // the control to focus there (validator failures)
    QString message;             // the text for the error box
    // The tabs to mark as not yet checked (picture 1) and the connections to close.
    bool markSourceTab = false, closeSource = false;
    bool markDestinationTab = false, closeDestination = false;
};

class TTemplatePageChecks {
public:
    // Source page (not in view mode): the Source tab is marked, then the Details check.
    static TPageEntryResult EnterSourcePage(TMyOpenType mode, const TPageEntryHooks &hooks);
    // Destination page (not in view mode): Details, Source, header posted, source connected.
    static TPageEntryResult EnterDestinationPage(TMyOpenType mode, const TPageEntryHooks &hooks);
    // Data Mapping page (not in view mode): as the Destination page, then the Destination check,
    // the header posted again and the destination connected.
    static TPageEntryResult EnterDataMappingPage(TMyOpenType mode, const TPageEntryHooks &hooks);
};

} // namespace vx::client
