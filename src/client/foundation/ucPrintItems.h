#pragma once
// The items of the print engine's list: headings of three levels, text paragraphs, wrapped text,
// line lists and data-grid snapshots. Each renders itself to each output form; the engine writes
// the document frame, the header blocks and the page handling. Also the text justification
// helpers the grid's text form uses.
#include "ucPrintEngine.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vx::client {

// An item holding one text; the kind decides fonts, line steps and RTF formats.
class TPrintTextItem : public TPrintItem {
public:
    TPrintTextItem(TPrintEngine *PrintReport, TPrintItemType kind);
    void Load(const QString &s) { FText = s; }

    void OutputToText() override;
    void OutputToCSV() override;
    void OutputToHTML() override;
    void OutputToRtf() override;
    void OutputToPrinter() override;

    QString FText;
    TPrintItemType FKind;

protected:
    // The two RTF format strings (filled with the style code, then with the text).
    virtual const char *RtfStyleFormat() const = 0;
    virtual const char *RtfTextFormat() const = 0;
    // The item's printer line step.
    virtual int PrinterStep() const = 0;
};

class TPrintHeading1 : public TPrintTextItem {
public:
    explicit TPrintHeading1(TPrintEngine *PrintReport) : TPrintTextItem(PrintReport, qvHeading1) {}
protected:
    const char *RtfStyleFormat() const override;
    const char *RtfTextFormat() const override;
    int PrinterStep() const override;
};

class TPrintHeading2 : public TPrintTextItem {
public:
    explicit TPrintHeading2(TPrintEngine *PrintReport) : TPrintTextItem(PrintReport, qvHeading2) {}
protected:
    const char *RtfStyleFormat() const override;
    const char *RtfTextFormat() const override;
    int PrinterStep() const override;
};

class TPrintHeading3 : public TPrintTextItem {
public:
    explicit TPrintHeading3(TPrintEngine *PrintReport) : TPrintTextItem(PrintReport, qvHeading3) {}
protected:
    const char *RtfStyleFormat() const override;
    const char *RtfTextFormat() const override;
    int PrinterStep() const override;
};

class TPrintText : public TPrintTextItem {
public:
    explicit TPrintText(TPrintEngine *PrintReport) : TPrintTextItem(PrintReport, qvNormal) {}
protected:
    const char *RtfStyleFormat() const override;
    const char *RtfTextFormat() const override;
    int PrinterStep() const override;
};

class TPrintWrappedText : public TPrintTextItem {
public:
    explicit TPrintWrappedText(TPrintEngine *PrintReport) : TPrintTextItem(PrintReport, qvWrappedText) {}
    void OutputToText() override;
    void OutputToCSV() override;
    void OutputToHTML() override;
    void OutputToPrinter() override;

    // The pieces of the text, at most 80 characters each, broken at a space among the last 20.
    static QStringList Pieces(const QString &text);
    // The printer lines: the longest runs of whole words that fit maxWidth as measured by
    // widthOf; a word wider than the line is broken by characters.
    static QStringList PrinterLines(const QString &text, int maxWidth,
                                    const std::function<int(const QString &)> &widthOf);
protected:
    const char *RtfStyleFormat() const override;
    const char *RtfTextFormat() const override;
    int PrinterStep() const override;
};

class TPrintStrings : public TPrintItem {
public:
    explicit TPrintStrings(TPrintEngine *PrintReport) : TPrintItem(PrintReport) {}
    void Load(const QStringList &s) { FStrings = s; }

    void OutputToText() override;
    void OutputToCSV() override;
    void OutputToHTML() override;
    void OutputToRtf() override;
    void OutputToPrinter() override;

    QStringList FStrings;
};

// One printed grid column.
struct TColData {
    QString FTitle;
    int FTitleAlignment = 0;
    int FAlignment = 0;
    int FGridWidth = 0;
    int FGridStandardTextWidth = 0;
    int FPrinterWidth = 0;
    QStringList FCells;
    int FCharsWidth = 0;
};

class TPrintDBGrid : public TPrintItem {
public:
    explicit TPrintDBGrid(TPrintEngine *PrintReport) : TPrintItem(PrintReport) {}

    // All rows of the grid; each visible column gets an equal share of 1000.
    void Load(TPrintGridSource &DBGrid, const QString &Caption);
    // The consecutive rows sharing the key field's current text, without the key column; leaves
    // the grid on the first row of the next block.
    void LoadBlock(TPrintGridSource &DBGrid, const QString &Caption, const QString &KeyField);

    void SetupForPrinter() override;
    void OutputToPrinter() override;
    void OutputToText() override;
    void OutputToCSV() override;
    void OutputToHTML() override;
    void OutputToRtf() override;

    void OutputPrinterColHeadings();
    void OutputPrinterRow(int RowIndex);
    void ToNextPrinterCol();

    int RowCount() const { return FColumns.empty() ? 0 : int(FColumns.front().FCells.size()); }
    // A cell as the RTF table writes it: "." for an empty cell, "\", "{" and "}" escaped, CR LF
    // (or LF or CR alone) as a paragraph mark, the en dash as "-".
    static QString RtfCellText(const QString &cell);

    std::vector<TColData> FColumns;
    QString FCaption;
    int FColumnGap = 0;
    int FNextColumnToWrite = 0;
    // Printer: the column after the last one that fitted in this pass, and the rows printed since
    // the last empty line.
    int FEndColumnToWrite = 0;
    int FRowsInSubBlock = 0;
    // Set by Load (columns carry a share of 1000 rather than a reference text width).
    bool FLoadedByShare = false;

private:
    // The text and CSV forms' opening: an empty line, the caption and an empty line; false when
    // there are no columns to write.
    bool WriteTextStart(bool csv = false);
};

// Reference text whose width scales grid columns to the printer.
inline constexpr const char *kStandardText = "ABCDEFGHIJKLMNOPQRSTUVabcdefghijklmnopqrstuv";

// Justification by alignment: 0 left, 1 right, any other value centre.
QString JustifyText(const QString &text, int width, int alignment);
QString JustifyLeft(const QString &text, int width);
QString JustifyRight(const QString &text, int width);
QString JustifyCenter(const QString &text, int width);
QString CommasToSpaces(const QString &text);
bool IsPrintableColumn(const TPrintGridColumn &column);

} // namespace vx::client
