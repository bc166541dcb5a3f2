/*
 * Draws a progress bar from a plain state record, apart from the widget that owns that record. The
 * bar picture is built at full length and kept by the caller; DrawProgressBar then covers the part
 * not yet reached with the background, so a new position needs no new picture. The widget's
 * setters change the state and request a repaint, and `changed` decides whether the kept picture
 * may be used again. Lengths and percentages are rounded half to even, while the gradient's colour
 * channels are rounded half away from zero.
 */
#include "MyProgressBar.h"
#include "platform/vxError.h"

#include <QEvent>
#include <QPainter>
#include <cmath>
#include <cstdlib>

namespace vx::client {

namespace {

bool horizontal(TProgressDirection d)
{
    return d == pdLeftToRight || d == pdRightToLeft;
}

// a * b / c rounded half away from zero, as the platform's MulDiv does.
int mulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits so that it cannot overflow, and the sign is put back last. 5
    // * 1 / 2 gives (10 + 2) / 4 = 3, and -5 * 1 / 2 gives -3. `c` must not be 0.
    const long long n = static_cast<long long>(a) * b;
    const long long q = (2 * std::llabs(n) + std::llabs(c)) / (2 * std::llabs(c));
    return static_cast<int>((n < 0) != (c < 0) ? -q : q);
}

// The margin on each side between the control's edge and the bar. Two bevels of width 1 and a
// border of 2 make 4, which leaves 192 by 12 of a control 200 by 20.
int edgeSize(const TProgressBarState &s)
{
    return (s.BevelInner != bvNone ? s.BevelWidth : 0) + (s.BevelOuter != bvNone ? s.BevelWidth : 0) + s.BorderWidth;
}

// Fills `count` lines from `first` (0-based) of the picture with one gradient.
void paintGradient(QImage &picture, bool alongWidth, int first, int count, const QColor &a, const QColor &b,
                   int midPoint, int gradient)
{
    // Lines are counted from 1 because GradientLineColor rejects 0; `line` turns the count back
    // into a picture index.
    for (int i = 1; i <= count; ++i) {
        const QRgb colour = GradientLineColor(a, b, midPoint, gradient, i, count).rgb();
        const int line = first + i - 1;
        if (alongWidth) {
            for (int y = 0; y < picture.height(); ++y)
                picture.setPixel(line, y, colour);
        } else {
            QRgb *row = reinterpret_cast<QRgb *>(picture.scanLine(line));
            std::fill(row, row + picture.width(), colour);
        }
    }
}

// The tile counts come from the whole control, which is at least as large as the picture, so the
// picture is always covered and the surplus is cut off. A control 200 wide with a tile of 30 gets
// 200 / 30 + 1 = 7 columns. The bitmap must not be null, as its size is a divisor.
QImage buildTiledPicture(const TProgressBarState &s, const QSize &size, const QSize &control)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const int columns = control.width() / s.BarBitmap.width() + 1;
    const int rows = control.height() / s.BarBitmap.height() + 1;
    QImage tile = s.BarBitmap.convertToFormat(QImage::Format_ARGB32);
    if (s.Transparent) {
        // Pixels of the transparent colour let the background through.
        const QRgb key = s.TransparentColor.rgb();
        for (int y = 0; y < tile.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(tile.scanLine(y));
            // Alpha is forced to opaque on both sides, so only the colour itself is compared.
            for (int x = 0; x < tile.width(); ++x)
                if ((row[x] | 0xFF000000) == (key | 0xFF000000))
                    row[x] = 0;
        }
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.drawImage(c * tile.width(), r * tile.height(), tile);
    return picture;
}

// `width` nested rectangles inward from `r`; returns the rectangle left inside them.
QRect drawBevel(QPainter &p, QRect r, TBevelStyle style, int width, const TProgressBarState &s)
{
    if (style == bvNone)
        return r;
    // Light falls from the top left: a raised bevel is bright there and dark at the bottom right.
    // Any other style except none gets the reverse.
    const QColor topLeft = style == bvRaised ? s.HighlightColor : s.ShadowColor;
    const QColor bottomRight = style == bvRaised ? s.ShadowColor : s.HighlightColor;
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(bottomRight);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

} // namespace

// The unit the filled length grows by: the increment if one is set, else the size of one tile, so
// that only whole tiles show, else one pixel.
int ProgressStep(const TProgressBarState &s)
{
    int step = 1;
    if (s.Increment > 0)
        step = s.Increment;
    else if (s.UseBitmap && !s.BarBitmap.isNull())
        step = horizontal(s.Direction) ? s.BarBitmap.width() : s.BarBitmap.height();
    // FilledLength takes a remainder by this value, so it must never be 0.
    return std::max(step, 1);
}

// The reached share of `innerLength`, cut down to whole steps. At position 50 of 0 to 100, a
// length of 196 gives 98, and a step of 10 makes it 90.
int FilledLength(const TProgressBarState &s, int innerLength)
{
    // A position at or below the minimum shows an empty bar. Equal bounds are caught here as well,
    // before they become a divisor.
    if (!(s.Min < s.Position) || s.Min == s.Max || innerLength <= 0)
        return 0;
    // Half-way lengths round to even, as the platform's Round does.
    const double exact = double(s.Position - s.Min) / std::abs(s.Max - s.Min) * innerLength;
    // A position above the maximum, possible after the bounds have changed, stops at the full
    // length.
    const int filled = std::min(static_cast<int>(std::nearbyint(exact)), innerLength);
    const int step = ProgressStep(s);
    return filled - filled % step;
}

// A caption wins over the percentage, and the percentage over the bare position; prefix and suffix
// go around whichever was chosen. Half percentages go to the even number: in 0 to 8, position 1 is
// 12.5 and reads 12%, position 3 is 37.5 and reads 38%.
QString ProgressText(const TProgressBarState &s)
{
    QString text;
    if (s.ShowCaption) {
        text = s.Caption;
    } else if (s.Percentage) {
        // Equal bounds give no share of anything: 0%.
        const int percent = s.Max == s.Min ? 0
                                           : static_cast<int>(std::nearbyint(double(s.Position - s.Min) * 100 / (s.Max - s.Min)));
        text = QString::number(percent) + QLatin1Char('%');
    } else {
        text = QString::number(s.Position);
    }
    if (s.ShowPosText)
        text = s.PosTextPrefix + text + s.PosTextSuffix;
    return text;
}

QColor GradientLineColor(const QColor &a, const QColor &b, int midPoint, int gradient, int i, int m)
{
    if (i < 1 || i > m)
        throw EVxError(QStringLiteral("ColorIndex can't be less than 1 or greater than ") + QString::number(m));
    // C++ integer division truncates toward zero, as the rule asks.
    const int k = (m - (2 * gradient * m * midPoint) / 100) / 2 + gradient * i;
    // These two returns also protect the division below: when m is 1 or 2, one of them always
    // applies, so m - 1 is at least 2 further down.
    if (k <= 1)
        return a;
    if (k >= m)
        return b;
    // Going from 0 to 255 with k = 50 and m = 100, the channel is 255 * 50 / 99, rounded to 129.
    auto channel = [&](int ca, int cb) { return (ca + mulDiv(cb - ca, k, m - 1)) & 0xFF; };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

QImage BuildGradientPicture(const TProgressBarState &s, const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    if (size.isEmpty())
        return picture;
    const bool alongWidth = horizontal(s.Direction);
    const int n = alongWidth ? size.width() : size.height();
    // Lines are always painted from left or top. For the two opposite directions the outer colours
    // are swapped instead, so the first colour stays where the bar starts.
    const bool forward = s.Direction == pdLeftToRight || s.Direction == pdTopToBottom;
    if (s.BarColorStyle == cs2Colors) {
        paintGradient(picture, alongWidth, 0, n, forward ? s.BarColor1 : s.BarColor2, forward ? s.BarColor2 : s.BarColor1,
                      s.MidPoint1, s.Gradient);
    } else {
        // An odd length gives its extra line to the second part: 101 splits into 50 and 51. The
        // middle colour ends the first part and begins the second.
        const int half = n / 2;
        paintGradient(picture, alongWidth, 0, half, forward ? s.BarColor1 : s.BarColor3, s.BarColor2, s.MidPoint1,
                      s.Gradient);
        paintGradient(picture, alongWidth, half, n - half, s.BarColor2, forward ? s.BarColor3 : s.BarColor1,
                      s.MidPoint2, s.Gradient);
    }
    return picture;
}

// `barPicture` is the caller's cache, read and replaced here. It is built again when `rebuild` is
// set or its size no longer fits, and a null image never fits, so emptying it is enough to force a
// new one.
void DrawProgressBar(QPainter &p, const QRect &rect, const TProgressBarState &s, QImage &barPicture, bool rebuild)
{
    p.save();
    p.translate(rect.topLeft());
    const int w = rect.width(), h = rect.height();
    const int e = edgeSize(s);
    const QRect inner(e, e, w - 2 * e, h - 2 * e);
    p.fillRect(QRect(0, 0, w, h), s.BackgroundColor);

    if (!inner.isEmpty()) {
        if (s.UseBitmap && !s.BarBitmap.isNull()) {
            if (rebuild || barPicture.size() != inner.size())
                barPicture = buildTiledPicture(s, inner.size(), rect.size());
            p.drawImage(e, e, barPicture);
        } else if (s.BarColorStyle == cs1Color) {
            p.fillRect(inner, s.BarColor1);
        } else {
            if (rebuild || barPicture.size() != inner.size())
                barPicture = BuildGradientPicture(s, inner.size());
            p.drawImage(e, e, barPicture);
        }

        // The part not yet reached goes back to the background, at the far end.
        const bool alongWidth = horizontal(s.Direction);
        const int length = alongWidth ? inner.width() : inner.height();
        // With an inner width of 192 starting at x = 4 and a quarter reached, 48 is filled and 144
        // is left. From left to right the cover then starts at 195 + 1 - 144 = 52, just after the
        // filled part.
        const int rest = length - FilledLength(s, length);
        QRect uncovered;
        switch (s.Direction) {
        case pdLeftToRight: uncovered = QRect(inner.right() + 1 - rest, e, rest, inner.height()); break;
        case pdRightToLeft: uncovered = QRect(e, e, rest, inner.height()); break;
        case pdTopToBottom: uncovered = QRect(e, inner.bottom() + 1 - rest, inner.width(), rest); break;
        case pdBottomToTop: uncovered = QRect(e, e, inner.width(), rest); break;
        }
        if (rest > 0)
            p.fillRect(uncovered, s.BackgroundColor);
    }

    // The inner bevel is drawn in the rectangle the outer one leaves, and the border strip inside
    // both keeps the background colour.
    const QRect insideOuter = drawBevel(p, QRect(0, 0, w, h), s.BevelOuter, s.BevelWidth, s);
    drawBevel(p, insideOuter, s.BevelInner, s.BevelWidth, s);

    p.setFont(s.Font);
    p.setPen(s.FontColor);
    p.setBrush(Qt::NoBrush);
    // Drawn last and centred on the whole control, so the text lies over the bar and does not move
    // with the position.
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, ProgressText(s));
    p.restore();
}

TMyProgressBar::TMyProgressBar(QWidget *parent) : QWidget(parent)
{
    resize(200, 20);
    state_.Font = font();
}

// Without a rebuild, the flag is cleared so that the next paint reuses the kept picture. If a
// rebuild was asked for earlier, the picture is already null and is built anyway, so the two kinds
// of change can come in either order.
void TMyProgressBar::changed(bool rebuild)
{
    // A change of the picture drops the kept one, so that a position change before the next
    // paint cannot keep a picture of the old colours or direction.
    if (rebuild)
        barPicture_ = QImage();
    else
        regenerateBitmap_ = false;
    update();
}

void TMyProgressBar::setPosition(int position)
{
    // A value outside the bounds is ignored, not clamped, so the bounds have to be set before a
    // position that needs them.
    if (position == state_.Position || position < state_.Min || position > state_.Max)
        return;
    assign(state_.Position, position, false);
}

void TMyProgressBar::setMin(int min) { assign(state_.Min, min, true); }
void TMyProgressBar::setMax(int max) { assign(state_.Max, max, true); }

void TMyProgressBar::setIncrement(int increment)
{
    // An increment above the current maximum is ignored too, so a larger maximum has to be set
    // first. Zero is allowed and lets ProgressStep fall back to the tile or one pixel.
    if (increment == state_.Increment || increment < 0 || increment > state_.Max)
        return;
    assign(state_.Increment, increment, false);
}

void TMyProgressBar::setDirection(TProgressDirection direction) { assign(state_.Direction, direction, true); }
void TMyProgressBar::setBarColorStyle(TBarColorStyle style) { assign(state_.BarColorStyle, style, true); }

void TMyProgressBar::setBarColors(const QColor &c1, const QColor &c2, const QColor &c3)
{
    state_.BarColor1 = c1;
    state_.BarColor2 = c2;
    assign(state_.BarColor3, c3, true);
}

void TMyProgressBar::setMidPoint1(int value)
{
    // A percentage of the length; a value outside 0 to 100 is ignored and the old one stays.
    if (value >= 0 && value <= 100)
        assign(state_.MidPoint1, value, true);
}

void TMyProgressBar::setMidPoint2(int value)
{
    if (value >= 0 && value <= 100)
        assign(state_.MidPoint2, value, true);
}

void TMyProgressBar::setGradient(int value)
{
    // A gradient of 0 is refused because the colour would no longer depend on the line.
    if (value > 0)
        assign(state_.Gradient, value, true);
}

void TMyProgressBar::setBackgroundColor(const QColor &colour) { assign(state_.BackgroundColor, colour, true); }

void TMyProgressBar::setBevels(TBevelStyle inner, TBevelStyle outer)
{
    state_.BevelInner = inner;
    assign(state_.BevelOuter, outer, true);
}

void TMyProgressBar::setBevelWidth(int width)
{
    if (width > 0)
        assign(state_.BevelWidth, width, true);
}

void TMyProgressBar::setBorderWidth(int width)
{
    if (width >= 0)
        assign(state_.BorderWidth, width, true);
}

void TMyProgressBar::setUseBitmap(bool use) { assign(state_.UseBitmap, use, true); }
// A deep copy, so that later changes to the caller's pixels cannot reach the bar.
void TMyProgressBar::setBarBitmap(const QImage &bitmap) { assign(state_.BarBitmap, bitmap.copy(), true); }
void TMyProgressBar::setTransparent(bool transparent) { assign(state_.Transparent, transparent, true); }
void TMyProgressBar::setTransparentColor(const QColor &colour) { assign(state_.TransparentColor, colour, true); }
// The caption changes only the text: the bar picture is kept.
void TMyProgressBar::setShowCaption(bool show) { assign(state_.ShowCaption, show, false); }
void TMyProgressBar::setCaption(const QString &caption) { assign(state_.Caption, caption, false); }
void TMyProgressBar::setPercentage(bool percentage) { assign(state_.Percentage, percentage, true); }
void TMyProgressBar::setShowPosText(bool show) { assign(state_.ShowPosText, show, true); }
void TMyProgressBar::setPosTextPrefix(const QString &prefix) { assign(state_.PosTextPrefix, prefix, true); }
void TMyProgressBar::setPosTextSuffix(const QString &suffix) { assign(state_.PosTextSuffix, suffix, true); }

void TMyProgressBar::paintEvent(QPaintEvent *)
{
    // The whole control is drawn off screen first and copied in one piece, so it never flickers.
    QImage main(size(), QImage::Format_RGB32);
    {
        // The inner block ends this painter before the image is copied to the screen. The image
        // starts with undefined pixels, which is fine because DrawProgressBar fills the whole area
        // first.
        QPainter p(&main);
        DrawProgressBar(p, rect(), state_, barPicture_, regenerateBitmap_);
    }
    QPainter(this).drawImage(0, 0, main);
    // Reuse is granted for one paint only: unless `changed` clears the flag again, the next paint
    // builds the picture anew.
    regenerateBitmap_ = true;
}

void TMyProgressBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // The drawing reads the font from the state and not from the widget, so the copy made in
        // the constructor must follow each font change.
        state_.Font = font();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace vx::client
