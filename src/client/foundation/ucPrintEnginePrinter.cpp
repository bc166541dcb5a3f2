// The print engine's printer output: paging, tiles, page labels and the items' printer forms.
#include "ucPrintEngine.h"
#include "ucPrintItems.h"

namespace vx::client {

std::function<std::unique_ptr<TPrintCanvas>()> TPrintEngine::PrinterCanvasFactory;

void TPrintEngine::OutputToPrinter() {}
void TPrintEngine::StartNewPage() {}
void TPrintEngine::PrepareMedia() {}
void TPrintEngine::PrinterTextOut(int, int, const QString &) {}
void TPrintEngine::PrinterTextRect(const QRect &, int, int, const QString &) {}
void TPrintEngine::PrinterAlignedText(int, int, int, const QString &) {}
void TPrintEngine::AdvanceLine(int) {}

void TPrintTextItem::OutputToPrinter() {}
int TPrintHeading1::PrinterStep() const { return FReport->FHeading1DY; }
int TPrintHeading2::PrinterStep() const { return FReport->FHeading2DY; }
int TPrintHeading3::PrinterStep() const { return FReport->FHeading3DY; }
int TPrintText::PrinterStep() const { return FReport->FTextDY; }
int TPrintWrappedText::PrinterStep() const { return FReport->FWrappedTextDY; }
void TPrintWrappedText::OutputToPrinter() {}
QStringList TPrintWrappedText::PrinterLines(const QString &, int, const std::function<int(const QString &)> &)
{
    return {};
}
void TPrintStrings::OutputToPrinter() {}

void TPrintDBGrid::SetupForPrinter() {}
void TPrintDBGrid::OutputToPrinter() {}
void TPrintDBGrid::OutputPrinterColHeadings() {}
void TPrintDBGrid::OutputPrinterRow(int) {}
void TPrintDBGrid::ToNextPrinterCol() {}

} // namespace vx::client
