// The items' printer forms. Every item advances Y the same way in every pass (tile) and only
// decides whether it prints, so that later passes land on the pages the first one made.
#include "ucPrintItems.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vx::client {

// ---- Text items --------------------------------------------------------------------------------

void TPrintTextItem::OutputToPrinter()
{
    if (FText.isEmpty())
        return;
    TPrintEngine &r = *FReport;
    const int step = PrinterStep();
    TInvisibleScope firstPassOnly(r, r.FColumn > 0);
    r.AdvanceLine(step);
    r.FCanvasFont = r.FontOf(FKind);
    r.PrinterTextOut(r.LeftPrintableX, r.Y, FText);
    r.Y += step;
}

int TPrintHeading1::PrinterStep() const { return FReport->FHeading1DY; }
int TPrintHeading2::PrinterStep() const { return FReport->FHeading2DY; }
int TPrintHeading3::PrinterStep() const { return FReport->FHeading3DY; }
int TPrintText::PrinterStep() const { return FReport->FTextDY; }
int TPrintWrappedText::PrinterStep() const { return FReport->FWrappedTextDY; }

void TPrintWrappedText::OutputToPrinter()
{
    if (FText.isEmpty())
        return;
    TPrintEngine &r = *FReport;
    const TPrintFont &font = r.WrappedTextFont;
    const QStringList lines = PrinterLines(FText, r.RightPrintableX - r.LeftPrintableX,
                                           [&](const QString &s) { return r.FCanvas->TextWidth(font, s); });
    TInvisibleScope firstPassOnly(r, r.FColumn > 0);
    r.AdvanceLine(r.FWrappedTextDY);
    for (const QString &line : lines) {
        r.FCanvasFont = font;
        r.PrinterTextOut(r.LeftPrintableX, r.Y, line);
        r.AdvanceLine(r.FWrappedTextDY);
    }
}

QStringList TPrintWrappedText::PrinterLines(const QString &text, int maxWidth,
                                            const std::function<int(const QString &)> &widthOf)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        if (!lines.isEmpty()) {
            while (p < n && text[p] == u' ')
                ++p;
            if (p == n)
                break;
        }
        // The longest run of whole words from p that fits: each candidate ends where a word ends.
        qsizetype end = -1;
        for (qsizetype e = p + 1; e <= n; ++e) {
            const bool wordEnds = e == n || (text[e] == u' ' && text[e - 1] != u' ');
            if (!wordEnds)
                continue;
            if (widthOf(text.mid(p, e - p)) > maxWidth)
                break;
            end = e;
        }
        if (end < 0) {
            // The first word alone is wider than the line: as many of its characters as fit, at
            // least one, so that the text always moves on. A character is what a reader sees as
            // one (a pair of UTF-16 units, a letter with its accents), never split across lines.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
            characters.setPosition(p);
            end = characters.toNextBoundary();
            for (qsizetype next = characters.toNextBoundary();
                 next > 0 && text[end] != u' ' && widthOf(text.mid(p, next - p)) <= maxWidth;
                 next = characters.toNextBoundary())
                end = next;
        }
        lines << text.mid(p, end - p);
        p = end;
    }
    return lines;
}

// ---- Line lists --------------------------------------------------------------------------------

void TPrintStrings::OutputToPrinter()
{
    TPrintEngine &r = *FReport;
    TInvisibleScope firstPassOnly(r, r.FColumn > 0);
    r.AdvanceLine(r.FStringsDY);
    for (const QString &line : FStrings) {
        r.FCanvasFont = r.StringsFont;
        r.PrinterTextOut(r.LeftPrintableX, r.Y, line);
        r.AdvanceLine(r.FStringsDY);
    }
}

// ---- Data grids --------------------------------------------------------------------------------

void TPrintDBGrid::SetupForPrinter()
{
    TPrintEngine &r = *FReport;
    const TPrintFont &font = r.DBGridFont;
    const int referenceWidth = r.FCanvas->TextWidth(font, QString::fromLatin1(kStandardText));
    FColumnGap = r.FCanvas->TextWidth(font, QStringLiteral("A"));
    FNextColumnToWrite = 0;

    // Columns without a reference text width (all of a Load snapshot, whose widths are shares of
    // 1000) split the printable width less the gaps between them in proportion to their widths.
    const bool byShare = FLoadedByShare || std::any_of(FColumns.begin(), FColumns.end(), [](const TColData &c) {
                             return c.FGridStandardTextWidth <= 0;
                         });
    int whole = 1000;
    if (!FLoadedByShare) {
        whole = 0;
        for (const TColData &c : FColumns)
            whole += c.FGridWidth;
    }
    const int gaps = FColumns.empty() ? 0 : int(FColumns.size() - 1) * FColumnGap;
    const qint64 available = std::max(0, r.RightPrintableX - r.LeftPrintableX - gaps);
    for (TColData &c : FColumns) {
        if (byShare)
            c.FPrinterWidth = whole > 0 ? int(available * c.FGridWidth / whole) : 0;
        else
            c.FPrinterWidth = int(qint64(referenceWidth) * c.FGridWidth / c.FGridStandardTextWidth);
    }
}

void TPrintDBGrid::OutputToPrinter()
{
    TPrintEngine &r = *FReport;
    const int room = 5 * r.FDBGridDY + (FCaption.isEmpty() ? 0 : 2 * r.FDBGridCaptionDY);
    if ((r.PagedBlocks && r.FFirstBlockPrinted) || r.BottomPrintableY - r.Y < room)
        r.StartNewPage();
    r.FFirstBlockPrinted = true;

    // This pass's columns: from the next one to write while they fit, the first always.
    const int count = int(FColumns.size());
    FEndColumnToWrite = FNextColumnToWrite;
    for (int x = r.LeftPrintableX; FEndColumnToWrite < count; ++FEndColumnToWrite) {
        const int right = x + FColumns[FEndColumnToWrite].FPrinterWidth;
        if (FEndColumnToWrite > FNextColumnToWrite && right > r.RightPrintableX)
            break;
        x = right + FColumnGap;
    }

    r.Y += r.FDBGridCaptionDY;
    if (!FCaption.isEmpty()) {
        // The caption's line is taken in every pass so that all passes page alike; it is printed
        // only with columns.
        if (FNextColumnToWrite < FEndColumnToWrite) {
            r.FCanvasFont = r.DBGridCaptionFont;
            r.PrinterTextOut(r.LeftPrintableX, r.Y, FCaption);
        }
        r.Y += r.FDBGridCaptionDY;
    }

    OutputPrinterColHeadings();
    FRowsInSubBlock = 0;
    for (int row = 0, rows = RowCount(); row < rows; ++row)
        OutputPrinterRow(row);
    ToNextPrinterCol();
}

void TPrintDBGrid::OutputPrinterColHeadings()
{
    TPrintEngine &r = *FReport;
    r.FCanvasFont = r.DBGridFont;
    r.Y += r.FDBGridDY;
    int x = r.LeftPrintableX;
    for (int c = FNextColumnToWrite; c < FEndColumnToWrite; ++c) {
        const TColData &col = FColumns[c];
        r.PrinterAlignedText(x, x + col.FPrinterWidth, col.FTitleAlignment, col.FTitle);
        x += col.FPrinterWidth + FColumnGap;
    }
    r.Y += 2 * r.FDBGridDY;
}

void TPrintDBGrid::OutputPrinterRow(int RowIndex)
{
    TPrintEngine &r = *FReport;
    if (r.SubBlockLines > 0 && FRowsInSubBlock == r.SubBlockLines) {
        r.Y += r.FDBGridDY;
        FRowsInSubBlock = 0;
    }
    if (r.Y + r.FDBGridDY > r.BottomPrintableY) {
        r.StartNewPage();
        OutputPrinterColHeadings();
        FRowsInSubBlock = 0;
    }
    r.FCanvasFont = r.DBGridFont;
    int x = r.LeftPrintableX;
    for (int c = FNextColumnToWrite; c < FEndColumnToWrite; ++c) {
        const TColData &col = FColumns[c];
        r.PrinterAlignedText(x, x + col.FPrinterWidth, col.FAlignment, col.FCells.value(RowIndex));
        x += col.FPrinterWidth + FColumnGap;
    }
    r.Y += r.FDBGridDY;
    ++FRowsInSubBlock;
}

void TPrintDBGrid::ToNextPrinterCol()
{
    FNextColumnToWrite = FEndColumnToWrite;
}

} // namespace vx::client
