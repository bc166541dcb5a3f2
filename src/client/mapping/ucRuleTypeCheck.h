#pragma once
// The check of a rule's result against the rule's kind and its column's type
// (validateTypeValue): a validation rule must give "1" or "0", the texts the processing server
// compares; a mapping rule's value must convert to its column's type; a destination column that
// is neither STRING nor MEMO takes its default value for an empty result.
#include "ucMappingTarget.h"

#include <QString>
#include <cstdint>

namespace vx::client {

struct TTypeCheck {
    bool passed = true;
    QString error;            // the reason of a failure
    bool usedDefault = false; // the column's default value stood in for an empty result
    QString sResult;          // the value as the check leaves it ("True"/"False", the default)
};

// The engine's result category of the date and time functions: such results are numbers.
constexpr uint8_t kDateTimeFunctionCategory = 5;

// sMsg44 is the catalogue's text for a validation result that is not a truth value.
TTypeCheck validateTypeValue(const TMappingTarget &target, const QString &value, uint8_t functionResultType,
                             const QString &sMsg44);

} // namespace vx::client
