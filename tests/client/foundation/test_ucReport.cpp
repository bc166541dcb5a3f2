// Report settings: font values, margins, orientation and flags read from a definition section,
// the outputs by destination, and opening the written document.
#include "client/foundation/ucReport.h"

#include "platform/vxDesktop.h"
#include "platform/vxError.h"

#include "PrintTestSupport.h"

#include <ScriptedPrompter.h>
#include <TestSupport.h>

#include <QDir>
#include <QFile>

using namespace vx::client;

namespace vx::client {
void PrintTo(const TPrintFont &f, std::ostream *os)
{
    *os << f.Name.toStdString() << "," << f.Size << (f.Bold ? " bold" : "") << (f.Italic ? " italic" : "")
        << (f.Underline ? " underlined" : "") << " " << f.Color.name().toStdString();
}
} // namespace vx::client

namespace {

TPrintFont Font(const QString &name, int size, bool bold = false, bool italic = false, bool underline = false,
               QColor color = Qt::black)
{
    TPrintFont f;
    f.Color = color;
    f.Name = name;
    f.Size = size;
    f.Bold = bold;
    f.Italic = italic;
    f.Underline = underline;
    return f;
}

TEST(Report, FontValues)
{
    struct Case {
        const char *value;
        TPrintFont expected;
    };
    // starting from Calibri 8 bold
    const Case cases[] = {
        {"Arial,14,BI", Font("Arial", 14, true, true)},
        {"Arial,14", Font("Arial", 14)},
        {"Arial,,U", Font("Arial", 10, false, false, true)},
        {"12", Font("Calibri", 12)},
        {",9,UBIb", Font("Calibri", 9, true, true, true)},
        {"Arial,big,bx", Font("Arial", 10)},
        {"", Font("Calibri", 8, true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        TPrintFont font = Font("Calibri", 8, true);
        ApplyFontValue(c.value, font);
        EXPECT_EQ(font, c.expected);
    }
}

TEST(Report, SettingsFromTheSection)
{
    vxtest::TempDir dir;
    const QString file = dir.write("report.ini", "[RTF]\nHeading1=Arial,14,BI\nDataGrid=Courier,7\nMemo=,11,U\n"
                                                 "MaxDataGridRecords=25\nLeft_Margin=3\nRight_Margin=700\n"
                                                 "Top_Margin=4\nPitch=120\nOrientation=p\nPAGED_SECTIONS=1\n"
                                                 "TILING=0\nSUB_BLOCK=3\n"
                                                 "[Wide]\nOrientation=x\nPAGED_SECTIONS=0\n"
                                                 "[Bare]\nPitch=90\n");
    TReport report(file, "rtf");
    // the colour is not part of a font value
    EXPECT_EQ(report.Heading1Font, Font("Arial", 14, true, true, false, QColor(128, 128, 128)));
    EXPECT_EQ(report.DBGridFont, Font("Courier", 7));
    EXPECT_EQ(report.StringsFont, Font("Calibri", 11, false, false, true));
    EXPECT_EQ(report.HeaderFont, Font("Calibri", 8));
    EXPECT_EQ(report.MaxDBGridRec, 25);
    EXPECT_EQ(report.LeftMargin, 3);
    EXPECT_EQ(report.RightMargin, 700);
    EXPECT_EQ(report.TopMargin, 4);
    EXPECT_EQ(report.LinePitch, 120);
    EXPECT_EQ(report.FRTFPageOrientation, "P");
    EXPECT_EQ(report.Orientation, TPrinterOrientation::poPortrait);
    EXPECT_TRUE(report.PagedBlocks);
    EXPECT_FALSE(report.Tiled);
    EXPECT_EQ(report.SubBlockLines, 3);

    TReport wide(file, "Wide");
    EXPECT_EQ(wide.FRTFPageOrientation, "X");
    EXPECT_EQ(wide.Orientation, TPrinterOrientation::poLandscape);
    EXPECT_FALSE(wide.PagedBlocks);
    // 0 clears a flag that was set (the RTF output reads the section again)
    wide.PagedBlocks = true;
    wide.Destination = pcRTF;
    vxtest::CapturedOutput out(wide);
    wide.Output();
    EXPECT_FALSE(wide.PagedBlocks);

    // a section without Orientation prints landscape; other keys keep the defaults
    TReport bare(file, "Bare");
    EXPECT_EQ(bare.Orientation, TPrinterOrientation::poLandscape);
    EXPECT_EQ(bare.FRTFPageOrientation, "");
    EXPECT_EQ(bare.LinePitch, 90);
    EXPECT_EQ(bare.LeftMargin, 1000);
    EXPECT_TRUE(bare.Tiled);
    EXPECT_EQ(bare.Heading1Font, Font("Calibri", 16, true, false, false, QColor(128, 128, 128)));
}

TEST(Report, NothingReadWithoutSectionOrFile)
{
    vxtest::TempDir dir;
    const QString file = dir.write("report.ini", "[RTF]\nPitch=50\nOrientation=P\n");
    TReport noSection(file, QString());
    TReport noFile(dir.file("missing.ini"), "RTF");
    // A file that cannot be read (a folder in its place) reads as a missing one: a line pitch of
    // 0 would print every line on top of the one before.
    ASSERT_TRUE(QDir().mkpath(dir.file("unreadable.ini")));
    TReport unreadable(dir.file("unreadable.ini"), "RTF");
    EXPECT_EQ(unreadable.TopMargin, 2);
    EXPECT_EQ(unreadable.SubBlockLines, 5);
    EXPECT_TRUE(unreadable.Tiled);
    for (TReport *report : {&noSection, &noFile, &unreadable}) {
        EXPECT_EQ(report->LinePitch, 100);
        EXPECT_EQ(report->HeaderFont, Font("Calibri", 8));
        EXPECT_EQ(report->Destination, pcNone);
    }
    EXPECT_EQ(noSection.Orientation, TPrinterOrientation::poPortrait);
    // a missing file reads every key as absent, so the orientation rule gives landscape
    EXPECT_EQ(noFile.Orientation, TPrinterOrientation::poLandscape);
}

TEST(Report, OutputByDestination)
{
    vxtest::TempDir dir;
    const QString ini = dir.write("report.ini", "[RTF]\nOrientation=P\nMaxDataGridRecords=7\n");
    struct Case {
        TPrintDestination destination;
        const char *start;   // empty: nothing written
    };
    const Case cases[] = {{pcNone, ""},         {pcInternet, ""},         {pcTXT, "Title\r\n"},
                          {pcCSV, "Title\r\n"}, {pcHTML, "<HTML>\r\n"},  {pcRTF, "{\\rtf1\\ansi\r\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.destination));
        TReport report(ini, "RTF");
        report.DestFileName = dir.file("out");
        QFile::remove(report.DestFileName);
        report.PrintHeader("Title");
        report.Destination = c.destination;
        report.MaxDBGridRec = 1;
        EXPECT_NO_THROW(report.Execute());
        if (!*c.start) {
            EXPECT_FALSE(QFile::exists(report.DestFileName));
            continue;
        }
        EXPECT_TRUE(dir.read("out").startsWith(c.start));
        // the RTF output reads the section again: the file's value wins over the one set in code
        EXPECT_EQ(report.MaxDBGridRec, c.destination == pcRTF ? 7 : 1);
        if (c.destination == pcRTF) {
            EXPECT_TRUE(dir.read("out").endsWith("}\r\n"));
        }
    }
}

TEST(Report, OpenMSWordUsesTheDesktopAndReportsFailures)
{
    vxtest::ScriptedPrompter prompter;
    QStringList opened;
    bool fail = false;
    const auto previous = vx::platform::SetDesktopOpener([&](const QString &target) {
        if (fail)
            throw vx::EVxError("no program for this document");
        opened << target;
    });
    vxtest::TempDir dir;
    TReport report{QString(), QString()};
    report.DestFileName = dir.write("report.rtf", "{\\rtf1 x}");
    report.OpenMSWord();
    EXPECT_EQ(opened, QStringList({report.DestFileName}));
    EXPECT_TRUE(prompter.shown().empty());

    // the opener fails, or there is no document to open
    fail = true;
    report.OpenMSWord();
    fail = false;
    report.DestFileName = dir.file("missing.rtf");
    report.OpenMSWord();
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(prompter.shown().size(), 2u);
    for (const auto &shown : prompter.shown()) {
        EXPECT_EQ(shown.kind, "plain");
        EXPECT_EQ(shown.text, "MS Word not installed or invalid report template !");
    }
    vx::platform::SetDesktopOpener(previous);
}

} // namespace
