#pragma once
// Writing one field of a data set's current row: a row in browse state is put into edit first,
// so a value never lands on a row the data set does not mean to post.
#include "client/common/ucQueryDataSet.h"

#include <QString>
#include <QVariant>

namespace vx::client {

void PutValue(TQueryDataSet &ds, const QString &field, const QVariant &value);

inline void PutValue(TQueryDataSet &ds, const char *field, const QVariant &value)
{
    PutValue(ds, QString::fromLatin1(field), value);
}

} // namespace vx::client
