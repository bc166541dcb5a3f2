// The progress bar drawn into pictures and probed pixel by pixel.
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyProgressBar.h"
#include "platform/vxError.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

QImage draw(const TProgressBarState &s, QSize size = {200, 20})
{
    QImage image(size, QImage::Format_RGB32);
    QImage picture;
    QPainter p(&image);
    DrawProgressBar(p, image.rect(), s, picture);
    return image;
}

// Without text, so that probes see only the bar.
TProgressBarState quiet()
{
    TProgressBarState s;
    s.ShowPosText = false;
    s.ShowCaption = true;
    return s;
}

const QRgb kBack = QColor(0xF0, 0xF0, 0xF0).rgb();
const QRgb kGreen = QColor(0x00, 0x80, 0x00).rgb();
const QRgb kYellow = QColor(0xFF, 0xFF, 0x00).rgb();
const QRgb kRed = QColor(0xFF, 0x00, 0x00).rgb();

TEST(TMyProgressBar, DefaultsFillHalfGreenThroughYellowInsideALoweredBevel)
{
    TProgressBarState s = quiet();
    s.Position = 50;
    const QImage image = draw(s);
    // Lowered bevel: shadow at the top and left, highlight at the bottom and right.
    EXPECT_EQ(image.pixel(0, 0), s.ShadowColor.rgb());
    EXPECT_EQ(image.pixel(199, 19), s.HighlightColor.rgb());
    // 99 of the 198 inner pixels from the left.
    EXPECT_EQ(image.pixel(1, 10), kGreen);
    EXPECT_EQ(image.pixel(99, 10), kYellow);
    EXPECT_NE(image.pixel(50, 10), kBack);
    EXPECT_EQ(image.pixel(100, 10), kBack);
    EXPECT_EQ(image.pixel(198, 10), kBack);

    TProgressBarState shown;
    shown.Position = 50;
    EXPECT_EQ(ProgressText(shown), "50");
    TMyProgressBar bar;
    bar.setPosition(50);
    bar.show();
    vxtest::SaveGrab(&bar, "TMyProgressBar_50");
}

TEST(TMyProgressBar, TextsOfPositionPercentageAndCaption)
{
    struct Case {
        int min, max, position;
        bool percentage, showCaption, showPosText;
        QString expected;
    };
    const std::vector<Case> cases = {
        {0, 200, 50, true, false, true, "<25%>"},
        {0, 100, 42, false, false, true, "<42>"},
        {0, 100, 42, false, false, false, "42"},
        {0, 100, 42, false, true, true, "<Loading>"},
        {10, 10, 10, true, false, false, "0%"},  // equal bounds
    };
    for (const Case &c : cases) {
        TProgressBarState s;
        s.Min = c.min;
        s.Max = c.max;
        s.Position = c.position;
        s.Percentage = c.percentage;
        s.ShowCaption = c.showCaption;
        s.Caption = "Loading";
        s.ShowPosText = c.showPosText;
        s.PosTextPrefix = "<";
        s.PosTextSuffix = ">";
        EXPECT_EQ(ProgressText(s), c.expected);
    }
}

TEST(TMyProgressBar, SettersIgnoreValuesOutsideTheirRules)
{
    TMyProgressBar bar;
    EXPECT_EQ(bar.size(), QSize(200, 20));
    bar.setPosition(150);
    EXPECT_EQ(bar.state().Position, 0);
    bar.setPosition(-1);
    EXPECT_EQ(bar.state().Position, 0);
    bar.setIncrement(-2);
    bar.setIncrement(101);
    EXPECT_EQ(bar.state().Increment, 1);
    bar.setMidPoint1(101);
    bar.setGradient(0);
    bar.setBevelWidth(0);
    bar.setBorderWidth(-1);
    EXPECT_EQ(bar.state().MidPoint1, 50);
    EXPECT_EQ(bar.state().Gradient, 1);
    EXPECT_EQ(bar.state().BevelWidth, 1);
    EXPECT_EQ(bar.state().BorderWidth, 0);
    EXPECT_EQ(bar.Version(), "1.0.0");
}

TEST(TMyProgressBar, FilledLengthMovesInStepsFromEachSide)
{
    struct Case {
        const char *name;
        TProgressDirection direction;
        int min, max, position, increment;
        QPoint filled, empty;  // a probe inside and one just outside the filled part
    };
    // 200 x 20 with a 1-pixel bevel: 198 x 18 inside.
    const std::vector<Case> cases = {
        // round(34% of 198) = 67, cut to 65 by steps of 5
        {"steps of five", pdLeftToRight, 0, 100, 34, 5, {65, 10}, {66, 10}},
        {"right to left", pdRightToLeft, 0, 100, 50, 1, {100, 10}, {99, 10}},
        {"top to bottom", pdTopToBottom, 0, 100, 50, 1, {100, 9}, {100, 10}},
        {"bottom to top", pdBottomToTop, 0, 100, 50, 1, {100, 10}, {100, 9}},
        {"min equals max", pdLeftToRight, 5, 5, 5, 1, {-1, -1}, {1, 10}},
        {"at min", pdLeftToRight, 0, 100, 0, 1, {-1, -1}, {1, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TProgressBarState s = quiet();
        s.BarColorStyle = cs1Color;
        s.Direction = c.direction;
        s.Min = c.min;
        s.Max = c.max;
        s.Position = c.position;
        s.Increment = c.increment;
        const QImage image = draw(s);
        if (c.filled.x() >= 0)
            EXPECT_EQ(image.pixel(c.filled), kGreen);
        EXPECT_EQ(image.pixel(c.empty), kBack);
    }
}

TEST(TMyProgressBar, ThreeColourPictureSplitsItsLinesAtTheMiddle)
{
    TProgressBarState s;
    const QImage picture = BuildGradientPicture(s, {9, 1});
    // 4 lines green to yellow, then 5 yellow to red.
    EXPECT_EQ(picture.pixel(0, 0), kGreen);
    EXPECT_EQ(picture.pixel(3, 0), kYellow);
    EXPECT_EQ(picture.pixel(4, 0), kYellow);
    EXPECT_EQ(picture.pixel(5, 0), QColor(0xFF, 0x7F, 0x00).rgb());  // half way, rounded
    EXPECT_EQ(picture.pixel(8, 0), kRed);
    // Right to left runs red to yellow to green.
    s.Direction = pdRightToLeft;
    const QImage reversed = BuildGradientPicture(s, {9, 1});
    EXPECT_EQ(reversed.pixel(0, 0), kRed);
    EXPECT_EQ(reversed.pixel(8, 0), kGreen);

    EXPECT_EQ(GradientLineColor(Qt::black, Qt::white, 50, 1, 2, 5), QColor(0x80, 0x80, 0x80));
    try {
        GradientLineColor(Qt::black, Qt::white, 50, 1, 0, 4);
        ADD_FAILURE() << "no range error";
    } catch (const vx::EVxError &e) {
        EXPECT_EQ(e.message(), "ColorIndex can't be less than 1 or greater than 4");
    }
}

TEST(TMyProgressBar, TiledPictureStepsByItsWidthAndLetsTheTransparentColourThrough)
{
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::blue);
    tile.setPixel(0, 0, qRgb(255, 255, 255));
    TProgressBarState s = quiet();
    s.UseBitmap = true;
    s.BarBitmap = tile;
    s.Increment = 0;
    s.Transparent = true;
    s.Position = 50;  // 99 pixels, cut to 96 by steps of 4
    EXPECT_EQ(ProgressStep(s), 4);
    const QImage image = draw(s);
    EXPECT_EQ(image.pixel(2, 2), QColor(Qt::blue).rgb());
    EXPECT_EQ(image.pixel(1, 1), kBack);  // a white pixel of the first tile
    EXPECT_EQ(image.pixel(5, 5), kBack);  // the next tile's
    EXPECT_EQ(image.pixel(96, 10), QColor(Qt::blue).rgb());
    EXPECT_EQ(image.pixel(97, 10), kBack);
}

TEST(TMyProgressBar, PositionChangedAfterTheDirectionPaintsTheNewPicture)
{
    TMyProgressBar bar;
    bar.setShowPosText(false);
    bar.setShowCaption(true);
    bar.setPosition(50);
    bar.grab();
    // Both setters before one paint: the position keeps the picture, the direction rebuilds it.
    bar.setDirection(pdRightToLeft);
    bar.setPosition(100);
    const QImage image = bar.grab().toImage();
    vxtest::SaveGrab(&bar, "TMyProgressBar_right_to_left");
    // Right to left runs red to yellow to green.
    EXPECT_EQ(image.pixel(1, 10), kRed);
    EXPECT_EQ(image.pixel(198, 10), kGreen);
}

} // namespace
