#pragma once
// TMyDBGrid: the data grid of every client window that lists records. A table view over a
// TQueryDataSet with the client's look: gradient title and indicator cells, optional raised or
// lowered cell edges, a light frame around title cells, indicator glyphs from the grid's own
// list, and a mouse-down event that ignores clicks in the title row.
#include "GridDrawing.h"
#include "client/common/ucDataSetModel.h"
#include "client/common/ucGridServices.h"

#include <QTableView>
#include <functional>
#include <vector>

namespace vx::client {

class TMyDBGrid : public QTableView {
    Q_OBJECT
    // The gradient colours, by name for the saved window layouts.
    Q_PROPERTY(QColor TopColor READ TopColor WRITE SetTopColor)
    Q_PROPERTY(QColor BottomColor READ BottomColor WRITE SetBottomColor)
public:
    explicit TMyDBGrid(QWidget *parent = nullptr);
    // A grid built in code: title, indicator and fixed colours all #6F6F6F.
    static TMyDBGrid *CreateRunTime(QWidget *parent);
    ~TMyDBGrid() override;

    void SetDataSet(TQueryDataSet *dataSet);
    TQueryDataSet *DataSet() const { return model_.DataSet(); }

    // Look.
    TCellStyle Cellstyle() const { return cellStyle_; }
    void SetCellstyle(TCellStyle style) { cellStyle_ = style; }
    QColor TopColor() const { return topColor_; }
    void SetTopColor(const QColor &c);
    QColor BottomColor() const { return bottomColor_; }
    void SetBottomColor(const QColor &c);
    QColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(const QColor &c);
    bool XPHeader() const { return xpHeader_; }
    void SetXPHeader(bool on);
    QFont TitleFont() const { return titleFont_; }
    void SetTitleFont(const QFont &f);
    QColor TitleFontColor() const { return titleFontColor_; }
    void SetTitleFontColor(const QColor &c);
    // Glyphs for the indicator column: 0 browsing, 1 editing, 2 inserting, 3 selected, 4 selected
    // and current. The grid keeps its own copy.
    void SetIndicators(const QList<QPixmap> &glyphs) { indicators_ = glyphs; viewport()->update(); }
    const QList<QPixmap> &Indicators() const { return indicators_; }
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);
    int TitleRowHeight() const;
    void SetTitleRowHeight(int height);
    // Column and row lines; with both, fixed cells get raised inner edges.
    bool BothLines() const { return showGrid(); }
    // The grid row of the current record as last drawn in the indicator column (record row + 1).
    int SelRow() const { return selRow_; }

    // Columns, as the grid services see them (titles carry the sort marker).
    std::vector<TGridColumnInfo> Columns() const;
    void SetColumns(const std::vector<TGridColumnInfo> &columns);
    QString ColumnTitle(int column) const;
    void SetColumnTitle(int column, const QString &title);
    QString ColumnFieldName(int column) const;
    void SetColumnAlignment(int column, int alignment);
    int ColumnAlignment(int column) const;
    void SetTitleAlignment(int column, int alignment);
    int TitleAlignment(int column) const;
    // The column of the focused cell.
    int SelectedIndex() const;

    // Called for a mouse press below the title row (Y greater than 20), before the grid's own
    // handling, with the position in grid coordinates.
    std::function<void(TMyDBGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseDown;
    // Draws a data cell; the standard drawing (DrawDBGridCell) unless replaced.
    std::function<void(QPainter &, const QRect &, int row, int column, const TCellState &)> OnDrawColumnCell;
    // The standard data cell (the platform's own cell drawing, for handlers that add to it).
    void DefaultDrawColumnCell(QPainter &p, const QRect &rect, int row, int column, const TCellState &state);
    TCellState CellState(int row, int column, bool focused) const;

    // Grids share one scratch picture for their title cells: the first grid makes it, the last
    // destroyed frees it.
    static bool SharedBitmapExists();

    // For tests and the grid services: the widgets that take the title and the data clicks.
    QWidget *TitleRow() const;

signals:
    // A mouse press in the title row on a column (the grid's title handling).
    void TitleClick(int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class TGridTitleHeader;
    friend class TGridIndicatorHeader;
    QPixmap indicatorGlyph(int row) const;
    void followDataSet(int row);

    TDataSetModel model_;
    TCellStyle cellStyle_ = TCellStyle::None;
    QColor topColor_{0xBE, 0x3E, 0x0F};
    QColor bottomColor_{0xE4, 0xEB, 0xF3};
    QColor fixedColor_{0xE4, 0xEB, 0xF3};
    bool xpHeader_ = true;
    QFont titleFont_;
    QColor titleFontColor_ = Qt::white;
    QList<QPixmap> indicators_;
    QList<QString> titles_;
    QList<int> alignments_;
    QList<int> titleAlignments_;
    mutable int selRow_ = 0;
    bool syncing_ = false;
};

} // namespace vx::client
