#pragma once
// The string grid's colours and fonts, and how one cell's look follows from them: header
// cells, data cells of fixed columns and other data cells, by current row, current column and
// selection. An invalid colour is clNone (no colour of its own: a fallback applies).
#include "ucStringGridModel.h"

namespace vx::client {

struct TStringGridLook {
    QColor Color{Qt::white};  // the grid's own colour
    QColor ActiveHeaderColor{0x80, 0x80, 0x80};
    TGridFont ActiveHeaderFont;
    QColor ActiveColColor;  // clNone
    QColor ActiveRowColor{0xFF, 0xFF, 0xE1};  // the system's tooltip background
    QColor ActiveRowFontColor;  // clNone
    QColor ActiveFixedColor{0x80, 0x80, 0x80};
    TGridFont ActiveFixedFont;
    QColor FixedColor{0xF0, 0xF0, 0xF0};  // button face
    TGridFont FixedFont;
    QColor HeaderColor{0xF0, 0xF0, 0xF0};
    QColor SelectedColor{0x00, 0x78, 0xD7};  // the system highlight
    QColor SelectedFontColor{Qt::white};
    bool DefaultLook = false;
    // The platform's option to select whole rows.
    bool RowSelect = false;
    // The platform's option to draw the focused cell as selected.
    bool DrawFocusSelected = false;

    TStringGridLook();
};

enum class TGridCellKind { Header, Fixed, Data };

struct TGridCellState {
    bool CurrentRow = false;
    bool CurrentCol = false;
    // Drawn as selected: in the selection and not the focused cell.
    bool Selected = false;
};

// What a cell is drawn with; OnGetCellProps may change it for data cells.
struct TKCellProperties {
    TGridFont Font;
    QColor Background;
    Qt::Alignment Alignment;
};

// `canvasBrush` and `canvasFont` are the colours the canvas has before the cell is drawn.
TKCellProperties ResolveCellLook(const TStringGridLook &look, const TKGridColumn &column, TGridCellKind kind,
                                 const TGridCellState &state, const QColor &canvasBrush, const QColor &canvasFont);

} // namespace vx::client
