/*
 * Converts texts and bytes to and from Base64 and hexadecimal, reads blob fields and saves values
 * as binary files. A wide text is first turned into bytes by WideStrToBytes, and the result goes
 * to the same encoder or file writer that byte input uses. Both decoders share one loop, and both
 * save routines end in writeBinaryFile. No state is kept between calls.
 */
#include "common/ucByteEncoding.h"

#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace vx {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of four, so a line break falls between groups and never inside one.
constexpr int kLineLength = 76;

int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

QByteArray encodeBase64(QByteArrayView bytes)
{
    // Rounds up to whole groups: 1 to 3 bytes need 4 characters, 4 bytes need 8. The result only
    // sizes the reservation.
    const qsizetype encodedLength = (bytes.size() + 2) / 3 * 4;
    QByteArray out;
    out.reserve(encodedLength + encodedLength / kLineLength * 2);
    int column = 0;
    auto put = [&](char c) {
        // The break is written before the next character rather than after the 76th, which keeps
        // it off the end: 57 bytes fill one line without a break, 58 bytes start a second.
        if (column == kLineLength) {
            out += "\r\n";
            column = 0;
        }
        out += c;
        ++column;
    };
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; i += 3) {
        // Bytes beyond the end count as 0 and their places become "=". The single byte 65 gives 16
        // and 16, written as "QQ==".
        const unsigned b0 = p[i];
        const unsigned b1 = i + 1 < n ? p[i + 1] : 0;
        const unsigned b2 = i + 2 < n ? p[i + 2] : 0;
        put(kAlphabet[b0 >> 2]);
        put(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
        put(i + 1 < n ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=');
        put(i + 2 < n ? kAlphabet[b2 & 0x3F] : '=');
    }
    return out;
}

QByteArray decodeBase64(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int bitCount = 0; // undelivered bits at the bottom of bits
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '=') {
            // Padding: the whole bytes of the group are out already; its spare bits are dropped.
            bits = 0;
            bitCount = 0;
            continue;
        }
        const int v = base64Value(c);
        if (v < 0)
            continue;
        // In "QQ==" the first Q leaves 6 bits; the second makes bits 1040 with 12 bits, and 1040
        // >> 4 delivers 65. The mask below clears what was delivered, so bits never holds more
        // than 12 bits.
        bits = (bits << 6) | unsigned(v);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out += char((bits >> bitCount) & 0xFF);
            bits &= (1u << bitCount) - 1;
        }
    }
    // A last group without padding has still delivered its whole bytes; leftover bits are dropped.
    return out;
}

QString fieldNotFound(const QString &fieldName)
{
    return QStringLiteral("Field '%1' not found").arg(fieldName);
}

QByteArray fieldBytes(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return value.toByteArray();
}

// Creates (or empties) the file and writes the bytes; the file stays when a write fails.
void writeBinaryFile(const QString &fileName, QByteArrayView first, QByteArrayView second)
{
    QFile f(platform::toLocalPath(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    auto fail = [&] {
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
    };
    if (f.write(first.data(), first.size()) != first.size())
        fail();
    if (f.write(second.data(), second.size()) != second.size())
        fail();
    // QFile buffers its writes, so an error such as a full disk may show only when the buffer is
    // flushed.
    if (!f.flush())
        fail();
    f.close();
    if (f.error() != QFileDevice::NoError)
        fail();
}

} // namespace

// The bytes are split by arithmetic, so the order is the same on any processor: "A" becomes 41 00
// in hexadecimal. No byte order mark is added.
QByteArray WideStrToBytes(QStringView text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char *p = out.data();
    for (QChar c : text) {
        *p++ = char(c.unicode() & 0xFF);
        *p++ = char(c.unicode() >> 8);
    }
    return out;
}

QString BytesToWideStr(QByteArrayView bytes)
{
    const qsizetype n = bytes.size() / 2;
    QString out(n, Qt::Uninitialized);
    // Read as unsigned, because a signed byte from 0x80 up would spread its sign into the high
    // half of the code unit.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    return out;
}

QByteArray WideStrToBase64(QStringView text) { return encodeBase64(WideStrToBytes(text)); }
QByteArray AnsiStrToBase64(QByteArrayView ansi) { return encodeBase64(ansi); }
QByteArray Base64ToBytes(QStringView text) { return decodeBase64(platform::toAnsi(text)); }
QByteArray AnsiBase64ToBytes(QByteArrayView ansi) { return decodeBase64(ansi); }

QByteArray WideStrToHex(QStringView text) { return WideStrToBytes(text).toHex().toUpper(); }
QByteArray AnsiStrToHex(QByteArrayView ansi) { return ansi.toByteArray().toHex().toUpper(); }

QByteArray BlobFieldToBytes(const QSqlRecord &record, const QString &fieldName)
{
    const int index = record.indexOf(fieldName);
    if (index < 0)
        throw EVxError(fieldNotFound(fieldName));
    return fieldBytes(record.value(index));
}

// The query must stand on a record; otherwise value() is invalid and the result is empty.
QByteArray BlobFieldToBytes(const QSqlQuery &query, const QString &fieldName)
{
    const int index = query.record().indexOf(fieldName);
    if (index < 0)
        throw EVxError(fieldNotFound(fieldName));
    return fieldBytes(query.value(index));
}

void WriteAnsiToBinaryFile(const QString &fileName, QByteArrayView ansi)
{
    writeBinaryFile(fileName, ansi, {});
}

void WriteTextToBinaryFile(const QString &fileName, QStringView text)
{
    // Five bytes hold the 32 bits of the length at seven bits each. A text of 100 characters has
    // 200 bytes: the low seven bits are 0x48, stored as 0xC8 because more follows, then 0x01. An
    // empty text still writes one zero byte, as the loop body runs before the test.
    char prefix[5];
    int n = 0;
    auto length = uint32_t(text.size()) * 2u;
    do {
        prefix[n] = char(length & 0x7F);
        length >>= 7;
        if (length != 0)
            prefix[n] = char(prefix[n] | 0x80);
        ++n;
    } while (length != 0 && n < 5);
    writeBinaryFile(fileName, QByteArrayView(prefix, n), WideStrToBytes(text));
}

} // namespace vx
