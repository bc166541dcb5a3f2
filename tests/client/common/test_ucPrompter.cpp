// The box operations without windows: texts, captions, pictures and how results become answers.
#include "ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace vx::client;
using vxtest::ScriptedPrompter;

namespace {

// The blank on each side of the marker goes with it, so "One. #CRLF Two." becomes "One.", a CR LF
// pair and "Two." with no stray spaces at the line ends.
TEST(ExpandLineBreakMarker, ReplacesTheMarkerInAnyCaseWithItsBlanks)
{
    EXPECT_EQ(ExpandLineBreakMarker("One. #CRLF Two. #crlf Three."), "One.\r\nTwo.\r\nThree.");
    // Without its blanks the marker is text.
    EXPECT_EQ(ExpandLineBreakMarker("a#CRLF b"), "a#CRLF b");
}

TEST(TPrompter, MessageBoxesKeepOrConvertTheirText)
{
    // The box functions take no prompter, yet their calls turn up in p.shown(), so p has to exist
    // before the first box is raised.
    ScriptedPrompter p;
    const QString text = QStringLiteral("first #CRLF second");
    DisplayErrorBox(text);
    DisplayWarningBox(text);
    DisplayInformationBox(text, true, QString());
    DisplayInformationBox(text, false, QStringLiteral("Import"));
    // ASSERT stops the test here, because the indexes 0 to 3 below would otherwise read past the
    // end of the list.
    ASSERT_EQ(p.shown().size(), 4u);
    EXPECT_EQ(p.shown()[0].caption, "Error");
    // The error box and the large information box keep "#CRLF" as plain text, while the warning
    // box turns it into a line break.
    EXPECT_EQ(p.shown()[0].text, text);
    EXPECT_EQ(p.shown()[0].image, TBoxImage::Error);
    EXPECT_EQ(p.shown()[1].caption, "Warning");
    EXPECT_EQ(p.shown()[1].text, "first\r\nsecond");
    EXPECT_EQ(p.shown()[1].image, TBoxImage::Warning);
    EXPECT_EQ(p.shown()[2].caption, "Information");
    EXPECT_EQ(p.shown()[2].text, text);
    EXPECT_TRUE(p.shown()[2].large);
    EXPECT_EQ(p.shown()[2].image, TBoxImage::Information);
    EXPECT_EQ(p.shown()[3].caption, "Import");
}

TEST(TPrompter, QuestionBoxesShowTheirCaptionButtonsAndImage)
{
    // The question is held as a closure so that it runs inside the loop, after that round's
    // prompter has been created.
    struct Case {
        std::function<void()> ask;
        QString caption;
        QStringList buttons;
        TBoxImage image;
    };
    QString answer;
    const std::vector<Case> cases = {
        {[&] { AskWarningYesNo("q #CRLF r", answer); }, "Warning", {"Yes", "No"}, TBoxImage::Warning},
        {[&] { AskConfirmYesNo("q #CRLF r", answer); }, "Confirm", {"Yes", "No"}, TBoxImage::Warning},
        {[&] { ConfirmYesNo("q #CRLF r"); }, "Confirm", {"Yes", "No"}, TBoxImage::Warning},
        {[&] { ConfirmYesNoCancel("q #CRLF r"); }, "Confirm", {"Yes", "No", "Cancel"}, TBoxImage::Warning},
        {[&] { AskOkCancel("q #CRLF r", answer); }, "Confirm", {"Ok", "Cancel"}, TBoxImage::Information},
    };
    for (const Case &c : cases) {
        // A new prompter for each case starts with an empty record, so shown()[0] is this case's
        // box.
        ScriptedPrompter p;
        p.answerNextQuestion(mrYes);
        c.ask();
        ASSERT_EQ(p.shown().size(), 1u);
        EXPECT_EQ(p.shown()[0].caption, c.caption);
        EXPECT_EQ(p.shown()[0].buttons, c.buttons);
        EXPECT_EQ(p.shown()[0].image, c.image);
        EXPECT_EQ(p.shown()[0].text, "q\r\nr");
    }
}

TEST(TPrompter, ResultsBecomeAnswers)
{
    struct Case {
        int result;
        QString warning, okCancel;  // text answers, from "was"
        int confirm, confirmCancel;
    };
    // AskOkCancel answers to mrYes and mrNo, while mrOk and mrCancel leave its text alone.
    // ConfirmYesNo hands each of these results through as a number, but ConfirmYesNoCancel turns
    // mrOk (1) into 0.
    const std::vector<Case> cases = {
        {mrYes, "Yes", "Ok", 6, 6},
        {mrNo, "No", "Cancel", 7, 7},
        {mrCancel, "was", "was", 2, 2},
        {mrNone, "was", "was", 0, 0},
        {mrOk, "was", "was", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        ScriptedPrompter p;
        // One scripted answer for each of the five questions below; scriptDone() then shows that
        // none was left over.
        for (int i = 0; i < 5; ++i)
            p.answerNextQuestion(c.result);
        QString warning = "was", confirm = "was", okCancel = "was";
        AskWarningYesNo("?", warning);
        AskConfirmYesNo("?", confirm);
        AskOkCancel("?", okCancel);
        EXPECT_EQ(warning, c.warning);
        EXPECT_EQ(confirm, c.warning);
        EXPECT_EQ(okCancel, c.okCancel);
        EXPECT_EQ(ConfirmYesNo("?"), c.confirm);
        EXPECT_EQ(ConfirmYesNoCancel("?"), c.confirmCancel);
        EXPECT_TRUE(p.scriptDone());
    }
}

TEST(TPrompter, InputBoxReplacesTheValueOnlyOnOk)
{
    ScriptedPrompter p;
    QString value = "old", answer = "was";
    // The typed text "ignored" comes with a Cancel, so it must not reach value.
    p.answerNextInput(mrCancel, "ignored");
    InputQueryBox("Rename", "Name:", value, answer);
    EXPECT_EQ(answer, "Cancel");
    EXPECT_EQ(value, "old");
    p.answerNextInput(mrOk, "new");
    InputQueryBox("Rename", "Name:", value, answer);
    EXPECT_EQ(answer, "Ok");
    EXPECT_EQ(value, "new");
    EXPECT_EQ(p.shown()[0].caption, " Rename");
    EXPECT_EQ(p.shown()[0].text, "Name:");
}

TEST(TPrompter, LostConnectionEndsTheProgramOnlyWhenClosedWithTheButton)
{
    ScriptedPrompter p;
    int ended = 0;
    // The handler is set apart from p and holds a reference to the local ended, which is why the
    // last line clears it before ended goes out of scope.
    SetConnectionLostHandler([&ended] { ++ended; });
    p.closeNextMessage(TMessageBoxClose::EnterInText);
    DisplayErrorBox("ORA-03114: not connected to ORACLE");
    p.closeNextMessage(TMessageBoxClose::Button);
    DisplayErrorBox("Error: ORA-03114");
    p.closeNextMessage(TMessageBoxClose::Button);
    DisplayWarningBox("ORA-03114: not connected to ORACLE");
    // Three near misses so far: closed by Enter in the text, the code standing behind "Error: ",
    // and a warning box instead of an error box.
    EXPECT_EQ(ended, 0);
    p.closeNextMessage(TMessageBoxClose::Button);
    DisplayErrorBox("ORA-03114: not connected to ORACLE");
    EXPECT_EQ(ended, 1);
    SetConnectionLostHandler(nullptr);
}

} // namespace
