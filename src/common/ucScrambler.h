#pragma once
// The suite's legacy running-key scrambler for stored values and passwords. It is not
// encryption: it only keeps values from being read at a glance, and it must stay byte-for-byte
// the same in every program because connection files and repository rows written by one
// program are read by the others.
//
// A 16-bit register K starts at the key. For each byte: out = byte XOR high byte of K, then
// K = (scrambled byte + K) * multiplier + addend (mod 65536), the scrambled byte being the
// output when scrambling and the input when unscrambling. A cut-off scrambled text therefore
// unscrambles to the same cut-off plain text.
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace vx {

// The constants of the scrambler. They are settings, not literals in the code: the
// configuration loads site overrides from the settings file, and every program of an
// installation must use the same values.
struct ScrambleKeys {
    uint16_t multiplier = 0x7F4B;
    uint16_t addend = 0x3A91;
    // The configuration object's key: connection-information files and the security-database
    // registration.
    uint16_t configKey = 0x5C3E;
    // The stored-password key: passwords of template sources and destinations, bulk-load
    // databases and the other database registrations.
    uint16_t passwordKey = 0x2B79;

    bool operator==(const ScrambleKeys &) const = default;
};

// The process-wide values; safe to call from any thread. A default-constructed ScrambleKeys
// holds the built-in defaults.
ScrambleKeys GetScrambleKeys();
void SetScrambleKeys(const ScrambleKeys &keys);

// Scrambling and unscrambling with the multiplier and addend of `keys`, or of the process-wide
// values when none are given. The output has the input's length.
QByteArray ScrambleBytes(QByteArrayView plain, uint16_t key, const ScrambleKeys &keys);
QByteArray UnscrambleBytes(QByteArrayView scrambled, uint16_t key, const ScrambleKeys &keys);
QByteArray ScrambleBytes(QByteArrayView plain, uint16_t key);
QByteArray UnscrambleBytes(QByteArrayView scrambled, uint16_t key);

// The stored form of a password (ANSI text), read back by DecryptStr. A scrambled form that
// holds a zero byte cannot be stored as text, and one that begins with the plain marker "~~^"
// would be read back as plain: both are stored as "~~^" followed by the plain text instead.
QByteArray EncryptStr(const QByteArray &plain, uint16_t key);

} // namespace vx
