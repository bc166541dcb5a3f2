/*
 * Converts between UTF-16 text and Windows-1252 bytes one character at a time, and decodes UTF-8
 * without losing a leading U+FEFF. Both directions share kHighTable: ansiChar() indexes it and
 * ansiByte() searches it, so the two stay inverse for every byte. Text that has no byte form is
 * lost as "?", and toAnsi() can count those losses.
 */
#include "platform/vxAnsiCodec.h"

#include <QStringDecoder>

namespace vx::platform {

namespace {
// Bytes 0x80 to 0x9F; the other bytes equal their Latin-1 code points. Five bytes are undefined
// in Windows-1252 and decode to the C1 control of the same value (as the system's decoder did).
constexpr char16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QChar ansiChar(unsigned char b)
{
    // Byte 0x85, for example, reads entry 5 and gives U+2026.
    if (b >= 0x80 && b <= 0x9F)
        return QChar(kHighTable[b - 0x80]);
    return QChar(char16_t(b));
}

char ansiByte(QChar c)
{
    const char16_t u = c.unicode();
    // U+0080 to U+009F are left to the table search, which finds only the five undefined bytes'
    // controls there.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (kHighTable[i] == u)
            return char(0x80 + i);
    return '?';
}

QByteArray toAnsi(QStringView text, qsizetype *replaced)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *p = out.data();
    qsizetype unmapped = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char b = ansiByte(text[i]);
        // A "?" already in the text is no loss, so the source character is compared as well.
        if (b == '?' && text[i] != u'?') {
            ++unmapped;
            // Skips the low half, so a surrogate pair gives one "?" and one count.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        *p++ = b;
    }
    // The buffer had one byte per UTF-16 unit, and each skipped half leaves one unused.
    out.truncate(p - out.data());
    if (replaced)
        *replaced += unmapped;
    return out;
}

QString fromAnsi(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *p = out.data();
    for (char b : bytes)
        *p++ = ansiChar(static_cast<unsigned char>(b));
    return out;
}

QString fromUtf8KeepingMark(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    // ConvertInitialBom makes the decoder pass the mark on as a character.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

} // namespace vx::platform
