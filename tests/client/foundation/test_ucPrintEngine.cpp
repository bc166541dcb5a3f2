// The print engine: header blocks, the text, CSV and HTML files against files written by hand,
// the RTF frame (fonts, styles, page, header and footer, pictures), the document across
// sections, failures on the way, and an RTF report opened by LibreOffice and read from its PDF.
#include "client/foundation/ucPrintEngine.h"
#include "client/foundation/ucPrintItems.h"

#include "platform/vxError.h"

#include "PrintTestSupport.h"

#include <PythonCsv.h>
#include <TestSupport.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

using namespace vx::client;
using vxtest::CapturedOutput;
using vxtest::Column;
using vxtest::linesOf;

namespace {

// Reads a file written by hand into the lines an output should have. The split leaves an empty
// piece after the final newline, which is dropped, so the data files must end with a newline or
// their last line is lost. A file that does not open records a failure and gives an empty list.
QStringList ExpectedLines(const QString &name)
{
    QFile file(QStringLiteral(VX_PRINT_TEST_DATA "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    lines.removeLast();
    return lines;
}

// The report the text, CSV and HTML files were written for.
void BuildSampleReport(TPrintEngine &engine, TPrintGridTable &grid)
{
    engine.PrintHeader("Template report");
    engine.PrintHeader("Repository: main");
    engine.PrintHeader2("Template: Orders");
    engine.PrintHeader2("Version: 3");
    engine.PrintHeader3("Owner: Ann");
    engine.PrintHeading1("Overview");
    engine.PrintHeading2("Sources");
    engine.PrintHeading3("Details, first");
    engine.PrintText("Plain text, with comma");
    engine.PrintWrappedText("Wrapping1 Wrapping2 Wrapping3 Wrapping4 Wrapping5 Wrapping6 Wrapping7 Wrapping8 "
                            "Wrapping, WrappingA WrappingB WrappingC");
    engine.PrintStrings({"first line", "second, line"});
    // The grid is filled through the caller's reference, so it outlives this function and is still
    // there when the outputs run. Its cells hold a comma, an empty value and a letter outside
    // ASCII, so quoting, blanks and UTF-8 all show up in the files.
    grid = TPrintGridTable({Column("ID", "ID", 1), Column("Name", "NAME", 0), Column("City", "CITY", 2)},
                           {{"7", "Ann", "Oslo"}, {"12", "Bo", "Rome,IT"}, {"3", "", QString::fromUtf8("Zürich")}});
    engine.PrintDBGrid(grid, "Orders");
}

TEST(PrintEngine, TextCsvAndHtmlFiles)
{
    vxtest::TempDir dir;
    TPrintEngine engine;
    TPrintGridTable grid;
    BuildSampleReport(engine, grid);
    struct Case {
        const char *expected;
        void (TPrintEngine::*output)();
    };
    // Each row pairs a file with expected lines and the member function that has to produce them.
    // The same name serves for the file the engine writes in the temporary folder.
    const Case cases[] = {{"report.txt", &TPrintEngine::OutputToText},
                          {"report.csv", &TPrintEngine::OutputToCsv},
                          {"report.html", &TPrintEngine::OutputToHtml}};
    // One filled engine serves all three formats without being filled again, so an output must
    // leave the items in place for the next one. The target is first filled with 5000 letters x,
    // and any left behind would break the comparison of lines.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        // the engine replaces a file that is already there
        engine.DestFileName = dir.write(c.expected, QByteArray(5000, 'x'));
        (engine.*c.output)();
        // The stream has to be gone before the file is read here, otherwise buffered lines could
        // still be missing from it.
        EXPECT_EQ(engine.DestStream, nullptr);
        const QByteArray bytes = dir.read(c.expected);
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        // Equal counts mean that every line feed has a carriage return before it, so no bare line
        // feed slips in.
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
        QStringList lines = QString::fromUtf8(bytes).split("\r\n");
        lines.removeLast();
        QStringList expected = ExpectedLines(c.expected);
        // The expected files carry a mark where the time of printing goes. The comparison
        // therefore needs PrintNowText to give the same text here as it gave during the output.
        expected.replaceInStrings("@NOW@", engine.PrintNowText());
        EXPECT_EQ(lines, expected);
    }
    // An empty time text would replace the mark with nothing and the comparison above could still
    // pass, so it is ruled out separately.
    EXPECT_FALSE(engine.PrintNowText().isEmpty());
}

// Values holding what CSV and HTML give a meaning to, read back by Python's csv module and its
// HTML parser: each value comes back as it was stored, and no value becomes markup.
TEST(PrintEngine, CsvAndHtmlValuesReadBackAsStored)
{
    vxtest::TempDir dir;
    TPrintEngine engine;
    engine.PrintHeader("Orders, 2024 <draft>");
    engine.PrintText("Line one\nline \"two\" & <b>three</b>");
    const QList<QStringList> rows{{"1", "two\nlines"},       {"2", "say \"hi\""}, {"3", "\"lead"},
                                  {"4", "cr lf\r\nend"},     {"5", "<script>alert(1)</script>"},
                                  {"6", "a & b &amp; c"}};
    std::vector<QStringList> data(rows.begin(), rows.end());
    TPrintGridTable grid({Column("ID", "ID"), Column("Note \"N\"", "NOTE")}, data);
    engine.PrintDBGrid(grid, "Notes, <all>");

    engine.DestFileName = dir.file("report.csv");
    engine.OutputToCsv();
    // An empty CSV row follows the header, the text, the caption and the column titles. The data
    // rows then come one after another without a gap.
    QList<QStringList> expected{{"Orders, 2024 <draft>"}, {}, {"Line one\nline \"two\" & <b>three</b>"}, {},
                                {"Notes, <all>"}, {}, {"ID", "Note \"N\""}, {}};
    expected += rows;
    EXPECT_EQ(vxtest::PythonCsvRows(engine.DestFileName), expected);

    engine.DestFileName = dir.file("report.html");
    engine.OutputToHtml();
    QProcess py;
    // The script keeps a list of open tags and adds text to the latest slot of the innermost one;
    // each start tag opens a new slot. The br tag has no end tag, so it is recorded but not
    // opened, or the text after it would be filed under br. Opening the file with newline='' keeps
    // CR LF as written; otherwise the cell "cr lf\r\nend" would come back with a bare line feed.
    // The parser decodes character references itself, so the texts compare directly with the
    // stored values.
    py.start("/usr/bin/python3",
             {"-c",
              "import sys, json\n"
              "from html.parser import HTMLParser\n"
              "class P(HTMLParser):\n"
              "    def __init__(self):\n"
              "        super().__init__(); self.tags = []; self.open = []; self.text = {}\n"
              "    def handle_starttag(self, tag, attrs):\n"
              "        self.tags.append(tag)\n"
              "        if tag != 'br': self.open.append(tag); self.text.setdefault(tag, []).append('')\n"
              "    def handle_endtag(self, tag):\n"
              "        if tag in self.open: self.open.remove(tag)\n"
              "    def handle_data(self, data):\n"
              "        if self.open: self.text[self.open[-1]][-1] += data\n"
              "p = P(); p.feed(open(sys.argv[1], encoding='utf-8', newline='').read())\n"
              "print(json.dumps({'tags': sorted(set(p.tags)), 'text': {k: [x.strip() for x in v] for k, v in p.text.items()}}))",
              engine.DestFileName});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    const QJsonObject html = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    QStringList tags;
    for (const QJsonValue &t : html.value("tags").toArray())
        tags << t.toString();
    EXPECT_EQ(tags, QStringList({"body", "br", "caption", "head", "html", "p", "samp", "table", "td", "th", "title", "tr"}));
    // A tag that does not occur gives an empty list, because the missing JSON value turns into an
    // empty array. The comparisons then fail with a readable difference.
    const auto texts = [&](const char *tag) {
        QStringList out;
        for (const QJsonValue &t : html.value("text").toObject().value(tag).toArray())
            out << t.toString();
        return out;
    };
    EXPECT_EQ(texts("title"), QStringList({"Orders, 2024 <draft>"}));
    EXPECT_TRUE(texts("p").contains("Line one\nline \"two\" & <b>three</b>"));
    EXPECT_EQ(texts("caption"), QStringList({"Notes, <all>"}));
    EXPECT_EQ(texts("th"), QStringList({"ID", "Note \"N\""}));
    QStringList cells;
    for (const QStringList &row : rows)
        cells << row;
    // Cells are compared as one flat list in row order, so a cell that is missing, doubled or out
    // of place fails as well as one with changed text.
    EXPECT_EQ(texts("samp"), cells);
}

// Empty strings add no header line, while a single space counts as a line.
TEST(PrintEngine, HeaderLines)
{
    TPrintEngine engine;
    engine.PrintHeader(QString());
    engine.PrintHeader2(QString());
    engine.PrintHeader3(QString());
    EXPECT_TRUE(engine.FHeader.isEmpty() && engine.FHeader2.isEmpty() && engine.FHeader3.isEmpty());

    // without header lines the first header line is empty
    EXPECT_EQ(linesOf(engine, [&] { engine.OutputToText(); }), QStringList({""}));
    // The first header line also becomes the HTML title, which stands on the third line of the
    // file.
    EXPECT_EQ(linesOf(engine, [&] { engine.OutputToHtml(); }).mid(2, 1), QStringList({"<TITLE></TITLE>"}));
    // The outputs themselves put the empty line into FHeader. The second output finds it there and
    // adds no other, so the list still has one entry. This is also why the next part starts with
    // Clear.
    EXPECT_EQ(engine.FHeader, QStringList({""}));

    engine.Clear();
    engine.PrintHeader(" ");
    EXPECT_EQ(engine.FHeader, QStringList({" "}));
    engine.PrintHeader3("third");
    // One empty line separates two header blocks. Block 2 has no lines here and brings no
    // separator of its own, so block 3 follows block 1 after a single empty line.
    EXPECT_EQ(linesOf(engine, [&] { engine.OutputToText(); }), QStringList({" ", "", "third"}));
}

// Clear runs between the sections of one document, so what it keeps matters as much as what it
// empties. The row limit MaxDBGridRec stays, and the PDF test below sets it once before several
// calls of Clear.
TEST(PrintEngine, ClearEmptiesTheReportAndResetsThePageRange)
{
    TPrintEngine engine;
    engine.PrintHeader("a");
    engine.PrintHeader2("b");
    engine.PrintHeading1("c");
    engine.FromPage = 3;
    engine.ToPage = 4;
    engine.MaxDBGridRec = 5;
    engine.Clear();
    EXPECT_TRUE(engine.Items.empty());
    EXPECT_TRUE(engine.FHeader.isEmpty() && engine.FHeader2.isEmpty());
    EXPECT_EQ(engine.FromPage, 1);
    EXPECT_EQ(engine.ToPage, 999);
    EXPECT_EQ(engine.MaxDBGridRec, 5);
}

// A style code uses the number of the item type for both the style and the font, then the size in
// half points, then the flags. Type 12 at 9 points underlined gives s12, f12, fs18 and ul. Heading
// 1 is bold without any setting here.
TEST(PrintEngine, StyleCodes)
{
    TPrintEngine engine;
    engine.HeaderFont.Bold = true;
    engine.HeaderFont.Italic = true;
    EXPECT_EQ(engine.RtfStyleCode(qvHeader1), "s1\\f1\\fs16\\b\\i");
    engine.DBGridFont.Underline = true;
    engine.DBGridFont.Size = 9;
    EXPECT_EQ(engine.RtfStyleCode(qvDataGrid), "s12\\f12\\fs18\\ul");
    EXPECT_EQ(engine.RtfStyleCode(qvHeading1), "s4\\f4\\fs32\\b");
    // The values lie just outside the item types 1 to 12, plus a negative one. The try block is
    // used instead of EXPECT_THROW because the message is checked too.
    for (int kind : {0, 13, -1}) {
        try {
            engine.RtfStyleCode(TPrintItemType(kind));
            ADD_FAILURE() << kind;
        } catch (const vx::EVxError &e) {
            EXPECT_EQ(e.message(), "Missing print item type");
        }
    }
}

// Checks the frame line by line by position, so a line added to or removed from the font or style
// table shifts the later indexes and needs them changed here.
TEST(PrintEngine, RtfFrame)
{
    TPrintEngine engine;
    engine.PrintHeader("First");
    engine.PrintHeader("Second");
    engine.PrintHeader2("Block two");
    engine.PrintHeader3("Block three");
    const QStringList rtf = linesOf(engine, [&] { engine.OutputToRtf(false); });
    // Stops the test before the fixed indexes below, the highest of which is 28, could reach past
    // the end of a short output.
    ASSERT_GE(rtf.size(), 40);
    EXPECT_EQ(rtf.mid(0, 3), QStringList({"{\\rtf1\\ansi", "{\\fonttbl", "{\\f1\\fnil\\fcharset1 Calibri;}"}));
    // The font entries start at index 2, one for each of the styles 1 to 12, so they end at 13 and
    // the closing brace stands at 14.
    EXPECT_EQ(rtf[14], "}");
    // Style n stands at index 16 + n, counting the default style as 0: heading 1 is style 4 at
    // index 20, the grid style 12 at 28. The entries carry font and size only; the bold that
    // RtfStyleCode gives for heading 1 does not appear in its entry.
    EXPECT_EQ(rtf.mid(15, 3), QStringList({"{\\stylesheet", "{\\s0\\f1\\fs24 default;}", "{\\s1\\f1\\fs16 qvHeader;}"}));
    EXPECT_EQ(rtf[18], "{\\s2\\f2\\fs16 qvHeader2;}");
    EXPECT_EQ(rtf[20], "{\\s4\\f4\\fs32 qvHeading1;}");
    EXPECT_EQ(rtf[21], "{\\s5\\f5\\fs24 qvHeading2;}");
    EXPECT_EQ(rtf[22], "{\\s6\\f6\\fs16 qvHeading3;}");
    EXPECT_EQ(rtf[28], "{\\s12\\f12\\fs16 qvDataGrid;}");
    const QString generated = "Generated on: " + engine.PrintNowText() + "\\ql\\par";
    // The first line of a header block starts without \par only in block 1, since a paragraph is
    // already open there. Later lines begin with \par, and blocks 2 and 3 first close the
    // paragraph and switch the style. The footer reuses style 3.
    EXPECT_EQ(rtf.mid(29), QStringList({"}", "\\paperw16726\\paperh11907\\lndscpsxn", "\\marglsxn1000\\margrsxn1000",
                                        "{\\header\\headery400", "\\pard\\plain\\s1\\f1\\fs16", "First",
                                        "\\par Second", "\\par\\pard\\plain\\s2\\f2\\fs16", "\\par Block two",
                                        "\\par\\pard\\plain\\s3\\f3\\fs16", "\\par Block three", "}", "{\\footer",
                                        "\\pard\\plain\\s3\\f3\\fs16",
                                        "{\\field{\\*\\fldinst {PAGE}}} / {\\field{\\*\\fldinst {NUMPAGES}}}\\qc\\par",
                                        generated, "}", "}"}));
}

// Only a capital "P" gives portrait. An empty text, "L" and even a small "p" give landscape, where
// width and height change places.
TEST(PrintEngine, RtfPageOrientation)
{
    const std::pair<const char *, const char *> cases[] = {{"P", "\\sectd\\paperw11907\\paperh16726"},
                                                           {"", "\\paperw16726\\paperh11907\\lndscpsxn"},
                                                           {"L", "\\paperw16726\\paperh11907\\lndscpsxn"},
                                                           {"p", "\\paperw16726\\paperh11907\\lndscpsxn"}};
    for (const auto &[orientation, line] : cases) {
        TPrintEngine engine;
        EXPECT_EQ(linesOf(engine, [&] { engine.SetPage(orientation); }), QStringList({line})) << orientation;
    }
}

// Passing true to OutputToRtf leaves the document open. Each section then clears the items, adds
// its own and appends them to the same stream, and ReleaseReport writes the end and closes the
// file. Clear must therefore leave DestStream alone.
TEST(PrintEngine, RtfDocumentAcrossSections)
{
    vxtest::TempDir dir;
    TPrintEngine engine;
    engine.DestFileName = dir.file("report.rtf");
    engine.PrintHeader("Head");
    engine.OutputToRtf(true);
    ASSERT_NE(engine.DestStream, nullptr);
    for (const char *section : {"One", "Two"}) {
        engine.Clear();
        engine.PrintHeading2(section);
        engine.OutputToRtfSubsequent();
        engine.RTFNewPag();
    }
    engine.RTFInsertPicture("ignored.jpg");
    engine.ReleaseReport();
    EXPECT_EQ(engine.DestStream, nullptr);
    QStringList lines = QString::fromUtf8(dir.read("report.rtf")).split("\r\n");
    // The file ends with CR LF, so the split gives an empty last piece. Taking it away makes the
    // closing brace the last line for the check at the end.
    EXPECT_EQ(lines.takeLast(), "");
    EXPECT_EQ(lines.count("{\\rtf1\\ansi"), 1);
    // RTFNewPag runs after each of the two sections, the last one included, hence two page breaks.
    EXPECT_EQ(lines.count("\\page"), 2);
    EXPECT_EQ(lines.filter(QRegularExpression("^(One|Two)\\\\par$")).size(), 2);
    EXPECT_EQ(lines.last(), "}");
}

// An item whose RTF form fails half way.
class FailingItem : public TPrintItem {
public:
    using TPrintItem::TPrintItem;
    void OutputToRtf() override
    {
        LineToStream("before");
        // The line before is already written when this call raises the error, so the test can see
        // what happens to a document that is half done.
        RtfFormat(qvNone);
    }
};

TEST(PrintEngine, FailuresCloseTheDocument)
{
    vxtest::TempDir dir;
    {
        TPrintEngine engine;
        engine.DestFileName = dir.file("failed.rtf");
        // The item is put straight into the list, which owns it from here on. It also keeps a
        // pointer to the engine it writes through, so it must be given the engine that holds it.
        engine.Items.push_back(std::make_unique<FailingItem>(&engine));
        EXPECT_THROW(engine.OutputToRtf(false), vx::EVxError);
        EXPECT_EQ(engine.DestStream, nullptr);
        // The line written before the error stays in the file, and the closing brace still follows
        // it, so even a failed report ends as a complete RTF group.
        EXPECT_TRUE(dir.read("failed.rtf").endsWith("before\r\n}\r\n"));
    }
    // no destination at all
    TPrintEngine engine;
    engine.PrintHeading1("x");
    EXPECT_THROW(engine.OutputToText(), vx::EVxError);
    // a file that cannot be created
    engine.DestFileName = dir.file("no/such/folder/out.txt");
    EXPECT_THROW(engine.OutputToText(), vx::EVxError);

    // a device that takes the lines into its buffer and fails when they reach it (a full disk)
    if (QFile::exists("/dev/full")) {
        engine.DestFileName = "/dev/full";
        // The runs share one engine, so each one must release its stream on failure before the
        // next starts. In the last run the document stays open after OutputToRtf, and the error
        // may come from either call, which is why both stand in one function.
        for (const auto &output : std::vector<std::function<void()>>{
                 [&] { engine.OutputToText(); }, [&] { engine.OutputToCsv(); }, [&] { engine.OutputToHtml(); },
                 [&] { engine.OutputToRtf(false); },
                 [&] {
                     engine.OutputToRtf(true);
                     engine.ReleaseReport();
                 }}) {
            EXPECT_THROW(output(), vx::EVxError);
            EXPECT_EQ(engine.DestStream, nullptr);
        }
    }
}

TEST(PrintEngine, RtfWritesCharactersAbove127AsUnicodeEscapes)
{
    TPrintEngine engine;
    engine.PrintHeader(QString::fromUtf8("Zürich – Straße"));
    engine.PrintText(QString::fromUtf8("café"));
    TPrintGridTable grid({Column(QString::fromUtf8("Größe {kg}"), "G")}, {{QString::fromUtf8("é{x}")}});
    engine.MaxDBGridRec = -1;
    engine.PrintDBGrid(grid, QString());
    CapturedOutput out(engine);
    engine.OutputToRtf(false);
    // The cast is needed where char is signed: a byte such as 0xFC would count as negative there
    // and pass the comparison.
    for (char c : out.bytes())
        ASSERT_LT(static_cast<unsigned char>(c), 128u);
    const QStringList lines = out.lines();
    EXPECT_TRUE(lines.contains("Z\\u252?rich \\u8211? Stra\\u223?e"));
    EXPECT_TRUE(lines.contains("caf\\u233?\\par"));
    EXPECT_TRUE(lines.contains("\\cf3\\intabl Gr\\u246?\\u223?e \\{kg\\}\\cell"));
    EXPECT_TRUE(lines.contains("\\u233?\\{x\\}\\cell"));
}

// The format is passed apart from the name, so the bytes are right even where the suffix is
// unusual, such as .jpe or .BMP.
QString WriteImage(const vxtest::TempDir &dir, const QString &name, int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 60));
    const QString file = dir.file(name);
    EXPECT_TRUE(image.save(file, format)) << name.toStdString();
    return file;
}

TEST(PrintEngine, PictureGoalSizes)
{
    struct Case {
        int w, h, maxwidth, maxheight;
        TPictureGoal goal;
    };
    // A limit counts 20 units and 0 means no limit. With 70 by 70 the box is 1400 by 1400: 6000 x
    // 3000 shrinks to 1400 x 700, and 1000 x 3000 is held by its height, 1000 * 1400 / 3000 =
    // 466.7, so 467. A picture that already fits is not enlarged. For the halves, 1001 * 1400 /
    // 2800 = 500.5 goes to 500 and 1003 gives 501.5, which goes to 502.
    const Case cases[] = {
        {6000, 3000, 70, 70, {1400, 700}},
        {1000, 500, 70, 70, {1000, 500}},
        {1000, 3000, 70, 70, {467, 1400}},
        {6000, 3000, 0, 0, {6000, 3000}},
        // halves go to the even neighbour
        {2800, 1001, 70, 0, {1400, 500}},
        {2800, 1003, 70, 0, {1400, 502}},
        {1001, 2800, 0, 70, {500, 1400}},
        {1003, 2800, 0, 70, {502, 1400}},
        // exact halves whose quotient a floating-point division misses (7.4999..., 25.4999...)
        {8000, 1000, 3, 0, {60, 8}},
        {8000, 1700, 6, 0, {120, 26}},
        {1000, 8000, 0, 3, {8, 60}},
        {13920, 8700, 5, 0, {100, 62}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const TPictureGoal goal = PictureGoalSize(c.w, c.h, c.maxwidth, c.maxheight);
        EXPECT_EQ(goal.Width, c.goal.Width);
        EXPECT_EQ(goal.Height, c.goal.Height);
    }
}

// The engine has no destination file here; linesOf collects what each call writes, so an empty
// list means that the call wrote nothing.
TEST(PrintEngine, PictureFrames)
{
    vxtest::TempDir dir;
    const QString jpe = WriteImage(dir, "logo.jpe", 300, 150, "JPEG");
    const QString bmp = WriteImage(dir, "logo.BMP", 300, 150, "BMP");
    TPrintEngine engine;
    QByteArray jpegBytes;
    {
        QFile file(jpe);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        jpegBytes = file.readAll();
    }
    QStringList lines = linesOf(engine, [&] { engine.WritePictureFrame(jpe, 0, 0, 70, 70); });
    ASSERT_EQ(lines.size(), 3);
    // The picture of 300 x 150 pixels counts 20 units per pixel, so 6000 x 3000, and the limit of
    // 70 brings it down to 1400 x 700. The frame takes the same size as the picture goal.
    EXPECT_EQ(lines[0], "\\pard\\pvmrg\\phmrg\\posx0\\posy0\\absw1400\\absh700\\dxfrtext80");
    EXPECT_EQ(lines[1], "{\\pict\\jpegblip\\picw6000\\pich3000\\picwgoal1400\\pichgoal700");
    // JPEG bytes as they are, upper-case hexadecimal
    EXPECT_EQ(lines[2], QString::fromLatin1(jpegBytes.toHex().toUpper()) + "}");

    // a bitmap is encoded as JPEG; negative positions count from the right and the bottom
    lines = linesOf(engine, [&] { engine.WritePictureFrame(bmp, -10, -5, 70, 70); });
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "\\pard\\pvmrg\\phmrg\\posx7491\\posy13508\\absw1400\\absh700\\dxfrtext80");
    EXPECT_TRUE(lines[2].startsWith("FFD8FF"));
    QImage decoded;
    // The last character is the brace that closes the picture group and is cut off before the
    // hexadecimal text is decoded.
    EXPECT_TRUE(decoded.loadFromData(QByteArray::fromHex(lines[2].chopped(1).toLatin1()), "JPEG"));
    // The pixels keep their full number; only the goal size in the RTF makes the picture smaller.
    EXPECT_EQ(decoded.size(), QSize(300, 150));

    // nothing for an empty name, another kind of file, or a file that does not load
    const QString png = WriteImage(dir, "logo.png", 10, 10, "PNG");
    const QString broken = dir.write("broken.jpg", "not a picture");
    // The PNG is a valid picture and is turned down for its kind alone, while the broken file has
    // an accepted suffix and fails on loading. None of them may raise an error or leave a
    // half-written frame.
    for (const QString &file : {QString(), png, broken, dir.file("missing.jpeg")})
        EXPECT_EQ(linesOf(engine, [&] { engine.WritePictureFrame(file, 0, 0, 70, 70); }), QStringList())
            << file.toStdString();

    // Width and height are already in goal units here, not pixels: 2800 x 1001 becomes 1400 x 500
    // by the same rounding as above. The length is given with the bytes, and 0x01 must come out as
    // two digits, 01. Unlike the other pictures, this one ends with a line that closes its
    // paragraph.
    lines = linesOf(engine, [&] { engine.WriteMetaFilePicture(QByteArray("\x01\xAB", 2), 2800, 1001, 0, 0, 70, 70); });
    EXPECT_EQ(lines, QStringList({"\\pard\\pvmrg\\phmrg\\posx0\\posy0\\absw1400\\absh500\\dxfrtext80",
                                  "{\\pict\\emfblip\\picw0\\pich0\\picwgoal1400\\pichgoal500", "01AB}",
                                  "\\par\\pard "}));
}

TEST(PrintEngine, HeaderPictureInTheRtfHeader)
{
    vxtest::TempDir dir;
    TPrintEngine engine;
    engine.PrintHeader("Head");
    engine.FHeaderImageFile = WriteImage(dir, "logo.jpg", 300, 150, "JPEG");
    QStringList rtf = linesOf(engine, [&] { engine.OutputToRtf(false); });
    int at = int(rtf.indexOf("{\\header\\headery400"));
    ASSERT_GE(at, 0);
    EXPECT_TRUE(rtf[at + 1].startsWith("\\pard\\pvmrg\\phmrg\\posx0\\posy0\\absw1400\\absh700"));
    // The picture takes three lines after the header opening, namely frame, size and data. A line
    // with one space follows, and then the header text starts in its usual style.
    EXPECT_EQ(rtf[at + 4], " ");
    EXPECT_EQ(rtf[at + 5], "\\pard\\plain\\s1\\f1\\fs16");

    // a picture that does not load leaves the header without it
    engine.FHeaderImageFile = dir.write("bad.jpg", "xx");
    rtf = linesOf(engine, [&] { engine.OutputToRtf(false); });
    at = int(rtf.indexOf("{\\header\\headery400"));
    // The line with the space is written with or without a picture, so only the three picture
    // lines are gone.
    EXPECT_EQ(rtf.mid(at + 1, 2), QStringList({" ", "\\pard\\plain\\s1\\f1\\fs16"}));
}

// Runs a program to its end; the output joined for the failure message.
testing::AssertionResult RunProgram(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    // Error output is joined to normal output, so it appears in the failure message and also in
    // the text handed back through output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return testing::AssertionFailure() << program.toStdString() << " did not start";
    // There is no time limit once the program has started, so a slow conversion does not fail the
    // test, but a program that hangs holds it up.
    process.waitForFinished(-1);
    const QByteArray out = process.readAll();
    if (output)
        *output = out;
    // The exit status is tested first because the exit code means nothing after a crash. The
    // output has been handed over by then, so a caller gets it on failure too.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return testing::AssertionFailure() << program.toStdString() << " failed: " << out.toStdString();
    return testing::AssertionSuccess();
}

// Writes a report in two sections, converts it with LibreOffice and looks for its texts and
// picture in the PDF. It needs soffice, pdftotext and pdfimages on the path and fails if one of
// them does not start.
TEST(PrintEngine, RtfReportReadsBackFromItsPdf)
{
    vxtest::TempDir dir;
    TPrintEngine engine;
    engine.DestFileName = dir.file("report.rtf");
    engine.MaxDBGridRec = 8;
    engine.PrintHeader("Template report");
    engine.PrintHeader("Repository: main");
    engine.PrintHeader2("Template: Orders");
    engine.PrintHeader3("Owner: Ann");
    engine.FHeaderImageFile = WriteImage(dir, "logo.bmp", 120, 60, "BMP");
    // The page header goes out with this call, so the header lines and the picture must be set
    // before it. The Clear that follows empties the header lines only for the engine, not for the
    // document.
    engine.OutputToRtf(true);

    // section one: every kind of text item
    engine.Clear();
    engine.PrintHeading1("Overview heading");
    engine.PrintHeading2("Sources heading");
    engine.PrintHeading3("Details heading");
    engine.PrintText("Plain paragraph text");
    engine.PrintWrappedText("Wrapped paragraph that goes on for a while so that it has to be cut into more than one "
                            "piece by the writer");
    engine.PrintStrings({"Listed line one", "Listed line two"});
    engine.OutputToRtfSubsequent();
    engine.RTFNewPag();

    // section two: a grid of ten rows, the last two cut off by the row limit
    engine.Clear();
    engine.PrintHeading2("Grid section");
    // The first names hold letters outside ASCII, a backslash and braces, so they reach the PDF
    // unchanged only if the escapes are right for a real RTF reader.
    const QStringList names = {QString::fromUtf8("é"), QString::fromUtf8("ß"), "a\\b", "{x}", "Row5",
                               "Row6", "Row7", "Row8", "Row9", "Row10"};
    std::vector<QStringList> rows;
    for (int i = 0; i < names.size(); ++i)
        rows.push_back({QString::number(i + 1), names[i], QStringLiteral("City%1").arg(i + 1)});
    TPrintGridTable grid({Column("Number", "N", 1), Column("Name", "NAME"), Column("Town", "T", 2)}, rows);
    engine.PrintDBGrid(grid, "Grid caption");
    engine.OutputToRtfSubsequent();
    // The file has to be finished and closed before LibreOffice opens it.
    engine.ReleaseReport();

    // A profile of its own in the temporary folder keeps the conversion apart from a LibreOffice
    // that is already running and from the user's settings.
    const QString profile = QUrl::fromLocalFile(dir.file("lo-profile")).toString();
    ASSERT_TRUE(RunProgram("soffice", {"-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir",
                                dir.path(), dir.file("report.rtf")}));
    // kept for a person to look at
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    for (const char *name : {"report.rtf", "report.pdf"}) {
        // QFile::copy does not replace an existing file, so the result of an earlier run has to go
        // first.
        QFile::remove(QStringLiteral(VX_TEST_OUTPUT_DIR "/") + name);
        QFile::copy(dir.file(name), QStringLiteral(VX_TEST_OUTPUT_DIR "/") + name);
    }
    QByteArray text;
    ASSERT_TRUE(RunProgram("pdftotext", {"-enc", "UTF-8", dir.file("report.pdf"), "-"}, &text));
    const QString pdfText = QString::fromUtf8(text);
    // Only the start of the wrapped paragraph is looked for, as line breaks in the PDF may fall
    // anywhere later in it. The three dots are in none of the texts given above, so they must come
    // from the engine.
    QStringList expected = {"Template report", "Repository: main", "Template: Orders", "Owner: Ann",
                            "Overview heading", "Sources heading", "Details heading", "Plain paragraph text",
                            "Wrapped paragraph", "Listed line one", "Listed line two", "Grid section", "Grid caption",
                            "Number", "Name", "Town", "...", "Generated on:"};
    for (int i = 0; i < 8; ++i)
        expected << names[i] << QStringLiteral("City%1").arg(i + 1);
    for (const QString &s : expected)
        EXPECT_TRUE(pdfText.contains(s)) << s.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(pdfText.contains("Row9")) << "rows past the limit";

    QByteArray images;
    ASSERT_TRUE(RunProgram("pdfimages", {"-list", dir.file("report.pdf")}, &images));
    // a title line, a rule, then one line per picture (the header repeats on each page)
    EXPECT_GE(images.count('\n'), 3) << images.toStdString();
    // The listing gives width and height in pixels, so 120 and 60 show that the header bitmap
    // arrived at its original size.
    EXPECT_TRUE(images.contains(" 120 ") && images.contains(" 60 ")) << images.toStdString();
}

} // namespace
