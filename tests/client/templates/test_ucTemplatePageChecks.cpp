// The page-entry checks: the order of the steps, where a failure sends the window back and what
// it resets there; the steps are recorded by the hooks.
#include "client/templates/ucTemplatePageChecks.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace vx;
using namespace vx::client;

namespace {

// Runs the page-entry functions with hooks that record their own names, so one string shows which
// steps ran and in what order. Each table row picks a page, a mode and the step that fails; the
// test builds the hooks from it, calls the entry function and compares the result. The steps build
// up: details for the source page, then the source check, header post and connect for the
// destination page, then the same three for the destination before data mapping. A failing step
// ends the run, and in the view mode rows no step runs.
enum class Page { Source, Destination, DataMapping };

struct PageCase {
    const char *name;
    Page page;
    TMyOpenType mode;
    // Empty when every step is to pass. The header post cannot be named here, as its hook returns
    // no result.
    QString failing;         // the step that fails: details, source, destination, srcConnect, destConnect
    QString steps;           // the steps run
    bool ok;
    // Compared only when ok is false; in the passing rows Details is just a filler.
    TTemplatePage backTo;
    QString message;
    // A failed check both marks the tab and closes that side's connection, while a failed connect
    // only marks the tab: "source" gives true, true and "srcConnect" gives true, false.
    bool markSrc, closeSrc, markDest, closeDest;
};

// Entering the source page marks the source tab even when the details pass, except in view mode.
// The view mode rows name a failing step on purpose: they still pass because it is never run. In
// data mapping "post" appears twice, once before each connect.
const PageCase kCases[] = {
    {"source page passes", Page::Source, mytEdit, "", "details", true, TTemplatePage::Details, "", true, false,
     false, false},
    {"source page, details fail", Page::Source, mytNew, "details", "details", false, TTemplatePage::Details,
     "details failed", true, false, false, false},
    {"source page in view mode", Page::Source, mytView, "details", "", true, TTemplatePage::Details, "", false,
     false, false, false},
    {"destination page passes", Page::Destination, mytEdit, "", "details source post srcConnect", true,
     TTemplatePage::Details, "", false, false, false, false},
    {"destination page, details fail", Page::Destination, mytEdit, "details", "details", false,
     TTemplatePage::Details, "details failed", false, false, false, false},
    {"destination page, source check fails", Page::Destination, mytEdit, "source", "details source", false,
     TTemplatePage::Source, "source failed", true, true, false, false},
    {"destination page, source cannot connect", Page::Destination, mytNew, "srcConnect",
     "details source post srcConnect", false, TTemplatePage::Source, "Source: refused", true, false, false, false},
    {"data mapping passes", Page::DataMapping, mytEdit, "", "details source post srcConnect destination post destConnect",
     true, TTemplatePage::Details, "", false, false, false, false},
    {"data mapping, source cannot connect", Page::DataMapping, mytEdit, "srcConnect",
     "details source post srcConnect", false, TTemplatePage::Source, "Source: refused", true, false, false, false},
    {"data mapping, destination check fails", Page::DataMapping, mytEdit, "destination",
     "details source post srcConnect destination", false, TTemplatePage::Destination, "destination failed", false,
     false, true, true},
    {"data mapping, destination cannot connect", Page::DataMapping, mytNew, "destConnect",
     "details source post srcConnect destination post destConnect", false, TTemplatePage::Destination,
     "Destination: refused", false, false, true, false},
    {"data mapping in view mode", Page::DataMapping, mytView, "srcConnect", "", true, TTemplatePage::Details, "",
     false, false, false, false},
};

TEST(TemplatePageChecks, StepsAndReturnPages)
{
    for (const PageCase &c : kCases) {
        SCOPED_TRACE(c.name);
        QStringList steps;
        const auto check = [&](const QString &step, TTemplatePage page) {
            // The step and page are copied because they are parameters of check, which has
            // returned by the time the hook runs; c and steps outlive the call and are held by
            // reference.
            return [&, step, page] {
                steps << step;
                return c.failing == step ? TCheckResult::Fail(page, step + "Box", step + " failed") : TCheckResult::Pass();
            };
        };
        const auto connect = [&](const QString &step, const QString &prefix) {
            // Connect hooks report through a bool and an error text instead of a TCheckResult. The
            // side prefix is put on here, so the entry function must pass the message on
            // unchanged.
            return [&, step, prefix](QString &error) {
                steps << step;
                if (c.failing != step)
                    return true;
                error = prefix + "refused";
                return false;
            };
        };
        TPageEntryHooks hooks;
        hooks.validateDetails = check("details", TTemplatePage::Details);
        hooks.validateSource = check("source", TTemplatePage::Source);
        hooks.validateDestination = check("destination", TTemplatePage::Destination);
        hooks.postHeader = [&] { steps << "post"; };
        hooks.connectSource = connect("srcConnect", "Source: ");
        hooks.connectDestination = connect("destConnect", "Destination: ");

        const TPageEntryResult r = c.page == Page::Source        ? TTemplatePageChecks::EnterSourcePage(c.mode, hooks)
                                   : c.page == Page::Destination ? TTemplatePageChecks::EnterDestinationPage(c.mode, hooks)
                                                                 : TTemplatePageChecks::EnterDataMappingPage(c.mode, hooks);
        // Comparing the joined text catches a missing, extra, repeated or misplaced step at once.
        EXPECT_EQ(steps.join(' '), c.steps);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.message, c.message);
        if (!r.ok)
            EXPECT_EQ(r.backTo, c.backTo);
        EXPECT_EQ(r.markSourceTab, c.markSrc);
        EXPECT_EQ(r.closeSource, c.closeSrc);
        EXPECT_EQ(r.markDestinationTab, c.markDest);
        EXPECT_EQ(r.closeDestination, c.closeDest);
        // A control to return to is expected only from a failed check, where "source" gives
        // "sourceBox"; the connect hooks have no way to name one.
        if (!r.ok && c.failing != "srcConnect" && c.failing != "destConnect")
            EXPECT_EQ(r.control, c.failing + "Box");
    }
}

} // namespace
