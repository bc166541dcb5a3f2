// "System Messages" off screen: a message reworded through its dialog is what the data module
// returns afterwards; an empty text is refused and the dialog stays open.
#include "CatalogueWindowFixture.h"
#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucSystemMessages.h"
#include "client/refdata/widgets/fcSysMsg.h"

using namespace vx::client;
using namespace cattest;

namespace {

class SysMsgWindowTest : public CatalogueWindowFixture {};

TEST_P(SysMsgWindowTest, RewordAMessage)
{
    auto w = open<Tfc_SysMsg>("Tfc_SysMsg");
    ASSERT_TRUE(LocateNumber(w->Messages().Messages(), "iMsgCode", 59));
    vxtest::SaveGrab(w.get(), "Tfc_SysMsg");

    prompter.closeNextMessage(TMessageBoxClose::Button);
    answerDialog({{"dbeName", " "}}, "Tfc_EditSysMsg_refused");
    w->btnEditClick();
    EXPECT_EQ(prompter.shownTexts().value(0), dm->Get_Message(11, "System Message"));

    answerDialog({{"dbeName", "This entry exists already"}}, "Tfc_EditSysMsg");
    w->btnEditClick();
    EXPECT_EQ(dm->Get_Message(59), "This entry exists already");
    EXPECT_EQ(w->Messages().Messages().Text("sMsg"), "This entry exists already");
    w->close();
    EXPECT_TRUE(prompter.scriptDone());
}

INSTANTIATE_TEST_SUITE_P(Backends, SysMsgWindowTest, testing::Values(vxtest::Backend::Sqlite), vxtest::BackendName);

} // namespace
