#pragma once
// The string grid's data: named columns of typed text cells with per-cell options, per-row user
// data, the comma-text form of multi-line cells, multi-column sorting and a binary search over
// the sorted rows. A table model with one model column per visible column (in grid-index order)
// and one model row per data row; TMyStringGrid shows it.
#include "client/foundation/ucGridColumnLayouts.h"
#include "platform/vxError.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vx::client {

class EKGridError : public vx::EVxError {
public:
    using EVxError::EVxError;
};

enum class TColumnSorting { csNone = 0, csAsc = 1, csDsc = 2 };
enum class TValueType { vtString = 0, vtInteger = 1 };
// Cell options, packed into bits 0 to 2 of a cell's number.
enum TValueOption : unsigned { voList = 1, voButton = 2, voReadOnly = 4 };
using TValueOptions = unsigned;
enum TKGridSearchOption : unsigned { soExactly = 1, soCaseSensitive = 2, soFromCurrent = 4 };
using TKGridSearchOptions = unsigned;

// A font with its colour; an invalid colour is clNone.
struct TGridFont {
    QFont Font;
    QColor Color;
    bool operator==(const TGridFont &) const = default;
};

// A multi-line value in comma-text form (one item per line, quoted where needed) and back.
QString GridCommaText(const QString &value);
QString GridCommaTextValue(const QString &commaText);
// Texts compared without regard to the case of ASCII letters, code unit by code unit.
int CompareGridText(const QString &a, const QString &b);
// A colour as column layouts store it ($00BBGGRR, clNone for none) and back; a number that names
// no plain colour is none, the grid's own colour.
int LayoutColorNumber(const QColor &color);
QColor LayoutColor(int number);

class TStringGridModel;

class TKGridColumn {
public:
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    // The caption, or the class name "TKGridColumn" when it is empty.
    QString DisplayName() const;
    QString Name() const { return name_; }
    // Raises EKGridColumnsError when another column of the collection has that name.
    void SetName(const QString &name);
    int Width() const { return width_; }
    void SetWidth(int width);
    QColor Color() const { return color_; }
    void SetColor(const QColor &c);
    QColor HeaderColor() const { return headerColor_; }
    void SetHeaderColor(const QColor &c);
    const TGridFont &Font() const { return font_; }
    void SetFont(const TGridFont &f);
    const TGridFont &HeaderFont() const { return headerFont_; }
    void SetHeaderFont(const TGridFont &f);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool on);
    bool ParentHeaderFont() const { return parentHeaderFont_; }
    void SetParentHeaderFont(bool on);
    int GridIndex() const { return gridIndex_; }
    // Moves the column among the visible columns; a negative index raises "Wrong column index".
    void SetGridIndex(int index);
    int Index() const;
    // Moves the column within the collection and to the same grid index.
    void SetIndex(int index);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    TColumnSorting SortOrder() const { return sortOrder_; }
    void SetSortOrder(TColumnSorting order);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    QString ImeName() const { return imeName_; }
    void SetImeName(const QString &n) { imeName_ = n; }
    int ImeMode() const { return imeMode_; }
    void SetImeMode(int m) { imeMode_ = m; }
    void *Data() const { return data_; }
    void SetData(void *d) { data_ = d; }

    // Cells of this column by data row.
    QString GetValue(int row) const;
    void SetValue(int row, const QString &value);
    TValueOptions GetValueOptions(int row) const;
    void SetValueOptions(int row, TValueOptions options);
    TValueType GetValueType(int row) const;
    void SetValueType(int row, TValueType type);
    // The stored text (comma text of a text cell, digits of a whole-number cell).
    QString StoredText(int row) const;

private:
    friend class TKGridColumns;
    friend class TKGridColumnList;
    friend class TStringGridModel;
    struct TCell {
        QString Text;
        quint32 Packed = 0;
    };
    explicit TKGridColumn(TStringGridModel *grid);
    const TCell &cell(int row) const;
    TCell &cell(int row);
    void changed(bool layout = false);

    TStringGridModel *grid_;
    QString caption_;
    int width_;
    TGridFont font_;
    QColor color_;
    QColor headerColor_;
    TGridFont headerFont_;
    int gridIndex_ = -1;
    QString name_;
    bool readOnly_ = false;
    std::vector<TCell> cells_;
    void *data_ = nullptr;
    bool visible_ = true;
    TColumnSorting sortOrder_ = TColumnSorting::csNone;
    QString imeName_;
    int imeMode_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool parentFont_ = true;
    bool parentHeaderFont_ = true;
};

// All columns in collection order. Their layout is saved and loaded with SaveToRegistry,
// LoadFromRegistry, SaveToStrings and LoadFromStrings.
class TKGridColumns : public TKGridColumnsLayout {
public:
    explicit TKGridColumns(TStringGridModel *grid) : grid_(grid) {}
    TKGridColumn *Add();
    int Count() const { return int(items_.size()); }
    TKGridColumn *GetColumn(int index) const;
    // Null when none has that name (letter case ignored).
    TKGridColumn *ColumnByName(const QString &name) const;
    void Delete(int index);
    void Clear();
    TStringGridModel *Grid() const { return grid_; }

    // One column's values as its layout stores them.
    TKColumnLayout ColumnLayout(int column) const override;

protected:
    int ColumnCount() const override { return Count(); }
    int FindColumn(const QString &name) const override;
    int AddColumn() override;
    void RemoveAllColumns() override { Clear(); }
    void BeginLayoutLoad() override;
    void EndLayoutLoad() override;
    void SetColumnName(int column, const QString &name) override;
    void SetColumnIndex(int column, int index) override;
    void SetColumnCaption(int column, const QString &caption) override;
    void SetColumnColor(int column, int color) override;
    void SetColumnSortOrder(int column, int sortOrder) override;
    void SetColumnVisible(int column, bool visible) override;
    void SetColumnWidth(int column, int width) override;

private:
    friend class TKGridColumn;
    friend class TStringGridModel;
    TStringGridModel *grid_;
    std::vector<std::unique_ptr<TKGridColumn>> items_;
};

// The visible columns ordered by grid index.
class TKGridColumnList {
public:
    int Count() const { return int(items_.size()); }
    TKGridColumn *GetItem(int index) const { return items_.at(std::size_t(index)); }
    int IndexOf(const TKGridColumn *column) const;
    // Moves a member and renumbers every member's grid index by its position.
    void Move(int curIndex, int newIndex);

private:
    friend class TStringGridModel;
    void renumber();
    std::vector<TKGridColumn *> items_;
};

class TStringGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Roles beyond Qt's: the cell's options, its value type and its stored text.
    enum Roles { OptionsRole = Qt::UserRole + 1, TypeRole, StoredTextRole };

    explicit TStringGridModel(QObject *parent = nullptr);
    ~TStringGridModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    TKGridColumns &Columns() { return columns_; }
    const TKGridColumnList &VisibleColumns() const { return visible_; }
    // The visible column at a grid position; raises "Wrong column index".
    TKGridColumn *VisibleColumn(int col) const;

    // What new columns copy while their parent flags are set, and their width.
    const TGridFont &Font() const { return font_; }
    void SetFont(const TGridFont &f);
    const TGridFont &HeaderFont() const { return headerFont_; }
    void SetHeaderFont(const TGridFont &f);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int w) { defaultColWidth_ = w; }

    // Requested fixed columns, and those in effect: at most the visible columns less one.
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int n);
    int EffectiveFixedCols() const;
    bool IsFixedColumn(const TKGridColumn *column) const;

    int RowCount() const { return rows_; }
    void SetRowCount(int n);
    // Cells by visible column and data row.
    QString GetCell(int col, int row) const;
    void SetCell(int col, int row, const QString &value);
    // No options and vtString for an empty grid or one without columns.
    TValueOptions GetCellOptions(int col, int row) const;
    void SetCellOptions(int col, int row, TValueOptions options);
    TValueType GetCellType(int col, int row) const;
    void SetCellType(int col, int row, TValueType type);
    void *GetRowData(int row) const;
    void SetRowData(int row, void *data);
    int IndexOfRowData(const void *data) const;
    // A button cell is shown with the cell button: voButton without voReadOnly.
    bool IsButtonCell(int col, int row) const;
    // The in-place editor may open on the cell.
    bool CanEdit(int col, int row) const;

    void AddRow() { InsertRow(rows_); }
    void AddRows(int count);
    void InsertRow(int index);
    void DeleteRow(int index) { DeleteRows(index, index); }
    void DeleteRows(int index1, int index2);
    void ClearAll();
    void MoveRow(int fromIndex, int toIndex);
    void ExchangeRows(int index1, int index2);
    // A column moved by the user: from one grid position to another.
    void MoveColumn(int fromIndex, int toIndex);

    bool AutoSort() const { return autoSort_; }
    void SetAutoSort(bool on);
    void Sort();
    // The header click's sort orders: with AutoSort every other column loses its order and the
    // clicked one turns ascending, or descending when it was ascending (which sorts the rows).
    void ToggleSortOrder(int col);
    // The row whose key matches `text`, or -1; `currentRow` bounds the range with soFromCurrent.
    int BinarySearch(const QString &text, TKGridSearchOptions options, int currentRow = -1) const;
    // May change the result of comparing two rows by the sorted columns.
    std::function<void(const std::vector<TKGridColumn *> &sortedColumns, int index1, int index2, int &result)>
        OnCompareRows;

    // The visible columns placed again from their grid indexes (after Visible or FixedCols change).
    void RebuildVisibleColumns();
    // While a layout is loaded, grid indexes are only stored; ending it rebuilds.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

signals:
    // The visible columns, their widths or the fixed count changed: the view applies them.
    void ColumnsRebuilt();
    // A column's look (width, colours, fonts) changed.
    void ColumnLookChanged(int gridIndex);
    // The rows were reordered by a sort.
    void Sorted();

private:
    friend class TKGridColumn;
    friend class TKGridColumns;
    void checkCell(int col, int row) const;
    void checkRow(int row) const;
    void columnAdded(TKGridColumn *column);
    void columnRemoved(TKGridColumn *column);
    std::vector<TKGridColumn *> sortedColumns() const;
    int compareRows(const std::vector<TKGridColumn *> &sorted, int a, int b) const;
    void quickSort(const std::vector<TKGridColumn *> &sorted, int l, int r);
    void exchange(int a, int b);
    void allRowsChanged();
    QString rowKey(const std::vector<TKGridColumn *> &keys, int row) const;

    TKGridColumns columns_{this};
    TKGridColumnList visible_;
    std::vector<void *> rowData_;
    int rows_ = 0;
    int fixedCols_ = 0;
    int updating_ = 0;
    bool autoSort_ = true;
    int defaultColWidth_ = 64;
    TGridFont font_;
    TGridFont headerFont_;
};

} // namespace vx::client
