#pragma once
// The drawing surface of the print engine's printer output. The engine's paging, tiles, labels and
// page range are plain logic over this interface; the real surface (a painter on a printer) lives
// in a widgets library, and tests record the calls. Fonts are plain values so that the engine and
// its items never need a GUI font object. Coordinates are device units of the surface.
#include <QColor>
#include <QRect>
#include <QString>

namespace vx::client {

// A font as the report definition file and the RTF writer see it.
struct TPrintFont {
    QString Name = QStringLiteral("Calibri");
    int Size = 8;                 // points
    QColor Color = QColor(0, 0, 0);
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int Charset = 1;              // the character set number written into the RTF font table

    bool operator==(const TPrintFont &) const = default;
};

enum class TPrinterOrientation { poPortrait, poLandscape };

class TPrintCanvas {
public:
    virtual ~TPrintCanvas() = default;

    // Job set-up, before BeginDoc.
    virtual void SetTitle(const QString &title) = 0;
    virtual void SetOrientation(TPrinterOrientation orientation) = 0;

    // The job: BeginDoc opens the first sheet, NewPage ends a sheet and opens the next, EndDoc
    // ends the last sheet and the job.
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;

    // The printable page in device units (valid after BeginDoc).
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;

    // Text extent in a font.
    virtual int TextWidth(const TPrintFont &font, const QString &text) = 0;
    virtual int TextHeight(const TPrintFont &font, const QString &text) = 0;

    // Draws a text with its top left corner at (x, y).
    virtual void TextOut(const TPrintFont &font, int x, int y, const QString &text) = 0;
    // Draws a text at (x, y), clipped to the rectangle.
    virtual void TextRect(const TPrintFont &font, const QRect &clip, int x, int y, const QString &text) = 0;
};

} // namespace vx::client
