/*
 * Renders a report, held as three header blocks and a list of items, as text, CSV, HTML or RTF. An
 * output first calls BeginOutput to fix the time and the first header line, then opens the
 * destination, writes the headers and lets the items write themselves through WriteStreamLine,
 * which encodes a line and raises on a failed write. Text, CSV and HTML finish within one call.
 * RTF can stay open: OutputToRtf(true) writes the frame and the first items, OutputToRtfSubsequent
 * and RTFNewPag add to them, and ReleaseReport closes the document and the file.
 */
#include "ucPrintEngine.h"

#include "common/ucDateRoutines.h"
#include "platform/vxError.h"
#include "ucRtfText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

namespace vx::client {

namespace {

// Style names of the RTF style sheet by kind; kind 1 has no digit.
const char *const kStyleNames[] = {"qvNone",    "qvHeader",   "qvHeader2", "qvHeader3",       "qvHeading1",
                                   "qvHeading2", "qvHeading3", "qvNormal",  "qvWrappedText",   "qvMemo",
                                   "qvDataGridCaption", "qvDataGridHeader", "qvDataGrid"};

// Marks the RTF forms while they write, so that every line they write goes out RTF-encoded.
class RtfWriting {
public:
    explicit RtfWriting(bool &flag) : flag_(flag), old_(flag) { flag_ = true; }
    // Puts back the earlier value, not false: OutputToRtf calls SetPage, whose own guard ends
    // first, and the lines that follow must still be encoded.
    ~RtfWriting() { flag_ = old_; }

private:
    bool &flag_;
    bool old_;
};

EVxError WriteFailure(const QString &reason)
{
    return EVxError(QStringLiteral("Cannot write the report: %1").arg(reason));
}

void LetMessagesRun()
{
    // Without an application object there is no event loop to serve, and the output runs straight
    // through.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

QString CsvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Doubling comes before the outer quotes are added, so those stay single: 3" pipe becomes "3""
    // pipe".
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString HtmlText(const QString &text) { return text.toHtmlEscaped(); }

TPrintEngine::TPrintEngine(const QString &pi_IniFileName, const QString &pi_IniSection)
    : FIniFileName(pi_IniFileName), FIniSection(pi_IniSection)
{
}

TPrintEngine::~TPrintEngine()
{
    // Called from a destructor, this runs TPrintEngine's own Clear, not an override in a derived
    // class.
    Clear();
    // A file is still open here when an RTF output was started with pi_bSubsequent and not
    // released. It is closed without the flush check of FinishDestination, since a destructor must
    // not throw.
    if (FOwnedStream)
        CloseDestination();
}

// --- building the report ---------------------------------------------------------------------

void TPrintEngine::PrintHeader(const QString &Text)
{
    if (!Text.isEmpty())
        FHeader << Text;
}

void TPrintEngine::PrintHeader2(const QString &Text)
{
    if (!Text.isEmpty())
        FHeader2 << Text;
}

void TPrintEngine::PrintHeader3(const QString &Text)
{
    if (!Text.isEmpty())
        FHeader3 << Text;
}

void TPrintEngine::Clear()
{
    FHeader.clear();
    FHeader2.clear();
    FHeader3.clear();
    // Removes the items from the last to the first, an order that the vector's own clear does not
    // promise.
    while (!Items.empty())
        Items.pop_back();
    // The page range goes back to its defaults with the content, so a range set for one report
    // does not carry over to the next.
    FromPage = 1;
    ToPage = 999;
}

// --- base item ---------------------------------------------------------------------------------

TPrintItem::TPrintItem(TPrintEngine *PrintReport) : FReport(PrintReport), FMaxDBGridRec(PrintReport->MaxDBGridRec) {}

void TPrintItem::LineToStream(const QString &Text) { FReport->WriteStreamLine(Text); }

QString TPrintItem::RtfFormat(TPrintItemType ItemType) const { return FReport->RtfStyleCode(ItemType); }

// --- common steps ------------------------------------------------------------------------------

void TPrintEngine::BeginOutput()
{
    // Taken once per output, so that the time shown by PrintNowText stays the same however long
    // the items take.
    FPrintNow = QDateTime::currentDateTime();
    // Guarantees a first line: first() below must not be called on an empty list, and the output
    // forms loop from index 1.
    if (FHeader.isEmpty())
        FHeader << QString();
    FFirstHeader = FHeader.first();
}

void TPrintEngine::OpenDestination()
{
    // Without a file name the caller's DestStream stays in use, and FOwnedStream stays null to
    // show that the engine does not own it.
    if (DestFileName.isEmpty())
        return;
    // Held locally until the open succeeds, so a failure leaves DestStream and FOwnedStream as
    // they were.
    auto file = std::make_unique<QFile>(DestFileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EVxError(QStringLiteral("Cannot create file \"%1\". %2").arg(DestFileName, file->errorString()));
    // Must come before the move, which leaves the local pointer null.
    DestStream = file.get();
    FOwnedStream = std::move(file);
}

void TPrintEngine::CloseDestination()
{
    // A caller's device is neither closed nor forgotten here; that is left to the caller.
    if (!FOwnedStream)
        return;
    FOwnedStream->close();
    FOwnedStream.reset();
    // DestStream pointed at the file just destroyed. With null, a late line raises the "no
    // destination" error instead of writing through a dead pointer.
    DestStream = nullptr;
}

void TPrintEngine::FinishDestination()
{
    if (!FOwnedStream)
        return;
    // The file buffers what the lines wrote: a full disk shows only now, and the output has
    // failed rather than finished.
    const bool flushed = FOwnedStream->flush();
    // Read before CloseDestination, which destroys the file and its error text with it.
    const QString error = FOwnedStream->errorString();
    CloseDestination();
    if (!flushed)
        throw WriteFailure(error);
}

void TPrintEngine::WriteStreamLine(const QString &text)
{
    if (!DestStream)
        throw EVxError(QStringLiteral("The report has no destination to write to"));
    // RtfUnicode has to run on the characters, before they become UTF-8 bytes: a character above
    // 127 would by then be several bytes.
    QByteArray bytes = (FWritingRtf ? RtfUnicode(text) : text).toUtf8();
    bytes += "\r\n";
    // A short write counts as a failure just as -1 does, so a line cut off in the middle does not
    // pass unnoticed.
    if (DestStream->write(bytes) != bytes.size())
        throw WriteFailure(DestStream->errorString());
}

QString TPrintEngine::PrintNowText() const
{
    const TFormatSettings settings = FormatSettingsDefaults();
    return FormatDateAndTime(settings.ShortDateFormat, settings.LongTimeFormat, QDateTimeToDateTime(FPrintNow),
                             settings);
}

void TPrintEngine::WithDestination(const std::function<void()> &body)
{
    // Stands outside the try because a failed open leaves nothing to close.
    OpenDestination();
    try {
        body();
    } catch (...) {
        CloseDestination();
        throw;
    }
    // Reached after a complete body alone; on an error the file is closed quietly, so that the
    // first exception is the one the caller sees.
    FinishDestination();
}

void TPrintEngine::WriteHeaderLines(const std::function<QString(const QString &)> &form)
{
    WriteStreamLine(form(FFirstHeader));
    for (int i = 1; i < FHeader.size(); ++i)
        WriteStreamLine(form(FHeader[i]));
    for (const QStringList *block : {&FHeader2, &FHeader3}) {
        if (block->isEmpty())
            continue;
        // An empty line sets off a block that has lines. Headers A and B with C in FHeader2 give
        // A, B, an empty line, C; an empty block adds nothing.
        WriteStreamLine(QString());
        for (const QString &line : *block)
            WriteStreamLine(form(line));
    }
}

// --- text, CSV and HTML ------------------------------------------------------------------------

void TPrintEngine::OutputToText()
{
    BeginOutput();
    WithDestination([this] {
        WriteHeaderLines([](const QString &line) { return line; });
        // The items follow in list order and reach the same destination through LineToStream.
        for (auto &item : Items)
            item->OutputToText();
    });
}

void TPrintEngine::OutputToCsv()
{
    BeginOutput();
    WithDestination([this] {
        // Each header line is one record of one field.
        WriteHeaderLines(CsvField);
        for (auto &item : Items)
            item->OutputToCSV();
    });
}

void TPrintEngine::OutputToHtml()
{
    BeginOutput();
    WithDestination([this] {
        for (const char *line : {"<HTML>", "<HEAD>"})
            WriteStreamLine(QLatin1String(line));
        // The first header line serves twice, as the window title here and as the first line of
        // the body below, and is escaped in both places.
        WriteStreamLine(QStringLiteral("<TITLE>") + HtmlText(FFirstHeader) + QStringLiteral("</TITLE>"));
        for (const char *line : {"</HEAD>", "<BODY>", "<P>"})
            WriteStreamLine(QLatin1String(line));
        WriteStreamLine(HtmlText(FFirstHeader) + QStringLiteral("<BR>"));
        for (int i = 1; i < FHeader.size(); ++i)
            WriteStreamLine(HtmlText(FHeader[i]) + QStringLiteral("<BR>"));
        WriteStreamLine(QStringLiteral("</P>"));
        for (const QStringList *block : {&FHeader2, &FHeader3}) {
            // Skipped whole, so that an empty block leaves no empty paragraph.
            if (block->isEmpty())
                continue;
            WriteStreamLine(QStringLiteral("<P>"));
            for (const QString &line : *block)
                WriteStreamLine(HtmlText(line) + QStringLiteral("<BR>"));
            WriteStreamLine(QStringLiteral("</P>"));
        }
        WriteStreamLine(QStringLiteral("<P>"));
        WriteStreamLine(QStringLiteral("Printed on : ") + PrintNowText());
        WriteStreamLine(QStringLiteral("</P>"));
        for (auto &item : Items)
            item->OutputToHTML();
        WriteStreamLine(QStringLiteral("</BODY>"));
        WriteStreamLine(QStringLiteral("</HTML>"));
    });
}

// --- RTF ---------------------------------------------------------------------------------------

const TPrintFont &TPrintEngine::FontOf(TPrintItemType kind) const
{
    // qvNone has no font and ends in the default branch like an unknown number, so callers that
    // loop over the kinds start at qvHeader1.
    switch (kind) {
    case qvHeader1: return HeaderFont;
    case qvHeader2: return Header2Font;
    case qvHeader3: return Header3Font;
    case qvHeading1: return Heading1Font;
    case qvHeading2: return Heading2Font;
    case qvHeading3: return Heading3Font;
    case qvNormal: return TextFont;
    case qvWrappedText: return WrappedTextFont;
    case qvMemo: return StringsFont;
    case qvDataGridCaption: return DBGridCaptionFont;
    case qvDataGridHeader: return DBGridHeaderFont;
    case qvDataGrid: return DBGridFont;
    default: throw EVxError(QStringLiteral("Missing print item type"));
    }
}

TPrintFont &TPrintEngine::FontOf(TPrintItemType kind)
{
    // Casting const away is allowed because this object is not const; it keeps the choice of font
    // in one switch.
    return const_cast<TPrintFont &>(static_cast<const TPrintEngine *>(this)->FontOf(kind));
}

QString TPrintEngine::RtfStyleCode(TPrintItemType kind) const
{
    const TPrintFont &font = FontOf(kind);
    // Both %1 take the kind, as font and style share its number, and RTF counts font sizes in half
    // points. Heading1Font (kind 4, 16 points, bold) gives s4\f4\fs32\b. The leading backslash is
    // left to the caller.
    QString code = QStringLiteral("s%1\\f%1\\fs%2").arg(int(kind)).arg(font.Size * 2);
    if (font.Bold)
        code += QLatin1String("\\b");
    if (font.Italic)
        code += QLatin1String("\\i");
    if (font.Underline)
        code += QLatin1String("\\ul");
    return code;
}

void TPrintEngine::SetPage(const QString &pi_PageOrientation)
{
    RtfWriting rtf(FWritingRtf);
    // Exactly "P" selects portrait; other values take the landscape branch.
    if (pi_PageOrientation == QLatin1String("P"))
        WriteStreamLine(QStringLiteral("\\sectd\\paperw11907\\paperh16726"));
    else
        WriteStreamLine(QStringLiteral("\\paperw16726\\paperh11907\\lndscpsxn"));
}

void TPrintEngine::WriteRtfFrame()
{
    WriteStreamLine(QStringLiteral("{\\rtf1\\ansi"));
    WriteStreamLine(QStringLiteral("{\\fonttbl"));
    for (int kind = qvHeader1; kind <= qvDataGrid; ++kind) {
        const TPrintFont &font = FontOf(TPrintItemType(kind));
        // The name is filled in last, so a percent sign in it cannot be taken for a place marker.
        WriteStreamLine(QStringLiteral("{\\f%1\\fnil\\fcharset%2 %3;}").arg(kind).arg(font.Charset).arg(font.Name));
    }
    WriteStreamLine(QStringLiteral("}"));
    WriteStreamLine(QStringLiteral("{\\stylesheet"));
    WriteStreamLine(QStringLiteral("{\\s0\\f1\\fs24 default;}"));
    // The kind also indexes kStyleNames, whose entry 0 stands for qvNone. A new kind needs its
    // name at the same position there.
    for (int kind = qvHeader1; kind <= qvDataGrid; ++kind) {
        const TPrintFont &font = FontOf(TPrintItemType(kind));
        WriteStreamLine(QStringLiteral("{\\s%1\\f%1\\fs%2 %3;}")
                            .arg(kind)
                            .arg(font.Size * 2)
                            .arg(QLatin1String(kStyleNames[kind])));
    }
    WriteStreamLine(QStringLiteral("}"));
    SetPage(FRTFPageOrientation);
    WriteStreamLine(QStringLiteral("\\marglsxn%1\\margrsxn%2").arg(LeftMargin).arg(RightMargin));

    // Page header: the picture, then the three header blocks.
    WriteStreamLine(QStringLiteral("{\\header\\headery400"));
    if (!FHeaderImageFile.isEmpty()) {
        try {
            // Placed at 0, 0 and scaled down to fit 70 by 70 pixels. A file that cannot be read,
            // or has another extension, writes nothing and raises nothing.
            WritePictureFrame(FHeaderImageFile, 0, 0, 70, 70);
            WriteStreamLine(QStringLiteral(" "));
        } catch (const std::exception &) {
            // The header picture is decoration: the report goes out without it.
        }
    }
    WriteStreamLine(QStringLiteral("\\pard\\plain\\") + RtfStyleCode(qvHeader1));
    WriteStreamLine(FFirstHeader);
    for (int i = 1; i < FHeader.size(); ++i)
        WriteStreamLine(QStringLiteral("\\par ") + FHeader[i]);
    const std::pair<const QStringList *, TPrintItemType> blocks[] = {{&FHeader2, qvHeader2}, {&FHeader3, qvHeader3}};
    for (const auto &[block, kind] : blocks) {
        if (block->isEmpty())
            continue;
        // This \par ends the line before, and the \par ahead of the block's first line ends an
        // empty paragraph, which parts the blocks. \pard\plain drops the previous block's
        // formatting before the new style applies.
        WriteStreamLine(QStringLiteral("\\par\\pard\\plain\\") + RtfStyleCode(kind));
        for (const QString &line : *block)
            WriteStreamLine(QStringLiteral("\\par ") + line);
    }
    WriteStreamLine(QStringLiteral("}"));

    // Page footer: page numbers and the time of output.
    WriteStreamLine(QStringLiteral("{\\footer"));
    WriteStreamLine(QStringLiteral("\\pard\\plain\\") + RtfStyleCode(qvHeader3));
    // PAGE and NUMPAGES are fields that the reading program fills in, as the page count is not
    // known while writing.
    WriteStreamLine(QStringLiteral("{\\field{\\*\\fldinst {PAGE}}} / {\\field{\\*\\fldinst {NUMPAGES}}}\\qc\\par"));
    WriteStreamLine(QStringLiteral("Generated on: ") + PrintNowText() + QStringLiteral("\\ql\\par"));
    WriteStreamLine(QStringLiteral("}"));
}

void TPrintEngine::OutputToRtf(bool pi_bSubsequent)
{
    // Covers the items too, whose lines must be encoded like those of the frame.
    RtfWriting rtf(FWritingRtf);
    BeginOutput();
    OpenDestination();
    try {
        WriteRtfFrame();
        for (auto &item : Items)
            item->OutputToRtf();
    } catch (...) {
        // The document still gets its closing brace when it was to be complete; the file is
        // closed either way, since a caller that sees the error will not release the report.
        if (!pi_bSubsequent) {
            // A second failure is dropped here, so that the rethrow below still carries the first
            // one.
            try {
                WriteStreamLine(QStringLiteral("}"));
            } catch (const std::exception &) {
            }
        }
        CloseDestination();
        throw;
    }
    // With pi_bSubsequent the outer brace and the file stay open, and the caller has to end the
    // document with ReleaseReport.
    if (!pi_bSubsequent)
        ReleaseReport();
}

void TPrintEngine::OutputToRtfSubsequent()
{
    RtfWriting rtf(FWritingRtf);
    // Writes what Items holds now: items from an earlier call that were not cleared go out again.
    // BeginOutput is not called, so the time and header of the first call stay in force.
    for (auto &item : Items) {
        item->OutputToRtf();
        // Event handlers can run here, between two items. They must not add to or clear Items,
        // because the loop still holds its place in the list.
        LetMessagesRun();
    }
}

void TPrintEngine::RTFNewPag()
{
    RtfWriting rtf(FWritingRtf);
    WriteStreamLine(QStringLiteral("\\page"));
}

void TPrintEngine::ReleaseReport()
{
    RtfWriting rtf(FWritingRtf);
    try {
        // Closes the group that WriteRtfFrame opened with {\rtf1, so it must be the last line of
        // the document.
        WriteStreamLine(QStringLiteral("}"));
    } catch (...) {
        CloseDestination();
        throw;
    }
    FinishDestination();
}

void TPrintEngine::RTFInsertPicture(const QString &) {}

// --- pictures ----------------------------------------------------------------------------------

void TPrintEngine::WritePictureFrame(const QString &PictureFile, int posx, int posy, int maxwidth, int maxheight)
{
    if (PictureFile.isEmpty())
        return;
    const QString ext = QFileInfo(PictureFile).suffix().toLower();
    QByteArray jpeg;
    QImage image;
    // A bitmap is encoded again as JPEG, since WritePicture knows just two forms, JPEG and
    // metafile.
    if (ext == QLatin1String("bmp")) {
        if (!image.load(PictureFile, "BMP"))
            return;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPEG");
        if (!writer.write(image))
            return;
    } else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe")) {
        QFile file(PictureFile);
        if (!file.open(QIODevice::ReadOnly))
            return;
        jpeg = file.readAll();
        // Decoded to learn the size and to reject a file that is no JPEG; the bytes written are
        // the file's own, not encoded again.
        if (!image.loadFromData(jpeg, "JPEG"))
            return;
    } else {
        return;
    }
    RtfWriting rtf(FWritingRtf);
    // An image pixel counts as 20 twips, the factor PictureGoalSize uses for its limits, so a
    // picture 70 pixels wide exactly fits a limit of 70.
    WritePicture(jpeg, false, image.width() * 20, image.height() * 20, posx, posy, maxwidth, maxheight);
}

void TPrintEngine::WriteMetaFilePicture(const QByteArray &Meta, int metaWidth, int metaHeight, int posx, int posy,
                                        int maxwidth, int maxheight)
{
    RtfWriting rtf(FWritingRtf);
    WritePicture(Meta, true, metaWidth, metaHeight, posx, posy, maxwidth, maxheight);
    // Ends the positioned paragraph that WritePicture began and resets its settings, so that the
    // text after it is not placed in the picture's frame.
    WriteStreamLine(QStringLiteral("\\par\\pard "));
}

namespace {

// numerator / denominator (both positive) to the nearest integer, halves to the even neighbour.
// Whole numbers keep exact halves exact: a floating-point quotient such as 1000 / (8000 / 60)
// comes out as 7.4999... and would round the wrong way.
int DivideRoundingHalfToEven(qint64 numerator, qint64 denominator)
{
    const qint64 quotient = numerator / denominator;
    // Compares twice the remainder with the denominator to find a half without fractions. 60000 /
    // 8000 is 7 with rest 4000; twice that equals 8000 and 7 is odd, so the result is 8. 13 / 2 is
    // 6 with an exact half, and stays 6.
    const qint64 twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0))
        return int(quotient + 1);
    return int(quotient);
}

} // namespace

TPictureGoal PictureGoalSize(int w, int h, int maxwidth, int maxheight)
{
    // h / (w / goal width) is h × goal width / w, and likewise for the height limit.
    TPictureGoal goal{w, h};
    const int maxW = maxwidth * 20;
    const int maxH = maxheight * 20;
    // A limit of 0 fails the first test and leaves the size alone; a picture is never enlarged.
    // Inside the branch w is above a positive limit, so the division cannot be by zero.
    if (maxW > 0 && maxW < w) {
        goal.Width = maxW;
        // Multiplied in 64 bits, as the product of two sizes in twips can exceed an int.
        goal.Height = DivideRoundingHalfToEven(qint64(h) * goal.Width, w);
    }
    // Tests the height left by the width step, not h. A picture of 2000 by 1000 with limits of 70
    // and 20 pixels becomes 1400 by 700, then 800 by 400.
    if (maxH > 0 && maxH < goal.Height) {
        goal.Width = DivideRoundingHalfToEven(qint64(goal.Width) * maxH, goal.Height);
        goal.Height = maxH;
    }
    return goal;
}

void TPrintEngine::WritePicture(const QByteArray &bytes, bool meta, int w, int h, int posx, int posy, int maxwidth,
                                int maxheight)
{
    const TPictureGoal goal = PictureGoalSize(w, h, maxwidth, maxheight);
    // Negative positions count from the right and the bottom of the page.
    const int x = posx * 20 + (posx < 0 ? 9091 - goal.Width : 0);
    // For a goal height of 1400, posy -10 gives -200 - 1400 + 14308 = 12708, which puts the bottom
    // edge 200 twips above 14308. The scaled height is needed, so the goal is worked out first.
    const int y = posy < 0 ? posy * 20 - goal.Height + 14308 : posy * 20;
    WriteStreamLine(QStringLiteral("\\pard\\pvmrg\\phmrg\\posx%1\\posy%2\\absw%3\\absh%4\\dxfrtext80")
                        .arg(x)
                        .arg(y)
                        .arg(goal.Width)
                        .arg(goal.Height));
    if (meta)
        WriteStreamLine(QStringLiteral("{\\pict\\emfblip\\picw0\\pich0\\picwgoal%1\\pichgoal%2")
                            .arg(goal.Width)
                            .arg(goal.Height));
    else
        WriteStreamLine(QStringLiteral("{\\pict\\jpegblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4")
                            .arg(w)
                            .arg(h)
                            .arg(goal.Width)
                            .arg(goal.Height));
    // RTF carries the picture as text, two hexadecimal digits to a byte, and the brace closes the
    // \pict group opened above.
    WriteStreamLine(QString::fromLatin1(bytes.toHex().toUpper()) + QLatin1Char('}'));
}

} // namespace vx::client
