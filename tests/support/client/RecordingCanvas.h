#pragma once
// A print surface for tests of the print engine's printer output: it records every text drawn,
// with font, position, clip and sheet, and measures texts by a fixed rule so that positions can
// be worked out by hand. Given another surface, it passes every call on and measures with that
// one instead, so that a real print can be compared with what the engine meant to draw.
#include "client/foundation/ucPrintCanvas.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

namespace vxtest {

class RecordingCanvas : public vx::client::TPrintCanvas {
public:
    struct Text {
        int sheet;  // 1 for the first sheet of the job
        vx::client::TPrintFont font;
        int x;
        int y;
        QString text;
        bool clipped;
        QRect clip;
    };

    // Measuring rule: a text is (points × pixelsPerInch / 72) high and half that per character
    // wide; the page is A4 at that resolution unless pageSize is given (portrait; landscape swaps).
    explicit RecordingCanvas(int pixelsPerInch = 96, QSize pageSize = QSize());
    // Passes every call on to `forward` and measures with it.
    explicit RecordingCanvas(vx::client::TPrintCanvas *forward);

    void SetTitle(const QString &title) override;
    void SetOrientation(vx::client::TPrinterOrientation orientation) override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    int PageWidth() const override;
    int PageHeight() const override;
    int TextWidth(const vx::client::TPrintFont &font, const QString &text) override;
    int TextHeight(const vx::client::TPrintFont &font, const QString &text) override;
    void TextOut(const vx::client::TPrintFont &font, int x, int y, const QString &text) override;
    void TextRect(const vx::client::TPrintFont &font, const QRect &clip, int x, int y, const QString &text) override;

    // What the job did.
    QString title;
    vx::client::TPrinterOrientation orientation = vx::client::TPrinterOrientation::poPortrait;
    int jobs = 0;        // BeginDoc calls
    int endedJobs = 0;   // EndDoc calls
    int sheets = 0;      // sheets of the last job
    std::vector<Text> texts;

    // The texts of one sheet, in drawing order.
    QStringList textsOn(int sheet) const;
    // The first text drawn that equals `text`; fails the test (and returns a blank record) when
    // there is none.
    Text find(const QString &text) const;
    bool has(const QString &text) const;
    // The page labels ("  Page ..."), one per sheet in sheet order.
    QStringList labels() const;
    // Texts that reach past the page's bottom or right edge (a clipped text counts by its clip).
    std::vector<Text> outsidePage() const;

private:
    int width(const vx::client::TPrintFont &font, const QString &text) const;
    int height(const vx::client::TPrintFont &font, const QString &text) const;
    void record(const vx::client::TPrintFont &font, int x, int y, const QString &text, bool clipped, QRect clip);

    vx::client::TPrintCanvas *forward_ = nullptr;
    int pixelsPerInch_ = 96;
    QSize portrait_;
    bool open_ = false;
};

} // namespace vxtest
