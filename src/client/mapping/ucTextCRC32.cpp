/*
 * Computes the checksum one byte at a time through a 256-entry lookup table, which the first call
 * builds and later calls share.
 */
#include "ucTextCRC32.h"

#include <array>

namespace vx::client {

namespace {

std::array<quint32, 256> BuildCRC32Table()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

} // namespace

quint32 TextCRC32(const QString &text)
{
    static const std::array<quint32, 256> table = BuildCRC32Table();
    // The loop would give the same for no characters: 0xFFFFFFFF ^ 0xFFFFFFFF is 0.
    if (text.isEmpty())
        return 0;
    quint32 crc = 0xFFFFFFFFu;
    for (QChar c : text)
        crc = table[(crc ^ (c.unicode() & 0xFF)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace vx::client
