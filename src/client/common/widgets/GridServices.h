#pragma once
// The grid services applied to widgets: the standard grid look, sorting by a clicked title,
// fitting widths, the columns combo and column search, the fields menu, and the string grid's
// picture and print-out. The widget-free rules are in client/common/ucGridServices.h.
#include "MyDBGrid.h"

#include <QString>
#include <functional>

class QComboBox;
class QMenu;
class QPrinter;
class QTableView;
class QWidget;

namespace vx::client {

// Standard grid look: dark grey fixed colour, white titles, grid fonts, rows 20 high, the title
// row 22; nothing when the rows are already 20 high.
void ApplyGridStyle(TMyDBGrid *grid);
// The same with the two heights; nothing when the row height already equals `rowHeight`.
void ApplyGridStyleEx(TMyDBGrid *grid, int rowHeight, int titleRowHeight);
// Cell font Tahoma 8, title font Segoe UI 9 white; nothing without a dataset.
void SetGridFonts(TMyDBGrid *grid);
// The display format of every number field by its type.
void SetNumericDisplayFormats(TQueryDataSet &dataSet);

// The sorted statement for a clicked title; marks the title. `order` goes "ASC", "DESC", ...
void SortGridByColumn(const QString &baseQuery, const QString &fieldName, const QString &previousFieldName,
                      QString &outQuery, int &outColumn, TMyDBGrid *grid, QString &order);
void FitGridColumnWidths(TMyDBGrid *grid, int width);
// Every visible column of the field type gets the width.
void SetGridColumnWidthByType(TMyDBGrid *grid, int width, TFieldType type);

// Fills the combo with the grid's searchable columns (the column index as item data); returns
// a width for the search panel.
int FillGridColumnsCombo(TMyDBGrid *grid, QComboBox *combo);
// The next record whose column (the combo's selected one) contains the text; see
// SearchDataSetColumn. `inform` shows "Finished searching.".
void SearchGridColumn(TMyDBGrid *grid, QComboBox *combo, const QString &text, bool whole,
                      const std::function<void(const QString &)> &inform);

// One item per field of the dataset, with the field index as data and the image of its type name
// on a database of that kind (`imageOf` gives the system image); the menu disabled when the
// dataset has no fields.
void FillFieldsMenu(const TQueryDataSet &dataSet, QMenu *menu, const QString &databaseKind,
                    const std::function<void(int)> &onClick,
                    const std::function<QPixmap(int)> &imageOf = {});

void SetControlEnabled(QWidget *control, bool enabled);
// Speed buttons, panels and images only: the hint padded; other controls keep theirs.
void PadControlHint(QWidget *control);
int GetTextWidth(const QString &text, const QFont &font);

// The picture of a string grid at its client size.
QImage StringGridToBitmap(QTableView *grid);
// Draws a picture on a page of `pageSize` at (x, y), page-high or page-wide as it fits.
void DrawPictureOnPage(QPainter &p, const QImage &picture, int x, int y, QSize pageSize);
// Prints the grid's picture on the printer's current page.
void PrintStringGrid(QTableView *grid, int x, int y, QPrinter &printer);

} // namespace vx::client
