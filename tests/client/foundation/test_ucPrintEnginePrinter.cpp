// The print engine's printer output on a recording surface: the page-full rule, grid sub-blocks,
// page labels and tiles, paged grids, the page range and wrapped lines. The surface measures a
// text (points × 96 / 72) high and half that per character wide: at 8 points 10 × 5 pixels,
// "A" in Arial 10 is 6 × 13, so "Left_Margin" 2 puts the left edge at 12 and the default top
// margin (2) the first header line at 26.
#include "RecordingCanvas.h"
#include "TestSupport.h"
#include "client/foundation/ucPrintEngine.h"
#include "client/foundation/ucPrintItems.h"
#include "client/foundation/ucReport.h"
#include "platform/vxError.h"

#include <gtest/gtest.h>

using namespace vx::client;
using vxtest::RecordingCanvas;

namespace {

constexpr int kLeft = 12;

// A report on a recording surface of the given page size, left margin 2.
struct PaperReport {
    explicit PaperReport(QSize page) : canvas(96, page)
    {
        engine.LeftMargin = 2;
        engine.SetCanvas(&canvas);
        engine.PrintHeader(QStringLiteral("Report"));
    }
    RecordingCanvas canvas;
    TPrintEngine engine;
};

QStringList numbered(const QString &prefix, int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << prefix + QString::number(i).rightJustified(2, u'0');
    return lines;
}

// A grid whose first column "K" is a block key (the same for every row) and whose other columns
// are named by the letters given, each 150 grid pixels wide against a reference text 220 wide
// (at 8 points the printer width is then 150 too). Cells read column letter + row number.
TPrintGridTable blockGrid(const QString &letters, int rows)
{
    std::vector<TPrintGridColumn> columns{{QStringLiteral("K"), 0, QStringLiteral("K"), true, 150, false, 220}};
    for (QChar c : letters)
        columns.push_back({QString(c), 0, QString(c), true, 150, false, 220});
    std::vector<QStringList> data;
    for (int r = 1; r <= rows; ++r) {
        QStringList row{QStringLiteral("1")};
        for (QChar c : letters)
            row << QString(c) + QString::number(r);
        data.push_back(row);
    }
    return TPrintGridTable(columns, data);
}

// A grid of all rows (equal shares of the width), columns named by the letters given.
TPrintGridTable shareGrid(const QString &letters, int rows)
{
    std::vector<TPrintGridColumn> columns;
    for (QChar c : letters)
        columns.push_back({QString(c), 0, QString(c), true, 64, false, 0});
    std::vector<QStringList> data;
    for (int r = 1; r <= rows; ++r) {
        QStringList row;
        for (QChar c : letters)
            row << QString(c) + QString::number(r);
        data.push_back(row);
    }
    return TPrintGridTable(columns, data);
}

void expectInsidePage(const RecordingCanvas &canvas)
{
    for (const auto &t : canvas.outsidePage())
        ADD_FAILURE() << "drawn off the page: \"" << t.text.toStdString() << "\" at " << t.x << "," << t.y
                      << " on sheet " << t.sheet;
}

struct Placed {
    const char *text;
    int sheet;
    int y;
};

void expectPlaced(const RecordingCanvas &canvas, std::initializer_list<Placed> cases)
{
    for (const Placed &p : cases) {
        SCOPED_TRACE(p.text);
        const auto t = canvas.find(QString::fromUtf8(p.text));
        EXPECT_EQ(t.sheet, p.sheet);
        EXPECT_EQ(t.y, p.y);
    }
}

} // namespace

// A line goes to the next page when it would reach past the bottom: with lines 10 high starting
// at 46 (header line at 26, one step, then the first line's step) a page 196 high takes the line
// at 186 and one 195 high does not; a new page starts right below the header.
TEST(PrintEnginePrinter, PageFullRule)
{
    struct Case {
        int pageHeight;
        std::initializer_list<Placed> placed;
        int sheets;
    } cases[] = {
        {196, {{"L01", 1, 46}, {"L15", 1, 186}, {"L16", 2, 36}, {"L31", 2, 186}, {"L32", 3, 36}}, 3},
        {195, {{"L01", 1, 46}, {"L14", 1, 176}, {"L15", 2, 36}, {"L29", 2, 176}, {"L30", 3, 36}}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pageHeight);
        PaperReport r(QSize(400, c.pageHeight));
        r.engine.PrintStrings(numbered(QStringLiteral("L"), 40));
        r.engine.PrintText(QStringLiteral("After"));
        r.engine.OutputToPrinter();
        expectPlaced(r.canvas, c.placed);
        EXPECT_EQ(r.canvas.sheets, c.sheets);
        EXPECT_EQ(r.canvas.labels(), (QStringList{"  Page 1 ", "  Page 2 ", "  Page 3 "}));
        EXPECT_EQ(r.canvas.find(QStringLiteral("Report")).y, 26);
        EXPECT_EQ(r.canvas.jobs, 1);
        EXPECT_EQ(r.canvas.endedJobs, 1);
        expectInsidePage(r.canvas);
    }
}

// Header blocks and the label on every sheet: block 2 after an empty line, the label's right
// edge on the page's right edge at the top margin, in the font last used for the headers.
TEST(PrintEnginePrinter, HeaderBlocksAndLabel)
{
    PaperReport r(QSize(400, 300));
    r.engine.PrintHeader(QStringLiteral("Second"));
    r.engine.PrintHeader2(QStringLiteral("Block two"));
    r.engine.Header2Font.Size = 12;
    r.engine.PrintHeading1(QStringLiteral("Title"));
    r.engine.OutputToPrinter();

    EXPECT_EQ(r.canvas.title, QStringLiteral("Report"));
    // 26, 36 for block 1 (10 apart), an empty line of 16, block 2 at 62; content below at 78.
    expectPlaced(r.canvas, {{"Report", 1, 26}, {"Second", 1, 36}, {"Block two", 1, 62}, {"Title", 1, 78 + 21}});
    const auto label = r.canvas.find(QStringLiteral("  Page 1 "));
    EXPECT_EQ(label.y, 26);
    EXPECT_EQ(label.font.Size, 12);
    EXPECT_EQ(label.x + r.canvas.TextWidth(label.font, label.text), 400);
    EXPECT_EQ(r.canvas.find(QStringLiteral("Title")).font, r.engine.Heading1Font);
}

// Grid rows: an empty line after every SubBlockLines rows, counted again from the headings that
// a page break repeats; 0 means no empty lines. Headings at 56, the first row at 76.
TEST(PrintEnginePrinter, SubBlockLines)
{
    struct Case {
        int subBlock;
        int pageHeight;
        std::initializer_list<Placed> placed;
    } cases[] = {
        {5, 1000, {{"A5", 1, 116}, {"A6", 1, 136}, {"A10", 1, 176}, {"A11", 1, 196}}},
        {3, 1000, {{"A3", 1, 96}, {"A4", 1, 116}, {"A6", 1, 136}, {"A7", 1, 156}}},
        {0, 1000, {{"A5", 1, 116}, {"A6", 1, 126}, {"A12", 1, 186}}},
        // The row after the second empty line (196) would end at 206: a new page, headings again
        // (at 46), the row at 66, and the count starts again from there.
        {5, 200, {{"A10", 1, 176}, {"A11", 2, 66}, {"A15", 2, 106}, {"A16", 2, 126}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subBlock);
        PaperReport r(QSize(400, c.pageHeight));
        r.engine.SubBlockLines = c.subBlock;
        auto grid = shareGrid(QStringLiteral("AB"), 16);
        r.engine.PrintDBGrid(grid, QString());
        r.engine.OutputToPrinter();
        expectPlaced(r.canvas, c.placed);
        EXPECT_EQ(r.canvas.find(QStringLiteral("A")).y, 56);
        expectInsidePage(r.canvas);
    }
    PaperReport broken(QSize(400, 200));
    auto grid = shareGrid(QStringLiteral("AB"), 16);
    broken.engine.PrintDBGrid(grid, QString());
    broken.engine.OutputToPrinter();
    EXPECT_EQ(broken.canvas.textsOn(2).mid(0, 3), (QStringList{"A", "B", "A11"}));
}

// A grid taken with Load splits the printable width (400 − 12) less the gaps ("A", 5 each) into
// its columns' shares of 1000; the default left margin lies off the page and prints nothing there.
TEST(PrintEnginePrinter, LoadedGridSharesTheWidth)
{
    PaperReport r(QSize(400, 300));
    auto grid = shareGrid(QStringLiteral("ABCD"), 2);
    grid.FColumns[3].Alignment = 1;
    r.engine.PrintDBGrid(grid, QStringLiteral("Four"));
    r.engine.OutputToPrinter();
    // (388 − 15) × 250 / 1000 = 93 per column.
    EXPECT_EQ(r.canvas.find(QStringLiteral("A1")).x, kLeft);
    EXPECT_EQ(r.canvas.find(QStringLiteral("B1")).x, kLeft + 98);
    EXPECT_EQ(r.canvas.find(QStringLiteral("C1")).x, kLeft + 196);
    EXPECT_EQ(r.canvas.find(QStringLiteral("D1")).x, kLeft + 294 + 93 - 10);  // right-aligned
    EXPECT_EQ(r.canvas.find(QStringLiteral("Four")).y, 46);
    EXPECT_EQ(r.canvas.sheets, 1);
    expectInsidePage(r.canvas);

    RecordingCanvas canvas(96, QSize(400, 300));
    TPrintEngine defaults;
    defaults.SetCanvas(&canvas);
    defaults.PrintWrappedText(QStringLiteral("a wrapped text"));
    defaults.PrintDBGrid(grid, QStringLiteral("Four"));
    defaults.OutputToPrinter();
    EXPECT_EQ(canvas.endedJobs, 1);
    EXPECT_FALSE(canvas.texts.empty());
    for (const auto &t : canvas.texts) {
        if (t.text.startsWith(QLatin1String("  Page ")))
            continue;
        EXPECT_GE(t.clipped ? t.clip.left() : t.x, 6000) << t.text.toStdString();
    }
}

// Columns that do not fit print in further passes, on the pages of the first pass, labelled
// with the page and the pass letter; texts print in the first pass only, a captioned grid that
// fits prints its caption once, and every row of a tile lies where the first pass put its row.
TEST(PrintEnginePrinter, TilesAndLabels)
{
    PaperReport r(QSize(400, 300));
    r.engine.PrintText(QStringLiteral("Intro"));
    auto narrow = shareGrid(QStringLiteral("N"), 2);
    r.engine.PrintDBGrid(narrow, QStringLiteral("Narrow"));
    // Columns 150 wide with gaps of 5 from 12: two fit in 400, the third would end at 472.
    auto wide = blockGrid(QStringLiteral("ABCDE"), 20);
    r.engine.PrintDBGridBlock(wide, QStringLiteral("Wide"), QStringLiteral("K"));
    r.engine.OutputToPrinter();

    EXPECT_EQ(r.canvas.labels(),
              (QStringList{"  Page 1 ", "  Page 2 ", "  Page 1B", "  Page 2B", "  Page 1C", "  Page 2C"}));
    EXPECT_EQ(r.canvas.sheets, 6);
    for (int sheet = 1; sheet <= 6; ++sheet)
        EXPECT_EQ(r.canvas.textsOn(sheet).count(QStringLiteral("Report")), 1) << sheet;
    const QStringList tileB = r.canvas.textsOn(3);
    EXPECT_FALSE(tileB.contains(QStringLiteral("Intro")));
    EXPECT_FALSE(tileB.contains(QStringLiteral("Narrow")));
    EXPECT_FALSE(tileB.contains(QStringLiteral("A1")));
    EXPECT_TRUE(tileB.contains(QStringLiteral("Wide")));
    EXPECT_TRUE(tileB.contains(QStringLiteral("C")));
    EXPECT_TRUE(r.canvas.textsOn(5).contains(QStringLiteral("E1")));
    EXPECT_FALSE(r.canvas.textsOn(5).contains(QStringLiteral("D1")));
    EXPECT_EQ(r.canvas.find(QStringLiteral("C1")).x, kLeft);
    for (int row = 1; row <= 20; ++row) {
        const auto a = r.canvas.find(QStringLiteral("A%1").arg(row));
        const auto c = r.canvas.find(QStringLiteral("C%1").arg(row));
        const auto e = r.canvas.find(QStringLiteral("E%1").arg(row));
        EXPECT_EQ(c.y, a.y) << row;
        EXPECT_EQ(e.y, a.y) << row;
        EXPECT_EQ(c.sheet, a.sheet + 2) << row;
        EXPECT_EQ(e.sheet, a.sheet + 4) << row;
    }
    expectInsidePage(r.canvas);

    PaperReport single(QSize(400, 300));
    single.engine.Tiled = false;
    auto again = blockGrid(QStringLiteral("ABCDE"), 20);
    single.engine.PrintDBGridBlock(again, QStringLiteral("Wide"), QStringLiteral("K"));
    single.engine.OutputToPrinter();
    EXPECT_EQ(single.canvas.labels(), (QStringList{"  Page 1 ", "  Page 2 "}));
}

// Through the report settings ("PAGED_SECTIONS", "TILING", "SUB_BLOCK", "Left_Margin") and the
// paper destination: every grid after the first starts a page, in every pass alike.
TEST(PrintEnginePrinter, PagedSectionsFromReportSettings)
{
    struct Case {
        const char *paged;
        const char *tiling;
        QStringList labels;
    } cases[] = {
        {"1", "1", {"  Page 1 ", "  Page 2 ", "  Page 2B"}},
        {"0", "1", {"  Page 1 ", "  Page 1B"}},
        {"1", "0", {"  Page 1 ", "  Page 2 "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.paged) + c.tiling);
        vxtest::TempDir dir;
        const QString ini = dir.write(QStringLiteral("Report.ini"),
                                      QByteArray("[RTF]\nLeft_Margin=2\nOrientation=P\nSUB_BLOCK=2\nPAGED_SECTIONS=") +
                                          c.paged + "\nTILING=" + c.tiling + "\n");
        RecordingCanvas canvas(96, QSize(400, 600));
        TReport report(ini, QStringLiteral("RTF"));
        report.SetCanvas(&canvas);
        report.Destination = pcPaper;
        report.PrintHeader(QStringLiteral("Report"));
        auto first = shareGrid(QStringLiteral("N"), 3);
        report.PrintDBGrid(first, QStringLiteral("First"));
        auto second = blockGrid(QStringLiteral("ABC"), 3);
        report.PrintDBGridBlock(second, QStringLiteral("Second"), QStringLiteral("K"));
        report.Output();
        EXPECT_EQ(canvas.labels(), c.labels);
        EXPECT_EQ(canvas.orientation, TPrinterOrientation::poPortrait);
        EXPECT_EQ(canvas.find(QStringLiteral("N1")).x, kLeft);
        // SUB_BLOCK 2: an empty line after the second row.
        EXPECT_EQ(canvas.find(QStringLiteral("A3")).y - canvas.find(QStringLiteral("A2")).y, 20);
    }
}

// With FromPage 2 and ToPage 2 the first page is laid out and counted but not printed: one
// sheet, labelled page 2, with page 2's lines.
TEST(PrintEnginePrinter, PageRange)
{
    PaperReport r(QSize(400, 196));
    r.engine.PrintStrings(numbered(QStringLiteral("L"), 40));
    r.engine.FromPage = 2;
    r.engine.ToPage = 2;
    r.engine.OutputToPrinter();
    EXPECT_EQ(r.canvas.sheets, 1);
    EXPECT_EQ(r.canvas.labels(), QStringList{"  Page 2 "});
    EXPECT_FALSE(r.canvas.has(QStringLiteral("L15")));
    expectPlaced(r.canvas, {{"L16", 1, 36}, {"L31", 1, 186}});
    EXPECT_FALSE(r.canvas.has(QStringLiteral("L32")));

    r.engine.Clear();
    EXPECT_EQ(r.engine.FromPage, 1);
    EXPECT_EQ(r.engine.ToPage, 999);
}

// Text items with an empty text print nothing on paper and take no line: the text after them
// lies where it would lie alone.
TEST(PrintEnginePrinter, EmptyTextItemsTakeNoLine)
{
    PaperReport r(QSize(400, 300));
    r.engine.PrintHeading1(QString());
    r.engine.PrintHeading2(QString());
    r.engine.PrintHeading3(QString());
    r.engine.PrintText(QString());
    r.engine.PrintWrappedText(QString());
    r.engine.PrintText(QStringLiteral("After"));
    r.engine.OutputToPrinter();
    EXPECT_EQ(r.canvas.textsOn(1), (QStringList{"After", "Report", "  Page 1 "}));
    EXPECT_EQ(r.canvas.find(QStringLiteral("After")).y, 46);
}

// The page range holds in every pass: a grid of three tiles over four pages, printed for page 2
// only, gives one sheet per tile, each labelled page 2 with its letter and holding page 2's rows
// where the first pass put them (rows 11 to 21, after the headings repeated at 46).
TEST(PrintEnginePrinter, PageRangeWithTiles)
{
    PaperReport r(QSize(400, 196));
    auto grid = blockGrid(QStringLiteral("ABCDE"), 40);
    r.engine.PrintDBGridBlock(grid, QStringLiteral("Wide"), QStringLiteral("K"));
    r.engine.FromPage = 2;
    r.engine.ToPage = 2;
    r.engine.OutputToPrinter();
    EXPECT_EQ(r.canvas.labels(), (QStringList{"  Page 2 ", "  Page 2B", "  Page 2C"}));
    EXPECT_EQ(r.canvas.sheets, 3);
    expectPlaced(r.canvas, {{"A", 1, 46}, {"C", 2, 46}, {"E", 3, 46}, {"A11", 1, 66}, {"C11", 2, 66},
                            {"E11", 3, 66}, {"A21", 1, 186}, {"E21", 3, 186}});
    for (const char *text : {"Wide", "A10", "E10", "A22", "E22"})
        EXPECT_FALSE(r.canvas.has(QString::fromUtf8(text))) << text;
    expectInsidePage(r.canvas);
}

// Printer lines of a wrapped text: the longest runs of whole words that fit, spaces at the start
// of a following line skipped, a word wider than the line broken by characters (at least one per
// line, so even no room at all ends).
TEST(PrintEnginePrinter, WrappedTextLines)
{
    struct Case {
        const char *text;
        int width;
        QStringList lines;
    } cases[] = {
        {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 11, {"aaa bbb ccc"}},
        {"aaa   bbb", 4, {"aaa", "bbb"}},
        {"  lead in", 6, {"  lead", "in"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"ab abcdefgh x", 4, {"ab", "abcd", "efgh", "x"}},
        {"xy", 0, {"x", "y"}},
        // Broken between characters, never inside one: a pair of UTF-16 units or a letter with
        // its combining accent stays whole.
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1, {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},
        {"e\xCC\x81" "e\xCC\x81", 1, {"e\xCC\x81", "e\xCC\x81"}},
        {"", 10, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TPrintWrappedText::PrinterLines(QString::fromUtf8(c.text), c.width,
                                                  [](const QString &s) { return int(s.size()); }),
                  c.lines);
    }

    // On the page: 388 pixels hold 77 characters of 5.
    PaperReport r(QSize(400, 300));
    r.engine.PrintWrappedText(QString(100, u'w') + QStringLiteral(" end"));
    r.engine.OutputToPrinter();
    EXPECT_EQ(r.canvas.find(QString(77, u'w')).y, 46);
    EXPECT_EQ(r.canvas.find(QString(23, u'w') + QStringLiteral(" end")).y, 56);
}

// The print job ends even when drawing fails, and the error reaches the caller.
TEST(PrintEnginePrinter, JobEndsOnFailure)
{
    struct FailingCanvas : RecordingCanvas {
        FailingCanvas() : RecordingCanvas(96, QSize(400, 300)) {}
        void TextOut(const TPrintFont &font, int x, int y, const QString &text) override
        {
            RecordingCanvas::TextOut(font, x, y, text);
            throw vx::EVxError(QStringLiteral("paper jam"));
        }
    } canvas;
    TPrintEngine engine;
    engine.SetCanvas(&canvas);
    engine.LeftMargin = 2;
    engine.PrintText(QStringLiteral("x"));
    EXPECT_THROW(engine.OutputToPrinter(), vx::EVxError);
    EXPECT_EQ(canvas.endedJobs, 1);
}
