/*
 * Holds a grid in memory and finds a cell by row and field name, ignoring the case of the name.
 */
#include "ucPrintGridSource.h"

namespace vx::client {

TPrintGridTable::TPrintGridTable(std::vector<TPrintGridColumn> columns, std::vector<QStringList> rows)
    : FColumns(std::move(columns)), FRows(std::move(rows))
{
    for (const TPrintGridColumn &column : FColumns)
        FieldNames << column.FieldName;
}

QString TPrintGridTable::FieldText(int row, const QString &fieldName) const
{
    if (row < 0 || row >= int(FRows.size()))
        return QString();
    // The first matching name wins; a row with too few texts gives an empty string.
    for (int i = 0; i < FieldNames.size(); ++i)
        if (FieldNames[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return FRows[size_t(row)].value(i);
    return QString();
}

} // namespace vx::client
