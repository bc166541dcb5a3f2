// How a string-grid cell's colours follow from the grid's look, the column and the cell's state.
#include "client/foundation/ucStringGridLook.h"

#include <gtest/gtest.h>

using namespace vx::client;

// Each case passes a look, a column, a cell kind and a state to ResolveCellLook and checks which
// source won. A colour that is not set gives way to the next source, down to the canvas colours
// handed in by the caller.
TEST(StringGridLook, CellColoursFallBackAsTheGridResolvesThem)
{
    // The canvas and column colours all differ from one another, so a result shows where it was
    // taken from.
    const QColor canvasBrush(0x11, 0x11, 0x11), canvasFont(0x22, 0x22, 0x22);
    const QColor columnColor(0xAA, 0xCC, 0xEE), columnFont(0x33, 0x33, 0x99), columnHeader(0x55, 0x66, 0x77);
    TStringGridLook custom;
    custom.ActiveColColor = QColor(0x12, 0x34, 0x56);
    custom.ActiveRowFontColor = QColor(0x99, 0, 0);
    TStringGridLook noColours;
    // A default QColor is invalid and means that no colour is set. The look's general Color is
    // left alone, which is why a header without colours still ends at standard.Color.
    noColours.HeaderColor = noColours.FixedColor = noColours.SelectedColor = noColours.ActiveRowColor = QColor();
    noColours.ActiveHeaderColor = noColours.ActiveFixedColor = noColours.SelectedFontColor = QColor();
    noColours.FixedFont.Color = noColours.ActiveFixedFont.Color = QColor();
    TStringGridLook plain;
    plain.DefaultLook = true;
    TStringGridLook rowSelect;
    rowSelect.RowSelect = true;
    const TStringGridLook standard;

    // The three state flags are current row, current column and selected, in that order. Example:
    // a selected cell in the standard look gets SelectedColor with white text; with noColours both
    // are unset and the column's own colours show; with the default look the canvas colours are
    // used.
    const struct {
        const char *what;
        // The look is held by reference, so the looks above must live as long as this table.
        const TStringGridLook &look;
        bool columnColours;  // the column has its own colour, font colour and header colour
        TGridCellKind kind;
        TGridCellState state;
        QColor background, font;
    } cases[] = {
        {"data", standard, false, TGridCellKind::Data, {}, standard.Color, canvasFont},
        {"data, column colours", standard, true, TGridCellKind::Data, {}, columnColor, columnFont},
        {"current column, no colour of its own", standard, true, TGridCellKind::Data, {false, true, false}, columnColor, columnFont},
        {"current column", custom, true, TGridCellKind::Data, {false, true, false}, custom.ActiveColColor, columnFont},
        {"current row", custom, true, TGridCellKind::Data, {true, false, false}, custom.ActiveRowColor, custom.ActiveRowFontColor},
        {"current row, no font colour", standard, true, TGridCellKind::Data, {true, false, false}, standard.ActiveRowColor, columnFont},
        {"current row, row select", rowSelect, true, TGridCellKind::Data, {true, false, false}, rowSelect.SelectedColor, Qt::white},
        {"selected", standard, true, TGridCellKind::Data, {false, false, true}, standard.SelectedColor, Qt::white},
        {"selected, no colours", noColours, true, TGridCellKind::Data, {false, false, true}, columnColor, columnFont},
        {"selected, default look", plain, true, TGridCellKind::Data, {false, false, true}, canvasBrush, canvasFont},
        {"current row, default look", plain, true, TGridCellKind::Data, {true, false, false}, columnColor, canvasFont},
        {"header", standard, false, TGridCellKind::Header, {}, standard.HeaderColor, canvasFont},
        {"header, column's colour", standard, true, TGridCellKind::Header, {}, columnHeader, columnFont},
        {"header, no colours", noColours, false, TGridCellKind::Header, {}, standard.Color, canvasFont},
        {"current header", standard, true, TGridCellKind::Header, {false, true, false}, standard.ActiveHeaderColor, Qt::white},
        {"current header, no colours", noColours, true, TGridCellKind::Header, {false, true, false}, columnHeader, Qt::white},
        {"current header, default look", plain, true, TGridCellKind::Header, {false, true, false}, canvasBrush, canvasFont},
        {"fixed", standard, true, TGridCellKind::Fixed, {}, standard.FixedColor, Qt::black},
        {"fixed, no colours", noColours, true, TGridCellKind::Fixed, {}, columnColor, canvasFont},
        {"fixed, current row", standard, true, TGridCellKind::Fixed, {true, false, false}, standard.ActiveFixedColor, Qt::white},
        {"fixed, current row, no colours", noColours, true, TGridCellKind::Fixed, {true, false, false}, columnColor, canvasFont},
        {"fixed, default look", plain, true, TGridCellKind::Fixed, {true, false, false}, canvasBrush, canvasFont},
    };
    for (const auto &c : cases) {
        TStringGridModel m;
        TKGridColumn *column = m.Columns().Add();
        // Setting fonts with an invalid colour gives the column no font colour of its own, so that
        // the canvas font colour can come through in the plain cases.
        column->SetFont({QFont(), QColor()});
        column->SetHeaderFont({QFont(), QColor()});
        // Right alignment is set for every case, so the last check shows that the column's
        // alignment reaches data, header and fixed cells alike.
        column->SetAlignment(Qt::AlignRight);
        if (c.columnColours) {
            column->SetColor(columnColor);
            column->SetFont({QFont(), columnFont});
            column->SetHeaderColor(columnHeader);
            // The header font gets the same colour as the cell font, so the header cases with
            // column colours also expect columnFont.
            column->SetHeaderFont({QFont(), columnFont});
        }
        const TKCellProperties p = ResolveCellLook(c.look, *column, c.kind, c.state, canvasBrush, canvasFont);
        EXPECT_EQ(p.Background, c.background) << c.what;
        EXPECT_EQ(p.Font.Color, c.font) << c.what;
        EXPECT_EQ(p.Alignment, Qt::AlignRight) << c.what;
    }
}
