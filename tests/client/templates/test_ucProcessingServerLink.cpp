// The processing-server link: the selection shown and what its answer changes.
#include "client/templates/ucProcessingServerLink.h"

#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// Fixed answers and button values go into static functions of TProcessingServerLink and the
// returned values are compared, so neither a window nor a database is involved. One test follows
// an answer to the link fields it gives, the other follows a button to its query, its sizes and
// whether its answer posts at once. The tests share no state.
TEST(ProcessingServerLink, AnswersOfTheSelection)
{
    struct Case {
        bool chosen;
        QString first;
        TServerLinkOutcome outcome;
        QString server;
        int iCustFld3;
        bool loadBalance;
    };
    // A chosen "0" is an answer of its own: it empties the server name, sets iCustFld3 to 1 and
    // turns load balancing on. An empty answer or an unconfirmed selection changes nothing, so the
    // last three values of those rows are fillers that the loop skips.
    const Case cases[] = {
        {true, "SRV-A", TServerLinkOutcome::ServerChosen, "SRV-A", 0, false},
        {true, "0", TServerLinkOutcome::Cleared, "", 1, true},
        {true, "", TServerLinkOutcome::NoChange, "", 0, false},
        {false, "SRV-A", TServerLinkOutcome::NoChange, "", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        const TServerLink link = TProcessingServerLink::Outcome(c.chosen, c.first);
        EXPECT_EQ(link.outcome, c.outcome);
        if (c.outcome == TServerLinkOutcome::NoChange)
            continue;
        EXPECT_EQ(link.sCustFld3, c.server);
        EXPECT_EQ(link.iCustFld3, c.iCustFld3);
        EXPECT_EQ(link.loadBalanceEnabled, c.loadBalance);
    }
}

TEST(ProcessingServerLink, SelectionByButton)
{
    const TServerSelection servers = TProcessingServerLink::Selection(TServerLinkButton::Servers);
    const TServerSelection details = TProcessingServerLink::Selection(TServerLinkButton::LinkProcessingServer);
    EXPECT_EQ(servers.sql, "select sProcSvr as Processing_Server from Sys_Proc_Svr ");
    EXPECT_EQ(servers.caption, "Select Processing Servers");
    EXPECT_EQ(servers.width, 310);
    EXPECT_EQ(details.width, 567);
    EXPECT_EQ(details.leftOffset, 300);
    EXPECT_TRUE(TProcessingServerLink::PostsAtOnce(TServerLinkButton::Servers));
    EXPECT_FALSE(TProcessingServerLink::PostsAtOnce(TServerLinkButton::LinkProcessingServer));
}

} // namespace
