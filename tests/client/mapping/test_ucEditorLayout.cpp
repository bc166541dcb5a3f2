// Where the two editors open over the template window, and their font sizes.
#include "client/mapping/ucEditorLayout.h"

#include <gtest/gtest.h>

using namespace vx::client;

// The rule editor and the script editor keep separate zoom lists: the rule editor's runs on to
// 250%, the script editor's stops at 200%.
TEST(EditorLayout, ZoomEntriesAndTheMainWindowsFontChoice)
{
    QList<int> sizes;
    QStringList captions;
    for (const TZoomEntry &e : RuleEditorZoomEntries()) {
        sizes << e.fontSize;
        captions << e.caption;
    }
    EXPECT_EQ(sizes, (QList<int>{7, 10, 12, 15, 17, 20, 22, 25}));
    EXPECT_EQ(captions.first(), "75%");
    EXPECT_EQ(captions.last(), "250%");
    sizes.clear();
    captions.clear();
    for (const TZoomEntry &e : ScriptEditorZoomEntries()) {
        sizes << e.fontSize;
        captions << e.caption;
    }
    EXPECT_EQ(sizes, (QList<int>{8, 10, 12, 15, 17, 20}));
    EXPECT_EQ(captions, (QStringList{"75%", "100%", "125%", "150%", "175%", "200%"}));

    // An empty or unlisted choice falls back to index 1, size 10 in both editors. These sizes
    // differ from the zoom lists above: "75" gives the rule editor 8 and the script editor 7,
    // while their lists start at 7 and 8.
    const struct {
        const char *sZoom;
        int index, ruleSize, scriptSize;
    } choices[] = {{"75", 0, 8, 7}, {"100", 1, 10, 10}, {"125", 2, 12, 12}, {"150", 3, 14, 15}, {"", 1, 10, 10},
                   {"300", 1, 10, 10}};
    for (const auto &c : choices) {
        SCOPED_TRACE(c.sZoom);
        EXPECT_EQ(EditorFontChoiceIndex(c.sZoom), c.index);
        EXPECT_EQ(RuleEditorFontSize(EditorFontChoiceIndex(c.sZoom)), c.ruleSize);
        EXPECT_EQ(ScriptEditorFontSize(c.sZoom), c.scriptSize);
    }
}

TEST(EditorLayout, PlacedOverTheTemplateWindow)
{
    const QRect templateWindow(100, 50, 1000, 700);
    // Inset by 10 at the sides and 20 at top and bottom: 1000 - 20 = 980 wide, 700 - 40 = 660
    // high.
    EXPECT_EQ(RuleEditorGeometry(templateWindow), QRect(110, 70, 980, 660));
    EXPECT_EQ(ScriptEditorGeometry(templateWindow, true), QRect(110, 70, 980, 660));
    // Width 500 + 250 = 750, left edge 100 + (1000 - 750) / 2 = 225; top and bottom are inset by
    // only 10.
    EXPECT_EQ(ScriptEditorGeometry(templateWindow, false), QRect(225, 60, 750, 680));
    // An odd width: three quarters as half plus half of that, centred.
    EXPECT_EQ(ScriptEditorGeometry(QRect(0, 0, 1001, 600), false), QRect(125, 10, 750, 580));
}
