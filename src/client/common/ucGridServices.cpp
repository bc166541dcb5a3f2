/*
 * Logic behind the data grids, kept apart from the widgets: sorting, column widths, text search,
 * field icons and formats, with some geometry for arrows and pictures. The sort state shown to the
 * user lives in the column titles as a marker, which SortQueryByColumn sets and SearchableColumns
 * strips before offering the titles. Most functions only compute from their arguments;
 * SearchDataSetColumn moves the dataset's cursor.
 */
#include "ucGridServices.h"

#include "ucPrompter.h"
#include "ucQueryDataSet.h"

#include <cmath>
#include <numbers>

namespace vx::client {

QString RemoveSortMarkers(QString title)
{
    title.remove(kSortUpMarker);
    title.remove(kSortDownMarker);
    return title;
}

// The order argument carries the state between calls: "ASC" turns into "DESC", and anything else,
// empty included, turns into "ASC". The base query must not end in an order by of its own, since
// one is appended. columnIndex stays 0 when no column has the field's name.
QString SortQueryByColumn(const QString &baseQuery, const QString &fieldName, QString &order,
                          std::vector<TGridColumnInfo> &columns, int &columnIndex)
{
    columnIndex = 0;
    QString marker;
    if (order != u"ASC") {
        order = QStringLiteral("ASC");
        marker = kSortUpMarker;
    } else {
        order = QStringLiteral("DESC");
        marker = kSortDownMarker;
    }
    // Callers name the main table's columns with its alias "A.".
    const QString bare = fieldName.contains(u"A.") ? fieldName.mid(2) : fieldName;
    for (size_t i = 0; i < columns.size(); ++i) {
        // Every title is cleaned, not just the chosen one, so the marker of the previously sorted
        // column goes away.
        columns[i].Title = RemoveSortMarkers(columns[i].Title);
        if (columns[i].FieldName == bare) {
            columns[i].Title += marker;
            columnIndex = int(i);
        }
    }
    return baseQuery + " order by " + fieldName + " " + order;
}

void FitColumnWidths(std::vector<TGridColumnInfo> &columns, int gridWidth, int width)
{
    int sum = 0;
    TGridColumnInfo *last = nullptr;
    for (TGridColumnInfo &c : columns) {
        if (!c.Visible)
            continue;
        // Wider columns are cut to the limit and narrower ones keep their width, except that a
        // width of exactly 64 is replaced as well.
        if (c.Width > width || c.Width == 64)
            c.Width = width;
        sum += c.Width;
        last = &c;
    }
    // The last visible column takes up the space left over. With width 100 and a grid of 500,
    // three columns cut to 100 sum to 300, and the last becomes 500 - 300 + 100 = 300, filling the
    // grid.
    if (last && gridWidth > sum)
        last->Width = gridWidth - sum + width;
}

std::vector<TSearchableColumn> SearchableColumns(const std::vector<TGridColumnInfo> &columns, int &totalWidth)
{
    std::vector<TSearchableColumn> out;
    totalWidth = 185;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TGridColumnInfo &c = columns[i];
        if (c.Visible && c.Width > 5 && c.Title.size() > 1) {
            // The stored number is the position in the full column list, not in this result, so
            // skipped columns do not shift it.
            out.push_back({RemoveSortMarkers(c.Title), int(i)});
            totalWidth += c.Width;
        }
    }
    return out;
}

// Compares trimmed, upper-case display text, so case and outer blanks do not matter. On a match
// the cursor stays on the found record; without one, finished is called if set, and the cursor
// then goes to the first record.
bool SearchDataSetColumn(TQueryDataSet &dataSet, int column, const QString &text, bool whole,
                         const std::function<void(const QString &)> &finished)
{
    if (dataSet.State() == TDataSetState::Inactive || dataSet.IsEmpty() || column < 0 ||
        column >= dataSet.FieldCount())
        return false;
    dataSet.DisableControls();
    const QString wanted = text.trimmed().toUpper();
    bool found = false;
    if (dataSet.Eof())
        dataSet.First();
    // The record the search starts on is never taken, so a search goes on after it.
    bool first = true;
    while (!dataSet.Eof()) {
        if (!first) {
            const QString value = dataSet.DisplayText(column).trimmed().toUpper();
            if (whole ? value == wanted : value.contains(wanted)) {
                found = true;
                break;
            }
        }
        first = false;
        dataSet.Next();
    }
    if (!found) {
        if (finished)
            finished(QStringLiteral("Finished searching."));
        dataSet.First();
    }
    dataSet.EnableControls();
    return found;
}

void ShowFieldValueBox(const TQueryDataSet *dataSet, const QString &fieldName, const QString &caption)
{
    if (!dataSet || dataSet->State() == TDataSetState::Inactive || dataSet->IsEmpty())
        return;
    DisplayInformationBox(TQueryDataSet::VariantText(dataSet->Value(fieldName)), false, caption);
}

// The two points lie at the given length behind the tip, 30 degrees to either side of the shaft.
// The angle is in radians: tip (100, 50), length 10 and angle 0 give (91, 45) and (91, 55).
std::array<QPoint, 2> ArrowHeadBasePoints(QPoint tip, double length, double angle)
{
    constexpr double pi = std::numbers::pi;
    double b = angle + pi / 6;
    if (b >= 2 * pi)
        b -= 2 * pi;
    double c = angle - pi / 6;
    if (c < 0)
        c += 2 * pi;
    auto point = [&](double a) {
        return QPoint(int(std::lround(tip.x() - length * std::cos(a))), int(std::lround(tip.y() - length * std::sin(a))));
    };
    return {point(b), point(c)};
}

QSize FitPictureToPage(QSize picture, QSize page)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return {0, 0};
    // The width the picture gets at full page height, multiplied in 64 bits so that large sizes do
    // not overflow. A 400 x 200 picture on a 300 x 300 page gives 600, which is too wide, so the
    // width becomes 300 and the height 150. Small pictures are enlarged in the same way.
    const qint64 fitted = qint64(picture.width()) * page.height() / picture.height();
    if (fitted < page.width())
        return {int(fitted), page.height()};
    return {page.width(), int(qint64(picture.height()) * page.width() / picture.width())};
}

// The size matters only for NUMERIC and FLOAT, which share the integer types' image when it is
// below 1. Names compare with case, and an unlisted one gets 10.
int FieldTypeImageIndex(const QString &typeName, int size)
{
    if (typeName == u"NUMERIC" || typeName == u"FLOAT")
        return size < 1 ? 11 : 12;
    if (typeName == u"MEMO" || typeName == u"CLOB" || typeName == u"NCLOB" || typeName == u"ORA_CLOB")
        return 13;
    if (typeName == u"DATE_TIME" || typeName == u"DATE")
        return 14;
    if (typeName == u"BLOB" || typeName == u"ORA_BLOB")
        return 15;
    if (typeName == u"INTEGER" || typeName == u"LONG_INT" || typeName == u"SMALL_INT")
        return 11;
    if (typeName == u"CURRENCY")
        return 16;
    return 10;
}

QString NumericDisplayFormat(TFieldType type)
{
    switch (type) {
    case ftFloat: case ftBCD: case ftFMTBcd: return QStringLiteral("0.######");
    case ftCurrency: return QStringLiteral("0.00");
    case ftLargeint: return QStringLiteral("0");
    default: return {};
    }
}

QString PaddedHint(const QString &hint)
{
    return QStringLiteral(" \r   ") + hint.trimmed() + QStringLiteral("   \r");
}

QString QuotedTextOf(const QString &message)
{
    const int at = int(message.indexOf(u'\''));
    if (at < 0)
        return {};
    // Takes all that follows the first apostrophe, then drops the remaining quotes: Bad value 'X1'
    // gives X1.
    QString text = message.mid(at + 1);
    text.remove(u'\'');
    text.remove(u'"');
    return text;
}

} // namespace vx::client
