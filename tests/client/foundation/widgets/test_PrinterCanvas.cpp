// One real print: a report with tiles printed to PDF through the painter surface, with a
// recording surface in between that tells what the engine drew. The PDF must have one page per
// sheet drawn, its title, and every text (poppler's pdfinfo and pdftotext read it back).
#include "RecordingCanvas.h"
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "client/foundation/ucPrintEngine.h"
#include "client/foundation/widgets/PrinterCanvas.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(PrinterCanvas, PrintsToPdf)
{
    // Kept in the test output folder for a person to look at.
    const QString pdf = vxtest::TestOutputDir() + QStringLiteral("/tiled_report.pdf");
    QFile::remove(pdf);
    TPrinterCanvas printer(pdf);
    vxtest::RecordingCanvas canvas(&printer);

    TPrintEngine engine;
    engine.SetCanvas(&canvas);
    engine.LeftMargin = 2;
    engine.PrintHeader(QStringLiteral("Quarterly loads"));
    engine.PrintHeader2(QStringLiteral("Second block"));
    engine.PrintHeading1(QStringLiteral("Summary"));
    engine.PrintText(QStringLiteral("Plain paragraph"));
    engine.PrintWrappedText(QStringLiteral("wrapped ").repeated(60) + QStringLiteral("ending"));
    engine.PrintStrings({QStringLiteral("one listed"), QStringLiteral("second listed")});
    // Six columns as wide as the reference text: they need more than one pass on A4.
    std::vector<TPrintGridColumn> columns{{QStringLiteral("Key"), 0, QStringLiteral("Key"), true, 64, false, 300}};
    for (int c = 1; c <= 6; ++c)
        columns.push_back({QStringLiteral("Col%1").arg(c), c % 2, QStringLiteral("Col%1").arg(c), true, 300, false, 300});
    std::vector<QStringList> rows;
    for (int r = 1; r <= 120; ++r) {
        QStringList row{QStringLiteral("k")};
        for (int c = 1; c <= 6; ++c)
            row << QStringLiteral("r%1c%2").arg(r).arg(c);
        rows.push_back(row);
    }
    TPrintGridTable grid(columns, rows);
    engine.PrintDBGridBlock(grid, QStringLiteral("Loads by day"), QStringLiteral("Key"));
    engine.OutputToPrinter();

    ASSERT_GE(canvas.sheets, 4) << "the grid should take two pages in two passes at least";
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(canvas.sheets)))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Quarterly loads\\n")))) << info.toStdString();

    // Page by page: each label and every cell drawn on that sheet.
    for (int sheet = 1; sheet <= canvas.sheets; ++sheet) {
        SCOPED_TRACE(sheet);
        const QString page = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(sheet), QStringLiteral("-l"),
                                                             QString::number(sheet), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        const QStringList drawn = canvas.textsOn(sheet);
        ASSERT_FALSE(drawn.isEmpty());
        for (const QString &text : drawn)
            EXPECT_TRUE(page.contains(text.trimmed())) << text.toStdString();
    }
    const QString all = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char *text : {"Page 1", "Page 2", "Page 1B", "Page 2B", "Summary", "Plain paragraph", "ending",
                             "second listed", "Loads by day", "r120c6", "Second block"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(canvas.outsidePage().empty());
}
