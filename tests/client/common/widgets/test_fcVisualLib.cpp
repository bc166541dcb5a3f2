// The client routines that need a window: the connection-string dialog, pickers, scroll bars
// and key texts.
#include "WidgetTestSupport.h"
#include "client/common/widgets/fcVisualLib.h"
#include "common/vxDbConnection.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

TEST(PromptConnectionString, EditsThePairsAndHidesThePassword)
{
    // The password contains a semicolon, the character that separates the pairs, and is quoted for
    // that reason. It has to come through the dialog whole.
    const QString initial = "Provider=QPSQL;Data Source=db1:5432;User ID=etl;Password=\"p;w\"";
    vxtest::AnswerNextModal([](QWidget *w) {
        // Each edit line carries its key in upper case as its object name, so "Data Source" is
        // found as "DATA SOURCE".
        auto *password = w->findChild<QLineEdit *>("PASSWORD");
        ASSERT_TRUE(password);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->text(), "p;w");
        // A missing usual key is offered empty.
        ASSERT_TRUE(w->findChild<QLineEdit *>("INITIAL CATALOG"));
        w->findChild<QLineEdit *>("INITIAL CATALOG")->setText("sales");
        w->findChild<QLineEdit *>("DATA SOURCE")->setText("db2");
        vxtest::SaveGrab(w, "PromptConnectionString");
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QString edited;
    ASSERT_TRUE(PromptConnectionString(nullptr, initial, edited));
    // The result is parsed before it is compared, so the test does not depend on the order or the
    // quoting of the pairs.
    const auto pairs = vx::ParseConnectStringPairs(edited);
    EXPECT_EQ(pairs.value("PROVIDER"), "QPSQL");
    EXPECT_EQ(pairs.value("DATA SOURCE"), "db2");
    EXPECT_EQ(pairs.value("INITIAL CATALOG"), "sales");
    EXPECT_EQ(pairs.value("USER ID"), "etl");
    EXPECT_EQ(pairs.value("PASSWORD"), "p;w");

    // Rejecting the dialog must return false and leave the output string as the caller had it.
    vxtest::AnswerNextModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    QString untouched = "kept";
    EXPECT_FALSE(PromptConnectionString(nullptr, initial, untouched));
    EXPECT_EQ(untouched, "kept");
}

TEST(ClientWindowHelpers, PickersScrollBarsAndKeys)
{
    // The date comes from the first picker and the time from the second. Milliseconds are dropped,
    // so 08:15:30.250 becomes 08:15:30.
    QDateTimeEdit date(QDateTime(QDate(2024, 7, 1), QTime(23, 59, 59, 500)));
    QDateTimeEdit time(QDateTime(QDate(1999, 1, 1), QTime(8, 15, 30, 250)));
    EXPECT_EQ(GetPickerDateTime(date, time), QDateTime(QDate(2024, 7, 1), QTime(8, 15, 30)));

    QPlainTextEdit memo;
    memo.resize(200, 80);
    // With wrapping on, the long line would be broken to fit and no horizontal bar would be
    // needed.
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    memo.show();
    EXPECT_FALSE(HasVerticalScrollBar(memo));
    EXPECT_FALSE(HasHorizontalScrollBar(memo));
    // Fifty lines are too many for a height of 80, and 500 characters in one line are too wide for
    // 200, so both bars are needed.
    memo.setPlainText(QString("line\n").repeated(50) + QString("x").repeated(500));
    QCoreApplication::processEvents();
    EXPECT_TRUE(HasVerticalScrollBar(memo));
    EXPECT_TRUE(HasHorizontalScrollBar(memo));

    EXPECT_EQ(VirtualKeyToChar(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A")), "A");
    // The letter U+00E9 must come back as the single byte E9; in UTF-8 it would be the two bytes
    // C3 A9.
    EXPECT_EQ(VirtualKeyToChar(QKeyEvent(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("\u00e9"))), "\xE9");
    // A function key carries no text, so the result is empty.
    EXPECT_EQ(VirtualKeyToChar(QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier)), "");
}

} // namespace
