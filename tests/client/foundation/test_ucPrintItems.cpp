// The print items: each form of each item kind, wrapped-text pieces, justification, grid
// snapshots (whole grid and key blocks) and the RTF table with its row limit and cell escaping.
#include "client/foundation/ucPrintItems.h"
#include "client/foundation/ucRtfText.h"

#include "PrintTestSupport.h"

#include <TestSupport.h>

#include <QRegularExpression>

using namespace vx::client;
using vxtest::Column;
using vxtest::linesOf;

namespace {

// A print call appends an item to engine.Items, and the test then renders that last item in four
// forms. The text, CSV and RTF checks are alike for the five kinds, with only the RTF lines taken
// from the table; HTML differs for wrapped text.
TEST(PrintItems, TextItemsInEveryForm)
{
    TPrintEngine engine;
    struct Case {
        const char *name;
        // The lambdas hold the engine by reference, so it has to be declared before the table and
        // outlive it.
        std::function<void()> add;
        QStringList rtf;
    };
    const Case cases[] = {
        {"heading 1", [&] { engine.PrintHeading1("Head, one"); },
         {"\\pard\\qc\\plain\\s4\\f4\\fs32\\b ", "Head, one\\par\\par"}},
        {"heading 2", [&] { engine.PrintHeading2("Head, one"); },
         {"\\pard\\plain\\s5\\f5\\fs24\\b\\par ", "Head, one\\par"}},
        {"heading 3", [&] { engine.PrintHeading3("Head, one"); }, {"\\pard\\plain\\s6\\f6\\fs16\\par ", "Head, one\\par"}},
        {"text", [&] { engine.PrintText("Head, one"); }, {"\\pard\\plain\\s7\\f7\\fs16 ", "Head, one\\par"}},
        {"wrapped", [&] { engine.PrintWrappedText("Head, one"); },
         {"\\pard\\plain\\s8\\f8\\fs16\\par ", "Head, one\\par"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine.Clear();
        c.add();
        // Taken only after Clear and the print call, because the reference must point at the item
        // just added.
        TPrintItem &item = *engine.Items.back();
        EXPECT_EQ(linesOf(engine, [&] { item.OutputToText(); }), QStringList({"", "Head, one"}));
        // CSV turns the comma into a space and keeps the space that followed it, so "Head, one"
        // comes out with two spaces.
        EXPECT_EQ(linesOf(engine, [&] { item.OutputToCSV(); }), QStringList({"", "Head  one"}));
        // Wrapped text has one more empty line inside its paragraph than the other kinds.
        const QStringList html = std::string(c.name) == "wrapped" ? QStringList{"<P>", "", "Head, one", "</P>"}
                                                                  : QStringList{"<P>", "Head, one", "</P>"};
        EXPECT_EQ(linesOf(engine, [&] { item.OutputToHTML(); }), html);
        EXPECT_EQ(linesOf(engine, [&] { item.OutputToRtf(); }), c.rtf);
    }
}

// An empty string still yields the leading empty line and its own empty line as text, whereas RTF
// yields no lines at all, not even the style prefix.
TEST(PrintItems, EmptyTextWritesEmptyLinesButNoRtf)
{
    TPrintEngine engine;
    engine.PrintHeading1(QString());
    TPrintItem &item = *engine.Items.back();
    EXPECT_EQ(linesOf(engine, [&] { item.OutputToText(); }), QStringList({"", ""}));
    EXPECT_EQ(linesOf(engine, [&] { item.OutputToRtf(); }), QStringList());
}

// A CR LF pair becomes " \par ", but a lone LF stays as it is. Grid cells follow another rule:
// RtfCellText turns a lone LF into a paragraph too.
TEST(PrintItems, TextLineBreaksBecomeRtfParagraphs)
{
    TPrintEngine engine;
    engine.PrintText("one\r\ntwo\r\nthree\nfour");
    EXPECT_EQ(static_cast<TPrintText &>(*engine.Items.back()).FText, "one \\par two \\par three\nfour");
}

// Text of 80 characters stays whole even without a space. Longer text is cut at a space in the
// allowed range, or after 60 characters if there is none: 150 gives 60, leaves 90, which is still
// over 80, and so gives 60 and 30.
TEST(PrintItems, WrappedTextPieces)
{
    const QString a150(150, u'x');
    // The space is character 75 of 100, inside the range, so the pieces are the 74 characters
    // before it and the 25 after it.
    const QString spaceAt75 = QString(74, u'a') + u' ' + QString(25, u'b');
    // Nine words of nine characters, each followed by a space, and an X make 91 characters, with
    // spaces at 10, 20 and so on up to 90. The last one in range is at 80, which leaves 79 before
    // it and 11 after it.
    const QString words = "Wrapping1 Wrapping2 Wrapping3 Wrapping4 Wrapping5 Wrapping6 Wrapping7 Wrapping8 Wrapping9 X";
    struct Case {
        QString text;
        QList<int> lengths;
    };
    const Case cases[] = {
        {a150, {60, 60, 30}},
        {spaceAt75, {74, 25}},
        {QString(80, u'c'), {80}},
        {QString(), {}},
        // the last space among positions 62 to 81 ends the piece
        {words, {79, 11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QList<int> lengths;
        for (const QString &piece : TPrintWrappedText::Pieces(c.text))
            lengths << int(piece.size());
        EXPECT_EQ(lengths, c.lengths);
    }
    // The space at the cut belongs to neither piece: 79 + 1 + 11 = 91. If it were kept, the second
    // piece would start with a blank.
    EXPECT_EQ(TPrintWrappedText::Pieces(words).last(), "Wrapping9 X");
}

// Alignment 0 pads on the right, 1 pads on the left, and 2 centres, as does the out-of-range value
// 7. When centring, the odd space goes to the right: "ab" in 5 has three spare, one before and two
// after. Text that is too long loses its end under each of the three alignments.
TEST(PrintItems, Justification)
{
    struct Case {
        const char *text;
        int width;
        int alignment;
        const char *expected;
    };
    const Case cases[] = {
        {"ab", 5, 0, "ab   "},    {"ab", 5, 1, "   ab"},   {"ab", 5, 2, " ab  "},   {"ab", 5, 7, " ab  "},
        {"abcdef", 3, 0, "abc"},   {"abcdef", 3, 1, "abc"},  {"abcdef", 3, 2, "abc"},  {"", 2, 1, "  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JustifyText(c.text, c.width, c.alignment), c.expected) << c.alignment;
    }
    // One space replaces one comma, so the length stays at six and two adjacent commas give two
    // spaces.
    EXPECT_EQ(CommasToSpaces("1,5,,x"), "1 5  x");
}

// Only ID and Name reach the snapshot. Hidden is not visible, Narrow has width 1 and Calc has no
// field name.
TEST(PrintItems, GridSnapshotTakesPrintableColumnsAndKeepsTheCurrentRow)
{
    TPrintGridTable grid({Column("ID", "ID", 1), Column("Name", "NAME"), Column("Hidden", "H", 0, 64, false),
                          Column("Narrow", "N", 0, 1), Column("Calc", "")},
                         {{"7", "Ann", "h", "n", ""}, {"12", "Bo", "h", "n", ""}});
    // The snapshot has to read from the first row although the grid stands on the second, and put
    // the current row back afterwards; otherwise Ann would be missing or the grid would have
    // moved.
    grid.FCurrentRow = 1;
    TPrintEngine engine;
    engine.PrintDBGrid(grid, "Orders");
    const auto &item = static_cast<TPrintDBGrid &>(*engine.Items.back());
    // The checks below index the columns, so a wrong count must end the test here.
    ASSERT_EQ(item.FColumns.size(), 2u);
    // four visible columns share 1000
    EXPECT_EQ(item.FColumns[0].FGridWidth, 250);
    EXPECT_EQ(item.FColumns[0].FAlignment, 1);
    EXPECT_EQ(item.FColumns[1].FCells, QStringList({"Ann", "Bo"}));
    EXPECT_EQ(grid.CurrentRow(), 1);

    // With no visible column there is nothing to share the width among, and the item is still
    // added, with an empty column list.
    TPrintGridTable none({Column("A", "A", 0, 64, false)}, {});
    engine.PrintDBGrid(none, QString());
    EXPECT_TRUE(static_cast<TPrintDBGrid &>(*engine.Items.back()).FColumns.empty());
}

// Rows a, a give the block 1, 2. The rows with a blank or empty key give no block, so x and y
// never appear, and b and c give one block each.
TEST(PrintItems, GridBlocksFollowTheKeyAndSkipBlankKeys)
{
    TPrintGridColumn key = Column("Key", "K");
    TPrintGridColumn value = Column("Value", "V", 0, 120);
    value.StandardTextWidth = 300;
    TPrintGridTable grid({key, value}, {{"a", "1"}, {"a", "2"}, {" ", "x"}, {"", "y"}, {"b", "3"}, {"c", "4"}});
    TPrintEngine engine;
    QList<QStringList> blocks;
    // The loop ends only because each PrintDBGridBlock call moves the grid's current row on,
    // unlike PrintDBGrid, which restores it.
    while (grid.CurrentRow() < grid.RowCount()) {
        // The key is given as "k" while the field is "K", so the field name is matched without
        // regard to case.
        engine.PrintDBGridBlock(grid, "Block", "k");
        const auto &item = static_cast<TPrintDBGrid &>(*engine.Items.back());
        // The key column itself is left out of the block, so only Value remains.
        ASSERT_EQ(item.FColumns.size(), 1u);
        // A block keeps the column's own width of 120 instead of an equal share of 1000 as in the
        // whole-grid snapshot.
        EXPECT_EQ(item.FColumns[0].FGridWidth, 120);
        EXPECT_EQ(item.FColumns[0].FGridStandardTextWidth, 300);
        blocks << item.FColumns[0].FCells;
    }
    EXPECT_EQ(blocks, QList<QStringList>({{"1", "2"}, {"3"}, {"4"}}));
}

// A cell holding RTF is reduced to its text, with the paragraph break between the words as one
// space and nothing left of the final one. In a plain cell CR LF, LF and CR each become one space.
TEST(PrintItems, RichTextCellsArePlainTextOnOneLine)
{
    TPrintGridColumn memo = Column("Memo", "M");
    memo.IsBlob = true;
    TPrintGridTable grid({memo}, {{"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First\\par Second\\par}"}, {"plain"},
                                  {"plain\r\nlines\nfrom\rhere"}});
    TPrintEngine engine;
    engine.PrintDBGrid(grid, QString());
    EXPECT_EQ(static_cast<TPrintDBGrid &>(*engine.Items.back()).FColumns[0].FCells,
              QStringList({"First Second", "plain", "plain lines from here"}));
}

// CR LF counts as one break and gives one \par, while two LFs give two. The space after \par ends
// the control word; without it "\pary" would be read as a different word.
TEST(PrintItems, GridRtfCellLineBreaksOfEveryKindAreParagraphs)
{
    const std::pair<const char *, const char *> cases[] = {
        {"x\r\ny", "x\\par y"}, {"x\ny", "x\\par y"}, {"x\ry", "x\\par y"}, {"x\n\ny", "x\\par \\par y"},
        {"\r\n", "\\par "},
    };
    for (const auto &[cell, rtf] : cases)
        EXPECT_EQ(TPrintDBGrid::RtfCellText(cell), QLatin1String(rtf)) << cell;
}

// A column is as wide as its longest title or cell: "1,5" makes the first 3 wide, and the title
// Name makes the second 4. Each column is followed by one space, so a text line here has 3 + 1 + 4
// + 1 = 9 characters.
TEST(PrintItems, GridTextAndCsvForms)
{
    TPrintGridTable grid({Column("ID", "ID", 1), Column("Name", "NAME")}, {{"7", "Ann"}, {"12", "Bo"}, {"1,5", ""}});
    TPrintEngine engine;
    engine.PrintDBGrid(grid, QString());
    auto &item = static_cast<TPrintDBGrid &>(*engine.Items.back());
    EXPECT_EQ(linesOf(engine, [&] { item.OutputToText(); }),
              QStringList({"", " ID Name ", "", "  7 Ann  ", " 12 Bo   ", "1,5      "}));
    EXPECT_EQ(item.FColumns[0].FCharsWidth, 3);
    EXPECT_EQ(item.FColumns[1].FCharsWidth, 4);
    // The comma inside a cell becomes a space so that it cannot split the field, and an empty last
    // cell still leaves its separating comma.
    EXPECT_EQ(linesOf(engine, [&] { item.OutputToCSV(); }), QStringList({"", "ID,Name", "", "7,Ann", "12,Bo", "1 5,"}));

    // titles ID and Name over 7 / Ann and 12 / Bo give widths 2 and 4
    TPrintGridTable small({Column("ID", "ID", 1), Column("Name", "NAME")}, {{"7", "Ann"}, {"12", "Bo"}});
    // A caption adds its own line and another empty line before the titles.
    engine.PrintDBGrid(small, "Caption");
    auto &smallItem = static_cast<TPrintDBGrid &>(*engine.Items.back());
    EXPECT_EQ(linesOf(engine, [&] { smallItem.OutputToText(); }),
              QStringList({"", "Caption", "", "ID Name ", "", " 7 Ann  ", "12 Bo   "}));

    // Without columns both forms stop after the caption and its empty line, so no title or row
    // lines follow.
    TPrintGridTable empty({}, {});
    engine.PrintDBGrid(empty, "Nothing");
    auto &emptyItem = static_cast<TPrintDBGrid &>(*engine.Items.back());
    EXPECT_EQ(linesOf(engine, [&] { emptyItem.OutputToText(); }), QStringList({"", "Nothing", ""}));
    EXPECT_EQ(linesOf(engine, [&] { emptyItem.OutputToCSV(); }), QStringList({"", "Nothing", ""}));
}

// Each \cellx gives the right edge of a cell, not its width, so four columns over 15000 end at
// 3750, 7500, 11250 and 15000.
TEST(PrintItems, GridRtfCellBoundariesTitlesAndCells)
{
    TPrintGridTable grid({Column("", "A"), Column("B", "B", 1), Column("C", "C", 2), Column("D", "D")},
                         {{"a\\b", "", "x\r\ny", "1\u20132"}});
    TPrintEngine engine;
    // -1 lifts the row limit. It must be set before PrintDBGrid, because an item copies the limit
    // when it is created.
    engine.MaxDBGridRec = -1;
    engine.PrintDBGrid(grid, QString());
    const QStringList rtf = linesOf(engine, [&] { engine.Items.back()->OutputToRtf(); });
    const QString cells = "\\clcbpat2\\clvertalt\\trrh300\\cellx";
    EXPECT_EQ(rtf[1], "\\trowd " + cells + "3750" + cells + "7500" + cells + "11250" + cells + "15000");
    // An empty title becomes \~, a non-breaking space.
    EXPECT_EQ(rtf.mid(2, 6), QStringList({"\\pard\\plain\\s11\\f11\\fs16\\intbl", "\\cf3\\intabl \\~\\cell",
                                          "\\cf3\\intabl B\\cell", "\\cf3\\intabl C\\cell", "\\cf3\\intabl D\\cell",
                                          "\\row"}));
    EXPECT_TRUE(rtf[8].startsWith("\\trowd \\clcbpat1\\clvertalt\\trrh300\\cellx3750"));
    // The backslash is doubled because a single one would start a control word. An empty cell is
    // written as a dot, and the en dash as a plain hyphen.
    EXPECT_EQ(rtf.mid(9), QStringList({"\\trrh300\\pard\\plain\\s12\\f12\\fs16\\intbl ", "a\\\\b\\cell", ".\\cell",
                                       "x\\par y\\cell", "1-2\\cell", "\\row"}));
}

// An ellipsis row follows only when rows were left out: a limit of 3 gives 3 + 1 rows, 0 gives the
// ellipsis alone, and a limit of 10 for ten rows gives none.
TEST(PrintItems, GridRtfRowLimit)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({QString::number(i)});
    TPrintGridTable grid({Column("N", "N")}, rows);
    TPrintGridTable noRows({Column("N", "N")}, {});
    struct Case {
        int max;
        TPrintGridTable *grid;
        int dataRows;
        bool ellipsis;
    };
    Case cases[] = {{3, &grid, 3, true}, {0, &grid, 0, true}, {-1, &grid, 10, false}, {10, &grid, 10, false},
                    {3, &noRows, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.max);
        TPrintEngine engine;
        engine.MaxDBGridRec = c.max;
        engine.PrintDBGrid(*c.grid, QString());
        const QStringList rtf = linesOf(engine, [&] { engine.Items.back()->OutputToRtf(); });
        // Only data and ellipsis rows begin with \trrh300\pard. The title row begins with \pard
        // and the cell definitions with \trowd, so neither is counted.
        const int rowStarts = int(rtf.filter(QRegularExpression("^\\\\trrh300\\\\pard")).size());
        EXPECT_EQ(rowStarts, c.dataRows + (c.ellipsis ? 1 : 0));
        EXPECT_EQ(rtf.contains(" ... \\cell"), c.ellipsis);
        if (c.ellipsis) {
            EXPECT_EQ(rtf.last(2), QStringList({" ... \\cell", "\\row"}));
        }
    }
}

TEST(PrintItems, GridRtfCaptionAndHtml)
{
    TPrintGridTable grid({Column("ID", "ID", 1), Column("Name", "N"), Column("City", "C", 2)}, {{"7", " ", "Oslo "}});
    TPrintEngine engine;
    engine.PrintDBGrid(grid, "Orders");
    TPrintItem &item = *engine.Items.back();
    const QStringList rtf = linesOf(engine, [&] { item.OutputToRtf(); });
    // The colour table must come before the rows that refer to it by number. Its empty first entry
    // is number 0, so \clcbpat2 behind the titles is red 86, green 112, blue 139, and \cf3 and
    // \clcbpat1 are white.
    EXPECT_EQ(rtf.mid(0, 4), QStringList({"\\pard\\plain\\s10\\f10\\fs16\\par", "Orders\\par",
                                          "\\pard\\plain\\s12\\f12\\fs16\\par ",
                                          "{\\colortbl ;\\red255\\green255\\blue255;\\red86\\green112\\blue139;"
                                          "\\red255\\green255\\blue255;}"}));
    // Alignments 0, 1 and 2 become LEFT, RIGHT and CENTER on data cells only. A blank cell gets a
    // non-breaking space, and "Oslo " loses its trailing blank.
    EXPECT_EQ(linesOf(engine, [&] { item.OutputToHTML(); }),
              QStringList({"<P>", "<TABLE BORDER>", "<CAPTION>", "Orders", "</CAPTION>", "<TR>", "<TH>ID</TH>",
                           "<TH>Name</TH>", "<TH>City</TH>", "</TR>", "<TR>", "<TD ALIGN=\"RIGHT\">", "<SAMP>", "7",
                           "</SAMP></TD>", "<TD ALIGN=\"LEFT\">", "<SAMP>", " &nbsp ", "</SAMP></TD>",
                           "<TD ALIGN=\"CENTER\">", "<SAMP>", "Oslo", "</SAMP></TD>", "</TR>", "</TABLE>", "</P>"}));
}

// Text and RTF keep the comma, while CSV and HTML turn it into a space. In RTF each string is a
// group of its own.
TEST(PrintItems, StringsInEveryForm)
{
    TPrintEngine engine;
    engine.PrintStrings({"one, two", "three"});
    TPrintItem &item = *engine.Items.back();
    EXPECT_EQ(linesOf(engine, [&] { item.OutputToText(); }), QStringList({"", "one, two", "three"}));
    EXPECT_EQ(linesOf(engine, [&] { item.OutputToCSV(); }), QStringList({"", "one  two", "three"}));
    EXPECT_EQ(linesOf(engine, [&] { item.OutputToHTML(); }), QStringList({"<P>", "one  two<BR>", "three<BR>", "</P>"}));
    EXPECT_EQ(linesOf(engine, [&] { item.OutputToRtf(); }),
              QStringList({"\\pard\\plain\\s9\\f9\\fs16\\par ", "{\\par one, two}", "{\\par three}", "\\par"}));
}

// Raising the engine's limit to 9 later does not touch an item made at 4, so the limit has to be
// set before the print call.
TEST(PrintItems, ItemsCopyTheRowLimitWhenCreated)
{
    TPrintEngine engine;
    engine.MaxDBGridRec = 4;
    engine.PrintHeading1("a");
    engine.MaxDBGridRec = 9;
    EXPECT_EQ(engine.Items.back()->FMaxDBGridRec, 4);
}

} // namespace
