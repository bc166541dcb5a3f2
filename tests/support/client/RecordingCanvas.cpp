/*
 * Keeps a log of print calls and answers questions about it. Each drawing or job call first
 * updates the record and then goes on to the forward canvas, if there is one. Texts are stored
 * with the number of the sheet current at that moment, and the query methods walk that list in
 * drawing order. Drawing belongs between BeginDoc and EndDoc; a call out of order fails the test
 * but is still recorded and forwarded.
 */
#include "RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>

using vx::client::TPrintFont;
using vx::client::TPrinterOrientation;

namespace vxtest {

// Multiplying before dividing keeps the sizes whole without losing the fraction early: at 96
// pixels per inch the page is 201600 / 254 = 793 wide and 1122 high. A default QSize is invalid
// and so selects A4.
RecordingCanvas::RecordingCanvas(int pixelsPerInch, QSize pageSize)
    : pixelsPerInch_(pixelsPerInch),
      // A4, 210 × 297 mm
      portrait_(pageSize.isValid() ? pageSize : QSize(210 * pixelsPerInch * 10 / 254, 297 * pixelsPerInch * 10 / 254))
{
}

// The surface is not deleted here, so it must outlive this object. The page size and resolution
// members go unused, as measuring is passed on.
RecordingCanvas::RecordingCanvas(vx::client::TPrintCanvas *forward) : forward_(forward) {}

void RecordingCanvas::SetTitle(const QString &t)
{
    title = t;
    if (forward_)
        forward_->SetTitle(t);
}

void RecordingCanvas::SetOrientation(TPrinterOrientation o)
{
    orientation = o;
    if (forward_)
        forward_->SetOrientation(o);
}

void RecordingCanvas::BeginDoc()
{
    EXPECT_FALSE(open_) << "a job began inside a job";
    open_ = true;
    ++jobs;
    // Sheets and texts start afresh, so the queries see the last job only, while the job counters
    // run on.
    sheets = 1;
    texts.clear();
    if (forward_)
        forward_->BeginDoc();
}

void RecordingCanvas::NewPage()
{
    EXPECT_TRUE(open_) << "a new sheet outside a job";
    ++sheets;
    if (forward_)
        forward_->NewPage();
}

void RecordingCanvas::EndDoc()
{
    EXPECT_TRUE(open_) << "a job ended twice";
    open_ = false;
    ++endedJobs;
    if (forward_)
        forward_->EndDoc();
}

int RecordingCanvas::PageWidth() const
{
    if (forward_)
        return forward_->PageWidth();
    return orientation == TPrinterOrientation::poPortrait ? portrait_.width() : portrait_.height();
}

int RecordingCanvas::PageHeight() const
{
    if (forward_)
        return forward_->PageHeight();
    return orientation == TPrinterOrientation::poPortrait ? portrait_.height() : portrait_.width();
}

int RecordingCanvas::TextWidth(const TPrintFont &font, const QString &text)
{
    return width(font, text);
}

int RecordingCanvas::TextHeight(const TPrintFont &font, const QString &text)
{
    return height(font, text);
}

int RecordingCanvas::width(const TPrintFont &font, const QString &text) const
{
    if (forward_)
        return forward_->TextWidth(font, text);
    // The halving rounds down before the multiplication: 10 points at 96 pixels per inch are 960 /
    // 72 = 13 high, so three characters are 3 * 6 = 18 wide.
    return int(text.size()) * (height(font, text) / 2);
}

int RecordingCanvas::height(const TPrintFont &font, const QString &text) const
{
    if (forward_)
        return forward_->TextHeight(font, text);
    return font.Size * pixelsPerInch_ / 72;
}

void RecordingCanvas::TextOut(const TPrintFont &font, int x, int y, const QString &text)
{
    record(font, x, y, text, false, QRect());
    if (forward_)
        forward_->TextOut(font, x, y, text);
}

void RecordingCanvas::TextRect(const TPrintFont &font, const QRect &clip, int x, int y, const QString &text)
{
    record(font, x, y, text, true, clip);
    if (forward_)
        forward_->TextRect(font, clip, x, y, text);
}

void RecordingCanvas::record(const TPrintFont &font, int x, int y, const QString &text, bool clipped, QRect clip)
{
    EXPECT_TRUE(open_) << "text drawn outside a job: " << text.toStdString();
    texts.push_back({sheets, font, x, y, text, clipped, clip});
}

QStringList RecordingCanvas::textsOn(int sheet) const
{
    QStringList out;
    for (const Text &t : texts)
        if (t.sheet == sheet)
            out << t.text;
    return out;
}

RecordingCanvas::Text RecordingCanvas::find(const QString &text) const
{
    for (const Text &t : texts)
        if (t.text == text)
            return t;
    ADD_FAILURE() << "not drawn: \"" << text.toStdString() << "\"";
    // Sheet 0 marks the blank record, since sheets within a job count from 1.
    return {0, {}, 0, 0, {}, false, {}};
}

bool RecordingCanvas::has(const QString &text) const
{
    for (const Text &t : texts)
        if (t.text == text)
            return true;
    return false;
}

QStringList RecordingCanvas::labels() const
{
    QStringList out;
    for (const Text &t : texts)
        if (t.text.startsWith(QLatin1String("  Page ")))
            out << t.text;
    return out;
}

std::vector<RecordingCanvas::Text> RecordingCanvas::outsidePage() const
{
    std::vector<Text> out;
    for (const Text &t : texts) {
        const int left = t.clipped ? std::max(t.x, t.clip.left()) : t.x;
        // QRect::right() is the last column inside the rectangle, so one is added to get an
        // exclusive edge: a clip from 100 with width 50 gives 149 + 1 = 150.
        const int right = t.clipped ? std::min(t.x + width(t.font, t.text), t.clip.right() + 1)
                                    : t.x + width(t.font, t.text);
        const int bottom = t.y + height(t.font, t.text);
        // Touching the right or bottom edge still counts as inside. The page size follows the
        // orientation set at the time of this call.
        if (left < 0 || t.y < 0 || right > PageWidth() || bottom > PageHeight())
            out.push_back(t);
    }
    return out;
}

} // namespace vxtest
