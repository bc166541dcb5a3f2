/*
 * Works out the font, background and alignment for drawing one grid cell from the grid's look, the
 * column's own settings and the cell's state. A colour that is not set falls through to the next
 * candidate, ending at the grid's or the canvas's colour. Header and fixed cells return early from
 * their own branches, while data cells go on to a layered part where later states overwrite
 * earlier ones.
 */
#include "ucStringGridLook.h"

namespace vx::client {

namespace {

QColor orElse(const QColor &c, const QColor &fallback)
{
    return c.isValid() ? c : fallback;
}

} // namespace

TStringGridLook::TStringGridLook()
{
    const QFont base(QStringLiteral("MS Sans Serif"), 8);
    QFont bold = base;
    bold.setBold(true);
    ActiveHeaderFont = {bold, Qt::white};
    ActiveFixedFont = {base, Qt::white};
    FixedFont = {base, Qt::black};
}

TKCellProperties ResolveCellLook(const TStringGridLook &look, const TKGridColumn &column, TGridCellKind kind,
                                 const TGridCellState &state, const QColor &canvasBrush, const QColor &canvasFont)
{
    // With DefaultLook on, header and fixed cells keep the canvas colours, though their fonts
    // still come from the column or the look.
    const bool plain = look.DefaultLook;
    const QColor columnColor = orElse(column.Color(), look.Color);
    const QColor columnFont = orElse(column.Font().Color, canvasFont);

    switch (kind) {
    case TGridCellKind::Header: {
        const QColor headerFont = plain ? canvasFont : orElse(column.HeaderFont().Color, canvasFont);
        // Three candidates in order: the column's header colour, the grid's header colour, then
        // the column colour.
        const QColor header = plain ? canvasBrush : orElse(orElse(column.HeaderColor(), look.HeaderColor), columnColor);
        if (state.CurrentCol) {
            TGridFont font = look.ActiveHeaderFont;
            font.Color = plain ? headerFont : orElse(font.Color, headerFont);
            return {font, plain ? header : orElse(look.ActiveHeaderColor, header), column.Alignment()};
        }
        TGridFont font = column.HeaderFont();
        font.Color = headerFont;
        return {font, header, column.Alignment()};
    }
    case TGridCellKind::Fixed: {
        const QColor fixedFont = plain ? canvasFont : orElse(look.FixedFont.Color, canvasFont);
        const QColor fixed = plain ? canvasBrush : orElse(look.FixedColor, columnColor);
        if (state.CurrentRow) {
            TGridFont font = look.ActiveFixedFont;
            font.Color = plain ? fixedFont : orElse(font.Color, fixedFont);
            return {font, plain ? fixed : orElse(look.ActiveFixedColor, fixed), column.Alignment()};
        }
        TGridFont font = look.FixedFont;
        font.Color = fixedFont;
        return {font, fixed, column.Alignment()};
    }
    case TGridCellKind::Data:
        break;
    }

    // Worked out ahead because both a current row under RowSelect and a selected cell use this
    // pair.
    const QColor selected = plain ? canvasBrush : orElse(look.SelectedColor, columnColor);
    const QColor selectedFont = plain ? canvasFont : orElse(look.SelectedFontColor, columnFont);
    TKCellProperties props{column.Font(), columnColor, column.Alignment()};
    props.Font.Color = columnFont;
    // From here the order sets the priority: current column, then current row, then selection. A
    // cell in both the current row and column therefore shows the row's background.
    if (state.CurrentCol)
        props.Background = orElse(look.ActiveColColor, columnColor);
    if (state.CurrentRow) {
        if (look.RowSelect) {
            props.Background = selected;
            props.Font.Color = selectedFont;
        } else {
            props.Background = plain ? columnColor : orElse(look.ActiveRowColor, columnColor);
            props.Font.Color = plain ? canvasFont : orElse(look.ActiveRowFontColor, columnFont);
        }
    }
    if (state.Selected) {
        props.Background = selected;
        props.Font.Color = selectedFont;
    }
    return props;
}

} // namespace vx::client
