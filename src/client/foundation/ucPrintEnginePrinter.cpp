// The print engine's printer output: paging, tiles, page labels, the page range and the items'
// printer forms, all drawn through a TPrintCanvas.
//
// The page layout must come out the same in every pass: a later pass (tile) prints the next
// columns of the grids on the pages the first pass made, and its sheets are labelled with those
// page numbers. So every item advances Y the same way in every pass and only decides whether it
// prints.
#include "ucPrintEngine.h"
#include "ucPrintItems.h"

#include "platform/vxError.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vx::client {

std::function<std::unique_ptr<TPrintCanvas>()> TPrintEngine::PrinterCanvasFactory;

namespace {

// Margins are counted in the extent of "A" in this font.
const TPrintFont kMarginFont{QStringLiteral("Arial"), 10};

// Hides the engine's printing for the scope (positions still advance) when `hide` holds.
class TInvisibleScope {
public:
    TInvisibleScope(TPrintEngine &engine, bool hide) : engine_(engine), saved_(engine.FInvisible)
    {
        engine_.FInvisible = saved_ || hide;
    }
    ~TInvisibleScope() { engine_.FInvisible = saved_; }
    TInvisibleScope(const TInvisibleScope &) = delete;
    TInvisibleScope &operator=(const TInvisibleScope &) = delete;

private:
    TPrintEngine &engine_;
    bool saved_;
};

// The canvas of a job: the one set by the caller, else one from the factory, owned for the job.
class TCanvasScope {
public:
    explicit TCanvasScope(TPrintEngine &engine) : engine_(engine), borrowed_(engine.FCanvas != nullptr)
    {
        if (borrowed_)
            return;
        if (!TPrintEngine::PrinterCanvasFactory)
            throw EVxError(QStringLiteral("No printer is set up"));
        engine_.FOwnedCanvas = TPrintEngine::PrinterCanvasFactory();
        if (!engine_.FOwnedCanvas)
            throw EVxError(QStringLiteral("No printer is set up"));
        engine_.FCanvas = engine_.FOwnedCanvas.get();
    }
    ~TCanvasScope()
    {
        if (borrowed_)
            return;
        engine_.FCanvas = nullptr;
        engine_.FOwnedCanvas.reset();
    }
    TCanvasScope(const TCanvasScope &) = delete;
    TCanvasScope &operator=(const TCanvasScope &) = delete;

private:
    TPrintEngine &engine_;
    bool borrowed_;
};

} // namespace

void TPrintEngine::OutputToPrinter()
{
    BeginOutput();
    TCanvasScope canvasScope(*this);
    TPrintCanvas &canvas = *FCanvas;
    canvas.SetOrientation(Orientation);
    canvas.SetTitle(FFirstHeader);
    canvas.BeginDoc();
    FMediaClean = true;
    FMediaComplete = false;
    FInvisible = false;
    FFirstBlockPrinted = false;
    try {
        const auto step = [&](const TPrintFont &font) {
            return canvas.TextHeight(font, QStringLiteral("A")) * LinePitch / 100;
        };
        FHeaderDY = step(HeaderFont);
        FHeader2DY = step(Header2Font);
        FHeader3DY = step(Header3Font);
        FHeading1DY = step(Heading1Font);
        FHeading2DY = step(Heading2Font);
        FHeading3DY = step(Heading3Font);
        FTextDY = step(TextFont);
        FWrappedTextDY = step(WrappedTextFont);
        FStringsDY = step(StringsFont);
        FDBGridCaptionDY = step(DBGridCaptionFont);
        FDBGridDY = step(DBGridFont);

        LeftPrintableX = canvas.TextWidth(kMarginFont, QStringLiteral("A")) * LeftMargin;
        TopPrintableY = canvas.TextHeight(kMarginFont, QStringLiteral("A")) * TopMargin;
        RightPrintableX = canvas.PageWidth();
        BottomPrintableY = canvas.PageHeight();

        for (auto &item : Items)
            item->SetupForPrinter();

        FColumn = -1;
        do {
            FColumnUsed = false;
            FPageNumber = 0;
            // Each pass lays out the same pages; "the first grid" is the first of the pass, or a
            // later pass would page its grids differently from the first and mislabel the tiles.
            FFirstBlockPrinted = false;
            StartNewPage();
            ++FColumn;
            for (auto &item : Items)
                item->OutputToPrinter();
        } while (FColumnUsed && Tiled);
        StartNewPage();
    } catch (...) {
        canvas.EndDoc();
        throw;
    }
    canvas.EndDoc();
}

void TPrintEngine::StartNewPage()
{
    if (!FMediaClean && !FMediaComplete) {
        // Stamp the sheet in the printer with the header blocks and its page label. The stamp
        // belongs to a sheet already printed on, so neither the page range nor an invisible pass
        // holds it back, and it leaves the items' font alone.
        const TPrintFont *font = &HeaderFont;
        int y = TopPrintableY;
        for (const QString &line : FHeader) {
            FCanvas->TextOut(*font, LeftPrintableX, y, line);
            y += FHeaderDY;
        }
        const auto block = [&](const QStringList &lines, const TPrintFont &blockFont, int dy) {
            if (lines.isEmpty())
                return;
            font = &blockFont;
            y += dy;
            for (const QString &line : lines) {
                FCanvas->TextOut(*font, LeftPrintableX, y, line);
                y += dy;
            }
        };
        block(FHeader2, Header2Font, FHeader2DY);
        block(FHeader3, Header3Font, FHeader3DY);
        const QChar pass = FMediaColumn == 0 ? QChar(' ') : QChar(char16_t(u'A' + FMediaColumn));
        const QString label = QStringLiteral("  Page ") + QString::number(FMediaPageNumber) + pass;
        FCanvas->TextOut(*font, RightPrintableX - FCanvas->TextWidth(*font, label), TopPrintableY, label);
        FMediaComplete = true;
    }
    Y = TopPrintableY + FHeader.size() * FHeaderDY;
    if (!FHeader2.isEmpty())
        Y += (FHeader2.size() + 1) * FHeader2DY;
    if (!FHeader3.isEmpty())
        Y += (FHeader3.size() + 1) * FHeader3DY;
    ++FPageNumber;
}

void TPrintEngine::PrepareMedia()
{
    if (FMediaClean) {
        FMediaClean = false;
    } else if (FMediaComplete) {
        FCanvas->NewPage();
        FMediaComplete = false;
    }
    FMediaPageNumber = FPageNumber;
    FMediaColumn = FColumn;
}

void TPrintEngine::PrinterTextOut(int x, int y, const QString &text)
{
    if (FInvisible || FPageNumber < FromPage || FPageNumber > ToPage)
        return;
    PrepareMedia();
    FCanvas->TextOut(FCanvasFont, x, y, text);
    FColumnUsed = true;
}

void TPrintEngine::PrinterTextRect(const QRect &rect, int x, int y, const QString &text)
{
    if (FInvisible || FPageNumber < FromPage || FPageNumber > ToPage)
        return;
    PrepareMedia();
    FCanvas->TextRect(FCanvasFont, rect, x, y, text);
    FColumnUsed = true;
}

void TPrintEngine::PrinterAlignedText(int x1, int x2, int alignment, const QString &text)
{
    const QRect rect(x1, Y, x2 - x1, FCanvas->TextHeight(FCanvasFont, QStringLiteral("A")));
    int x = x1;
    if (alignment == 1)
        x = x2 - FCanvas->TextWidth(FCanvasFont, text);
    else if (alignment != 0)
        x = std::max(x1, x1 + (x2 - x1 - FCanvas->TextWidth(FCanvasFont, text)) / 2);
    PrinterTextRect(rect, x, Y, text);
}

void TPrintEngine::AdvanceLine(int dy)
{
    Y += dy;
    // A line printed at Y needs its step below it on the page; a line that would reach past the
    // bottom goes to the next page rather than off the sheet.
    if (Y + dy > BottomPrintableY)
        StartNewPage();
}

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
