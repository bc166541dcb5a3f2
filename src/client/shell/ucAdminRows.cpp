/*
 * Small helpers that find a row, set a field and post the current row of a query data set.
 */
#include "ucAdminRows.h"

namespace vx::client {

bool LocateRow(TQueryDataSet &ds, const QString &field, const QString &value)
{
    // Compares the whole text, case included, and stops on the match, which becomes the current
    // row.
    for (ds.First(); !ds.Eof(); ds.Next())
        if (ds.Text(field) == value)
            return true;
    ds.First();
    return false;
}

void SetField(TQueryDataSet &ds, const QString &field, const QVariant &value)
{
    ds.SetFieldValue(ds.FieldIndex(field), value);
}

void PostOrCancel(TQueryDataSet &ds)
{
    try {
        ds.Post();
    } catch (...) {
        ds.Cancel();
        throw;
    }
}

} // namespace vx::client
