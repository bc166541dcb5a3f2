#pragma once
// Writes the posted rows of a dataset over one repository table ("select * from <table> ...")
// back to that table: an inserted row by an insert of its non-null values, an edited row by an
// update of the values that changed, found by the key values it had before the edit. The key is
// the table's primary key in the repository schema.
#include "client/common/ucQueryDataSet.h"

namespace vx::client {

// Binds the writer as the dataset's WriteRow; raises EVxError for a table without a primary key.
void BindTableRowWriter(TQueryDataSet &dataSet, const QString &table);

} // namespace vx::client
