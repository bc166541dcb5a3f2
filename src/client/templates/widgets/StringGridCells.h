#pragma once
// The two-column text grids of the template dialogs (variables, procedure parameters): a table
// whose first row is the fixed title row, drawn with the client's string-grid cells (text 4
// pixels further left), whole rows selected; row n + 1 shows item n.
#include <QStringList>
#include <QTableWidget>

namespace vx::client {

class TTitledStringGrid : public QTableWidget {
    Q_OBJECT
public:
    // `rows` counts the title row; `widths` per column; data rows `rowHeight` high, the title
    // row `titleHeight`.
    TTitledStringGrid(const QStringList &titles, const QList<int> &widths, int rows, int rowHeight, int titleHeight,
                      QWidget *parent = nullptr);

    // Shows the items from row 1 on (column per list), the rest empty; the rows grow to hold
    // more items than the grid has rows.
    void Fill(const QList<QStringList> &columns);
    // The text of a data cell (data row 0 is grid row 1).
    QString CellText(int dataRow, int column) const;
    // The selected data row; -1 on the title row or without a selection.
    int SelectedDataRow() const;
    // The selected row's first cell is not blank.
    bool SelectedCellFilled() const;

    int TitleHeight() const { return titleHeight_; }
    // Makes the grid as wide as its columns and the vertical scroll bar.
    void FitWidthToColumns();

private:
    int minRows_;
    int titleHeight_;
};

} // namespace vx::client
