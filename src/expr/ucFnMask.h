#pragma once
// Masking: deterministic shuffling of a value's characters and the choice of a substitute item
// of a business group from the value itself. The same value and number always give the same
// result, so masked values stay consistent across tables and runs.
#include <QString>
#include <cstdint>
#include <optional>

namespace vx {

QString Shuffle(const QString &value, int32_t key);

// The 0-based item index for a value, a number and an item count. Empty (no index) for the
// numbers whose computation would divide by zero: -1, 0 and 1, and the numbers from the item
// count up to 7 when the count is at most 7.
std::optional<int32_t> GetMaskedGroupItemIndex(const QString &value, int32_t key, int32_t itemCount);

} // namespace vx
