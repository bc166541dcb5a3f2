#include "common/ucNumberBase.h"

#include "platform/vxError.h"

#include <limits>

namespace vx {

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The value of a digit of bases up to 36 ("0"-"9", "A"-"Z", either case), or -1.
int base36DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    return -1;
}

// The value of a hexadecimal digit in either case, or -1.
int hexDigitValue(char16_t c)
{
    const int d = base36DigitValue(c);
    return d < 16 ? d : -1;
}

[[noreturn]] void throwBadHexDigit(QChar c)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal digit").arg(c));
}

// The digits of an unsigned value in a base from 2 to 36, most significant first.
QString unsignedToBase(uint64_t value, unsigned base)
{
    if (value == 0)
        return QStringLiteral("0");
    QChar buf[64];
    int n = 0;
    while (value != 0) {
        buf[n++] = QLatin1Char(kDigits[value % base]);
        value /= base;
    }
    QString out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        out[i] = buf[n - 1 - i];
    return out;
}

QString bitsOfByte(uint8_t b)
{
    QString out(8, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i)
        if (b & (0x80u >> i))
            out[i] = QLatin1Char('1');
    return out;
}

const char *nibbleBits(unsigned nibble)
{
    static const char *const table[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                          "0110", "0111", "1000", "1001", "1010", "1011",
                                          "1100", "1101", "1110", "1111"};
    return table[nibble & 0xF];
}

void appendHexByte(QString &out, unsigned b)
{
    out += QLatin1Char(kDigits[(b >> 4) & 0xF]);
    out += QLatin1Char(kDigits[b & 0xF]);
}

// The position after the run of decimal digits that starts at pos.
qsizetype skipDigits(QStringView t, qsizetype pos)
{
    while (pos < t.size() && t[pos] >= u'0' && t[pos] <= u'9')
        ++pos;
    return pos;
}

} // namespace

// ---- Number tests -------------------------------------------------------------------------

bool TryParseIntText(QStringView text, int32_t &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return false;
    // The magnitude may reach 2^31 for the negative limit; anything above fails at once.
    constexpr uint64_t limit = uint64_t(std::numeric_limits<int32_t>::max()) + 1;
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        int d;
        if (hex) {
            d = hexDigitValue(text[i].unicode());
        } else {
            const char16_t c = text[i].unicode();
            d = (c >= u'0' && c <= u'9') ? c - u'0' : -1;
        }
        if (d < 0)
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + unsigned(d);
        if (magnitude > limit)
            return false;
    }
    if (!negative && magnitude == limit)
        return false;
    value = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    return true;
}

bool IsIntText(QStringView text)
{
    int32_t v = 0;
    return TryParseIntText(text, v);
}

bool IsUnsignedIntText(QStringView text)
{
    return !text.contains(u'+') && !text.contains(u'-') && IsIntText(text);
}

bool IsFloatText(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype intStart = i;
    i = skipDigits(text, i);
    qsizetype mantissaDigits = i - intStart;
    if (i < n && text[i] == u'.') {
        const qsizetype fracStart = ++i;
        i = skipDigits(text, i);
        mantissaDigits += i - fracStart;
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype expStart = i;
        i = skipDigits(text, i);
        if (i == expStart)
            return false;
    }
    return i == n;
}

// ---- Number bases -------------------------------------------------------------------------

QString IntToBaseText(int32_t value, int base)
{
    if (base < 2 || base > 16)
        return {};
    // A negative value is written as its 32-bit two's-complement pattern, which keeps the
    // result within 32 digits in every base.
    return unsignedToBase(uint32_t(value), unsigned(base));
}

int32_t BaseTextToInt(QStringView text, int base)
{
    if (base < 2 || base > 16)
        return -1;
    qsizetype start = 0;
    while (start < text.size() && text[start] == u'0')
        ++start;
    const QStringView digits = text.mid(start);
    if (digits.isEmpty())
        return 0;
    // Digits need not lie below the base ("19" in base 8 is 1*8 + 9): callers rely on that.
    int64_t sum = 0;
    int64_t power = 1;
    constexpr int64_t max = std::numeric_limits<int32_t>::max();
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        char16_t c = digits[i].toUpper().unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return -1;
        if (power > max) // the leading digit is not zero, so the sum cannot fit any more
            return -1;
        sum += d * power;
        if (sum > max)
            return -1;
        power *= base;
    }
    return int32_t(sum);
}

void ConvertNumberBase(QStringView text, int sourceBase, int targetBase, QString &result, int &errorPos)
{
    const int from = sourceBase < 0 ? -sourceBase : sourceBase;
    const int to = targetBase < 0 ? -targetBase : targetBase;
    if (from < 2 || from > 36 || to < 2 || to > 36) {
        errorPos = targetBase;
        return;
    }
    // Accumulated modulo 2^32, as a 32-bit integer does; the digits of the 32-bit pattern
    // are written, so very long input gives a defined result instead of undefined overflow.
    uint32_t value = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int d = base36DigitValue(text[i].unicode());
        if (d < 0 || d >= from) {
            errorPos = int(i);
            return;
        }
        value = value * uint32_t(from) + uint32_t(d);
    }
    errorPos = 0;
    if (value == 0)
        return;
    QString digits = unsignedToBase(value, unsigned(to));
    if (to == 2 && digits.size() < 8)
        digits = QString(8 - digits.size(), QLatin1Char('0')) + digits;
    result = sourceBase < 0 ? QLatin1Char('-') + digits : digits;
}

QString HexToDecText(QStringView hex)
{
    // Wraps like a 64-bit integer: sixteen F digits give -1, as stored values expect.
    uint64_t value = 0;
    for (QChar c : hex) {
        const int d = hexDigitValue(c.unicode());
        if (d < 0)
            throw EConvertError(QStringLiteral("Invalid Hex-Number"));
        value = value * 16 + unsigned(d);
    }
    return QString::number(int64_t(value));
}

QString HexToBinaryText(QStringView hex)
{
    QString out;
    out.reserve(hex.size() * 4);
    for (QChar c : hex) {
        const int d = hexDigitValue(c.unicode());
        if (d < 0)
            throwBadHexDigit(c);
        out += QLatin1String(nibbleBits(unsigned(d)));
    }
    return out;
}

QString Int64ToBinaryText(int64_t value)
{
    // A negative value gives its 64-bit two's-complement pattern.
    if (value == 0)
        return {};
    return unsignedToBase(uint64_t(value), 2);
}

QByteArray HexToBinText(QByteArrayView hex)
{
    QByteArray out;
    out.reserve(hex.size() * 4);
    for (char c : hex) {
        const int d = hexDigitValue(static_cast<unsigned char>(c));
        if (d < 0)
            throwBadHexDigit(QChar(char16_t(static_cast<unsigned char>(c))));
        out += nibbleBits(unsigned(d));
    }
    return out;
}

QByteArray BinTextToDecText(QByteArrayView bits)
{
    // Other characters than "0" and "1" are not rejected: they add their distance from "0".
    uint64_t value = 0;
    for (char c : bits)
        value = value * 2 + uint64_t(int64_t(static_cast<unsigned char>(c)) - '0');
    return QByteArray::number(qlonglong(int64_t(value)));
}

int64_t BinTextToInt64(QByteArrayView bits)
{
    // Digits beyond the 64th from the right have no bit to land in and are ignored.
    uint64_t value = 0;
    const qsizetype n = bits.size();
    for (qsizetype p = 0; p < n && p < 64; ++p)
        if (bits[n - 1 - p] == '1')
            value |= uint64_t(1) << p;
    return int64_t(value);
}

// ---- Bytes, bits and hexadecimal renderings -----------------------------------------------

QString ByteToHexText(uint8_t value)
{
    QString out;
    appendHexByte(out, value);
    return out;
}

QString WordToHexText(uint32_t value, QChar separator)
{
    return ByteToHexText(uint8_t(value >> 16)) + separator + ByteToHexText(uint8_t(value));
}

QString LowNibbleBits(uint32_t value)
{
    return QLatin1String(nibbleBits(value & 0xF));
}

QString HighNibbleBits(uint32_t value)
{
    return QLatin1String(nibbleBits((value >> 4) & 0xF));
}

// Shift counts below 0 count as 0; bits shifted out of the byte are lost.
QString ShiftRightBitText(uint32_t value, int count)
{
    if (count < 0)
        count = 0;
    return bitsOfByte(count >= 8 ? 0 : uint8_t((value & 0xFF) >> count));
}

QString ShiftLeftBitText(uint32_t value, int count)
{
    if (count < 0)
        count = 0;
    return bitsOfByte(count >= 8 ? 0 : uint8_t((value & 0xFF) << count));
}

QString GetBitText(uint32_t value, int position)
{
    position = qBound(1, position, 8);
    return (value >> (position - 1)) & 1 ? QStringLiteral("1") : QStringLiteral("0");
}

QString TextToHexCodes(QStringView text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        const unsigned code = c.unicode();
        if (code > 0xFF)
            appendHexByte(out, code >> 8);
        appendHexByte(out, code & 0xFF);
    }
    return out;
}

QString HexCodesToText(QStringView hex)
{
    QString out;
    out.reserve((hex.size() + 1) / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        unsigned code = 0;
        for (qsizetype j = i; j < i + 2 && j < hex.size(); ++j) {
            const int d = hexDigitValue(hex[j].unicode());
            if (d < 0)
                throwBadHexDigit(hex[j]);
            code = code * 16 + unsigned(d);
        }
        out += QChar(char16_t(code));
    }
    return out;
}

QString HexPairsToText(QStringView hex)
{
    const qsizetype pairs = hex.size() / 2;
    QString out(pairs, Qt::Uninitialized);
    for (qsizetype k = 0; k < pairs; ++k) {
        const int hi = hexDigitValue(hex[2 * k].unicode());
        const int lo = hexDigitValue(hex[2 * k + 1].unicode());
        if (hi < 0 || lo < 0)
            return {};
        out[k] = QChar(char16_t(hi * 16 + lo));
    }
    return out;
}

} // namespace vx
