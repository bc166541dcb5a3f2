#pragma once
// The client's look, drawn: every routine paints into a rectangle of a QPainter from a state,
// so delegates, the grid's headers, the proxy style and the tab bar share them and tests can
// probe the pixels of a QImage.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>

namespace vx::client {

// The client palette.
namespace palette {
inline const QColor DarkGrey{0x64, 0x64, 0x64};
inline const QColor TextGrey{0x22, 0x22, 0x22};
inline const QColor RowBlue{0xDD, 0xED, 0xFF};
inline const QColor SelectionBlue{0xD2, 0xE9, 0xFF};
inline const QColor FocusBlue{0xB3, 0xDD, 0xFF};
inline const QColor NullGrey{0xF5, 0xF5, 0xF5};
inline const QColor NullSelectedGrey{0xE4, 0xE4, 0xE4};
inline const QColor MenuHighlight{0xE2, 0xE2, 0xE2};
inline const QColor SeparatorGrey{0xD2, 0xD2, 0xD2};
inline const QColor TabOrange{0xFF, 0x9D, 0x3C};
inline const QColor LightPanel{0xF8, 0xF8, 0xF8};
inline const QColor TitleFrame{0xC8, 0xC8, 0xC8};
} // namespace palette

// Cell text Tahoma 8; titles and menus Segoe UI 9.
QFont CellFont();
QFont TitleFont();

// Fills `rect` with `bands` bands from `begin` to `end`: direction 0 top to bottom, 1 top to
// bottom reversed, 2 left to right, 3 left to right reversed. At most one band per pixel; the
// pixels left over after whole bands take the far end's colour.
void GradientFill(QPainter &p, const QRect &rect, const QColor &begin, int bands, int direction, const QColor &end);

// What a data cell's drawing depends on.
struct TCellState {
    bool CurrentRow = false;  // the grid's current record, or a selected bookmark
    bool Focused = false;     // the focused cell
    bool Selected = false;    // the cell is selected
    bool Null = false;        // the field is null
    int Alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// Standard data cell: highlighted rows row blue with black text, others white with text grey;
// the text one pixel lower than the platform's own cell text.
void DrawDBGridCell(QPainter &p, const QRect &rect, const QString &text, const TCellState &state,
                    const QFont &font = CellFont());
// The same with null cells shaded. `background` is what an ordinary non-null cell keeps.
void DrawDBGridCellNull(QPainter &p, const QRect &rect, const QString &text, const TCellState &state,
                        const QColor &background = Qt::white, const QFont &font = CellFont());
// A data cell of column 0 shows `equalImage` when the value equals the compare value, else
// `differentImage`, centred for a 16-pixel image at top + offset + 1; other columns show text
// moved down by the offset.
void DrawDBGridImageCell(QPainter &p, const QRect &rect, int dataColumn, int topOffset, const QPixmap &differentImage,
                         const QPixmap &equalImage, const QString &cellValue, const QString &compareValue,
                         const QString &text, const TCellState &state, const QColor &background = Qt::white,
                         const QFont &font = CellFont());
// A string-grid cell: fixed cells dark grey with white text, selected ones row blue.
void DrawStringGridCell(QPainter &p, const QRect &rect, const QString &text, bool fixed, bool selected,
                        const QFont &font = CellFont());

// Arrow head: style 0 a filled triangle, style 1 two lines to the tip.
void DrawArrowHead(QPainter &p, QPoint tip, int length, int style, double angle);

// Combo and list items; the text starts 3 pixels in.
void DrawComboBoxItem(QPainter &p, const QRect &rect, const QString &text, bool selected, const QFont &font);
void DrawComboBoxItemInverse(QPainter &p, const QRect &rect, const QString &text, bool selected, const QFont &font);
void DrawComboBoxItemSeparated(QPainter &p, const QRect &rect, const QString &text, bool selected, const QFont &font);
void DrawListBoxItem(QPainter &p, const QRect &rect, const QString &text, bool selected, const QFont &font);
void DrawListBoxItemBlack(QPainter &p, const QRect &rect, const QString &text, bool selected, const QFont &font);

// A menu item: "-" is a separator; others a 30-pixel image column and the caption 35 pixels in.
void DrawMenuItem(QPainter &p, const QRect &rect, const QString &caption, const QPixmap &image, bool selected,
                  bool enabled);
// Menu items are at least 200 wide and 25 high.
QSize MeasureMenuItem(int width);

// A page tab: dark grey, white bold caption; the active one underlined in tab orange, an
// inactive one marked (`marked`, a page's Tag 1) with a silver block behind the caption.
void DrawPageTab(QPainter &p, const QRect &rect, const QString &caption, bool active, bool marked, QFont font);

// A page tab with its page's image: the active one white over a tab-orange band, an inactive
// one on the light panel colour. `controlTop` is the top of the tab control.
void DrawPageTabWithImage(QPainter &p, const QRect &rect, int controlTop, int tabHeight, const QString &caption,
                          const QPixmap &image, bool active, const QFont &font);

// The grid's own cells.
enum class TCellStyle { Raised, Lowered, None };
// A title cell: the caption on a gradient from `top` to `bottom`, 2 pixels in (1 with both line
// options), in the title font and colour.
void DrawTitleCell(QPainter &p, const QRect &rect, const QString &caption, int alignment, const QColor &top,
                   const QColor &bottom, const QFont &font, const QColor &fontColor, bool bothLines);
// An indicator cell: the gradient and, when given, the glyph 2 pixels from the right edge (1
// with both line options), vertically centred.
void DrawIndicatorCell(QPainter &p, const QRect &rect, const QColor &top, const QColor &bottom, const QPixmap &glyph,
                       bool bothLines);
// Cell edges by style; a title cell gets the light frame around it.
void DrawCellEdges(QPainter &p, const QRect &rect, TCellStyle style);
void DrawTitleFrame(QPainter &p, const QRect &rect);

} // namespace vx::client
