// Checking a sequence's script in the script engine with the source columns' test values.
#include "ScriptedPrompter.h"
#include "client/mapping/ucScriptCheck.h"

#include <gtest/gtest.h>

using namespace vx::client;

TEST(ScriptCheck, RunsOnceWithTheTestValuesAndTellsWhatIsWrong)
{
    vxtest::ScriptedPrompter prompter;
    TScriptCheck check(vx::TExpressionOptions{});
    const QList<TScriptColumn> columns{{"CustName", "acme", "STRING"}, {"Qty", "3", "INTEGER"}};
    const struct {
        const char *script;
        bool passes;
        const char *shown;  // the box's text, or what it begins with
    } cases[] = {
        {"x := Upper(CustName); n := Qty + 1\nEnd.", true, "Executed successfully"},
        {"", true, "Executed successfully"},
        {"x := Upper(CustName);", false, "Scripts terminator \u201C End. \u201D is missing"},
        {"x := NoSuchFunction(CustName) END.", false, "[SCR-1010] [ZIV-1016]"},
    };
    for (const auto &c : cases) {
        prompter.closeNextMessage(TMessageBoxClose::Button);
        EXPECT_EQ(check.ValidateScript(QString::fromUtf8(c.script), columns, true), c.passes) << c.script;
        EXPECT_TRUE(prompter.shownTexts().last().startsWith(QString::fromUtf8(c.shown)))
            << c.script << " -> " << prompter.shownTexts().last().toStdString();
    }
    ASSERT_TRUE(check.ValidateScript("x := Upper(CustName) END.", columns, false));
    EXPECT_TRUE(check.Variables().contains("ACME")) << check.Variables().toStdString();
}

TEST(ScriptCheck, TimedRunsReportThreeTimes)
{
    TScriptCheck check(vx::TExpressionOptions{});
    const QStringList lines =
        check.RunTimed("x := Upper(CustName) END.", {{"CustName", "acme", "STRING"}}, 1000).split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Scripts execution time: "));
    EXPECT_TRUE(lines[1].startsWith("Source Columns loading time: "));
    EXPECT_EQ(lines[2], "Reference data loading time: 00:00:00.000");
    EXPECT_EQ(FormatRunTime(3723004), "01:02:03.004");
}
