#pragma once
// Number tests, conversions between number bases, bit texts of a byte and hexadecimal
// renderings of text. The rule language's number and bit functions are thin wrappers over these.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vx {

// Number tests (never throw).
bool IsIntText(QStringView text);          // decimal or $/x/X/0x/0X hexadecimal, fits a signed 32-bit integer
bool IsUnsignedIntText(QStringView text);  // no "+" or "-" anywhere, and IsIntText
bool IsFloatText(QStringView text);        // "." decimal point, optional exponent
// The integer that IsIntText accepts; false (value untouched) when it does not.
bool TryParseIntText(QStringView text, int32_t &value);

// Number bases.
// Bases 2..16, else empty; a negative value gives the digits of its 32-bit two's complement.
QString IntToBaseText(int32_t value, int base);
// -1 for a bad base, a character other than 0-9/A-F (either case) or a value beyond 32 bits;
// digits are not checked against the base.
int32_t BaseTextToInt(QStringView text, int base);
// Bases 2..36 by magnitude; a negative source base puts "-" before the digits, a negative target
// base counts as its magnitude. result is written only on success (a value other than 0);
// errorPos is 0 then, the index of the bad character, or the target base for a bad base. The value
// is taken modulo 2^32, so over-long input gives the digits of its low 32 bits.
void ConvertNumberBase(QStringView text, int sourceBase, int targetBase, QString &result, int &errorPos);
// Decimal text of the value as a wrapping signed 64-bit integer; "0" for an empty text.
QString HexToDecText(QStringView hex);                          // throws EConvertError "Invalid Hex-Number"
QString HexToBinaryText(QStringView hex);                       // throws EConvertError
// Without leading zeros, 0 gives an empty text; a negative value gives its 64 two's-complement digits.
QString Int64ToBinaryText(int64_t value);
QByteArray HexToBinText(QByteArrayView hex);                    // ANSI form of HexToBinaryText
QByteArray BinTextToDecText(QByteArrayView bits);
int64_t BinTextToInt64(QByteArrayView bits);                    // digits beyond the 64th from the right are ignored

// Bytes, bits and hexadecimal renderings.
QString ByteToHexText(uint8_t value);
QString WordToHexText(uint32_t value, QChar separator);
QString LowNibbleBits(uint32_t value);
QString HighNibbleBits(uint32_t value);
// Eight bit digits of the low byte shifted; counts below 0 count as 0, 8 or more give all zeros.
QString ShiftRightBitText(uint32_t value, int count);
QString ShiftLeftBitText(uint32_t value, int count);
QString GetBitText(uint32_t value, int position);               // position 1..8 from the right, clamped
QString TextToHexCodes(QStringView text);                       // two digits per character, four above U+00FF
QString HexCodesToText(QStringView hex);                        // throws EConvertError
QString HexPairsToText(QStringView hex);                        // empty on bad input

} // namespace vx
