#pragma once
// TMyStringGrid: the client's text grid. A table view over a TStringGridModel with a header
// that sorts on click and marks every sorted column with a triangle, fixed columns frozen at
// the left, an in-place editor that adapts to the cell (a 100-pixel list editor for multi-line
// cells, digits only in whole-number cells) and a "···" button on button cells.
#include "client/foundation/ucStringGridLook.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <functional>

class QToolButton;

namespace vx::client {

class TMyStringGrid;

// The header: cells drawn in the grid's look, a sort marker on every sorted column.
class TStringGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TStringGridHeader(TMyStringGrid *grid, QWidget *parent);

protected:
    void paintSection(QPainter *p, const QRect &rect, int section) const override;

private:
    TMyStringGrid *grid_;
};

class TMyStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TMyStringGrid(QWidget *parent = nullptr);
    ~TMyStringGrid() override;

    TStringGridModel &Model() { return model_; }
    const TStringGridModel &Model() const { return model_; }
    TKGridColumns &Columns() { return model_.Columns(); }

    // The current cell in visible-column and data-row numbers; -1 when there is none.
    int Col() const;
    // Raises "Column list is empty" without columns.
    void SetCol(int col);
    int Row() const;
    void SetRow(int row);
    int TopRow() const;
    // The selected data rows, first to last.
    QList<int> SelectedRows() const;
    void DeleteSelectedRows();
    int BinarySearch(const QString &text, TKGridSearchOptions options) const
    {
        return model_.BinarySearch(text, options, Row());
    }
    // Cell rectangle in the grid's coordinates, and the cell under a point (-1, -1 when none).
    QRect CellRect(int col, int row) const;
    QPoint MouseCoord(int x, int y) const;
    // The column of the current cell.
    TKGridColumn *ActiveColumn() const { return activeCol_; }
    QWidget *InplaceEditor() const { return editor_; }
    QToolButton *CellButton() const { return cellButton_; }
    QTableView *FrozenView() const { return frozen_; }

    // Look: colours and fonts; every change repaints.
    const TStringGridLook &Look() const { return look_; }
    void SetLook(const TStringGridLook &look);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);
    void SetFixedCols(int n) { model_.SetFixedCols(n); }
    // The platform grid's row-moving option: a row dragged by its fixed cell moves (off by default).
    bool RowMoving() const { return rowMoving_; }
    void SetRowMoving(bool on) { rowMoving_ = on; }

    // The cell's look as drawn (for the delegate, the header and tests).
    TKCellProperties CellProperties(TGridCellKind kind, int col, int row, bool selected) const;

    // Events.
    std::function<void(TMyStringGrid *, int col, int row, QString &value)> OnGetEditText;
    std::function<void(TMyStringGrid *, int col, int row, QString &value)> OnSetEditText;
    std::function<void(TMyStringGrid *, int col, int row, const QString &value)> OnCancelEdit;
    std::function<void(TMyStringGrid *, int col, int row, bool &canSelect)> OnSelectCell;
    std::function<void(TMyStringGrid *, TKGridColumn *oldCol, TKGridColumn *newCol)> OnActiveColChanged;
    std::function<void(TMyStringGrid *, int col, int row, TKCellProperties &props)> OnGetCellProps;
    std::function<void(TMyStringGrid *, QPainter &, int col, int row, const QRect &)> OnDrawCell;
    std::function<void(TMyStringGrid *, QPainter &, int col, const QRect &)> OnDrawHeader;
    std::function<void(TMyStringGrid *)> OnButtonClick;
    std::function<void(TMyStringGrid *, int x, int y)> OnContextPopup;
    std::function<void(TMyStringGrid *, int col)> OnHeaderClick;
    std::function<void(TMyStringGrid *)> OnSelChange;
    std::function<void(TMyStringGrid *, int fromIndex, int toIndex)> OnColumnMoved;
    // A row dragged from `fromIndex`; `toIndex` is where it went in, counted before it was taken
    // out (its new number when it moved up, the new number + 1 when it moved down).
    std::function<void(TMyStringGrid *, int fromIndex, int toIndex)> OnRowMoved;

protected:
    // The column of the current cell changed: repaints both and fires OnActiveColChanged.
    virtual void ActiveColChanged(TKGridColumn *oldCol, TKGridColumn *newCol);
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    using QTableView::edit;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TStringGridDelegate;
    void applyColumns();
    void headerClicked(int col);
    void columnDragged(int logical, int oldVisual, int newVisual);
    void userResized(int col, int newSize);
    void followActiveColumn();
    void updateCellButton();
    void clickCellButton();
    void updateFrozenGeometry();
    void cancelEdit(QWidget *editor);
    void startEditing();
    void moveTo(const QModelIndex &index);
    // The data row under a press in a fixed cell, or -1.
    int fixedCellRowAt(const QPoint &viewportPos) const;
    void dropDraggedRow(int toIndex);

    TStringGridModel model_;
    TStringGridLook look_;
    TKGridColumn *activeCol_ = nullptr;
    QTableView *frozen_ = nullptr;
    QToolButton *cellButton_ = nullptr;
    QPointer<QWidget> editor_;
    bool applyingWidths_ = false;
    bool reverting_ = false;
    bool rowMoving_ = false;
    int draggedRow_ = -1;
    QPoint resetCell_{-1, -1};
};

} // namespace vx::client
