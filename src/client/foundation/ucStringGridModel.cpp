/*
 * Holds a string grid's texts, options and types by column and serves them to Qt views as a flat
 * table. The column collection owns the columns, hidden ones included, while the visible list only
 * points at the shown ones in display order; view column numbers refer to that list. Values pass
 * through a comma-text form on their way in and out of a cell, except in integer cells. Column
 * changes between BeginUpdate and EndUpdate are gathered and take effect in one rebuild. Row
 * operations touch each column's cells and the row data together, so their lengths stay equal to
 * the row count.
 */
#include "ucStringGridModel.h"

#include "client/common/ucJSON.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>

namespace vx::client {

namespace {

// A cell's packed word keeps the options in bits 0 to 2 and the value type in bits 16 to 22, so
// either can be replaced without disturbing the other.
constexpr quint32 kOptionBits = 0x7;
constexpr int kTypeShift = 16;
constexpr quint32 kTypeBits = 0x7Fu << kTypeShift;

// Blanks and control characters count as well as quotes and commas. An empty line needs no quotes:
// two commas in a row already show it.
bool needsQuotes(const QString &line)
{
    for (QChar c : line)
        if (c.unicode() <= ' ' || c == u'"' || c == u',')
            return true;
    return false;
}

// The decimal form of the text's leading whole number: the trimmed text when it is one,
// otherwise its leading digits; nothing counts as 0. Digits beyond the 64-bit range stay digits.
QString integerText(const QString &value)
{
    const QString t = value.trimmed();
    bool ok = false;
    // A sign is accepted here and the number is written back in plain form, so "007" becomes "7"
    // and "+5" becomes "5".
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return QString::number(n);
    // Reached for text such as "31 days", where the scan stops at the blank and gives "31".
    qsizetype end = 0;
    while (end < t.size() && t[end] >= u'0' && t[end] <= u'9')
        ++end;
    // Stops one short of the end so that one digit is left: "000x" gives "0", not an empty text.
    qsizetype start = 0;
    while (start < end - 1 && t[start] == u'0')
        ++start;
    return end == 0 ? QStringLiteral("0") : t.mid(start, end - start);
}

bool hasSeveralLines(const QString &storedText)
{
    return GridCommaTextValue(storedText).contains(QLatin1String("\r\n"));
}

} // namespace

// Packs a value into one line of comma text, one item per line of the value. The lines `a b` and
// `c` become `"a b",c`, and a quote inside an item is doubled.
QString GridCommaText(const QString &value)
{
    if (value.isEmpty())
        return {};
    // Cut at a carriage return, or where there is none at a line feed; CR LF is one break.
    QStringList items;
    qsizetype pos = 0;
    for (;;) {
        // A line feed is looked for only when no carriage return remains ahead. In "a\nb\rc" the
        // first cut is at the carriage return, so "a\nb" stays one item, and its line feed makes
        // it quoted.
        qsizetype brk = value.indexOf(u'\r', pos);
        if (brk < 0)
            brk = value.indexOf(u'\n', pos);
        if (brk < 0) {
            items << value.mid(pos);
            break;
        }
        items << value.mid(pos, brk - pos);
        pos = brk + 1;
        // Without this step the line feed of a CR LF pair would be taken as a further break or as
        // the start of the next line.
        if (value[brk] == u'\r' && pos < value.size() && value[pos] == u'\n')
            ++pos;
    }
    for (QString &item : items)
        if (needsQuotes(item))
            item = u'"' + QString(item).replace(u'"', QLatin1String("\"\"")) + u'"';
    return items.join(u',');
}

// Reverses GridCommaText, except that line breaks come back as CR LF whichever form they were
// entered in.
QString GridCommaTextValue(const QString &commaText)
{
    // The comma text written above never has a blank after its last comma, so the delimited
    // reader's rule for a trailing separator gives the value's final empty line.
    return Tuc_JSON::SplitFields(commaText, u',').join(QLatin1String("\r\n"));
}

// Red sits in the lowest byte and blue in the highest of the three: pure red is 255, pure blue is
// 16711680.
int LayoutColorNumber(const QColor &color)
{
    return color.isValid() ? (color.blue() << 16) | (color.green() << 8) | color.red() : clNone;
}

// Reverses LayoutColorNumber. A number outside 0 to 0xFFFFFF gives an invalid colour, which stands
// for no colour of its own.
QColor LayoutColor(int number)
{
    if (number < 0 || number > 0xFFFFFF)
        return {};
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

// Only a to z are folded, to upper case; other characters compare by their UTF-16 code,
// independent of the locale. Digits compare as text, so "10" comes before "9", and a text that is
// the start of another comes first.
int CompareGridText(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fold(a[i].unicode()), y = fold(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ---- column ----

TKGridColumn::TKGridColumn(TStringGridModel *grid)
    : grid_(grid), width_(grid->DefaultColWidth()), font_(grid->Font()), headerFont_(grid->HeaderFont()),
      cells_(std::size_t(grid->RowCount()))
{
}

// Tells the views about a change to this column, with `layout` set when its header data is
// affected too. A column that is not in the visible list has no section to report, so nothing is
// sent for it.
void TKGridColumn::changed(bool layout)
{
    if (gridIndex_ < 0 || !visible_ || grid_->visible_.IndexOf(this) < 0)
        return;
    if (layout)
        emit grid_->headerDataChanged(Qt::Horizontal, gridIndex_, gridIndex_);
    emit grid_->ColumnLookChanged(gridIndex_);
}

void TKGridColumn::SetCaption(const QString &caption)
{
    caption_ = caption;
    changed(true);
}

QString TKGridColumn::DisplayName() const
{
    return caption_.isEmpty() ? QStringLiteral("TKGridColumn") : caption_;
}

// Names are unique without regard to case, but several columns may have an empty name. The check
// comes before the assignment, so a refused name leaves the old one in place.
void TKGridColumn::SetName(const QString &name)
{
    if (!name.isEmpty())
        for (const auto &other : grid_->columns_.items_)
            if (other.get() != this && other->name_.compare(name, Qt::CaseInsensitive) == 0)
                throw EKGridColumnsError(QStringLiteral("Column name \"%1\" already exists").arg(name));
    name_ = name;
}

void TKGridColumn::SetWidth(int width)
{
    width_ = width;
    changed();
}

void TKGridColumn::SetColor(const QColor &c)
{
    color_ = c;
    changed();
}

void TKGridColumn::SetHeaderColor(const QColor &c)
{
    headerColor_ = c;
    changed(true);
}

// Giving a column its own font ends its link to the grid's font, so a later SetFont on the grid
// passes it by.
void TKGridColumn::SetFont(const TGridFont &f)
{
    font_ = f;
    parentFont_ = false;
    changed();
}

void TKGridColumn::SetHeaderFont(const TGridFont &f)
{
    headerFont_ = f;
    parentHeaderFont_ = false;
    changed(true);
}

// Switching on copies the grid's font at once; switching off keeps the font the column has now.
void TKGridColumn::SetParentFont(bool on)
{
    parentFont_ = on;
    if (on)
        font_ = grid_->Font();
    changed();
}

void TKGridColumn::SetParentHeaderFont(bool on)
{
    parentHeaderFont_ = on;
    if (on)
        headerFont_ = grid_->HeaderFont();
    changed(true);
}

void TKGridColumn::SetGridIndex(int index)
{
    if (index < 0)
        throw EKGridError(QStringLiteral("Wrong column index"));
    const int pos = grid_->visible_.IndexOf(this);
    // During an update, or for a column not shown, the wish is only recorded, and
    // RebuildVisibleColumns uses it to place the column. Otherwise the column moves now, and the
    // move renumbers the shown columns.
    if (grid_->updating_ > 0 || pos < 0) {
        gridIndex_ = index;
        return;
    }
    grid_->MoveColumn(pos, std::min(index, grid_->visible_.Count() - 1));
}

int TKGridColumn::Index() const
{
    const auto &items = grid_->columns_.items_;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return int(i);
    return -1;
}

// Moves the column within the collection and then asks for the same number as its place in the
// grid. An index out of range is clamped for the collection only; a negative one still makes
// SetGridIndex throw.
void TKGridColumn::SetIndex(int index)
{
    auto &items = grid_->columns_.items_;
    const int from = Index();
    index = std::clamp(index, 0, int(items.size()) - 1);
    if (from != index) {
        // Ownership is taken out before the erase, which would otherwise destroy this very column.
        auto self = std::move(items[std::size_t(from)]);
        items.erase(items.begin() + from);
        items.insert(items.begin() + index, std::move(self));
    }
    SetGridIndex(index);
}

void TKGridColumn::SetVisible(bool on)
{
    if (visible_ == on)
        return;
    visible_ = on;
    // During an update the flag alone is enough, as EndUpdate rebuilds the visible list.
    if (grid_->updating_ == 0)
        grid_->RebuildVisibleColumns();
}

// With automatic sorting on, choosing a direction sorts the rows at once; clearing it leaves the
// rows in their present order.
void TKGridColumn::SetSortOrder(TColumnSorting order)
{
    sortOrder_ = order;
    changed(true);
    if (grid_->AutoSort() && order != TColumnSorting::csNone)
        grid_->Sort();
}

void TKGridColumn::SetAlignment(Qt::Alignment a)
{
    alignment_ = a;
    changed(true);
}

// The grid's row check is enough to guard the vector, since a column keeps one cell per grid row.
// A wrong row throws.
const TKGridColumn::TCell &TKGridColumn::cell(int row) const
{
    grid_->checkRow(row);
    return cells_[std::size_t(row)];
}

TKGridColumn::TCell &TKGridColumn::cell(int row)
{
    grid_->checkRow(row);
    return cells_[std::size_t(row)];
}

QString TKGridColumn::StoredText(int row) const
{
    return cell(row).Text;
}

// An integer cell stores its digits as they are; other cells store comma text that has to be
// unpacked.
QString TKGridColumn::GetValue(int row) const
{
    const TCell &c = cell(row);
    return GetValueType(row) == TValueType::vtInteger ? c.Text : GridCommaTextValue(c.Text);
}

void TKGridColumn::SetValue(int row, const QString &value)
{
    TCell &c = cell(row);
    if (GetValueType(row) == TValueType::vtInteger) {
        c.Text = integerText(value);
    } else {
        c.Text = GridCommaText(value);
        // A line break turns the list option on, so that DisplayRole shows the one-line comma
        // text. A value without breaks leaves the option as it was.
        if (value.contains(u'\r') || value.contains(u'\n'))
            c.Packed |= voList;
    }
    // A hidden column still takes the value but has no view index to report.
    if (const int col = grid_->visible_.IndexOf(this); col >= 0)
        emit grid_->dataChanged(grid_->index(row, col), grid_->index(row, col));
}

TValueOptions TKGridColumn::GetValueOptions(int row) const
{
    return cell(row).Packed & kOptionBits;
}

void TKGridColumn::SetValueOptions(int row, TValueOptions options)
{
    TCell &c = cell(row);
    options &= kOptionBits;
    // The cell's content limits what can be asked for: an integer cell cannot be a list or a
    // button, and a text of several lines keeps voList even when the caller leaves it out.
    if (GetValueType(row) == TValueType::vtInteger)
        options &= ~unsigned(voList | voButton);
    else if (hasSeveralLines(c.Text))
        options |= voList;
    c.Packed = (c.Packed & ~kOptionBits) | options;
    if (const int col = grid_->visible_.IndexOf(this); col >= 0)
        emit grid_->dataChanged(grid_->index(row, col), grid_->index(row, col));
}

TValueType TKGridColumn::GetValueType(int row) const
{
    return TValueType((cell(row).Packed & kTypeBits) >> kTypeShift);
}

// Changing from string to integer rewrites the stored text as a number; changing the other way
// only changes the type bits. The options are kept in both cases.
void TKGridColumn::SetValueType(int row, TValueType type)
{
    TCell &c = cell(row);
    // The value converted, not its comma text: the quotes around "31 days" would make it 0.
    if (type == TValueType::vtInteger && GetValueType(row) == TValueType::vtString)
        c.Text = integerText(GridCommaTextValue(c.Text));
    c.Packed = (c.Packed & ~kTypeBits) | (quint32(type) << kTypeShift);
    if (const int col = grid_->visible_.IndexOf(this); col >= 0)
        emit grid_->dataChanged(grid_->index(row, col), grid_->index(row, col));
}

// ---- collections ----

TKGridColumn *TKGridColumns::Add()
{
    items_.push_back(std::unique_ptr<TKGridColumn>(new TKGridColumn(grid_)));
    TKGridColumn *column = items_.back().get();
    // The column must already be in the collection, because the rebuild this may start walks the
    // collection to find it.
    grid_->columnAdded(column);
    return column;
}

TKGridColumn *TKGridColumns::GetColumn(int index) const
{
    if (index < 0 || index >= Count())
        throw EKGridError(QStringLiteral("Wrong column index"));
    return items_[std::size_t(index)].get();
}

TKGridColumn *TKGridColumns::ColumnByName(const QString &name) const
{
    for (const auto &c : items_)
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

void TKGridColumns::Delete(int index)
{
    TKGridColumn *column = GetColumn(index);
    // The visible list holds plain pointers, so the column leaves it before the erase destroys the
    // object.
    grid_->columnRemoved(column);
    items_.erase(items_.begin() + index);
    if (grid_->updating_ == 0)
        grid_->RebuildVisibleColumns();
}

void TKGridColumns::Clear()
{
    // Deleting from the end keeps the remaining indices valid and moves no other column.
    while (!items_.empty())
        Delete(Count() - 1);
}

TKColumnLayout TKGridColumns::ColumnLayout(int column) const
{
    const TKGridColumn *c = GetColumn(column);
    return {c->Name(), c->GridIndex(), c->Caption(), LayoutColorNumber(c->Color()), int(c->SortOrder()), c->Visible(),
            c->Width()};
}

int TKGridColumns::FindColumn(const QString &name) const
{
    const TKGridColumn *c = ColumnByName(name);
    return c ? c->Index() : -1;
}

int TKGridColumns::AddColumn()
{
    return Add()->Index();
}

// Loading a layout inside an update lets each column record its saved grid index as given. Without
// it, each SetColumnIndex would move and renumber columns that are still to be set.
void TKGridColumns::BeginLayoutLoad()
{
    grid_->BeginUpdate();
}

void TKGridColumns::EndLayoutLoad()
{
    grid_->EndUpdate();
}

void TKGridColumns::SetColumnName(int column, const QString &name)
{
    GetColumn(column)->SetName(name);
}

void TKGridColumns::SetColumnIndex(int column, int index)
{
    GetColumn(column)->SetGridIndex(index);
}

void TKGridColumns::SetColumnCaption(int column, const QString &caption)
{
    GetColumn(column)->SetCaption(caption);
}

void TKGridColumns::SetColumnColor(int column, int color)
{
    GetColumn(column)->SetColor(LayoutColor(color));
}

// 1 means ascending and 2 descending; other numbers leave the column unsorted.
void TKGridColumns::SetColumnSortOrder(int column, int sortOrder)
{
    GetColumn(column)->SetSortOrder(sortOrder == 1   ? TColumnSorting::csAsc
                                    : sortOrder == 2 ? TColumnSorting::csDsc
                                                     : TColumnSorting::csNone);
}

void TKGridColumns::SetColumnVisible(int column, bool visible)
{
    GetColumn(column)->SetVisible(visible);
}

void TKGridColumns::SetColumnWidth(int column, int width)
{
    GetColumn(column)->SetWidth(width);
}

int TKGridColumnList::IndexOf(const TKGridColumn *column) const
{
    const auto it = std::find(items_.begin(), items_.end(), column);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

// The new index is the column's place after the move: moving 0 to 2 in A, B, C, D gives B, C, A,
// D. Both indices must name existing places.
void TKGridColumnList::Move(int curIndex, int newIndex)
{
    if (curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count())
        throw EKGridError(QStringLiteral("Wrong column index"));
    TKGridColumn *c = items_[std::size_t(curIndex)];
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, c);
    renumber();
}

// Keeps a shown column's grid index equal to its place in this list. Hidden columns are not in the
// list and keep the number they had.
void TKGridColumnList::renumber()
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i]->gridIndex_ = int(i);
}

// ---- model ----

TStringGridModel::TStringGridModel(QObject *parent) : QAbstractTableModel(parent)
{
    font_ = {QFont(QStringLiteral("MS Sans Serif"), 8), QColor(Qt::black)};
    QFont bold = font_.Font;
    bold.setBold(true);
    headerFont_ = {bold, QColor(Qt::black)};
}

TStringGridModel::~TStringGridModel() = default;

int TStringGridModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a cell has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows_;
}

int TStringGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : visible_.Count();
}

QVariant TStringGridModel::data(const QModelIndex &index, int role) const
{
    // An index that no longer fits the table gives an empty value here instead of the exception
    // the column's getters would throw.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= visible_.Count())
        return {};
    const TKGridColumn *c = visible_.GetItem(index.column());
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        // A list cell shows its comma text on one line.
        return (c->GetValueOptions(row) & voList) ? c->StoredText(row) : c->GetValue(row);
    case Qt::EditRole:
        return c->GetValue(row);
    case Qt::TextAlignmentRole:
        return int(c->Alignment() | Qt::AlignVCenter);
    case OptionsRole:
        return c->GetValueOptions(row);
    case TypeRole:
        return int(c->GetValueType(row));
    case StoredTextRole:
        return c->StoredText(row);
    default:
        return {};
    }
}

bool TStringGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // SetValue reports the change itself, so no dataChanged is needed here.
    SetCell(index.column(), index.row(), value.toString());
    return true;
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= visible_.Count())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TKGridColumn *c = visible_.GetItem(section);
    if (role == Qt::DisplayRole)
        return c->Caption();
    if (role == Qt::TextAlignmentRole)
        return int(c->Alignment() | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Button and read-only cells stay selectable but get no editor from the view.
    if (CanEdit(index.column(), index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

TKGridColumn *TStringGridModel::VisibleColumn(int col) const
{
    if (col < 0 || col >= visible_.Count())
        throw EKGridError(QStringLiteral("Wrong column index"));
    return visible_.GetItem(col);
}

void TStringGridModel::SetFont(const TGridFont &f)
{
    font_ = f;
    // Hidden columns are updated too, so that they have the right font when shown again.
    for (auto &c : columns_.items_)
        if (c->parentFont_)
            c->font_ = f;
    emit ColumnsRebuilt();
}

void TStringGridModel::SetHeaderFont(const TGridFont &f)
{
    headerFont_ = f;
    for (auto &c : columns_.items_)
        if (c->parentHeaderFont_)
            c->headerFont_ = f;
    emit ColumnsRebuilt();
}

void TStringGridModel::SetFixedCols(int n)
{
    fixedCols_ = std::max(0, n);
    if (updating_ == 0)
        RebuildVisibleColumns();
}

// Leaves at least one shown column unfixed: with three fixed columns asked for and two shown, one
// is fixed.
int TStringGridModel::EffectiveFixedCols() const
{
    return visible_.Count() == 0 ? 0 : std::min(fixedCols_, visible_.Count() - 1);
}

bool TStringGridModel::IsFixedColumn(const TKGridColumn *column) const
{
    return column->Visible() && visible_.IndexOf(column) >= 0 && column->GridIndex() < EffectiveFixedCols();
}

void TStringGridModel::checkRow(int row) const
{
    if (row < 0 || row >= rows_)
        throw EKGridError(QStringLiteral("Wrong row index"));
}

void TStringGridModel::checkCell(int col, int row) const
{
    VisibleColumn(col);
    checkRow(row);
}

QString TStringGridModel::GetCell(int col, int row) const
{
    checkCell(col, row);
    return visible_.GetItem(col)->GetValue(row);
}

void TStringGridModel::SetCell(int col, int row, const QString &value)
{
    checkCell(col, row);
    visible_.GetItem(col)->SetValue(row, value);
}

TValueOptions TStringGridModel::GetCellOptions(int col, int row) const
{
    // An empty grid answers with no options for whatever cell is asked, where the check below
    // would throw.
    if (rows_ == 0 || visible_.Count() == 0)
        return 0;
    checkCell(col, row);
    return visible_.GetItem(col)->GetValueOptions(row);
}

void TStringGridModel::SetCellOptions(int col, int row, TValueOptions options)
{
    checkCell(col, row);
    visible_.GetItem(col)->SetValueOptions(row, options);
}

TValueType TStringGridModel::GetCellType(int col, int row) const
{
    // As with the options, an empty grid has a default answer in place of an exception.
    if (rows_ == 0 || visible_.Count() == 0)
        return TValueType::vtString;
    checkCell(col, row);
    return visible_.GetItem(col)->GetValueType(row);
}

void TStringGridModel::SetCellType(int col, int row, TValueType type)
{
    checkCell(col, row);
    visible_.GetItem(col)->SetValueType(row, type);
}

void *TStringGridModel::GetRowData(int row) const
{
    checkRow(row);
    return rowData_[std::size_t(row)];
}

// The grid only stores the pointer. Deleting or clearing rows drops it without freeing what it
// points to, so that remains the caller's task.
void TStringGridModel::SetRowData(int row, void *data)
{
    checkRow(row);
    rowData_[std::size_t(row)] = data;
}

// Gives the first row with this pointer, or -1. Searching for null finds the first row without
// data.
int TStringGridModel::IndexOfRowData(const void *data) const
{
    const auto it = std::find(rowData_.begin(), rowData_.end(), data);
    return it == rowData_.end() ? -1 : int(it - rowData_.begin());
}

// Can be asked for a position outside the grid, where it answers false instead of throwing.
bool TStringGridModel::IsButtonCell(int col, int row) const
{
    if (visible_.Count() == 0 || col < 0 || col >= visible_.Count() || row < 0 || row >= rows_)
        return false;
    const TValueOptions o = GetCellOptions(col, row);
    return (o & voButton) && !(o & voReadOnly);
}

bool TStringGridModel::CanEdit(int col, int row) const
{
    if (visible_.Count() == 0 || col < 0 || col >= visible_.Count() || row < 0 || row >= rows_)
        return false;
    if (visible_.GetItem(col)->ReadOnly())
        return false;
    // A button cell is not typed into, even when it is not read-only.
    return !(GetCellOptions(col, row) & (voButton | voReadOnly));
}

void TStringGridModel::AddRows(int count)
{
    for (int i = 0; i < count; ++i)
        AddRow();
}

// An index equal to the row count appends. Hidden columns get the new cell as well, since a
// column's cells must match the row count.
void TStringGridModel::InsertRow(int index)
{
    if (index < 0 || index > rows_)
        throw EKGridError(QStringLiteral("Wrong row index"));
    beginInsertRows({}, index, index);
    for (auto &c : columns_.items_)
        c->cells_.insert(c->cells_.begin() + index, TKGridColumn::TCell{});
    rowData_.insert(rowData_.begin() + index, nullptr);
    ++rows_;
    endInsertRows();
}

void TStringGridModel::SetRowCount(int n)
{
    n = std::max(0, n);
    if (n > rows_)
        AddRows(n - rows_);
    else if (n < rows_)
        DeleteRows(n, rows_ - 1);
}

// Both bounds are included: 2 and 4 remove three rows. Both must exist even when they are
// reversed, in which case nothing is removed.
void TStringGridModel::DeleteRows(int index1, int index2)
{
    checkRow(index1);
    checkRow(index2);
    if (index2 < index1)
        return;
    beginRemoveRows({}, index1, index2);
    // The +1 is there because erase leaves out its end position.
    for (auto &c : columns_.items_)
        c->cells_.erase(c->cells_.begin() + index1, c->cells_.begin() + index2 + 1);
    rowData_.erase(rowData_.begin() + index1, rowData_.begin() + index2 + 1);
    rows_ -= index2 - index1 + 1;
    endRemoveRows();
}

// Removes the rows only; the columns and their settings stay.
void TStringGridModel::ClearAll()
{
    beginResetModel();
    for (auto &c : columns_.items_)
        c->cells_.clear();
    rowData_.clear();
    rows_ = 0;
    endResetModel();
}

// Swaps whole rows, hidden columns and row data included, without telling the views. Sorting calls
// this many times and reports once at the end.
void TStringGridModel::exchange(int a, int b)
{
    for (auto &c : columns_.items_)
        std::swap(c->cells_[std::size_t(a)], c->cells_[std::size_t(b)]);
    std::swap(rowData_[std::size_t(a)], rowData_[std::size_t(b)]);
}

void TStringGridModel::allRowsChanged()
{
    // An empty table has no valid corner cells to report.
    if (rows_ > 0 && visible_.Count() > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, visible_.Count() - 1));
}

void TStringGridModel::ExchangeRows(int index1, int index2)
{
    checkRow(index1);
    checkRow(index2);
    exchange(index1, index2);
    allRowsChanged();
}

void TStringGridModel::MoveRow(int fromIndex, int toIndex)
{
    checkRow(fromIndex);
    checkRow(toIndex);
    if (fromIndex == toIndex)
        return;
    // Takes the item out and puts it back, so the target is the row's final place: 0 to 2 turns A,
    // B, C, D into B, C, A, D. The same steps run on each column and on the row data, which keeps
    // the rows together.
    auto move = [&](auto &v) {
        auto item = std::move(v[std::size_t(fromIndex)]);
        v.erase(v.begin() + fromIndex);
        v.insert(v.begin() + toIndex, std::move(item));
    };
    for (auto &c : columns_.items_)
        move(c->cells_);
    move(rowData_);
    allRowsChanged();
}

void TStringGridModel::MoveColumn(int fromIndex, int toIndex)
{
    // Cells belong to their column, so only the order of the visible list changes; the views are
    // then told that the contents and headers have moved.
    visible_.Move(fromIndex, toIndex);
    allRowsChanged();
    emit headerDataChanged(Qt::Horizontal, 0, visible_.Count() - 1);
    emit ColumnsRebuilt();
}

void TStringGridModel::SetAutoSort(bool on)
{
    autoSort_ = on;
    if (on)
        Sort();
}

// The order of this list is the sort priority: the leftmost shown column with a direction counts
// first. Hidden columns take no part.
std::vector<TKGridColumn *> TStringGridModel::sortedColumns() const
{
    std::vector<TKGridColumn *> sorted;
    for (TKGridColumn *c : visible_.items_)
        if (c->SortOrder() != TColumnSorting::csNone)
            sorted.push_back(c);
    return sorted;
}

// The first column whose texts differ decides, reversed if that column is descending; later
// columns only break ties.
int TStringGridModel::compareRows(const std::vector<TKGridColumn *> &sorted, int a, int b) const
{
    int result = 0;
    for (const TKGridColumn *c : sorted) {
        result = CompareGridText(c->GetValue(a), c->GetValue(b));
        if (result != 0) {
            if (c->SortOrder() == TColumnSorting::csDsc)
                result = -result;
            break;
        }
    }
    // The hook runs after the columns have been compared and is given their result, also when they
    // found the rows equal.
    if (OnCompareRows)
        OnCompareRows(sorted, a, b, result);
    return result;
}

// Sorts rows l to r in place, calling itself for the left part and looping for the right. Equal
// rows may change their order.
void TStringGridModel::quickSort(const std::vector<TKGridColumn *> &sorted, int l, int r)
{
    int i;
    do {
        i = l;
        int j = r;
        int p = (l + r) / 2;  // the pivot row, followed as rows are swapped
        do {
            while (compareRows(sorted, i, p) < 0)
                ++i;
            while (compareRows(sorted, j, p) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    exchange(i, j);
                // The pivot is a row number, not a copied value. When the swap moved that row, p
                // has to go with it, or the rest of the pass would compare against a different
                // row.
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j)
            quickSort(sorted, l, j);
        // Carries on with the right part, from where i stopped up to r.
        l = i;
    } while (i < r);
}

void TStringGridModel::Sort()
{
    const auto sorted = sortedColumns();
    // Without sorted columns every row compares equal: the order stays as it is.
    if (sorted.empty() || rows_ < 2)
        return;
    // The hourglass while the rows are sorted, where there is a screen to show it.
    struct BusyCursor {
        // Decided once, so that the restore matches the set.
        const bool shown = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
        BusyCursor()
        {
            if (shown)
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // Runs on leaving Sort by any path, so an exception from the compare hook does not leave
        // the hourglass on.
        ~BusyCursor()
        {
            if (shown)
                QGuiApplication::restoreOverrideCursor();
        }
    } busy;
    quickSort(sorted, 0, rows_ - 1);
    allRowsChanged();
    emit Sorted();
}

// Makes the clicked column the only sorted one. Ascending becomes descending; descending or
// unsorted becomes ascending. Without automatic sorting it does nothing beyond checking the column
// number.
void TStringGridModel::ToggleSortOrder(int col)
{
    TKGridColumn *clicked = VisibleColumn(col);
    if (!autoSort_)
        return;
    // Read before the loop below clears it.
    const TColumnSorting was = clicked->SortOrder();
    // The fields are cleared directly, with one header signal for the lot, instead of a signal
    // from each column's setter.
    for (auto &c : columns_.items_)
        c->sortOrder_ = TColumnSorting::csNone;
    emit headerDataChanged(Qt::Horizontal, 0, visible_.Count() - 1);
    // Automatic sorting is on here, so this call also sorts the rows.
    clicked->SetSortOrder(was == TColumnSorting::csAsc ? TColumnSorting::csDsc : TColumnSorting::csAsc);
}

// Joins the sorted columns' values with nothing between them: "Ann" and "12" give "Ann12", and a
// search text covering both columns must be written that way.
QString TStringGridModel::rowKey(const std::vector<TKGridColumn *> &keys, int row) const
{
    QString key;
    for (const TKGridColumn *c : keys)
        key += c->GetValue(row);
    return key;
}

// Finds a row by its sort key, or -1 when there is none or no shown column is sorted. The rows
// must already be in sorted order, and the first sorted column's direction is taken for the whole
// key.
int TStringGridModel::BinarySearch(const QString &text, TKGridSearchOptions options, int currentRow) const
{
    const auto keys = sortedColumns();
    if (keys.empty() || rows_ == 0)
        return -1;
    const bool ascending = keys.front()->SortOrder() == TColumnSorting::csAsc;
    const bool caseSensitive = options & soCaseSensitive;
    int lo = 0, hi = rows_ - 1;
    // The current row replaces the end with the lower keys, so the search covers that row and the
    // rows with higher keys.
    if ((options & soFromCurrent) && currentRow >= 0 && currentRow < rows_)
        (ascending ? lo : hi) = currentRow;
    auto compare = [&](const QString &a, const QString &b) {
        return caseSensitive ? QString::compare(a, b, Qt::CaseSensitive) : CompareGridText(a, b);
    };
    auto matches = [&](int row) {
        const QString key = rowKey(keys, row);
        if (options & soExactly)
            return compare(text, key) == 0;
        return caseSensitive ? key.startsWith(text) : key.toLower().startsWith(text.toLower());
    };
    // Narrows the range to two neighbouring rows, which are tested afterwards. With ascending keys
    // A to E and the text C, the range 0..4 becomes 0..2 and then 1..2; row 1 does not match and
    // row 2 does.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        int c = compare(text, rowKey(keys, mid));
        if (!ascending)
            c = -c;
        if (c > 0)
            lo = mid;
        else
            hi = mid;
    }
    // The row with the lower key is tested first, whichever way the rows are sorted.
    const int first = ascending ? lo : hi, second = ascending ? hi : lo;
    if (matches(first))
        return first;
    if (second != first && matches(second))
        return second;
    return -1;
}

void TStringGridModel::columnAdded(TKGridColumn *column)
{
    (void)column;
    if (updating_ == 0)
        RebuildVisibleColumns();
}

void TStringGridModel::columnRemoved(TKGridColumn *column)
{
    const int pos = visible_.IndexOf(column);
    // Outside an update the views are told before and after the removal. Within one, only the
    // pointer is dropped, since the column is about to be destroyed and EndUpdate will reset the
    // model.
    if (pos >= 0 && updating_ == 0) {
        beginRemoveColumns({}, pos, pos);
        visible_.items_.erase(visible_.items_.begin() + pos);
        visible_.renumber();
        endRemoveColumns();
    } else if (pos >= 0) {
        visible_.items_.erase(visible_.items_.begin() + pos);
    }
}

// Updates nest, and only the outermost end rebuilds. A call without a matching begin is ignored.
void TStringGridModel::EndUpdate()
{
    if (updating_ > 0 && --updating_ == 0)
        RebuildVisibleColumns();
}

// Builds the visible list anew from the collection, ordered by grid index, and resets the model,
// so views lose their indexes.
void TStringGridModel::RebuildVisibleColumns()
{
    beginResetModel();
    visible_.items_.clear();
    for (auto &owned : columns_.items_) {
        TKGridColumn *c = owned.get();
        if (!c->Visible())
            continue;
        // A column that has had no place yet goes after the ones placed so far.
        if (c->gridIndex_ < 0)
            c->gridIndex_ = visible_.Count();
        // Inserts before the first larger index, so equal indices keep their collection order.
        // Grid indices 2, 0, 2 put the second column first, then the first and the third,
        // renumbered below as 0, 1, 2.
        auto it = std::find_if(visible_.items_.begin(), visible_.items_.end(),
                               [&](const TKGridColumn *m) { return m->gridIndex_ > c->gridIndex_; });
        visible_.items_.insert(it, c);
    }
    visible_.renumber();
    endResetModel();
    emit ColumnsRebuilt();
}

} // namespace vx::client
