#pragma once
// The graphic progress bar of the splash and progress windows: one colour, a two- or
// three-colour gradient or a tiled picture, filled from one of four sides in steps, with the
// position, a percentage or a caption written across it. The drawing is one routine over a
// painter, a rectangle and the bar's state, so that it can be drawn into any picture.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

namespace vx::client {

enum TProgressDirection { pdLeftToRight, pdRightToLeft, pdBottomToTop, pdTopToBottom };
enum TBarColorStyle { cs1Color, cs2Colors, cs3Colors };
enum TBevelStyle { bvRaised, bvLowered, bvNone };

struct TProgressBarState {
    int Position = 0;
    int Min = 0;
    int Max = 100;
    int Increment = 1;
    TProgressDirection Direction = pdLeftToRight;
    TBarColorStyle BarColorStyle = cs3Colors;
    QColor BarColor1{0x00, 0x80, 0x00};
    QColor BarColor2{0xFF, 0xFF, 0x00};
    QColor BarColor3{0xFF, 0x00, 0x00};
    int MidPoint1 = 50;
    int MidPoint2 = 50;
    int Gradient = 1;
    QColor BackgroundColor{0xF0, 0xF0, 0xF0};  // button face
    QColor HighlightColor{0xFF, 0xFF, 0xFF};   // button highlight, for bevels
    QColor ShadowColor{0xA0, 0xA0, 0xA0};      // button shadow, for bevels
    TBevelStyle BevelInner = bvNone;
    TBevelStyle BevelOuter = bvLowered;
    int BevelWidth = 1;
    int BorderWidth = 0;
    bool UseBitmap = false;
    QImage BarBitmap;
    bool Transparent = false;
    QColor TransparentColor{0xFF, 0xFF, 0xFF};
    bool ShowCaption = false;
    QString Caption;
    bool Percentage = false;
    bool ShowPosText = true;
    QString PosTextPrefix;
    QString PosTextSuffix;
    QFont Font;
    QColor FontColor{0, 0, 0};
};

// The step of the filled length in pixels: Increment when above 0, else 1 or, with a picture,
// its width (horizontal) or height (vertical); never below 1.
int ProgressStep(const TProgressBarState &state);
// The filled length of an inner length L.
int FilledLength(const TProgressBarState &state, int innerLength);
// The text written across the bar.
QString ProgressText(const TProgressBarState &state);
// Colour of line i (1-based) of m lines of a gradient from a to b around midpoint (0-100).
// Raises EVxError ("ColorIndex can't be less than 1 or greater than " m) for an index outside 1..m.
QColor GradientLineColor(const QColor &a, const QColor &b, int midPoint, int gradient, int i, int m);
// The two- or three-colour gradient picture of the given size, one colour per pixel line.
QImage BuildGradientPicture(const TProgressBarState &state, const QSize &size);

// Draws the whole bar (bar, uncovered part, bevels, text) into `rect`. `barPicture` holds the
// gradient or tiled picture between calls: it is rebuilt when `rebuild` is set or it does not
// fit, so that moving the position repaints without rebuilding it.
void DrawProgressBar(QPainter &painter, const QRect &rect, const TProgressBarState &state, QImage &barPicture,
                     bool rebuild = true);

class TMyProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TMyProgressBar(QWidget *parent = nullptr);
    const TProgressBarState &state() const { return state_; }
    QString Version() const { return QStringLiteral("1.0.0"); }
    QSize sizeHint() const override { return {200, 20}; }

    // Ignored when unchanged or outside Min..Max.
    void setPosition(int position);
    void setMin(int min);
    void setMax(int max);
    // Ignored when unchanged, negative or greater than Max.
    void setIncrement(int increment);
    void setDirection(TProgressDirection direction);
    void setBarColorStyle(TBarColorStyle style);
    void setBarColors(const QColor &c1, const QColor &c2, const QColor &c3);
    // Values outside 0-100 are ignored.
    void setMidPoint1(int value);
    void setMidPoint2(int value);
    // Must be above 0.
    void setGradient(int value);
    void setBackgroundColor(const QColor &colour);
    void setBevels(TBevelStyle inner, TBevelStyle outer);
    // Must be above 0.
    void setBevelWidth(int width);
    // Must be 0 or more.
    void setBorderWidth(int width);
    void setUseBitmap(bool use);
    void setBarBitmap(const QImage &bitmap);
    void setTransparent(bool transparent);
    void setTransparentColor(const QColor &colour);
    void setShowCaption(bool show);
    void setCaption(const QString &caption);
    void setPercentage(bool percentage);
    void setShowPosText(bool show);
    void setPosTextPrefix(const QString &prefix);
    void setPosTextSuffix(const QString &suffix);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Repaints; `rebuild` false keeps the bar picture (only the filled length or text changed).
    void changed(bool rebuild);
    template <class T>
    void assign(T &field, const T &value, bool rebuild)
    {
        field = value;
        changed(rebuild);
    }
    TProgressBarState state_;
    QImage barPicture_;
    bool regenerateBitmap_ = true;
};

} // namespace vx::client
