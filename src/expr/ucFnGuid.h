#pragma once
// New unique identifiers for rules (getguid().
#include <QString>

namespace vx {

// A new GUID in upper-case registry form without braces: 36 characters with hyphens, or the
// 32 digits alone when withSeparator is 0.
QString GetGuid(int withSeparator);

} // namespace vx
