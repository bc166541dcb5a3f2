// The print engine's printer output: paging, tiles, page labels and the page range, all drawn
// through a TPrintCanvas (the items' own printer forms are in ucPrintItemsPrinter.cpp).
//
// The page layout must come out the same in every pass: a later pass (tile) prints the next
// columns of the grids on the pages the first pass made, and its sheets are labelled with those
// page numbers. So every item advances Y the same way in every pass and only decides whether it
// prints.
#include "ucPrintEngine.h"

#include "platform/vxError.h"


#include <algorithm>

namespace vx::client {

std::function<std::unique_ptr<TPrintCanvas>()> TPrintEngine::PrinterCanvasFactory;

namespace {

// Margins are counted in the extent of "A" in this font.
const TPrintFont kMarginFont{QStringLiteral("Arial"), 10};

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

} // namespace vx::client
