/*
 * Builds a read-only table that looks like a string grid, with its titles in row 0 instead of a
 * header. The delegate paints that row as fixed cells, and the constructor makes its items
 * unselectable. Fill replaces the rows below and leaves the titles alone. The reading methods
 * count data rows from 0, so they shift by one against the table's own rows.
 */
#include "StringGridCells.h"

#include "client/common/widgets/GridDrawing.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace vx::client {

namespace {

// The client's string-grid cell, its text 4 pixels further left than the platform's.
class TStringGridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool fixed = index.row() == 0;
        const bool selected = !fixed && (option.state & QStyle::State_Selected);
        // Drawn 4 pixels to the left and clipped to the cell: the fill covers the cell, the
        // text starts at its edge.
        painter->save();
        // For a cell 60 wide at x 100, drawing starts at 96 and the clip hides the first 4 pixels,
        // keeping them off the neighbouring cell.
        painter->setClipRect(option.rect);
        DrawStringGridCell(*painter, option.rect.adjusted(-4, 0, 0, 0), index.data().toString(), fixed, selected);
        painter->restore();
    }
};

} // namespace

TTitledStringGrid::TTitledStringGrid(const QStringList &titles, const QList<int> &widths, int rows, int rowHeight,
                                     int titleHeight, QWidget *parent)
    : QTableWidget(rows, int(titles.size()), parent), minRows_(rows), titleHeight_(titleHeight)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setItemDelegate(new TStringGridCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    // The minimum must not exceed the smaller of the two heights, or the header would enlarge the
    // shorter rows.
    verticalHeader()->setMinimumSectionSize(titleHeight < rowHeight ? titleHeight : rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->resizeSection(0, titleHeight);
    for (int c = 0; c < titles.size(); ++c) {
        // A column without a given width gets 100 pixels.
        setColumnWidth(c, widths.value(c, 100));
        auto *title = new QTableWidgetItem(titles[c]);
        // Enabled but not selectable, so a click on a title selects nothing.
        title->setFlags(Qt::ItemIsEnabled);
        setItem(0, c, title);
    }
}

void TTitledStringGrid::Fill(const QList<QStringList> &columns)
{
    int items = 0;
    for (const QStringList &column : columns)
        items = qMax(items, int(column.size()));
    // One row is added for the titles. With minRows_ 10, 3 items keep 10 rows and 12 items make
    // 13; a later shorter list shrinks the grid back.
    setRowCount(qMax(minRows_, items + 1));
    for (int r = 1; r < rowCount(); ++r) {
        // value() gives an empty text past the end of a list, which blanks cells left from an
        // earlier fill. setItem deletes the item it replaces.
        for (int c = 0; c < columnCount(); ++c)
            setItem(r, c, new QTableWidgetItem(columns.value(c).value(r - 1)));
    }
}

void TTitledStringGrid::FitWidthToColumns()
{
    // Room for the scroll bar is reserved even when it is not showing.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < columnCount(); ++c)
        width += columnWidth(c);
    setFixedWidth(width);
}

QString TTitledStringGrid::CellText(int dataRow, int column) const
{
    const QTableWidgetItem *cell = item(dataRow + 1, column);
    // A cell that has no item reads as empty.
    return cell ? cell->text() : QString();
}

int TTitledStringGrid::SelectedDataRow() const
{
    const int row = currentRow();
    // The current row can remain set without being selected, so both are checked. Grid row 1 gives
    // 0.
    return row >= 1 && selectionModel()->isRowSelected(row, QModelIndex()) ? row - 1 : -1;
}

// Only column 0 counts, and a text of spaces is blank.
bool TTitledStringGrid::SelectedCellFilled() const
{
    const int row = SelectedDataRow();
    return row >= 0 && !CellText(row, 0).trimmed().isEmpty();
}

} // namespace vx::client
