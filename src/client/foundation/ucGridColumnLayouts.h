#pragma once
// Grid column layouts: which columns a grid has, their captions, colours, order, sort orders,
// visibility and widths, saved to and read back from a sectioned text or the user's layout
// settings (an INI file in the user's layout folder with a group per key and a subgroup per
// column, standing in for the per-user registry). Reading can update existing columns only,
// also add missing ones, or start afresh.
#include "platform/vxError.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vx::client {

enum TKColumnsLoadOptions { loUpdate, loAddUpdate, loRenew };

// The colour value that stands for "the grid's own colour".
inline constexpr int clNone = 0x1FFFFFFF;

class EKGridColumnsError : public EVxError {
public:
    using EVxError::EVxError;
};

// One column as a layout stores it. SortOrder: 0 none, 1 ascending, 2 descending. Index is the
// column's position among the visible columns, -1 until placed.
struct TKColumnLayout {
    QString Name;
    int Index = -1;
    QString Caption;
    int Color = clNone;
    int SortOrder = 0;
    bool Visible = true;
    int Width = 64;
    bool operator==(const TKColumnLayout &) const = default;
};

// The file that holds the layouts saved "to the registry", in the user's layout folder.
QString ColumnLayoutsFileName();

// A column collection whose layout can be saved and loaded. A grid's collection derives from it
// and answers the hooks; the four operations are the same for every grid.
class TKGridColumnsLayout {
public:
    virtual ~TKGridColumnsLayout() = default;

    // Replaces the layout stored under `regKey` ("\" separates its levels): the key is removed
    // with everything below it, then each column is written under its own name below it. Raises
    // EKGridColumnsError "Can not open registry key "<regKey>"" when the file cannot be written.
    void SaveToRegistry(const QString &regKey) const;
    // Reads the layout stored under `regKey`; a key that is not there changes nothing (with
    // loRenew the columns are still removed).
    void LoadFromRegistry(const QString &regKey, TKColumnsLoadOptions options);
    // Replaces `strings` with the "[Columns]" list and one "[Column:<name>]" section per column.
    void SaveToStrings(QStringList &strings) const;
    // Reads such a text. A missing or empty number counts as 0; a number that is not a whole
    // number raises EConvertError, leaving the columns changed before it changed.
    void LoadFromStrings(const QStringList &strings, TKColumnsLoadOptions options);

protected:
    // The columns in collection order.
    virtual int ColumnCount() const = 0;
    virtual TKColumnLayout ColumnLayout(int column) const = 0;
    // The column of that name (without regard to letter case); -1 when there is none.
    virtual int FindColumn(const QString &name) const = 0;
    // Adds a column at the end and returns it; -1 when this collection cannot add columns.
    virtual int AddColumn() = 0;
    virtual void RemoveAllColumns() = 0;
    // While a layout loads, moves and widths are only stored; EndLayoutLoad applies them and
    // rebuilds the visible columns.
    virtual void BeginLayoutLoad() = 0;
    virtual void EndLayoutLoad() = 0;
    virtual void SetColumnName(int column, const QString &name) = 0;
    virtual void SetColumnIndex(int column, int index) = 0;
    virtual void SetColumnCaption(int column, const QString &caption) = 0;
    virtual void SetColumnColor(int column, int color) = 0;
    virtual void SetColumnSortOrder(int column, int sortOrder) = 0;
    virtual void SetColumnVisible(int column, bool visible) = 0;
    virtual void SetColumnWidth(int column, int width) = 0;

private:
    template <typename ValueOf>
    void loadColumns(const QStringList &names, TKColumnsLoadOptions options, ValueOf valueOf);
};

} // namespace vx::client
