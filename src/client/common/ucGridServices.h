#pragma once
// The widget-free half of the client's grid services: sorting a query by a clicked title,
// evening out column widths, the columns list of the search combo, searching a column of a
// dataset, arrow-head and print geometry, and the small text rules of the grid look. The
// widgets library applies them to its grids, combos and menus.
#include "common/ucFieldTypes.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace vx::client {

class TQueryDataSet;

// Markers appended to the title of the column a grid is sorted by.
inline const QString kSortUpMarker = QStringLiteral("  \u25B2");
inline const QString kSortDownMarker = QStringLiteral("  \u25BC");

// What the grid services need of one grid column.
struct TGridColumnInfo {
    QString FieldName;
    QString Title;
    int Width = 64;
    bool Visible = true;
};

// The title without either sort marker.
QString RemoveSortMarkers(QString title);

// Builds `baseQuery` " order by " `fieldName` and the next order (an order other than "ASC"
// becomes "ASC", "ASC" becomes "DESC"), stored back in `order`; moves the marker to the column
// whose field name is `fieldName` less an "A." prefix and reports its index (0 when none).
QString SortQueryByColumn(const QString &baseQuery, const QString &fieldName, QString &order,
                          std::vector<TGridColumnInfo> &columns, int &columnIndex);

// Every visible column wider than `width`, or of the default width 64, gets `width`; the last
// visible column then takes what is left of `gridWidth`.
void FitColumnWidths(std::vector<TGridColumnInfo> &columns, int gridWidth, int width);

// The columns a person can search: visible, wider than 5 pixels, a title of two characters or
// more (markers removed). `totalWidth` is 185 plus their widths.
struct TSearchableColumn {
    QString Title;
    int Column = 0;
};
std::vector<TSearchableColumn> SearchableColumns(const std::vector<TGridColumnInfo> &columns, int &totalWidth);

// Moves the dataset to the next record after the current one whose display text in `column`
// contains (or with `whole` equals) `text`, trimmed and without regard to case. At the end
// without a match `finished` is told (the grids show "Finished searching.") and the dataset
// goes to its first record. An empty dataset is left as it is.
bool SearchDataSetColumn(TQueryDataSet &dataSet, int column, const QString &text, bool whole,
                         const std::function<void(const QString &)> &finished);

// When the dataset is open and holds records: the information box with the field's value of the
// current record and the caption.
void ShowFieldValueBox(const TQueryDataSet *dataSet, const QString &fieldName, const QString &caption);

// The two base points of an arrow head with its tip at `tip`, `length` long, pointing along
// `angle` (radians), each 30 degrees off the shaft.
std::array<QPoint, 2> ArrowHeadBasePoints(QPoint tip, double length, double angle);

// The size a picture of `picture` is printed at: page-high when that fits the page's width,
// else page-wide.
QSize FitPictureToPage(QSize picture, QSize page);

// The columns menu's image for a field's type name.
int FieldTypeImageIndex(const QString &typeName, int size);

// The display format a number field gets: float and BCD "0.######", currency "0.00", large
// integer "0", others none.
QString NumericDisplayFormat(TFieldType type);

// A hint padded with a blank line above and below and three blanks each side.
QString PaddedHint(const QString &hint);

// The text quoted in a message (after its first apostrophe, apostrophes and double quotes
// removed); empty when it quotes nothing.
QString QuotedTextOf(const QString &message);

} // namespace vx::client
