/*
 * Produces upper-case GUID text, or an empty text when no identifier was created.
 */
#include "expr/ucFnGuid.h"

#include <QUuid>

namespace vx {

QString GetGuid(int withSeparator)
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return {};
    return id.toString(withSeparator == 0 ? QUuid::Id128 : QUuid::WithoutBraces).toUpper();
}

} // namespace vx
