/*
 * Shows a query data set as a table and keeps the table's current cell and the data set's current
 * record in step, whichever of them moves first. The delegate and the two header classes paint by
 * asking the grid for its colours, titles and states, so the grid holds the look and they hold
 * none of it. A model reset rebuilds titles, alignments and widths from the fields, after which
 * the layout keeper puts back what a window had set. That works only because the keeper connects
 * last. The `syncing_` flag stops the two-way following from calling itself without end.
 */
#include "MyDBGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vx::client {

namespace {

// A column's first width, as wide as the field's usual text: a text field's declared length
// (at most 40 characters), a number's 10 to 12 digits, a date-time's 19 characters; never
// narrower than its title.
int DefaultColumnWidth(const TFieldDef &field, const QFontMetrics &cell, const QFontMetrics &title)
{
    int chars = 20;
    switch (field.DataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: chars = 10; break;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: chars = 12; break;
    case ftDate: case ftTime: chars = 10; break;
    case ftDateTime: case ftTimeStamp: chars = 19; break;
    case ftBoolean: chars = 5; break;
    // A declared length is capped, so a text field of size 100 is given 40 characters, while one
    // without a size gets 20.
    default: chars = field.Size > 0 ? qMin(field.Size, 40) : 20; break;
    }
    // The digit zero stands for the usual character. With a zero 6 wide, an integer field takes 10
    // * 6 = 60; a title 30 wide needs 30 + 8 = 38, so the column becomes 60 + 4 = 64.
    return qMax(cell.horizontalAdvance(QLatin1Char('0')) * chars, title.horizontalAdvance(field.Name) + 8) + 4;
}

// Count of living grids and the picture they share. Both are plain variables with no lock, so
// grids must be made and destroyed on the GUI thread, as Qt asks of widgets anyway.
int gridCount = 0;
QPixmap *sharedBitmap = nullptr;

void CountIn()
{
    // Tests the count from before the increment, so only the step from 0 to 1 creates the picture.
    // It must stay paired with CountOut in the destructor.
    if (gridCount++ == 0)
        sharedBitmap = new QPixmap(1, 1);
}

void CountOut()
{
    if (--gridCount == 0) {
        delete sharedBitmap;
        sharedBitmap = nullptr;
    }
}

class TGridCellDelegate : public QStyledItemDelegate {
public:
    explicit TGridCellDelegate(TMyDBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool focused = option.state & QStyle::State_HasFocus;
        const TCellState state = grid_->CellState(index.row(), index.column(), focused);
        // A handler replaces the standard drawing completely; one that only adds to it has to call
        // DefaultDrawColumnCell itself.
        if (grid_->OnDrawColumnCell)
            grid_->OnDrawColumnCell(*p, option.rect, index.row(), index.column(), state);
        else
            grid_->DefaultDrawColumnCell(*p, option.rect, index.row(), index.column(), state);
        // Edges come after the cell's content, so neither the standard drawing nor a handler can
        // paint over them.
        DrawCellEdges(*p, option.rect, grid_->Cellstyle());
        if (focused && grid_->hasFocus()) {
            p->save();
            p->setPen(QPen(Qt::black, 1, Qt::DotLine));
            // An outline drawn with a pen one pixel wide reaches one pixel past its rectangle on
            // the right and bottom, so the rectangle is shrunk to stay inside the cell.
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
            p->restore();
        }
    }

private:
    TMyDBGrid *grid_;
};

} // namespace

// The title row: captions on the grid's gradient, a light frame around each.
class TGridTitleHeader : public QHeaderView {
public:
    explicit TGridTitleHeader(TMyDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
    {
        // A header reports sectionPressed only when its sections are clickable, and the grid's
        // TitleClick signal depends on that.
        setSectionsClickable(true);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int section) const override
    {
        if (!rect.isValid())
            return;
        QPainter &painter = *p;
        DrawTitleCell(painter, rect, grid_->ColumnTitle(section), grid_->TitleAlignment(section), grid_->TopColor(),
                      grid_->BottomColor(), grid_->TitleFont(), grid_->TitleFontColor(), grid_->BothLines());
        // The order matters: each later step draws over the earlier one, so the light frame ends
        // up on top of both kinds of edge.
        if (grid_->BothLines())
            DrawCellEdges(painter, rect, TCellStyle::Raised);
        DrawCellEdges(painter, rect, grid_->Cellstyle());
        DrawTitleFrame(painter, rect);
    }

private:
    TMyDBGrid *grid_;
};

// The indicator column: the gradient, and the glyph of the current or a selected record.
class TGridIndicatorHeader : public QHeaderView {
public:
    explicit TGridIndicatorHeader(TMyDBGrid *grid) : QHeaderView(Qt::Vertical, grid), grid_(grid)
    {
        // Rows cannot be resized by dragging; their height comes from SetDefaultRowHeight.
        setSectionResizeMode(QHeaderView::Fixed);
        setFixedWidth(12);
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int section) const override
    {
        DrawIndicatorCell(*p, rect, grid_->TopColor(), grid_->BottomColor(), grid_->indicatorGlyph(section),
                          grid_->BothLines());
        if (grid_->BothLines())
            DrawCellEdges(*p, rect, TCellStyle::Raised);
        DrawCellEdges(*p, rect, grid_->Cellstyle());
    }
    QSize sectionSizeFromContents(int) const override { return {12, grid_->DefaultRowHeight()}; }

private:
    TMyDBGrid *grid_;
};

namespace {

// Keeps a grid's column layout while its data set reopens. A reopened data set resets the model,
// which gives every column its field name, its default width and its place and shows it again:
// the captions, hidden columns, widths, alignments and order a window set are kept before the
// reset and given back after it while the fields stay the same. A data set closed in between
// (no columns) keeps the layout waiting; other fields start afresh.
class TGridLayoutKeeper : public QObject {
public:
    explicit TGridLayoutKeeper(TMyDBGrid *grid) : QObject(grid), grid_(grid)
    {
        // Connected after the grid's own reset handling, so it runs after the defaults are set.
        connect(grid->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { keep(); });
        connect(grid->model(), &QAbstractItemModel::modelReset, this, [this] { restore(); });
    }

private:
    // One column's layout, stored by field index; `Position` is the place where it was shown,
    // which differs from that index once columns are moved.
    struct TKeptColumn {
        QString Field;
        QString Title;
        int Width = 0;
        bool Hidden = false;
        int Position = 0;
        int Alignment = 0;
        int TitleAlignment = 0;
    };

    // Takes the layout just before a reset, while the header still has the old columns.
    void keep()
    {
        QHeaderView *header = grid_->horizontalHeader();
        // With no known fields, as after a close, there is nothing to read, and returning before
        // `kept_` is cleared lets the layout saved earlier survive until the data set opens again.
        if (fields_.isEmpty() || fields_.size() != header->count())
            return;
        kept_.clear();
        for (int i = 0; i < fields_.size(); ++i)
            kept_.push_back({fields_[i], grid_->ColumnTitle(i), header->sectionSize(i), grid_->isColumnHidden(i),
                             header->visualIndex(i), grid_->ColumnAlignment(i), grid_->TitleAlignment(i)});
    }

    // For fields A and B with B hidden, closing stores both columns and then empties `fields_`. On
    // reopening, keep() returns early, the names match here, and B is hidden again.
    void restore()
    {
        const TQueryDataSet *ds = grid_->DataSet();
        const int n = ds ? grid_->model()->columnCount() : 0;
        fields_.clear();
        for (int i = 0; i < n; ++i)
            fields_ << ds->FieldDef(i).Name;
        // A closed data set ends here with `kept_` untouched; only a different set of fields
        // discards it.
        if (n == 0)
            return;
        // Fields must agree in number, order and name, apart from letter case, because the stored
        // entries are matched by index.
        bool same = int(kept_.size()) == n;
        for (int i = 0; same && i < n; ++i)
            same = kept_[size_t(i)].Field.compare(fields_[i], Qt::CaseInsensitive) == 0;
        if (!same) {
            kept_.clear();
            return;
        }
        QHeaderView *header = grid_->horizontalHeader();
        for (int i = 0; i < n; ++i) {
            const TKeptColumn &k = kept_[size_t(i)];
            grid_->SetColumnTitle(i, k.Title);
            grid_->SetColumnAlignment(i, k.Alignment);
            grid_->SetTitleAlignment(i, k.TitleAlignment);
            // A hidden column reports no width; it keeps its default one.
            if (!k.Hidden)
                grid_->setColumnWidth(i, k.Width);
            grid_->setColumnHidden(i, k.Hidden);
        }
        // Places are filled from the left, so a move never disturbs a column already placed. If A,
        // B, C must become B, C, A, position 0 pulls B forward, giving B, A, C; position 1 pulls
        // C, giving B, C, A; position 2 already fits.
        for (int position = 0; position < n; ++position)
            for (int i = 0; i < n; ++i)
                if (kept_[size_t(i)].Position == position)
                    header->moveSection(header->visualIndex(i), position);
    }

    TMyDBGrid *grid_;
    QStringList fields_;             // the fields the columns stand for
    std::vector<TKeptColumn> kept_;  // their layout from before the last reset
};

} // namespace

TMyDBGrid::TMyDBGrid(QWidget *parent) : QTableView(parent)
{
    CountIn();
    // The full name is needed to reach the free function, since the member TitleFont would only
    // return the still unset `titleFont_`.
    titleFont_ = vx::client::TitleFont();
    setHorizontalHeader(new TGridTitleHeader(this));
    setVerticalHeader(new TGridIndicatorHeader(this));
    setItemDelegate(new TGridCellDelegate(this));
    // The model comes after both headers are installed and before the reset connection below, so
    // the view's own reset handling has already rebuilt the columns when widths are set.
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setDefaultSectionSize(64);
    horizontalHeader()->setMinimumSectionSize(0);
    setFont(CellFont());
    // Mouse presses arrive at the two viewports and not at the grid itself, so the filter sits on
    // both.
    viewport()->installEventFilter(this);
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this, &TMyDBGrid::TitleClick);
    // Brings the per-column lists back to one entry per model column. The setters ignore an index
    // outside these lists, so they must be refilled here before the layout keeper calls them.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        const int n = model_.columnCount();
        titles_.clear();
        alignments_.clear();
        titleAlignments_.clear();
        for (int i = 0; i < n; ++i) {
            titles_ << model_.headerData(i, Qt::Horizontal).toString();
            alignments_ << int(Qt::AlignLeft);
            titleAlignments_ << int(Qt::AlignLeft);
            setColumnWidth(i, DefaultColumnWidth(DataSet()->FieldDef(i), QFontMetrics(font()),
                                                 QFontMetrics(titleFont_)));
        }
        // A reset loses the current cell, so it is set again from the data set's record.
        if (DataSet())
            followDataSet(DataSet()->RecNo());
    });
    // Must stay after the reset connection above: slots run in the order they were connected, and
    // the keeper has to overwrite the defaults, not be overwritten by them. The grid owns it as
    // its parent.
    new TGridLayoutKeeper(this);
}

TMyDBGrid *TMyDBGrid::CreateRunTime(QWidget *parent)
{
    auto *grid = new TMyDBGrid(parent);
    grid->topColor_ = grid->bottomColor_ = grid->fixedColor_ = QColor(0x6F, 0x6F, 0x6F);
    return grid;
}

TMyDBGrid::~TMyDBGrid()
{
    CountOut();
}

bool TMyDBGrid::SharedBitmapExists()
{
    return sharedBitmap != nullptr;
}

void TMyDBGrid::SetDataSet(TQueryDataSet *dataSet)
{
    // The old data set is let go before the switch. Passing the same one again also works, since
    // it is disconnected and then connected once.
    if (DataSet())
        disconnect(DataSet(), nullptr, this, nullptr);
    model_.SetDataSet(dataSet);
    if (dataSet)
        connect(dataSet, &TQueryDataSet::CurrentChanged, this, &TMyDBGrid::followDataSet);
}

// Data set to grid: puts the current cell on record `row`, keeping its column. setCurrentIndex
// leads to currentChanged, where the set `syncing_` flag prevents a move back into the data set.
void TMyDBGrid::followDataSet(int row)
{
    if (syncing_ || !DataSet())
        return;
    syncing_ = true;
    // Without a current cell the column is -1, so the first one is used.
    const int column = qMax(0, currentIndex().column());
    if (row < model_.rowCount())
        setCurrentIndex(model_.index(row, column));
    viewport()->update();
    verticalHeader()->viewport()->update();
    syncing_ = false;
}

// Grid to data set: a click or arrow key that changes the row moves the record. Moving within the
// same row does not touch the data set, and any followDataSet call caused by MoveTo returns at
// once because of `syncing_`.
void TMyDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!syncing_ && DataSet() && current.isValid() && current.row() != DataSet()->RecNo()) {
        syncing_ = true;
        DataSet()->MoveTo(current.row());
        syncing_ = false;
    }
    verticalHeader()->viewport()->update();
}

void TMyDBGrid::SetTopColor(const QColor &c) { topColor_ = c; update(); }
void TMyDBGrid::SetBottomColor(const QColor &c) { bottomColor_ = c; update(); }
void TMyDBGrid::SetFixedColor(const QColor &c) { fixedColor_ = c; update(); }
void TMyDBGrid::SetXPHeader(bool on) { xpHeader_ = on; update(); }
void TMyDBGrid::SetTitleFont(const QFont &f) { titleFont_ = f; horizontalHeader()->viewport()->update(); }
void TMyDBGrid::SetTitleFontColor(const QColor &c) { titleFontColor_ = c; horizontalHeader()->viewport()->update(); }

int TMyDBGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TMyDBGrid::SetDefaultRowHeight(int height)
{
    // The minimum is only ever lowered. A minimum of 24 drops to 20 for rows 20 high, and stays 24
    // for rows 30 high.
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

int TMyDBGrid::TitleRowHeight() const
{
    return horizontalHeader()->height();
}

void TMyDBGrid::SetTitleRowHeight(int height)
{
    horizontalHeader()->setFixedHeight(height);
}

// Lists columns by field index, not in the order shown; a hidden one reports width 0 and `Visible`
// false.
std::vector<TGridColumnInfo> TMyDBGrid::Columns() const
{
    std::vector<TGridColumnInfo> out;
    for (int i = 0; i < model_.columnCount(); ++i)
        out.push_back({ColumnFieldName(i), ColumnTitle(i), columnWidth(i), !isColumnHidden(i)});
    return out;
}

void TMyDBGrid::SetColumns(const std::vector<TGridColumnInfo> &columns)
{
    // A list of another length is accepted: surplus entries are ignored and columns without an
    // entry keep their settings.
    for (int i = 0; i < int(columns.size()) && i < model_.columnCount(); ++i) {
        SetColumnTitle(i, columns[size_t(i)].Title);
        setColumnHidden(i, !columns[size_t(i)].Visible);
        // A hidden column reports no width; it keeps the one it had.
        if (columns[size_t(i)].Visible)
            setColumnWidth(i, columns[size_t(i)].Width);
    }
}

// An index outside the list gives an empty string; the alignment getters answer left in that case.
QString TMyDBGrid::ColumnTitle(int column) const { return titles_.value(column); }

void TMyDBGrid::SetColumnTitle(int column, const QString &title)
{
    if (column >= 0 && column < titles_.size()) {
        titles_[column] = title;
        horizontalHeader()->viewport()->update();
    }
}

QString TMyDBGrid::ColumnFieldName(int column) const
{
    return DataSet() && column >= 0 && column < DataSet()->FieldCount() ? DataSet()->FieldDef(column).Name : QString();
}

void TMyDBGrid::SetColumnAlignment(int column, int alignment)
{
    if (column >= 0 && column < alignments_.size())
        alignments_[column] = alignment;
    viewport()->update();
}

int TMyDBGrid::ColumnAlignment(int column) const { return alignments_.value(column, Qt::AlignLeft); }

void TMyDBGrid::SetTitleAlignment(int column, int alignment)
{
    if (column >= 0 && column < titleAlignments_.size())
        titleAlignments_[column] = alignment;
    horizontalHeader()->viewport()->update();
}

int TMyDBGrid::TitleAlignment(int column) const { return titleAlignments_.value(column, Qt::AlignLeft); }

int TMyDBGrid::SelectedIndex() const { return qMax(0, currentIndex().column()); }

QWidget *TMyDBGrid::TitleRow() const { return horizontalHeader()->viewport(); }

// The current row is the data set's record, not the view's current cell, so the two stay separate
// facts for the drawing code.
TCellState TMyDBGrid::CellState(int row, int column, bool focused) const
{
    TCellState s;
    s.CurrentRow = DataSet() && row == DataSet()->RecNo();
    s.Focused = focused;
    s.Selected = selectionModel() && selectionModel()->isSelected(model_.index(row, column));
    s.Null = model_.data(model_.index(row, column), TDataSetModel::NullRole).toBool();
    s.Alignment = ColumnAlignment(column);
    return s;
}

void TMyDBGrid::DefaultDrawColumnCell(QPainter &p, const QRect &rect, int row, int column, const TCellState &state)
{
    DrawDBGridCell(p, rect, model_.data(model_.index(row, column)).toString(), state, font());
}

// Chooses the picture for one row of the indicator column; an empty pixmap means there is nothing
// to show.
QPixmap TMyDBGrid::indicatorGlyph(int row) const
{
    const TQueryDataSet *ds = DataSet();
    if (!ds || ds->State() == TDataSetState::Inactive)
        return {};
    const bool current = row == ds->RecNo();
    // Selection counts only in multi-selection mode. The constructor sets single selection, so
    // glyphs 3 and 4 appear only after a window changes the mode.
    const bool selected = selectionMode() == QAbstractItemView::MultiSelection && selectionModel() &&
                          selectionModel()->isRowSelected(row, {});
    if (!current && !selected)
        return {};
    int glyph = 0;
    switch (ds->State()) {
    case TDataSetState::Edit: glyph = 1; break;
    case TDataSetState::Insert: glyph = 2; break;
    // While browsing, a row both selected and current gets 4, selected only 3, and current only 0.
    default: glyph = selected ? (current ? 4 : 3) : 0; break;
    }
    // Stored during painting, hence the mutable field, and before the glyph list is checked, so
    // SelRow also works for a grid without glyphs. Record row 0 gives 1.
    if (current)
        selRow_ = row + 1;
    if (glyph >= indicators_.size())
        return {};
    // The glyph sits on the fixed colour.
    QPixmap out(indicators_[glyph].size());
    out.fill(fixedColor_);
    QPainter p(&out);
    p.drawPixmap(0, 0, indicators_[glyph]);
    return out;
}

// Runs before the view handles the press, so a handler still finds the earlier current cell. The
// event is then passed on to the base class.
bool TMyDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == viewport() || watched == horizontalHeader()->viewport())) {
        auto *me = static_cast<QMouseEvent *>(event);
        // Both viewports have their own origin, so the point is converted to grid coordinates
        // before the test. Under a title row 22 high, a press 5 down in the data area becomes a y
        // of at least 27.
        const QPoint at = static_cast<QWidget *>(watched)->mapTo(this, me->position().toPoint());
        // Presses in the title row keep the grid's title handling but are not reported.
        if (OnMouseDown && at.y() > 20)
            OnMouseDown(this, me->button(), me->modifiers(), at.x(), at.y());
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace vx::client
