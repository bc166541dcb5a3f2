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
QString IntToBaseText(int32_t value, int base);                 // bases 2..16, else empty
int32_t BaseTextToInt(QStringView text, int base);              // -1 for a bad base or character
void ConvertNumberBase(QStringView text, int sourceBase, int targetBase, QString &result, int &errorPos);
QString HexToDecText(QStringView hex);                          // throws EConvertError "Invalid Hex-Number"
QString HexToBinaryText(QStringView hex);                       // throws EConvertError
QString Int64ToBinaryText(int64_t value);
QByteArray HexToBinText(QByteArrayView hex);                    // ANSI form of HexToBinaryText
QByteArray BinTextToDecText(QByteArrayView bits);
int64_t BinTextToInt64(QByteArrayView bits);

// Bytes, bits and hexadecimal renderings.
QString ByteToHexText(uint8_t value);
QString WordToHexText(uint32_t value, QChar separator);
QString LowNibbleBits(uint32_t value);
QString HighNibbleBits(uint32_t value);
QString ShiftRightBitText(uint32_t value, int count);
QString ShiftLeftBitText(uint32_t value, int count);
QString GetBitText(uint32_t value, int position);
QString TextToHexCodes(QStringView text);
QString HexCodesToText(QStringView hex);                        // throws EConvertError
QString HexPairsToText(QStringView hex);                        // empty on bad input

} // namespace vx
