/*
 * Decides whether a page may be entered by running the window's hooks in a fixed order and
 * stopping at the first failure. The result tells the window where to go back, what to show and
 * which tabs or connections to reset; nothing is reset here. In view mode no hook is called.
 * Otherwise the hooks a page uses must all be set, as they are called without a test.
 */
#include "ucTemplatePageChecks.h"

namespace vx::client {

namespace {

// Leaves the mark and close flags false; the caller sets those that fit its page.
TPageEntryResult failed(const TCheckResult &check)
{
    TPageEntryResult r;
    r.ok = false;
    r.backTo = check.page;
    r.control = check.control;
    r.message = check.message;
    return r;
}

// Details, Source, header posted, source connected: the road into the Destination page, and the
// first half of the road into the Data Mapping page.
TPageEntryResult throughSource(const TPageEntryHooks &h)
{
    const TCheckResult details = h.validateDetails();
    if (!details.ok)
        return failed(details);
    const TCheckResult source = h.validateSource();
    if (!source.ok) {
        TPageEntryResult r = failed(source);
        r.markSourceTab = true;
        r.closeSource = true;
        return r;
    }
    // Posted only after both validators pass, and before the connection is tried.
    h.postHeader();
    QString error;
    if (!h.connectSource(error)) {
        TPageEntryResult r;
        r.ok = false;
        r.backTo = TTemplatePage::Source;
        r.message = error;
        // Unlike a failed check, a failed connection sets neither a control nor closeSource.
        r.markSourceTab = true;
        return r;
    }
    return {};
}

} // namespace

TPageEntryResult TTemplatePageChecks::EnterSourcePage(TMyOpenType mode, const TPageEntryHooks &hooks)
{
    if (mode == mytView)
        return {};
    TPageEntryResult r;
    const TCheckResult details = hooks.validateDetails();
    if (!details.ok)
        r = failed(details);
    // Set on success as well, so a result with ok true can still ask for the tab to be marked.
    r.markSourceTab = true;
    return r;
}

TPageEntryResult TTemplatePageChecks::EnterDestinationPage(TMyOpenType mode, const TPageEntryHooks &hooks)
{
    if (mode == mytView)
        return {};
    return throughSource(hooks);
}

TPageEntryResult TTemplatePageChecks::EnterDataMappingPage(TMyOpenType mode, const TPageEntryHooks &hooks)
{
    if (mode == mytView)
        return {};
    TPageEntryResult r = throughSource(hooks);
    if (!r.ok)
        return r;
    const TCheckResult destination = hooks.validateDestination();
    if (!destination.ok) {
        r = failed(destination);
        r.markDestinationTab = true;
        r.closeDestination = true;
        return r;
    }
    hooks.postHeader();
    QString error;
    if (!hooks.connectDestination(error)) {
        // r is still the successful result of throughSource, so only the failure's own fields need
        // setting.
        r.ok = false;
        r.backTo = TTemplatePage::Destination;
        r.message = error;
        r.markDestinationTab = true;
    }
    return r;
}

} // namespace vx::client
