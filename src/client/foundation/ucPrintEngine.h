#pragma once
// TPrintEngine: a report as an ordered list of items (headings, paragraphs, wrapped text, line
// lists, data-grid snapshots) under up to three blocks of header lines, rendered to the printer
// (through a TPrintCanvas), a text file, a comma-separated file, an HTML file or an RTF document.
// Text outputs write UTF-8 lines ending in CR LF to a QIODevice; RTF writes every character above
// 127 as \uN? so that the document reads the same under "\ansi" in any program.
#include "ucPrintCanvas.h"
#include "ucPrintGridSource.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vx::client {

class TPrintEngine;

// The size a picture is shown at, in twips.
struct TPictureGoal {
    int Width = 0;
    int Height = 0;
    bool operator==(const TPictureGoal &) const = default;
};
// A picture of w by h twips scaled to fit maxwidth by maxheight pixels (0: no limit), keeping
// its proportions; halves go to the even neighbour.
TPictureGoal PictureGoalSize(int w, int h, int maxwidth, int maxheight);

// The report's text forms, used by the engine's header lines and the items alike.
// A value as one field of a CSV record: inside double quotes, its own doubled, when it holds a
// comma, a quote or a line end (which would otherwise split the field or the record); as it is
// otherwise.
QString CsvField(const QString &text);
// A value as HTML text: a value's "<" or "&" is shown, never taken for markup.
QString HtmlText(const QString &text);

// Item kinds; the ordinals number the RTF fonts and styles.
enum TPrintItemType {
    qvNone = 0,
    qvHeader1 = 1,
    qvHeader2 = 2,
    qvHeader3 = 3,
    qvHeading1 = 4,
    qvHeading2 = 5,
    qvHeading3 = 6,
    qvNormal = 7,
    qvWrappedText = 8,
    qvMemo = 9,
    qvDataGridCaption = 10,
    qvDataGridHeader = 11,
    qvDataGrid = 12,
};

// One entry of the report. The engine renders its list through this interface alone; the
// concrete items (ucPrintItems) build on the engine, never the other way round.
class TPrintItem {
public:
    explicit TPrintItem(TPrintEngine *PrintReport);
    virtual ~TPrintItem() = default;

    virtual void SetupForPrinter() {}
    virtual void OutputToPrinter() {}
    virtual void OutputToText() {}
    virtual void OutputToCSV() {}
    virtual void OutputToHTML() {}
    virtual void OutputToRtf() {}
    virtual void OutputTointernet() {}

    TPrintEngine *FReport;
    int FMaxDBGridRec;

protected:
    void LineToStream(const QString &Text);
    QString RtfFormat(TPrintItemType ItemType) const;
};

class TPrintEngine {
public:
    TPrintEngine(const QString &pi_IniFileName = QString(), const QString &pi_IniSection = QString());
    virtual ~TPrintEngine();
    TPrintEngine(const TPrintEngine &) = delete;
    TPrintEngine &operator=(const TPrintEngine &) = delete;

    // Building the report (all add to the end).
    void PrintHeader(const QString &Text);
    void PrintHeader2(const QString &Text);
    void PrintHeader3(const QString &Text);
    void PrintHeading1(const QString &Text);
    void PrintHeading2(const QString &Text);
    void PrintHeading3(const QString &Text);
    void PrintText(const QString &Text);
    void PrintWrappedText(const QString &Text);
    void PrintStrings(const QStringList &strings);
    void PrintDBGrid(TPrintGridSource &DBGrid, const QString &Caption);
    void PrintDBGridBlock(TPrintGridSource &DBGrid, const QString &Caption, const QString &KeyField);
    virtual void Clear();

    // Rendering.
    void OutputToPrinter();
    void OutputToText();
    void OutputToCsv();
    void OutputToHtml();
    void OutputToRtf(bool pi_bSubsequent);
    void OutputToRtfSubsequent();
    void RTFNewPag();
    void ReleaseReport();
    void SetPage(const QString &pi_PageOrientation);
    void WritePictureFrame(const QString &PictureFile, int posx, int posy, int maxwidth, int maxheight);
    // An enhanced metafile's bytes and its own size.
    void WriteMetaFilePicture(const QByteArray &Meta, int metaWidth, int metaHeight, int posx, int posy,
                              int maxwidth, int maxheight);
    void RTFInsertPicture(const QString &pi_sFilename);

    // The style code of a kind ("s%d\f%d\fs%d" and "\b", "\i", "\ul"); "Missing print item type"
    // for a kind outside 1 to 12.
    QString RtfStyleCode(TPrintItemType kind) const;
    // The font of a kind (1 to 12).
    TPrintFont &FontOf(TPrintItemType kind);
    const TPrintFont &FontOf(TPrintItemType kind) const;

    // One line of any text output: UTF-8 without byte-order mark, then CR LF (RTF: characters
    // above 127 as \uN?).
    void WriteStreamLine(const QString &text);
    // FPrintNow as date and time in the suite's format settings.
    QString PrintNowText() const;

    // Destination: a file the engine creates for each output when DestFileName is set, else the
    // caller's device.
    QString DestFileName;
    QIODevice *DestStream = nullptr;

    // Layout settings.
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    QString FRTFPageOrientation;
    int LinePitch = 100;
    int LeftMargin = 1000;
    int RightMargin = 1000;
    int TopMargin = 2;
    bool Tiled = true;
    bool PagedBlocks = false;
    int SubBlockLines = 5;
    int FromPage = 1;
    int ToPage = 999;
    int MaxDBGridRec = 0;
    // Screen pixels per inch, for grid column widths in RTF twips.
    int PixelsPerInch = 96;

    // Fonts, one per item kind.
    TPrintFont HeaderFont;
    TPrintFont Header2Font;
    TPrintFont Header3Font;
    TPrintFont Heading1Font{QStringLiteral("Calibri"), 16, QColor(128, 128, 128), true};
    TPrintFont Heading2Font{QStringLiteral("Calibri"), 12, QColor(0, 0, 0), true};
    TPrintFont Heading3Font;
    TPrintFont TextFont;
    TPrintFont WrappedTextFont;
    TPrintFont StringsFont;
    TPrintFont DBGridCaptionFont;
    TPrintFont DBGridHeaderFont;
    TPrintFont DBGridFont;

    // Report content.
    std::vector<std::unique_ptr<TPrintItem>> Items;
    QStringList FHeader, FHeader2, FHeader3;
    QString FFirstHeader;
    QDateTime FPrintNow;
    QString FHeaderImageFile;
    QString FIniFileName, FIniSection;

    // Printer output: the surface drawn on. When none is set, OutputToPrinter asks
    // PrinterCanvasFactory for one (installed by the widgets library) and owns it for the job.
    void SetCanvas(TPrintCanvas *canvas) { FCanvas = canvas; }
    static std::function<std::unique_ptr<TPrintCanvas>()> PrinterCanvasFactory;

    // Printer state, valid during printer output.
    TPrintCanvas *FCanvas = nullptr;
    std::unique_ptr<TPrintCanvas> FOwnedCanvas;
    TPrintFont FCanvasFont;       // the font last used on the surface
    int LeftPrintableX = 0, RightPrintableX = 0, TopPrintableY = 0, BottomPrintableY = 0;
    int Y = 0;
    int FHeaderDY = 0, FHeader2DY = 0, FHeader3DY = 0;
    int FHeading1DY = 0, FHeading2DY = 0, FHeading3DY = 0;
    int FTextDY = 0, FWrappedTextDY = 0, FStringsDY = 0;
    int FDBGridCaptionDY = 0, FDBGridDY = 0;
    int FColumn = 0;
    bool FColumnUsed = false;
    int FPageNumber = 0;
    bool FMediaClean = true;
    bool FMediaComplete = false;
    int FMediaPageNumber = 0;
    int FMediaColumn = 0;
    bool FInvisible = false;
    bool FFirstBlockPrinted = false;

    // Printer steps (used by the items' printer forms).
    void StartNewPage();
    void PrepareMedia();
    void PrinterTextOut(int x, int y, const QString &text);
    void PrinterTextRect(const QRect &rect, int x, int y, const QString &text);
    // Prints within x1..x2 and Y..Y + height of "A": 0 left, 1 right, other values centre.
    void PrinterAlignedText(int x1, int x2, int alignment, const QString &text);
    // Advances Y by a step and starts a new page when a line of that step at Y would reach past
    // the bottom.
    void AdvanceLine(int dy);

protected:
    virtual void BeginOutput();

private:
    void OpenDestination();
    // Frees the file quietly (error paths); FinishDestination frees it at the end of an output and
    // raises when what the file still held cannot be written.
    void CloseDestination();
    void FinishDestination();
    // Runs a whole-file output between OpenDestination and CloseDestination (closed in every case).
    void WithDestination(const std::function<void()> &body);
    // The header blocks of the text and CSV forms, each line in the given form.
    void WriteHeaderLines(const std::function<QString(const QString &)> &form);
    void WriteRtfFrame();
    void WritePicture(const QByteArray &jpegOrMeta, bool meta, int w, int h, int posx, int posy,
                      int maxwidth, int maxheight);

    std::unique_ptr<QFile> FOwnedStream;
    bool FWritingRtf = false;
};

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

} // namespace vx::client
