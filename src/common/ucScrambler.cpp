/*
 * Scrambles and unscrambles bytes with a running key, using constants that the whole process
 * shares. Both directions go through run, and the overloads without constants fetch the shared set
 * first. EncryptStr builds on them and chooses between the scrambled and the marked plain form.
 */
#include "common/ucScrambler.h"

#include <atomic>

namespace vx {

namespace {

// The four 16-bit values packed in one word, so readers on engine threads never see a
// half-written set and never wait for a lock.
uint64_t pack(const ScrambleKeys &k)
{
    // Each field is widened before its shift, since a 16-bit value would otherwise be promoted to
    // int, too narrow for shifts of 32 and 48.
    return uint64_t(k.multiplier) | uint64_t(k.addend) << 16 | uint64_t(k.configKey) << 32
           | uint64_t(k.passwordKey) << 48;
}

ScrambleKeys unpack(uint64_t v)
{
    // The narrowing casts drop the higher fields; the order must mirror pack.
    return ScrambleKeys{uint16_t(v), uint16_t(v >> 16), uint16_t(v >> 32), uint16_t(v >> 48)};
}

std::atomic<uint64_t> &currentKeys()
{
    // A function-local static is initialised on first use, so start-up code elsewhere can call in
    // at any time.
    static std::atomic<uint64_t> keys{pack(ScrambleKeys{})};
    return keys;
}

enum class Direction { Scramble, Unscramble };

QByteArray run(QByteArrayView in, uint16_t key, const ScrambleKeys &keys, Direction dir)
{
    QByteArray out(in.size(), Qt::Uninitialized);
    uint16_t k = key;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const uint8_t b = uint8_t(in[i]);
        // Only the high byte of the register is mixed in: with key 0x1234, the first byte 0x41
        // becomes 0x41 XOR 0x12 = 0x53, and the same step turns 0x53 back into 0x41.
        const uint8_t o = b ^ uint8_t(k >> 8);
        out[i] = char(o);
        // The register always advances on the scrambled byte, whichever way we go.
        const uint8_t scrambled = dir == Direction::Scramble ? o : b;
        k = uint16_t((scrambled + k) * keys.multiplier + keys.addend);
    }
    return out;
}

} // namespace

ScrambleKeys GetScrambleKeys()
{
    return unpack(currentKeys().load(std::memory_order_acquire));
}

void SetScrambleKeys(const ScrambleKeys &keys)
{
    currentKeys().store(pack(keys), std::memory_order_release);
}

QByteArray ScrambleBytes(QByteArrayView plain, uint16_t key, const ScrambleKeys &keys)
{
    return run(plain, key, keys, Direction::Scramble);
}

QByteArray UnscrambleBytes(QByteArrayView scrambled, uint16_t key, const ScrambleKeys &keys)
{
    return run(scrambled, key, keys, Direction::Unscramble);
}

QByteArray ScrambleBytes(QByteArrayView plain, uint16_t key)
{
    // The constants are read once per call, so a change made meanwhile cannot mix two sets within
    // one text.
    return ScrambleBytes(plain, key, GetScrambleKeys());
}

QByteArray UnscrambleBytes(QByteArrayView scrambled, uint16_t key)
{
    return UnscrambleBytes(scrambled, key, GetScrambleKeys());
}

QByteArray EncryptStr(const QByteArray &plain, uint16_t key)
{
    static constexpr char marker[] = "~~^";
    QByteArray scrambled = ScrambleBytes(plain, key);
    // Tested on the scrambled bytes, not on the plain text, so the same password may be stored
    // either way depending on the key and the constants.
    if (scrambled.contains('\0') || scrambled.startsWith(marker))
        return marker + plain;
    return scrambled;
}

} // namespace vx
