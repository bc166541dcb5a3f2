// The message catalogue on SQLite and the PostgreSQL test server: a reworded message is what the
// data module hands out afterwards, parameters filled as before; Save refuses a blank text and
// any write while a template is open in edit mode; the closing "Yes" stores the text as typed.
#include "RefDataFixture.h"
#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucSystemMessages.h"

using namespace vx::client;
using namespace reftest;

namespace {

class SystemMessagesTest : public RefDataFixture {
protected:
    static void at(TSystemMessages &messages, int number)
    {
        ASSERT_TRUE(LocateNumber(messages.Messages(), "iMsgCode", number)) << number;
    }
};

TEST_P(SystemMessagesTest, RewordedMessageIsWhatGetMessageReturns)
{
    TSystemMessages messages(*dm);
    EXPECT_TRUE(messages.HasMessages());
    struct Case {
        const char *typed;
        bool asTyped;  // the closing question's "Yes"
        int msg;
        const char *stored;
    } cases[] = {
        {"   ", false, 11, "%s must be entered!"},
        {"Please enter %s first", false, 0, "Please enter %s first"},
        {"", true, 0, ""},
    };
    for (const Case &c : cases) {
        at(messages, 11);
        ASSERT_TRUE(messages.Edit());
        if (c.asTyped) {
            messages.PostAsTyped(c.typed);
        } else {
            const TRefOutcome out = messages.Save(c.typed);
            EXPECT_EQ(out.iMsg, c.msg) << c.typed;
            if (!out.Done())
                EXPECT_EQ(out.sParam, "System Message");
        }
        messages.Cancel();
        EXPECT_EQ(one("select sMsg from Sys_msg where iMsgCode = 11"), c.stored) << c.typed;
        if (QString(c.stored) == "Please enter %s first")
            EXPECT_EQ(dm->Get_Message(11, "[Folder Name]"), "Please enter [Folder Name] first");
    }
    at(messages, 6);
    ASSERT_TRUE(messages.Edit());
    dm->bEditTransaction = true;
    EXPECT_EQ(messages.Save("changed").iMsg, 70);
    dm->bEditTransaction = false;
    messages.Cancel();
    EXPECT_EQ(dm->Get_Message(6, "Processing Server"), "Processing Server must be selected!");
}

INSTANTIATE_TEST_SUITE_P(Backends, SystemMessagesTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
