#pragma once
// Steps the administration lists share on the row of a query dataset.
#include "client/common/ucQueryDataSet.h"

namespace vx::client {

// Moves to the first row whose field holds the text; false, on the first row, when none does.
bool LocateRow(TQueryDataSet &ds, const QString &field, const QString &value);
void SetField(TQueryDataSet &ds, const QString &field, const QVariant &value);
// Posts the row being edited or inserted; when the write fails the row is given back (Cancel)
// and the error passed on.
void PostOrCancel(TQueryDataSet &ds);

} // namespace vx::client
