#pragma once
// The editors' text checksum: the CRC-32 of IEEE 802.3 and ZIP (reflected polynomial 0xEDB88320,
// start 0xFFFFFFFF, result complemented) over the low byte of each UTF-16 unit of the text.
// Being blind to high bytes it cannot decide alone whether a text changed (see TMemoEditText).
#include <QString>

namespace vx::client {

quint32 TextCRC32(const QString &text);

} // namespace vx::client
