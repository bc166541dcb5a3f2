/*
 * Enters edit state only from browse, so a row being inserted stays an insert; posting is left to
 * the caller.
 */
#include "ucRowValues.h"

namespace vx::client {

void PutValue(TQueryDataSet &ds, const QString &field, const QVariant &value)
{
    if (ds.State() == TDataSetState::Browse)
        ds.Edit();
    ds.SetFieldValue(ds.FieldIndex(field), value);
}

} // namespace vx::client
