/*
 * Shows and edits the model's strings in a table view, with a second view, frozen_, laid over the
 * left edge to keep the fixed columns in sight. Both views share one model and one selection, and
 * signals connected in the constructor keep their widths and scrolling in step. A move of the
 * current cell passes through currentChanged, which steers it off fixed columns, lets OnSelectCell
 * refuse it and then brings activeCol_ up to date. Two flags stop echoes: reverting_ while the
 * code itself puts the current cell somewhere, applyingWidths_ while it sets widths.
 */
#include "MyStringGrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <utility>

namespace vx::client {

namespace {

const QColor kGridLine{0xA0, 0xA0, 0xA0};
const QColor kMarkerFill{0xC0, 0xC0, 0xC0};  // silver
constexpr int kListEditorHeight = 100;

// Fills the cell and draws its text vertically centred, 3 pixels in from the side it is
// aligned to.
void drawCellText(QPainter &p, const QRect &rect, const QString &text, const TKCellProperties &props)
{
    p.fillRect(rect, props.Background);
    p.setFont(props.Font.Font);
    p.setPen(props.Font.Color);
    const QRect inner = rect.adjusted(3, 0, -3, 0);
    // The mask drops any vertical flag, which would clash with the centring below; a column
    // without a horizontal flag is drawn from the left.
    const Qt::Alignment h = props.Alignment & Qt::AlignHorizontal_Mask;
    p.drawText(inner, int((h ? h : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine), text);
}

// The sort marker against the right edge of a header cell: the background behind it and a
// silver triangle outlined in black, pointing up for ascending and down for descending.
void drawSortMarker(QPainter &p, const QRect &rect, TColumnSorting order, const QColor &background)
{
    // One past the last pixel, unlike QRect::right(). For a cell at x 100 and 64 wide this is 164:
    // the background covers 141 to 162 and the triangle spans 144 to 152.
    const int right = rect.x() + rect.width();
    p.fillRect(QRect(QPoint(right - 23, rect.top() + 2), QPoint(right - 2, rect.bottom() - 2)), background);
    const int left = right - 20, top = rect.top();
    QPolygon triangle;
    if (order == TColumnSorting::csAsc)
        triangle << QPoint(left, top + 10) << QPoint(left + 8, top + 10) << QPoint(left + 4, top + 5);
    else
        triangle << QPoint(left, top + 5) << QPoint(left + 8, top + 5) << QPoint(left + 4, top + 10);
    p.setPen(Qt::black);
    p.setBrush(kMarkerFill);
    p.drawPolygon(triangle);
    p.setBrush(Qt::NoBrush);
}

} // namespace

// Draws the cells in the grid's look and gives the editor that fits the cell.
class TStringGridDelegate : public QStyledItemDelegate {
public:
    explicit TStringGridDelegate(TMyStringGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int col = index.column(), row = index.row();
        const TStringGridModel &m = grid_->Model();
        const TGridCellKind kind =
            m.IsFixedColumn(m.VisibleColumn(col)) ? TGridCellKind::Fixed : TGridCellKind::Data;
        // Drawn as selected: in the selection and not the focused cell (so the current cell too
        // while the grid has no focus), or either with the option to draw the focused cell so.
        const bool inSelection = option.state & QStyle::State_Selected;
        const bool focused = option.state & QStyle::State_HasFocus;
        const bool selected = grid_->look_.DrawFocusSelected ? inSelection || focused : inSelection && !focused;
        TKCellProperties props = grid_->CellProperties(kind, col, row, selected);
        // Called before anything is drawn, so what the handler changes in the properties shows in
        // the fill, the text and the focus frame.
        if (grid_->OnGetCellProps)
            grid_->OnGetCellProps(grid_, col, row, props);
        p->save();
        drawCellText(*p, option.rect, index.data(Qt::DisplayRole).toString(), props);
        if ((option.state & QStyle::State_HasFocus) && !grid_->look_.RowSelect) {
            // The focused cell's dotted frame.
            p->setPen(QPen(props.Font.Color, 1, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            // A one pixel pen draws a rectangle's right and bottom edges one pixel outside it,
            // hence the shrinking.
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        p->restore();
        // Runs after restore, so the handler paints over the finished cell with the painter as the
        // view handed it over.
        if (grid_->OnDrawCell)
            grid_->OnDrawCell(grid_, *p, col, row, option.rect);
    }

    // Builds a memo for a cell with voList and a single line otherwise. Both report selection
    // changes through selectionLengthIs, and the view later passes the editor to setEditorData and
    // updateEditorGeometry.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const unsigned options = index.data(TStringGridModel::OptionsRole).toUInt();
        const bool list = options & voList;
        QWidget *editor;
        if (list) {
            auto *memo = new QPlainTextEdit(parent);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setFrameShape(QFrame::StyledPanel);
            QObject::connect(memo, &QPlainTextEdit::selectionChanged, grid_, [this, memo] {
                selectionLengthIs(memo->textCursor().selectedText().size());
            });
            editor = memo;
        } else {
            auto *line = new QLineEdit(parent);
            line->setFrame(false);
            line->setTextMargins(2, 1, 2, 0);
            QObject::connect(line, &QLineEdit::selectionChanged, grid_,
                             [this, line] { selectionLengthIs(line->selectedText().size()); });
            editor = line;
        }
        // The event filter gets only the editor, not the cell's index, so what it must know about
        // the cell is stored on the editor as properties.
        editor->setProperty("vxList", list);
        editor->setProperty("vxInteger",
                            index.data(TStringGridModel::TypeRole).toInt() == int(TValueType::vtInteger));
        editor->setFont(grid_->Model().VisibleColumn(index.column())->Font().Font);
        grid_->editor_ = editor;
        // The length left by the previous editor must not count for this one, or an equal first
        // selection would go unreported.
        selLength_ = 0;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QString value = index.data(Qt::EditRole).toString();
        if (grid_->OnGetEditText)
            grid_->OnGetEditText(grid_, index.column(), index.row(), value);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
            memo->setPlainText(value);
            // Selecting everything lets the first key typed replace the old text. For a text that
            // isn't empty it also changes the selection length, so OnSelChange fires as the editor
            // opens.
            memo->selectAll();
        } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setText(value);
            line->selectAll();
        }
    }

    // Stores the editor's text. The memo separates lines with a bare line feed while the model
    // gets CR LF, so two lines "a" and "b" are stored as "a\r\nb". OnSetEditText runs before
    // setData, when the model still holds the old value.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        QString value;
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            value = memo->toPlainText().replace(u'\n', QLatin1String("\r\n"));
        else if (auto *line = qobject_cast<QLineEdit *>(editor))
            value = line->text();
        if (grid_->OnSetEditText && grid_->Model().RowCount() > 0)
            grid_->OnSetEditText(grid_, index.column(), index.row(), value);
        model->setData(index, value, Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        QRect r = option.rect;
        if (editor->property("vxList").toBool()) {
            // The extra height is also the distance to move up, which keeps the editor's bottom on
            // the cell's bottom. A cell at y 280, 18 high, in a viewport of 300 has a growth of
            // 82: the editor moves to 198 and ends at 298, as the cell does.
            const int growth = kListEditorHeight - r.height();
            r.setHeight(kListEditorHeight);
            // Moved up when it would pass the bottom, but never above the top where its
            // first lines would be cut off.
            if (r.y() + r.height() > grid_->viewport()->height())
                r.moveTop(std::max(0, r.y() - growth));
        }
        editor->setGeometry(r);
    }

protected:
    // Sees the editor's keys before the editor does; returning true swallows a key. Escape is
    // handled first, so it cancels in whole number cells as well, and keys not dealt with here go
    // on to the base delegate.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (!editor || event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(object, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (key->key() == Qt::Key_Escape && !ctrl) {
            cancel(editor);
            return true;
        }
        if (editor->property("vxInteger").toBool() && !acceptedByWholeNumber(*key)) {
            QApplication::beep();
            return true;
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (editor->property("vxList").toBool() && enter) {
            if (!ctrl)
                return false;  // a line break in the list editor
            // The text must be committed before the editor is closed, because closing gives the
            // editor up.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // Digits, backspace, carriage return, line feed and Escape; keys that type nothing (the
    // cursor keys, Delete) are not characters and pass, and so do Tab and Shift+Tab, which move
    // to another cell.
    static bool acceptedByWholeNumber(const QKeyEvent &key)
    {
        if (key.key() == Qt::Key_Delete || key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab ||
            key.text().isEmpty())
            return true;
        // Only the first character is tested, and signs and decimal separators are refused with
        // the rest.
        const QChar c = key.text().front();
        return (c >= u'0' && c <= u'9') || c == u'\b' || c == u'\r' || c == u'\n' || c == u'\x1b';
    }

    // Escape: the editor closes without storing its text and OnCancelEdit gets the cell's value.
    void cancel(QWidget *editor)
    {
        const QModelIndex index = grid_->currentIndex();
        const QString value = index.data(Qt::EditRole).toString();
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        if (grid_->OnCancelEdit)
            grid_->OnCancelEdit(grid_, index.column(), index.row(), value);
    }

    // Reports a change of length only: going from three selected characters to three others stays
    // silent, going from three to four calls OnSelChange.
    void selectionLengthIs(qsizetype length) const
    {
        if (length == selLength_)
            return;
        selLength_ = length;
        if (grid_->OnSelChange)
            grid_->OnSelChange(grid_);
    }

    TMyStringGrid *grid_;
    // Mutable because createEditor, which resets it, is const.
    mutable qsizetype selLength_ = 0;
};

// ---- header ----

TStringGridHeader::TStringGridHeader(TMyStringGrid *grid, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), grid_(grid)
{
    // A header made by hand is not clickable by default, and sectionClicked, on which sorting
    // depends, would not be emitted.
    setSectionsClickable(true);
    setHighlightSections(false);
    setMinimumSectionSize(1);
    setDefaultSectionSize(64);
}

void TStringGridHeader::paintSection(QPainter *p, const QRect &rect, int section) const
{
    // VisibleColumn raises on a wrong index, so a section beyond the model's columns is left
    // unpainted.
    if (!rect.isValid() || section >= grid_->Model().columnCount())
        return;
    const TKGridColumn *column = grid_->Model().VisibleColumn(section);
    // Row -1 stands for the header, so it never counts as the current row; see CellProperties.
    const TKCellProperties props = grid_->CellProperties(TGridCellKind::Header, section, -1, false);
    p->save();
    drawCellText(*p, rect, column->Caption(), props);
    p->setPen(kGridLine);
    p->drawLine(rect.topRight(), rect.bottomRight());
    p->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (column->SortOrder() != TColumnSorting::csNone)
        drawSortMarker(*p, rect, column->SortOrder(), props.Background);
    p->restore();
    if (grid_->OnDrawHeader)
        grid_->OnDrawHeader(grid_, *p, section, rect);
}

// ---- grid ----

TMyStringGrid::TMyStringGrid(QWidget *parent) : QTableView(parent)
{
    auto *header = new TStringGridHeader(this, this);
    header->setSectionsMovable(true);
    setHorizontalHeader(header);
    // A header press sorts; it does not select the column.
    disconnect(header, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(header, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    verticalHeader()->hide();
    // Fixed keeps the user from resizing rows; their height comes from SetDefaultRowHeight alone.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setItemDelegate(new TStringGridDelegate(this));
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setHorizontalScrollMode(ScrollPerPixel);
    setGridStyle(Qt::SolidLine);

    connect(header, &QHeaderView::sectionClicked, this, &TMyStringGrid::headerClicked);
    connect(header, &QHeaderView::sectionMoved, this, &TMyStringGrid::columnDragged);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int col, int, int size) { userResized(col, size); });
    connect(&model_, &TStringGridModel::ColumnsRebuilt, this, &TMyStringGrid::applyColumns);
    connect(&model_, &TStringGridModel::ColumnLookChanged, this, [this](int col) {
        // The old value is put back rather than false, so a change announced in the middle of
        // another width update does not lift that update's guard.
        const bool applying = applyingWidths_;
        applyingWidths_ = true;
        setColumnWidth(col, model_.VisibleColumn(col)->Width());
        frozen_->setColumnWidth(col, model_.VisibleColumn(col)->Width());
        applyingWidths_ = applying;
        updateFrozenGeometry();
        viewport()->update();
        horizontalHeader()->viewport()->update();
    });
    // A rebuild resets the model: the current cell keeps its place.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { resetCell_ = QPoint(currentIndex().column(), currentIndex().row()); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        // The place is restored only if its row still exists, while the column is brought into
        // range: a cell in column 5 of a model that now has 4 columns goes to column 3.
        if (resetCell_.y() >= 0 && resetCell_.y() < model_.RowCount() && model_.columnCount() > 0)
            moveTo(model_.index(resetCell_.y(), std::min(resetCell_.x(), model_.columnCount() - 1)));
    });
    // Rows added to an empty grid: the current cell comes back in the active column.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] {
        // The outer maximum turns the -1 of an active column that is no longer visible into column
        // 0.
        if (!currentIndex().isValid() && model_.columnCount() > 0)
            moveTo(model_.index(0, std::max(0, activeCol_ ? model_.VisibleColumns().IndexOf(activeCol_) : 0)));
    });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &TMyStringGrid::updateCellButton);
    connect(&model_, &QAbstractItemModel::dataChanged, this, &TMyStringGrid::updateCellButton);

    // A child of the viewport, so the rectangles visualRect returns can be used for its position
    // as they are.
    cellButton_ = new QToolButton(viewport());
    cellButton_->setText(QStringLiteral("\u00B7\u00B7\u00B7"));
    cellButton_->setFont(QFont(QStringLiteral("Arial"), 10));
    cellButton_->setAutoRaise(true);
    // Without focus of its own, a click on the button leaves the keyboard with the grid.
    cellButton_->setFocusPolicy(Qt::NoFocus);
    cellButton_->hide();
    connect(cellButton_, &QToolButton::clicked, this, &TMyStringGrid::clickCellButton);

    // Fixed columns: a second view over the same model and selection, laid over the left edge.
    frozen_ = new QTableView(this);
    auto *frozenHeader = new TStringGridHeader(this, frozen_);
    frozen_->setHorizontalHeader(frozenHeader);
    disconnect(frozenHeader, SIGNAL(sectionPressed(int)), frozen_, SLOT(selectColumn(int)));
    frozen_->setModel(&model_);
    // Must follow setModel, which gives the view a new selection model of its own. Sharing the
    // grid's makes the current cell and the selection show alike in both views.
    frozen_->setSelectionModel(selectionModel());
    // Its own delegate: a delegate's editor signals go to every view it serves.
    frozen_->setItemDelegate(new TStringGridDelegate(this));
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setEditTriggers(NoEditTriggers);
    // Clicks on fixed data cells reach the grid beneath, which keeps the row.
    frozen_->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    frozen_->hide();
    connect(frozenHeader, &QHeaderView::sectionClicked, this, &TMyStringGrid::headerClicked);
    connect(frozenHeader, &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        // A resize in the overlay's header is passed to the grid's own column, whose signal then
        // reaches userResized. The guard stops widths that the grid has just given to the overlay
        // from coming back.
        if (!applyingWidths_)
            setColumnWidth(col, size);
    });
    // The two connections do not chase each other, since a scroll bar emits valueChanged only when
    // its value really changes.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // These two calls come last because they use frozen_ and cellButton_, which must exist by
    // then.
    SetDefaultRowHeight(18);
    applyColumns();
}

TMyStringGrid::~TMyStringGrid() = default;

// Without rows there is no current cell, so the column is remembered in activeCol_ and found again
// by its position among the visible columns; -1 means there is none.
int TMyStringGrid::Col() const
{
    if (currentIndex().isValid())
        return currentIndex().column();
    return activeCol_ ? model_.VisibleColumns().IndexOf(activeCol_) : -1;
}

void TMyStringGrid::SetCol(int col)
{
    if (model_.columnCount() == 0)
        throw EKGridError(QStringLiteral("Column list is empty"));
    model_.VisibleColumn(col);  // raises on a wrong index
    // With rows the current cell moves and currentChanged updates activeCol_. Without rows no cell
    // can be current, so the active column is switched and reported here directly.
    if (model_.RowCount() > 0)
        moveTo(model_.index(std::max(Row(), 0), col));
    else if (TKGridColumn *c = model_.VisibleColumn(col); c != activeCol_) {
        TKGridColumn *old = activeCol_;
        activeCol_ = c;
        ActiveColChanged(old, c);
    }
}

int TMyStringGrid::Row() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TMyStringGrid::SetRow(int row)
{
    if (row < 0 || row >= model_.RowCount())
        throw EKGridError(QStringLiteral("Wrong row index"));
    // With no column known the move aims at column 0; if that one is fixed, currentChanged sends
    // it on to the first column that is not.
    moveTo(model_.index(row, std::max(Col(), 0)));
}

void TMyStringGrid::moveTo(const QModelIndex &index)
{
    // A current cell set in code is the whole selection, as after a plain click.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

int TMyStringGrid::TopRow() const
{
    // rowAt gives -1 where it finds no row, which is read as row 0; the result -1 is kept for an
    // empty grid.
    return model_.RowCount() == 0 ? -1 : std::max(rowAt(0), 0);
}

// Gives each row once, in ascending order, whatever order the selection model lists its cells in.
// DeleteSelectedRows relies on that order.
QList<int> TMyStringGrid::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows << i.row();
    if (rows.isEmpty() && Row() >= 0)
        rows << Row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TMyStringGrid::DeleteSelectedRows()
{
    // The selection mode is contiguous, so the first and last row describe the whole block: rows
    // 3, 4 and 5 are deleted with the pair 3 and 5. With nothing selected this is the current row,
    // and with no current row nothing happens.
    const QList<int> rows = SelectedRows();
    cellButton_->hide();
    if (!rows.isEmpty())
        model_.DeleteRows(rows.front(), rows.back());
}

// Takes the cell's rectangle from the viewport's coordinates to the widget's own, the ones
// MouseCoord expects. A cell that has no rectangle gives an empty one.
QRect TMyStringGrid::CellRect(int col, int row) const
{
    const QRect r = visualRect(model_.index(row, col));
    return r.isValid() ? QRect(viewport()->mapTo(this, r.topLeft()), r.size()) : QRect();
}

// Returns the column in x and the row in y, or -1 in both where there is no cell.
QPoint TMyStringGrid::MouseCoord(int x, int y) const
{
    const QModelIndex i = indexAt(viewport()->mapFrom(this, QPoint(x, y)));
    return i.isValid() ? QPoint(i.column(), i.row()) : QPoint(-1, -1);
}

void TMyStringGrid::SetLook(const TStringGridLook &look)
{
    look_ = look;
    // The grid, the overlay and their two headers paint separately, so each needs its own update.
    viewport()->update();
    horizontalHeader()->viewport()->update();
    frozen_->viewport()->update();
    frozen_->horizontalHeader()->viewport()->update();
}

int TMyStringGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TMyStringGrid::SetDefaultRowHeight(int height)
{
    // The minimum is lowered first so that the style's minimum can't hold back a small height.
    // Both views must get the same height, or the overlay's rows would drift away from those
    // beneath.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
    frozen_->verticalHeader()->setMinimumSectionSize(1);
    frozen_->verticalHeader()->setDefaultSectionSize(height);
    frozen_->horizontalHeader()->setFixedHeight(height);
    updateCellButton();
}

TKCellProperties TMyStringGrid::CellProperties(TGridCellKind kind, int col, int row, bool selected) const
{
    const TKGridColumn *column = model_.VisibleColumn(col);
    TGridCellState state;
    // The test for row >= 0 matters: with no current cell Row() is -1, and the header, asked for
    // as row -1, would otherwise pass for the current row.
    state.CurrentRow = row >= 0 && row == Row();
    state.CurrentCol = col == Col();
    state.Selected = selected;
    const QColor canvasBrush = kind == TGridCellKind::Data ? look_.Color : look_.FixedColor;
    return ResolveCellLook(look_, *column, kind, state, canvasBrush, model_.Font().Color);
}

void TMyStringGrid::ActiveColChanged(TKGridColumn *oldCol, TKGridColumn *newCol)
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
    if (OnActiveColChanged)
        OnActiveColChanged(this, oldCol, newCol);
}

void TMyStringGrid::followActiveColumn()
{
    if (reverting_)
        return;
    // The column is chosen in this order: that of the current cell, the active one if it is still
    // visible, then the first column that is not fixed. With 2 fixed columns out of 4 the last
    // rule gives index 2; the minimum keeps the index valid.
    TKGridColumn *now = nullptr;
    if (const int col = currentIndex().isValid() ? currentIndex().column() : -1; col >= 0)
        now = model_.VisibleColumn(col);
    else if (model_.VisibleColumns().IndexOf(activeCol_) >= 0)
        now = activeCol_;
    else if (model_.columnCount() > 0)
        now = model_.VisibleColumn(std::min(model_.EffectiveFixedCols(), model_.columnCount() - 1));
    // Columns are compared as objects, not by index, so a column that merely changed its place
    // raises no event.
    if (now == activeCol_)
        return;
    // A column destroyed meanwhile is no longer reported as the old one.
    TKGridColumn *old = nullptr;
    // Only addresses are compared; activeCol_ must not be followed here, since its column may be
    // gone.
    for (int i = 0; i < model_.Columns().Count(); ++i)
        if (model_.Columns().GetColumn(i) == activeCol_)
            old = activeCol_;
    // Set before the notification, so a handler that asks for the active column gets the new one.
    activeCol_ = now;
    ActiveColChanged(old, now);
}

void TMyStringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The setCurrentIndex calls below come back into this method. With reverting_ set, the inner
    // call only informs the base class, which ends the recursion. An invalid cell, as when the
    // last row goes, has nothing to ask about either.
    if (reverting_ || !current.isValid()) {
        QTableView::currentChanged(current, previous);
        return;
    }
    const int fixed = model_.EffectiveFixedCols();
    if (current.column() < fixed) {
        // Fixed cells are never current: the row's first other cell is.
        reverting_ = true;
        // With 2 fixed columns, a move to column 0 of row 4 ends in column 2 of row 4.
        selectionModel()->setCurrentIndex(model_.index(current.row(), fixed), QItemSelectionModel::ClearAndSelect);
        reverting_ = false;
    } else {
        // Starts as true, so a move is allowed when there is no handler or the handler leaves the
        // flag alone.
        bool canSelect = true;
        if (OnSelectCell)
            OnSelectCell(this, current.column(), current.row(), canSelect);
        if (!canSelect) {
            reverting_ = true;
            selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
            reverting_ = false;
            return;
        }
        QTableView::currentChanged(current, previous);
    }
    viewport()->update();
    frozen_->viewport()->update();
    updateCellButton();
    followActiveColumn();
}

QModelIndex TMyStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    const int fixed = model_.EffectiveFixedCols();
    // With 2 fixed columns, Left from column 2 would lead to column 1; it is held at column 2.
    if (next.isValid() && next.column() < fixed)
        next = model_.index(next.row(), fixed);
    // Keep the new current cell out from under the fixed columns.
    const int frozenWidth = frozen_->isVisible() ? frozen_->width() : 0;
    // Scrolling is per pixel, so the overlap is the distance to scroll: with an overlay 120 wide
    // and a cell starting at 90, the bar goes back by 30 and the cell then starts at 120.
    if (next.isValid() && frozenWidth > 0 && visualRect(next).left() < frozenWidth)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + visualRect(next).left() - frozenWidth);
    return next;
}

bool TMyStringGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The view itself calls this with CurrentChanged when the current cell moves. Neither of the
    // two exempted triggers is among the edit triggers set in the constructor, so they open no new
    // editor and CanEdit need not be asked.
    if (trigger != NoEditTriggers && trigger != CurrentChanged && !model_.CanEdit(index.column(), index.row()))
        return false;
    // Fixed cells are never current, so never edited; an editor there would lie under the overlay.
    if (index.column() < model_.EffectiveFixedCols())
        return false;
    return QTableView::edit(index, trigger, event);
}

void TMyStringGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Forgotten before the base class closes it, so code that runs during the closing does not
    // find an editor on its way out.
    editor_ = nullptr;
    QTableView::closeEditor(editor, hint);
}

void TMyStringGrid::startEditing()
{
    // Calls the base class's edit directly and so passes by the checks of the override; CanEdit is
    // therefore asked here.
    if (currentIndex().isValid() && model_.CanEdit(Col(), Row()))
        QTableView::edit(currentIndex(), EditKeyPressed, nullptr);
}

void TMyStringGrid::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // While an editor is open, Enter is left to the view's usual handling, and without a current
    // row there is no cell to act on.
    if (!enter || state() == EditingState || Row() < 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    const int col = Col(), row = Row();
    // Ctrl+Enter makes the cell a list cell, then goes on as Enter.
    if ((event->modifiers() & Qt::ControlModifier) && !model_.IsButtonCell(col, row))
        model_.SetCellOptions(col, row, model_.GetCellOptions(col, row) | voList);
    // Tested after the Ctrl step because that step may have changed the cell's options. A button
    // cell is clicked, another cell opens its editor, and a read-only one does nothing.
    if (model_.IsButtonCell(col, row))
        clickCellButton();
    else if (!(model_.GetCellOptions(col, row) & voReadOnly))
        startEditing();
    // Accepted even when nothing was done, or Enter would go on to the parent widget and could
    // press a dialog's default button.
    event->accept();
}

int TMyStringGrid::fixedCellRowAt(const QPoint &viewportPos) const
{
    // The overlay begins at the viewport's left edge, so a position left of its width lies on a
    // fixed cell. Below the last row rowAt gives -1 as well, meaning that there is no row to pick
    // up.
    if (model_.EffectiveFixedCols() == 0 || !frozen_->isVisible() || viewportPos.x() >= frozen_->width())
        return -1;
    return rowAt(viewportPos.y());
}

void TMyStringGrid::mousePressEvent(QMouseEvent *event)
{
    // With row moving on, a press in a fixed cell picks its row up instead of selecting.
    if (rowMoving_ && event->button() == Qt::LeftButton) {
        // When this gives -1, the press goes on below as an ordinary one.
        draggedRow_ = fixedCellRowAt(event->position().toPoint());
        if (draggedRow_ >= 0) {
            viewport()->setCursor(Qt::SizeVerCursor);
            event->accept();
            return;
        }
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    // A press on the read-only cell that is already current is swallowed, so the base class
    // neither alters the selection nor begins to drag one out.
    if (at.isValid() && at == currentIndex() && (model_.GetCellOptions(at.column(), at.row()) & voReadOnly)) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void TMyStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (draggedRow_ < 0) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    // Rows above or below the visible ones come into view while the row is dragged there.
    const int y = event->position().toPoint().y();
    // Each move event scrolls by one step, so scrolling goes on only as long as the mouse keeps
    // moving.
    if (y < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (y >= viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    event->accept();
}

void TMyStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (draggedRow_ < 0 || event->button() != Qt::LeftButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    const int y = event->position().toPoint().y();
    // The position is brought into the viewport first. With a height of 200, a release at y -20
    // counts as 0 and takes the top row, one at 250 counts as 199. The inner maximum keeps the
    // upper bound from falling below the lower one, which clamp does not allow.
    int to = rowAt(std::clamp(y, 0, std::max(0, viewport()->height() - 1)));
    if (to < 0)  // below the last row
        to = model_.RowCount() - 1;
    viewport()->unsetCursor();
    event->accept();
    dropDraggedRow(to);
}

void TMyStringGrid::dropDraggedRow(int toIndex)
{
    // The drag is ended before anything else, so neither an early return nor a handler finds it
    // still going on.
    const int from = std::exchange(draggedRow_, -1);
    if (from == toIndex || from >= model_.RowCount())
        return;
    // The current cell stays on the row it was on.
    const int current = Row(), col = Col();
    model_.MoveRow(from, toIndex);
    if (current >= 0) {
        // Rows between the two places shift by one. When row 2 goes to 5, a current row 4 becomes
        // 3 and a current row 2 becomes 5; when row 5 goes to 2, a current row 3 becomes 4. Rows
        // outside the range keep their number.
        int now = current;
        if (current == from)
            now = toIndex;
        else if (from < current && current <= toIndex)
            --now;
        else if (toIndex <= current && current < from)
            ++now;
        if (now != current)
            moveTo(model_.index(now, col));
    }
    // The handler gets the target as an insertion point counted before the move: from 2 to 5 it is
    // told 6, from 5 to 2 it is told 2.
    if (OnRowMoved)
        OnRowMoved(this, from, toIndex < from ? toIndex : toIndex + 1);
    viewport()->update();
    frozen_->viewport()->update();
}

void TMyStringGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (OnContextPopup) {
        // The mouse in the grid's own coordinates, as CellRect and MouseCoord use them.
        QPoint at = viewport()->mapTo(this, event->pos());
        if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid())
            at = viewport()->mapToGlobal(visualRect(currentIndex()).topLeft());
        OnContextPopup(this, at.x(), at.y());
    }
    QTableView::contextMenuEvent(event);
}

void TMyStringGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The overlay is in no layout, so its height has to be fitted to the new viewport by hand.
    updateFrozenGeometry();
    updateCellButton();
}

void TMyStringGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The button is placed from the cell's position in the viewport, so it is worked out anew
    // after scrolling.
    updateCellButton();
}

// Brings both views in line with the model's visible columns, after a rebuild and once at
// construction. The overlay holds all columns and hides those that are not fixed, so column
// numbers are the same in both views.
void TMyStringGrid::applyColumns()
{
    // Setting a width makes the header emit sectionResized; without the guard userResized would
    // write it back into the column.
    applyingWidths_ = true;
    const int fixed = model_.EffectiveFixedCols();
    for (int i = 0; i < model_.columnCount(); ++i) {
        const int w = model_.VisibleColumn(i)->Width();
        setColumnWidth(i, w);
        frozen_->setColumnWidth(i, w);
        frozen_->setColumnHidden(i, i >= fixed);
    }
    applyingWidths_ = false;
    // Comes after the loop because the overlay's width is the sum of the widths just set.
    updateFrozenGeometry();
    followActiveColumn();
    updateCellButton();
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void TMyStringGrid::userResized(int col, int newSize)
{
    // Only a resize by the user goes further. Its width is stored in the column, from where
    // applyColumns takes it again after a rebuild.
    if (applyingWidths_ || col >= model_.columnCount())
        return;
    applyingWidths_ = true;
    model_.VisibleColumn(col)->SetWidth(newSize);
    if (col < model_.EffectiveFixedCols())
        frozen_->setColumnWidth(col, newSize);
    applyingWidths_ = false;
    updateFrozenGeometry();
    updateCellButton();
}

void TMyStringGrid::headerClicked(int col)
{
    if (col < 0 || col >= model_.columnCount())
        return;
    // The order is toggled before the handler is called, so OnHeaderClick already sees the new
    // one.
    model_.ToggleSortOrder(col);
    if (OnHeaderClick)
        OnHeaderClick(this, col);
    horizontalHeader()->viewport()->update();
    frozen_->horizontalHeader()->viewport()->update();
    // The last, partly hidden column scrolls into view.
    const int hidden = columnViewportPosition(col) + columnWidth(col) - viewport()->width();
    // A last column that starts at 250 and is 100 wide in a viewport of 300 hides 50 pixels, and
    // the bar moves on by those 50.
    if (col == model_.columnCount() - 1 && hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + hidden);
}

void TMyStringGrid::columnDragged(int, int oldVisual, int newVisual)
{
    // The model moves the column; the header's own mapping goes back to identity.
    auto *header = horizontalHeader();
    // Moving the section back would emit sectionMoved again and re-enter this method.
    const QSignalBlocker block(header);
    header->moveSection(newVisual, oldVisual);
    // The current cell goes with its column: it is put back on it without asking anew.
    TKGridColumn *active = activeCol_;
    const int row = Row();
    // Keeps currentChanged from calling OnSelectCell and followActiveColumn from acting while the
    // columns are half moved. It is cleared before the call below, which then settles the active
    // column once.
    reverting_ = true;
    model_.MoveColumn(oldVisual, newVisual);
    // The column is looked up as an object: if it was dragged from 1 to 3, it is found at 3 and
    // the current cell goes there, in the same row.
    if (row >= 0 && model_.VisibleColumns().IndexOf(active) >= 0)
        moveTo(model_.index(row, model_.VisibleColumns().IndexOf(active)));
    reverting_ = false;
    followActiveColumn();
    if (OnColumnMoved)
        OnColumnMoved(this, oldVisual, newVisual);
}

void TMyStringGrid::updateFrozenGeometry()
{
    const int fixed = model_.EffectiveFixedCols();
    if (fixed == 0) {
        frozen_->hide();
        return;
    }
    int width = 0;
    for (int i = 0; i < fixed; ++i)
        width += columnWidth(i);
    // Starts inside the frame and covers the header as well as the rows, since the overlay has a
    // header of its own.
    frozen_->setGeometry(frameWidth(), frameWidth(), width, viewport()->height() + horizontalHeader()->height());
    frozen_->show();
    frozen_->raise();
    cellButton_->raise();
}

void TMyStringGrid::updateCellButton()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model_.IsButtonCell(current.column(), current.row())) {
        cellButton_->hide();
        return;
    }
    const QRect cell = visualRect(current);
    // The button is a square one pixel short of the cell at top and bottom. A cell 18 high gives a
    // side of 16 and must be at least 19 wide; at x 100 and 64 wide, the button stands at 148 and
    // ends with the cell.
    const int side = cell.height() - 2;
    if (cell.width() < side + 3) {
        cellButton_->hide();
        return;
    }
    cellButton_->setGeometry(cell.x() + cell.width() - side, cell.y() + 1, side, side);
    cellButton_->show();
}

void TMyStringGrid::clickCellButton()
{
    if (OnButtonClick)
        OnButtonClick(this);
    // The handler may have changed the cell or moved the current one, so the button is placed or
    // hidden afresh afterwards.
    updateCellButton();
}

} // namespace vx::client
