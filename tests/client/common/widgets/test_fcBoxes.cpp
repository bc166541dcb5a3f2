// The suite's boxes as the user meets them: each box closed each way gives its answer, the
// pictures of every box, the lost-connection rule of the error box and its fallback.
#include "WidgetTestSupport.h"
#include "client/common/widgets/fcErrorMsg.h"
#include "client/common/widgets/fcInputQuery.h"
#include "client/common/widgets/fcMessages.h"
#include "client/common/widgets/fcPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;
using vxtest::AnswerNextModal;
using vxtest::SaveGrab;

namespace {

// How the user ends a box: one of its buttons, Enter in its text or edit line, or the window's
// close command.
struct Closing {
    // A null name sends closeBox() on to the other two ways of closing, so kEnterInEdit and kClose
    // both leave it null.
    const char *button;  // object name, or null
    bool enter = false;
};
// The buttons are named by object name, not by label. AskOkCancel labels btnYes "Ok" and btnNo
// "Cancel", so its cases are closed with kYes and kNo, while kOk and kCancel fit the input box.
const Closing kYes{"btnYes"}, kNo{"btnNo"}, kCancel{"btnCancel"}, kOk{"btnOK"}, kClose{nullptr},
    kEnterInEdit{nullptr, true};

// Tries the named button first, then Enter, then the window's own close. It returns void because
// ASSERT_TRUE can only be used in such a function; a failed assertion leaves this function, not
// the calling test.
void closeBox(QWidget *box, const Closing &how)
{
    if (how.button) {
        auto *button = box->findChild<QPushButton *>(how.button);
        // The visibility test matters because click() also works on a hidden button, so a box that
        // wrongly hid its button would still give the expected answer.
        ASSERT_TRUE(button && button->isVisible()) << how.button;
        button->click();
    } else if (how.enter) {
        // The key goes straight to the edit line, so the case covers how the box treats Enter
        // typed there and does not depend on which widget has the focus.
        QTest::keyClick(box->findChild<QLineEdit *>("edValue"), Qt::Key_Return);
    } else {
        box->close();
    }
}

// Every test runs with its own TWidgetPrompter installed as the current prompter. SetPrompter()
// gets the address of a member, so TearDown() takes it out again before the fixture is destroyed.
class BoxTest : public ::testing::Test {
protected:
    void SetUp() override { SetPrompter(&prompter); }
    void TearDown() override
    {
        SetPrompter(nullptr);
        // The handler set by the lost-connection test captures a local counter by reference, so it
        // must not stay installed for later tests.
        SetConnectionLostHandler(nullptr);
    }
    TWidgetPrompter prompter;
};

TEST_F(BoxTest, EveryQuestionBoxClosedEveryWayGivesItsAnswer)
{
    // The table holds one row for each box and way of closing. All answers are brought to text, so
    // boxes that return a number and boxes that fill a string share one loop.
    struct Case {
        const char *name;
        Closing closing;
        std::function<QString()> ask;  // runs the box and says what the caller got
        QString expected;
    };
    // Wraps a box that writes its answer into a string. The string starts as "unchanged", so a box
    // closed without a choice shows that it left the caller's variable alone. The inner lambda
    // copies the function pointer, since it runs after this call has returned.
    auto textAnswer = [](void (*box)(const QString &, QString &)) {
        return [box] {
            QString answer = QStringLiteral("unchanged");
            box(QStringLiteral("Proceed?"), answer);
            return answer;
        };
    };
    // Wraps a box that returns its answer as a number: 6 for Yes, 7 for No and 2 for Cancel.
    // Closing the window also gives 2, even in ConfirmYesNo.
    auto number = [](int (*box)(const QString &)) {
        return [box] { return QString::number(box(QStringLiteral("Proceed?"))); };
    };
    // Joins the answer and the value with a slash so that one comparison covers both. "Cancel/old"
    // means that the answer was written but the typed text was not taken over.
    auto input = [] {
        QString value = QStringLiteral("old"), answer = QStringLiteral("unchanged");
        InputQueryBox(QStringLiteral("Rename"), QStringLiteral("New name:"), value, answer);
        return answer + '/' + value;
    };
    const std::vector<Case> cases = {
        {"AskWarningYesNo yes", kYes, textAnswer(&AskWarningYesNo), "Yes"},
        {"AskWarningYesNo no", kNo, textAnswer(&AskWarningYesNo), "No"},
        {"AskWarningYesNo close", kClose, textAnswer(&AskWarningYesNo), "unchanged"},
        {"AskConfirmYesNo yes", kYes, textAnswer(&AskConfirmYesNo), "Yes"},
        {"AskConfirmYesNo no", kNo, textAnswer(&AskConfirmYesNo), "No"},
        {"AskConfirmYesNo close", kClose, textAnswer(&AskConfirmYesNo), "unchanged"},
        {"ConfirmYesNo yes", kYes, number(&ConfirmYesNo), "6"},
        {"ConfirmYesNo no", kNo, number(&ConfirmYesNo), "7"},
        {"ConfirmYesNo close", kClose, number(&ConfirmYesNo), "2"},
        {"ConfirmYesNoCancel yes", kYes, number(&ConfirmYesNoCancel), "6"},
        {"ConfirmYesNoCancel no", kNo, number(&ConfirmYesNoCancel), "7"},
        {"ConfirmYesNoCancel cancel", kCancel, number(&ConfirmYesNoCancel), "2"},
        {"ConfirmYesNoCancel close", kClose, number(&ConfirmYesNoCancel), "2"},
        {"AskOkCancel first", kYes, textAnswer(&AskOkCancel), "Ok"},
        {"AskOkCancel second", kNo, textAnswer(&AskOkCancel), "Cancel"},
        {"AskOkCancel close", kClose, textAnswer(&AskOkCancel), "unchanged"},
        {"InputQueryBox ok", kOk, input, "Ok/typed"},
        {"InputQueryBox enter", kEnterInEdit, input, "Ok/typed"},
        {"InputQueryBox cancel", kCancel, input, "Cancel/old"},
        {"InputQueryBox close", kClose, input, "Cancel/old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reaction has to be registered before ask() runs, because ask() returns only when the
        // box has closed. Capturing c by reference works since the reaction runs within the same
        // turn of the loop.
        AnswerNextModal([&c](QWidget *box) {
            // Only the input box has an edit line; for the question boxes the search gives null
            // and nothing is typed. The text is typed in the cancelled cases too, which proves
            // that cancelling discards it.
            if (auto *edit = box->findChild<QLineEdit *>("edValue"))
                edit->setText(QStringLiteral("typed"));
            closeBox(box, c.closing);
        });
        EXPECT_EQ(c.ask(), c.expected);
    }
}

TEST_F(BoxTest, QuestionBoxesShowTheirButtonsCaptionAndImage)
{
    QString answer;
    AnswerNextModal([](QWidget *w) {
        auto *box = qobject_cast<Tfc_Messages *>(w);
        ASSERT_TRUE(box);
        SaveGrab(box, "ConfirmYesNoCancel");
        EXPECT_EQ(box->pnlTop->text(), "   Confirm");
        // The marker and the spaces around it become a single line break. It is written in lower
        // case here and in upper case in the warning test, so both spellings have to work.
        EXPECT_EQ(box->moMsg->toPlainText(), "Save the template?\nIt was changed.");
        EXPECT_TRUE(box->btnCancel->isVisible());
        // With three buttons Yes stands at 213. When Cancel is hidden, Yes moves 89 to the right,
        // to 302, and No stands another 89 further, at 391.
        EXPECT_EQ(box->btnYes->x(), 213);
        EXPECT_TRUE(box->Image2->isVisible());
        box->btnCancel->click();
    });
    ConfirmYesNoCancel(QStringLiteral("Save the template? #crlf It was changed."));

    AnswerNextModal([](QWidget *w) {
        auto *box = qobject_cast<Tfc_Messages *>(w);
        ASSERT_TRUE(box);
        SaveGrab(box, "AskWarningYesNo");
        EXPECT_EQ(box->pnlTop->text(), "   Warning");
        EXPECT_FALSE(box->btnCancel->isVisible());
        // Yes and No take the places of No and Cancel.
        EXPECT_EQ(box->btnYes->x(), 302);
        EXPECT_EQ(box->btnNo->x(), 391);
        box->btnNo->click();
    });
    AskWarningYesNo(QStringLiteral("Delete the row?"), answer);
    EXPECT_EQ(answer, "No");

    AnswerNextModal([](QWidget *w) {
        auto *box = qobject_cast<Tfc_Messages *>(w);
        ASSERT_TRUE(box);
        SaveGrab(box, "AskOkCancel");
        // This box uses the Yes and No buttons under other labels, and the caller gets the label's
        // word, "Ok", rather than "Yes".
        EXPECT_EQ(box->btnYes->text(), "Ok");
        EXPECT_EQ(box->btnNo->text(), "Cancel");
        EXPECT_TRUE(box->Image3->isVisible());
        EXPECT_FALSE(box->Image2->isVisible());
        box->btnYes->click();
    });
    AskOkCancel(QStringLiteral("Submit the job?"), answer);
    EXPECT_EQ(answer, "Ok");
}

TEST_F(BoxTest, WarningBreaksLinesAtTheMarkerAndTheErrorBoxDoesNot)
{
    // The same text goes to both boxes. The warning splits it into two paragraphs, while the error
    // box must show it unaltered, with the marker still in it.
    const QString text = QStringLiteral("The file is missing. #CRLF Check the folder.");
    AnswerNextModal([](QWidget *w) {
        auto *box = qobject_cast<Tfc_ErrorMsg *>(w);
        ASSERT_TRUE(box);
        SaveGrab(box, "DisplayWarningBox");
        EXPECT_EQ(box->moMsg->document()->blockCount(), 2);
        EXPECT_EQ(box->pnlTop->text(), "   Warning");
        EXPECT_TRUE(box->Image4->isVisible());
        EXPECT_FALSE(box->Image1->isVisible());
        box->btnOk->click();
    });
    DisplayWarningBox(text);

    AnswerNextModal([text](QWidget *w) {
        auto *box = qobject_cast<Tfc_ErrorMsg *>(w);
        ASSERT_TRUE(box);
        SaveGrab(box, "DisplayErrorBox");
        EXPECT_EQ(box->moMsg->toPlainText(), text);
        EXPECT_EQ(box->pnlTop->text(), "   Error");
        EXPECT_TRUE(box->Image1->isVisible());
        EXPECT_EQ(box->size(), QSize(500, 220));
        box->btnOk->click();
    });
    DisplayErrorBox(text);
}

TEST_F(BoxTest, InformationBoxLargeAndWithoutCaption)
{
    AnswerNextModal([](QWidget *w) {
        auto *box = qobject_cast<Tfc_ErrorMsg *>(w);
        ASSERT_TRUE(box);
        SaveGrab(box, "DisplayInformationBox_large");
        EXPECT_EQ(box->size(), QSize(800, 300));
        EXPECT_EQ(box->pnlTop->text(), "   Information");
        EXPECT_TRUE(box->Image3->isVisible());
        box->btnOk->click();
    });
    // The flag picks the size, 800 x 300 when true and 500 x 220 when false. An empty caption is
    // replaced by "Information", and a given one is shown as it is.
    DisplayInformationBox(QStringLiteral("12 templates were exported."), true, QString());

    AnswerNextModal([](QWidget *w) {
        auto *box = qobject_cast<Tfc_ErrorMsg *>(w);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->size(), QSize(500, 220));
        EXPECT_EQ(box->pnlTop->text(), "   Export");
        box->btnOk->click();
    });
    DisplayInformationBox(QStringLiteral("Done."), false, QStringLiteral("Export"));
}

TEST_F(BoxTest, InputBoxShowsPromptAndValue)
{
    QString value = QStringLiteral("Customers"), answer;
    AnswerNextModal([](QWidget *w) {
        auto *box = qobject_cast<Tfc_InputQuery *>(w);
        ASSERT_TRUE(box);
        SaveGrab(box, "InputQueryBox");
        EXPECT_EQ(box->pnlTop->text(), "    Rename template");
        EXPECT_EQ(box->lblTitle->text(), "New name:");
        EXPECT_EQ(box->edValue->text(), "Customers");
        EXPECT_EQ(box->size(), QSize(630, 130));
        // The edit line stretches with the form and the buttons keep to the right edge.
        EXPECT_EQ(box->edValue->width(), 369 + 630 - 400);
        // The gap at the right is 398 - 294 - 90 = 14, so the expected edge is 628 - 14 - 1 = 613.
        // The last 1 is there because QRect::right() is the last pixel inside the rectangle.
        EXPECT_EQ(box->btnCancel->geometry().right(), 628 - (398 - 294 - 90) - 1);
        box->btnCancel->click();
    });
    // The last two arguments are the height and then the width, the reverse of QSize(630, 130).
    InputQueryBox(QStringLiteral("Rename template"), QStringLiteral("New name:"), value, answer, 130, 630);
    EXPECT_EQ(answer, "Cancel");
    EXPECT_EQ(value, "Customers");
}

// Four runs change one condition at a time. The handler runs only when the message reports a lost
// connection and the box is closed with btnOk; Enter, the window's close command and another
// Oracle error each leave the counter at 0.
TEST_F(BoxTest, LostConnectionEndsTheProgramOnlyThroughTheCloseButton)
{
    int ended = 0;
    SetConnectionLostHandler([&ended] { ++ended; });
    const QString lost = QStringLiteral("ORA-03114: not connected to ORACLE");

    AnswerNextModal([](QWidget *w) {
        QTest::keyClick(qobject_cast<Tfc_ErrorMsg *>(w)->moMsg, Qt::Key_Return);
    });
    DisplayErrorBox(lost);
    EXPECT_EQ(ended, 0);

    AnswerNextModal([](QWidget *w) { w->close(); });
    DisplayErrorBox(lost);
    EXPECT_EQ(ended, 0);

    AnswerNextModal([](QWidget *w) { qobject_cast<Tfc_ErrorMsg *>(w)->btnOk->click(); });
    DisplayErrorBox(QStringLiteral("ORA-01017: invalid username/password"));
    EXPECT_EQ(ended, 0);

    AnswerNextModal([](QWidget *w) { qobject_cast<Tfc_ErrorMsg *>(w)->btnOk->click(); });
    DisplayErrorBox(lost);
    EXPECT_EQ(ended, 1);
}

TEST_F(BoxTest, ErrorBoxFallsBackToThePlatformBoxWhenItCannotBeBuilt)
{
    // Overrides the step that creates the form so that it throws. DisplayErrorBox() must keep the
    // exception from its caller and still show the message, in a QMessageBox.
    struct Broken : TWidgetPrompter {
        std::unique_ptr<Tfc_ErrorMsg> newMessageForm(QWidget *) override
        {
            throw std::runtime_error("no resources");
        }
    } broken;
    SetPrompter(&broken);
    QString seen;
    AnswerNextModal([&seen](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_TRUE(box);
        SaveGrab(box, "DisplayErrorBox_fallback");
        seen = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    DisplayErrorBox(QStringLiteral("Cannot open the template."));
    EXPECT_EQ(seen, "Cannot open the template.");
}

TEST_F(BoxTest, TitlePanelDragsTheBox)
{
    Tfc_ErrorMsg box;
    box.show();
    const QPoint start = box.pos();
    QTest::mousePress(box.pnlTop, Qt::LeftButton, {}, QPoint(40, 10));
    // A move event names no button as its cause but lists the left one as held down. Its global
    // position is worked out before the box moves. From (40, 10) to (70, 30) the box has to travel
    // by (30, 20).
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 30), box.pnlTop->mapToGlobal(QPointF(70, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.pnlTop, &move);
    // The box has already moved, so the same local point now lies elsewhere on the screen. The
    // check after it also shows that the release does not shift the box again.
    QTest::mouseRelease(box.pnlTop, Qt::LeftButton, {}, QPoint(70, 30));
    EXPECT_EQ(box.pos(), start + QPoint(30, 20));
}

TEST_F(BoxTest, BoxesNestAndTheLatestReferenceFollowsTheNewest)
{
    QString inner;
    AnswerNextModal([&inner](QWidget *outer) {
        EXPECT_EQ(Tfc_Messages::latest(), outer);
        // Registered from within the outer box's reaction, so it applies to the inner box, which
        // opens next. The outer box is answered only after AskConfirmYesNo() has returned.
        AnswerNextModal([](QWidget *w) { qobject_cast<Tfc_Messages *>(w)->btnYes->click(); });
        AskConfirmYesNo(QStringLiteral("Really?"), inner);
        qobject_cast<Tfc_Messages *>(outer)->btnNo->click();
    });
    EXPECT_EQ(ConfirmYesNo(QStringLiteral("Delete?")), mrNo);
    EXPECT_EQ(inner, "Yes");
    // Once both boxes are closed the reference must be null, not a pointer to a box that is gone.
    EXPECT_EQ(Tfc_Messages::latest(), nullptr);
}

} // namespace
