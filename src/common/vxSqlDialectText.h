#pragma once
// What a database kind's text columns can hold, beside the dialect's statement forms.
#include "vxSqlDialect.h"
#include "platform/vxError.h"

namespace vx {

// Whether a text value may hold the character U+0000; PostgreSQL's texts cannot.
bool StoresNulInText(const SqlDialect &dialect);

// A value its destination cannot hold, such as a NUL character in a PostgreSQL text: refused
// before it is bound, since the driver would cut the value at that character and the statement
// would fail with an error that names neither the cause nor the place.
class EUnstorableValue : public EVxError {
public:
    explicit EUnstorableValue(const QString &column)
        : EVxError("The value of column " + column + " holds a character the destination cannot store"), sColumn(column)
    {
    }
    QString sColumn;
};

} // namespace vx
