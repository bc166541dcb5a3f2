#pragma once
// The print engine's real surface: a painter on a printer. With an output file the printer writes
// a PDF (what stands for the desktop's printer here); without one it prints on the system's
// default printer. Coordinates are the printer's device pixels within its printable area.
#include "client/foundation/ucPrintCanvas.h"

#include <QPainter>
#include <QPrinter>
#include <QString>

namespace vx::client {

class TPrinterCanvas : public TPrintCanvas {
public:
    explicit TPrinterCanvas(const QString &pdfFileName = QString());
    ~TPrinterCanvas() override;

    // Makes every print engine job without a surface of its own print through a new
    // TPrinterCanvas on this output file (empty: the default printer).
    static void UseForPrintEngine(const QString &pdfFileName = QString());

    void SetTitle(const QString &title) override;
    void SetOrientation(TPrinterOrientation orientation) override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    int PageWidth() const override;
    int PageHeight() const override;
    int TextWidth(const TPrintFont &font, const QString &text) override;
    int TextHeight(const TPrintFont &font, const QString &text) override;
    void TextOut(const TPrintFont &font, int x, int y, const QString &text) override;
    void TextRect(const TPrintFont &font, const QRect &clip, int x, int y, const QString &text) override;

    QPrinter &Printer() { return printer_; }

private:
    QFont toFont(const TPrintFont &font) const;
    void draw(const TPrintFont &font, int x, int y, const QString &text);

    QPrinter printer_;
    QPainter painter_;
};

} // namespace vx::client
