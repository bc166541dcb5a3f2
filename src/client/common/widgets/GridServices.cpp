/*
 * Puts the widget-free grid rules to work on real widgets: each grid helper reads the column list
 * or data set of a TMyDBGrid, hands it to a rule function, and writes the outcome back to the
 * grid, combo or menu. Styling goes through one path that uses the row height as its mark of work
 * already done, so other helpers can end with ApplyGridStyle at little cost. Column helpers use
 * field indexes, which stay the same when the user drags columns about. Printing renders the grid
 * to an image first and then scales that image to the page.
 */
#include "GridServices.h"

#include "client/common/ucVisualLib.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QTableView>
#include <QToolButton>

namespace vx::client {

void ApplyGridStyle(TMyDBGrid *grid)
{
    ApplyGridStyleEx(grid, 20, 22);
}

void ApplyGridStyleEx(TMyDBGrid *grid, int rowHeight, int titleRowHeight)
{
    // The row height doubles as the "already styled" mark. A repeated call with the same height
    // therefore leaves alone the fonts and colours a window has set since.
    if (!grid || grid->DefaultRowHeight() == rowHeight)
        return;
    grid->SetFixedColor(palette::DarkGrey);
    grid->SetTitleFontColor(Qt::white);
    SetGridFonts(grid);
    grid->SetDefaultRowHeight(rowHeight);
    grid->SetTitleRowHeight(titleRowHeight);
}

void SetGridFonts(TMyDBGrid *grid)
{
    if (!grid || !grid->DataSet())
        return;
    grid->setFont(CellFont());
    QFont title = TitleFont();
    title.setBold(false);
    grid->SetTitleFont(title);
    grid->SetTitleFontColor(Qt::white);
}

void SetNumericDisplayFormats(TQueryDataSet &dataSet)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const QString format = NumericDisplayFormat(dataSet.FieldDef(i).DataType);
        // A type with no format of its own leaves the field's display format as it was.
        if (!format.isEmpty())
            dataSet.SetDisplayFormat(i, format);
    }
}

// `order` is both read and changed from one click to the next, so the caller must keep the same
// variable between clicks. The unnamed third parameter is ignored.
void SortGridByColumn(const QString &baseQuery, const QString &fieldName, const QString &, QString &outQuery,
                      int &outColumn, TMyDBGrid *grid, QString &order)
{
    std::vector<TGridColumnInfo> columns = grid->Columns();
    outQuery = SortQueryByColumn(baseQuery, fieldName, order, columns, outColumn);
    // Only the titles go back to the grid; widths and hidden columns are not touched by a sort.
    for (int i = 0; i < int(columns.size()); ++i)
        grid->SetColumnTitle(i, columns[size_t(i)].Title);
    QFont title = grid->TitleFont();
    title.setBold(false);
    grid->SetTitleFont(title);
}

// Works on a copy of the column list, so the grid changes only when SetColumns applies the result.
void FitGridColumnWidths(TMyDBGrid *grid, int width)
{
    std::vector<TGridColumnInfo> columns = grid->Columns();
    FitColumnWidths(columns, grid->width(), width);
    grid->SetColumns(columns);
}

void SetGridColumnWidthByType(TMyDBGrid *grid, int width, TFieldType type)
{
    // Pending events run first and may change the grid, so the data set is tested only after them.
    QApplication::processEvents();
    if (!grid->DataSet())
        return;
    for (int i = 0; i < grid->DataSet()->FieldCount(); ++i)
        if (!grid->isColumnHidden(i) && grid->DataSet()->FieldDef(i).DataType == type)
            grid->setColumnWidth(i, width);
    ApplyGridStyle(grid);
}

// With fields A, B, C shown as C, A, B, `shown` holds C, A, B and `fieldOf` holds 2, 0, 1. The
// entry for C then carries 2, the index SearchGridColumn needs to reach the right field.
int FillGridColumnsCombo(TMyDBGrid *grid, QComboBox *combo)
{
    combo->clear();
    // The columns in the order the grid shows them, which a window may have changed from the
    // order of the data set's fields; each entry keeps its field's index.
    const std::vector<TGridColumnInfo> columns = grid->Columns();
    const QHeaderView *header = grid->horizontalHeader();
    std::vector<TGridColumnInfo> shown;
    std::vector<int> fieldOf;
    for (int visual = 0; visual < int(columns.size()); ++visual) {
        // The header answers -1 for a position it does not have, for instance while it holds fewer
        // sections than the data set has fields.
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= int(columns.size()))
            continue;
        shown.push_back(columns[size_t(logical)]);
        fieldOf.push_back(logical);
    }
    int total = 185;
    for (const TSearchableColumn &c : SearchableColumns(shown, total))
        combo->addItem(c.Title, fieldOf[size_t(c.Column)]);
    // With no entries the index is -1, which SearchGridColumn takes as nothing to search.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    return total;
}

void SearchGridColumn(TMyDBGrid *grid, QComboBox *combo, const QString &text, bool whole,
                      const std::function<void(const QString &)> &inform)
{
    if (grid->DataSet() && combo->currentIndex() >= 0)
        SearchDataSetColumn(*grid->DataSet(), combo->currentData().toInt(), text, whole, inform);
    ApplyGridStyle(grid);
}

void FillFieldsMenu(const TQueryDataSet &dataSet, QMenu *menu, const QString &databaseKind,
                    const std::function<void(int)> &onClick, const std::function<QPixmap(int)> &imageOf)
{
    // Clearing also deletes the menu's own old actions and with them their connections, so
    // refilling does not make one click call twice.
    menu->clear();
    if (dataSet.FieldCount() == 0) {
        menu->setEnabled(false);
        return;
    }
    menu->setEnabled(true);
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TFieldDef &field = dataSet.FieldDef(i);
        const int image = FieldTypeImageIndex(FieldTypeToTypeName(field.DataType, databaseKind, field.Size), field.Size);
        QAction *a = menu->addAction(field.Name);
        a->setData(i);
        if (imageOf)
            a->setIcon(QIcon(imageOf(image)));
        // The callback and the index are captured by value, because the menu outlives this call.
        if (onClick)
            QObject::connect(a, &QAction::triggered, menu, [onClick, i] { onClick(i); });
    }
}

void SetControlEnabled(QWidget *control, bool enabled)
{
    control->setEnabled(enabled);
    QPalette pal = control->palette();
    // Setting a role without a colour group covers the disabled group too, so a disabled control
    // keeps its white background.
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    control->setPalette(pal);
}

void PadControlHint(QWidget *control)
{
    // A QLabel is itself a QFrame, so it is singled out first; otherwise plain text labels would
    // count as panels.
    auto *label = qobject_cast<QLabel *>(control);
    const bool image = label && !label->pixmap().isNull();
    // Grids, lists and editors are frames too, but not panels.
    const bool panel = !label && qobject_cast<QFrame *>(control) && !qobject_cast<QAbstractScrollArea *>(control);
    if (qobject_cast<QToolButton *>(control) || panel || image)
        control->setToolTip(PaddedHint(control->toolTip()));
}

int GetTextWidth(const QString &text, const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// Renders the grid as it stands on screen, headers included; rows scrolled out of view are not in
// the picture.
QImage StringGridToBitmap(QTableView *grid)
{
    QImage picture(grid->size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    grid->render(&picture);
    return picture;
}

void DrawPictureOnPage(QPainter &p, const QImage &picture, int x, int y, QSize pageSize)
{
    const QSize fitted = FitPictureToPage(picture.size(), pageSize);
    if (!fitted.isEmpty())
        p.drawImage(QRect(QPoint(x, y), fitted), picture);
}

void PrintStringGrid(QTableView *grid, int x, int y, QPrinter &printer)
{
    const QImage picture = StringGridToBitmap(grid);
    QPainter p(&printer);
    // The printable area is asked for in pixels at the printer's resolution, the unit the painter
    // draws in: 8 by 10 inches at 300 dpi gives 2400 by 3000.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    DrawPictureOnPage(p, picture, x, y, page.size());
}

} // namespace vx::client
