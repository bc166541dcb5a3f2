/*
 * Carries the print engine's drawing calls to a QPainter opened on one QPrinter. Title and
 * orientation go to the printer before BeginDoc opens the painter; texts and page breaks follow
 * until EndDoc closes it. Text is measured with the same font conversion and printer resolution
 * that drawing uses, so measured sizes fit the output.
 */
#include "PrinterCanvas.h"

#include "client/foundation/ucPrintEngine.h"
#include "platform/vxError.h"

#include <QFontMetrics>
#include <QPageLayout>

namespace vx::client {

TPrinterCanvas::TPrinterCanvas(const QString &pdfFileName) : printer_(QPrinter::HighResolution)
{
    if (!pdfFileName.isEmpty()) {
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(pdfFileName);
    }
}

TPrinterCanvas::~TPrinterCanvas()
{
    // Closes a job that never reached EndDoc; the painter has to end while its printer still
    // exists.
    if (painter_.isActive())
        painter_.end();
}

void TPrinterCanvas::UseForPrintEngine(const QString &pdfFileName)
{
    // The file name is captured by value because the factory outlives this call.
    TPrintEngine::PrinterCanvasFactory = [pdfFileName] { return std::make_unique<TPrinterCanvas>(pdfFileName); };
}

void TPrinterCanvas::SetTitle(const QString &title)
{
    printer_.setDocName(title);
}

void TPrinterCanvas::SetOrientation(TPrinterOrientation orientation)
{
    printer_.setPageOrientation(orientation == TPrinterOrientation::poPortrait ? QPageLayout::Portrait
                                                                               : QPageLayout::Landscape);
}

void TPrinterCanvas::BeginDoc()
{
    // begin fails, for example, when the PDF file cannot be written; the message then names that
    // file, or the printer if no file is set.
    if (!painter_.begin(&printer_))
        throw EVxError(QStringLiteral("The printer cannot start the print job: ") +
                       (printer_.outputFileName().isEmpty() ? printer_.printerName() : printer_.outputFileName()));
}

void TPrinterCanvas::NewPage()
{
    if (!printer_.newPage())
        throw EVxError(QStringLiteral("The printer cannot start a new page"));
}

void TPrinterCanvas::EndDoc()
{
    if (painter_.isActive())
        painter_.end();
}

int TPrinterCanvas::PageWidth() const
{
    // Depends on the current orientation, so a width read before SetOrientation may no longer
    // hold.
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).width();
}

int TPrinterCanvas::PageHeight() const
{
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
}

QFont TPrinterCanvas::toFont(const TPrintFont &font) const
{
    QFont f(font.Name);
    // QFont takes only point sizes above zero, so 0 or less becomes 1.
    f.setPointSize(font.Size > 0 ? font.Size : 1);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    return f;
}

int TPrinterCanvas::TextWidth(const TPrintFont &font, const QString &text)
{
    // Passing the printer gives metrics in its pixels instead of the screen's.
    return QFontMetrics(toFont(font), &printer_).horizontalAdvance(text);
}

int TPrinterCanvas::TextHeight(const TPrintFont &font, const QString &)
{
    return QFontMetrics(toFont(font), &printer_).height();
}

// With y = 100 and an ascent of 40, the base line lands at 140.
void TPrinterCanvas::draw(const TPrintFont &font, int x, int y, const QString &text)
{
    const QFont f = toFont(font);
    painter_.setFont(f);
    painter_.setPen(font.Color);
    // (x, y) is the text's top left corner; the painter places texts by their base line.
    painter_.drawText(QPoint(x, y + QFontMetrics(f, &printer_).ascent()), text);
}

void TPrinterCanvas::TextOut(const TPrintFont &font, int x, int y, const QString &text)
{
    draw(font, x, y, text);
}

void TPrinterCanvas::TextRect(const TPrintFont &font, const QRect &clip, int x, int y, const QString &text)
{
    // Without save and restore the clip would also cut later texts.
    painter_.save();
    painter_.setClipRect(clip);
    draw(font, x, y, text);
    painter_.restore();
}

} // namespace vx::client
