// The security level and caveat boxes over the main window's lists, and the user-rights object
// of a template version.
#include "client/templates/ucTemplateSecurityLists.h"

#include <gtest/gtest.h>

using namespace vx::client;

namespace {

TMainState Lists()
{
    TMainState s;
    s.lstEditClassDesc = {"Public", "Internal", "Secret"};
    s.lstEditClassLvl = {"10", "20", "30"};
    s.lstViewClassDesc = {"Public", "Internal", "Secret", "Top"};
    s.lstViewClassLvl = {"10", "20", "30", "40"};
    s.lstCaveatDesc = {"Finance", "Legal"};
    s.lstCaveatId = {"3", "7"};
    return s;
}

TEST(TemplateSecurityLists, LevelBoxByModeAndStoredLevel)
{
    struct Case {
        TMyOpenType mode;
        QVariant level;
        int selected, count;
    };
    const Case cases[] = {
        {mytEdit, 30, 2, 3},
        {mytNew, QVariant(), 1, 3},         // the second entry preselected
        {mytEdit, 40, 1, 3},                // not editable: the preselection stays
        {mytView, 40, 3, 4},
        {mytView, QVariant(), -1, 4},       // nothing preselected
        {mytView, "20", 1, 4},
        {mytView, 20.5, -1, 4},
    };
    const TMainState state = Lists();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.level.toString().toStdString());
        const TChoiceList list = TTemplateSecurityLists::SetClass(c.mode, state, c.level);
        EXPECT_EQ(list.texts.size(), c.count);
        EXPECT_EQ(list.values.size(), c.count);
        EXPECT_EQ(list.index, c.selected);
    }
    EXPECT_EQ(TTemplateSecurityLists::ChosenValue(TTemplateSecurityLists::SetClass(mytEdit, state, 30), -1), 30);
    EXPECT_EQ(TTemplateSecurityLists::SetClass(mytEdit, state, 30).text(), "Secret");
    // A single editable level cannot preselect a second one.
    TMainState one;
    one.lstEditClassDesc = {"Public"};
    one.lstEditClassLvl = {"10"};
    EXPECT_EQ(TTemplateSecurityLists::SetClass(mytNew, one, QVariant()).index, -1);
}

TEST(TemplateSecurityLists, CaveatBoxAndObjectId)
{
    const TMainState state = Lists();
    EXPECT_EQ(TTemplateSecurityLists::SetCaveats(state, 7).index, 1);
    const TChoiceList none = TTemplateSecurityLists::SetCaveats(state, 0);
    EXPECT_EQ(none.index, -1);
    // With no choice the row stores 0.
    EXPECT_EQ(TTemplateSecurityLists::ChosenValue(none, 0), 0);
    EXPECT_EQ(TTemplateSecurityLists::SetCaveats(state, QVariant()).index, -1);
    EXPECT_EQ(TTemplateSecurityLists::CaveatObjectId(12, 3), "12:3");
    EXPECT_EQ(TTemplateSecurityLists::CaveatObjectId(1234567890123.0, 10), "1234567890123:10");
}

} // namespace
