// The code editor: searching and replacing, modified-line marks, caret, read-only mode and the
// built-in highlighter files.
#include "WidgetTestSupport.h"
#include "client/common/widgets/CodeEditor.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// Types text as key presses carrying it (QTest's key clicks know only ASCII).
void Type(QWidget *w, const QString &text)
{
    // Each UTF-16 unit goes out as its own press with key code 0, so the editor can learn the
    // character only from the event's text. sendEvent delivers before it returns, which is why the
    // event can live on the stack.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

TSearchOptions Opts(bool caseSensitive, bool wholeWords, bool highlight = true)
{
    return {caseSensitive, wholeWords, highlight};
}

} // namespace

TEST(CodeEditor, SearchCountsMarksAndFindsWithoutWrapping)
{
    CodeEditor ed;
    ed.SetText(QStringLiteral("select Name, name_2 from T\nwhere NAME = 'Łname'"));
    const struct {
        TSearchOptions options;
        int matches;
    } cases[] = {
        {Opts(false, false), 4},  // Name, name_2, NAME, the one inside 'Łname'
        {Opts(true, false), 2},   // name_2 and Łname
        {Opts(false, true), 2},   // Name and NAME
        {Opts(true, true), 0},
    };
    // One editor serves all the cases, so each search must also replace the marks of the one
    // before: after the first case's 4 marks the second expects 2, not 6, and the last expects
    // none.
    for (const auto &c : cases) {
        EXPECT_EQ(ed.SetSearchText(QStringLiteral("name"), c.options), c.matches);
        EXPECT_EQ(ed.MarkedMatchCount(), c.matches);
    }
    // Without highlighting the matches are counted, not marked.
    EXPECT_EQ(ed.SetSearchText(QStringLiteral("name"), Opts(false, true, false)), 2);
    EXPECT_EQ(ed.MarkedMatchCount(), 0);

    // The search before this one left no marks. Setting it again with highlighting on gives
    // ClearSearchText something to remove at the end of the test.
    ed.SetSearchText(QStringLiteral("name"), Opts(false, true));
    ed.MoveCaretToStart();
    ASSERT_TRUE(ed.FindNext());
    EXPECT_EQ(ed.selectedText(), "Name");
    ASSERT_TRUE(ed.FindNext());
    EXPECT_EQ(ed.selectedText(), "NAME");
    EXPECT_EQ(ed.CaretLine(), 2);
    EXPECT_FALSE(ed.FindNext());  // no wrap-around to the first match
    // A search that finds nothing leaves the last selection where it was.
    EXPECT_EQ(ed.selectedText(), "NAME");

    ed.ClearSearchText();
    EXPECT_EQ(ed.MarkedMatchCount(), 0);
}

TEST(CodeEditor, ReplaceAllWorksInTheSelectionElseEverywhereAsOneUndo)
{
    CodeEditor ed;
    const QString text = QStringLiteral("a1 A1 a1\na1 xa1");
    ed.SetText(text);
    // Whole words in either case: a1, A1 and a1 on the first line and a1 on the second make 4. The
    // a1 in xa1 has a letter before it and stays.
    EXPECT_EQ(ed.ReplaceAll(QStringLiteral("a1"), QStringLiteral("Ł22"), Opts(false, true)), 4);
    EXPECT_EQ(ed.Text(), "Ł22 Ł22 Ł22\nŁ22 xa1");
    // A single undo has to take back all four replacements.
    ed.undo();
    EXPECT_EQ(ed.Text(), text);

    ed.setSelection(0, 3, 1, 0);  // "A1 a1\n" of the first line
    // With case respected only the a1 inside the selection counts. The first a1 and both on the
    // second line match as well but lie outside it, so they stay.
    EXPECT_EQ(ed.ReplaceAll(QStringLiteral("a1"), QStringLiteral("b"), Opts(true, false)), 1);
    EXPECT_EQ(ed.Text(), "a1 A1 b\na1 xa1");
    // A replacement holding the searched text does not run on.
    ed.selectAll(false);
    // The selection was dropped just before, so the whole text is searched. The one x becomes xx
    // and the count stays 1.
    EXPECT_EQ(ed.ReplaceAll(QStringLiteral("x"), QStringLiteral("xx"), Opts(false, false)), 1);
    EXPECT_EQ(ed.Text(), "a1 A1 b\na1 xxa1");
}

TEST(CodeEditor, EditsMarkLinesCaretAndReadOnly)
{
    CodeEditor ed;
    ed.resize(500, 200);
    ed.LoadHighlighter(QStringLiteral("SQLKeywords.edt"), QStringLiteral("Color.scm"));
    ed.SetText(QStringLiteral("select *\nfrom T\nwhere A = :P1"));
    ed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    EXPECT_FALSE(ed.IsLineModified(0));
    ed.setCursorPosition(1, 4);
    EXPECT_EQ(ed.CaretLine(), 2);
    EXPECT_EQ(ed.CaretColumn(), 5);
    Type(&ed, QStringLiteral(" Ł"));
    EXPECT_EQ(ed.Text(), "select *\nfrom Ł T\nwhere A = :P1");
    // Two characters typed at column 5 give 7. The column counts characters: Ł takes two bytes in
    // UTF-8, and a count of bytes would give 8.
    EXPECT_EQ(ed.CaretColumn(), 7);
    EXPECT_FALSE(ed.IsLineModified(0));
    EXPECT_TRUE(ed.IsLineModified(1));
    EXPECT_FALSE(ed.IsLineModified(2));
    vxtest::SaveGrab(&ed, QStringLiteral("CodeEditor"));

    ed.SetReadOnly(true);
    QTest::keyClicks(&ed, QStringLiteral("x"));
    EXPECT_EQ(ed.Text(), "select *\nfrom Ł T\nwhere A = :P1");

    ed.SetReadOnly(false);
    ed.SetSingleLine(true);
    QTest::keyClick(&ed, Qt::Key_Return);
    // The text already holds two line breaks; a Return let through in single-line mode would make
    // three.
    EXPECT_EQ(ed.Text().count(u'\n'), 2);

    ed.setSelection(2, 0, 2, 5);
    ed.UpperCaseSelection();
    ed.setSelection(0, 0, 0, 6);
    // The insertion replaces the selected "select"; otherwise the word would stand there twice.
    ed.InsertAtCaret(QStringLiteral("SELECT"));
    EXPECT_EQ(ed.Text(), "SELECT *\nfrom Ł T\nWHERE A = :P1");
}

TEST(CodeEditor, BuiltInHighlighterFilesAndQuotedErrorSearch)
{
    for (const char *name : {"SQLKeywords.edt", "Color.scm", "QVKeywords.edt", "Color_QVMap.scm"})
        EXPECT_TRUE(QFile::exists(CodeEditor::HighlighterFilePath(QString::fromLatin1(name)))) << name;

    CodeEditor ed;
    ed.SetText(QStringLiteral("select CustNme from Customers"));
    // The caret is put behind CustNme, which starts at index 7. A message without quotes must
    // leave it there (20 from 0 is column 21), and the quoted name must still be found although it
    // lies before the caret.
    ed.setCursorPosition(0, 20);
    EXPECT_FALSE(ed.SearchQuotedText(QStringLiteral("no quote here")));
    EXPECT_EQ(ed.CaretColumn(), 21);
    EXPECT_TRUE(ed.SearchQuotedText(QStringLiteral("Invalid column name 'CustNme'")));
    EXPECT_EQ(ed.selectedText(), "CustNme");
}
