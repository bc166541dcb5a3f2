/*
 * Turns bytes of outside text into a QString and splits it into lines. decodeText takes the
 * encoding from a leading mark, then from the caller, and otherwise runs Utf8Scanner over the
 * whole body to choose between UTF-8 and Windows-1252. The scanner keeps its state between scan
 * calls, so its verdict holds only after finish.
 */
#include "platform/vxTextCharset.h"

#include "platform/vxAnsiCodec.h"

#include <QStringDecoder>

namespace vx::platform {

qsizetype byteOrderMark(QByteArrayView head, TextEncoding &marked)
{
    // Without a mark `marked` is left untouched; decodeText relies on this, since its starting
    // value of Utf8 then leads to the validity check.
    if (head.startsWith("\xEF\xBB\xBF")) {
        marked = TextEncoding::Utf8;
        return 3;
    }
    if (head.startsWith("\xFF\xFE")) {
        marked = TextEncoding::Utf16LE;
        return 2;
    }
    if (head.startsWith("\xFE\xFF")) {
        marked = TextEncoding::Utf16BE;
        return 2;
    }
    return 0;
}

QString textEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Ansi:
        return QStringLiteral("ANSI (Windows-1252)");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16 little-endian");
    case TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16 big-endian");
    }
    return {};
}

void Utf8Scanner::scan(const unsigned char *p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        const bool afterCR = cr_;
        cr_ = c == '\r';
        // lo_ and hi_ bound only the next byte: the narrower range a lead byte may set applies to
        // the second byte, after which the full 80 to BF returns.
        if (need_ > 0) {
            if (c >= lo_ && c <= hi_) {
                lo_ = 0x80;
                hi_ = 0xBF;
                if (--need_ == 0)
                    seen(firstUtf8Line_);
                continue;
            }
            // The byte that broke the sequence is not swallowed: in E2 41 the E2 is invalid and 41
            // is read as a plain character, so a line break there still counts.
            need_ = 0;
            seen(firstInvalidLine_);
            // c starts afresh below
        }
        if (c < 0x80) {
            if (c == '\r' || (c == '\n' && !afterCR))
                ++line_;
            continue;
        }
        lo_ = 0x80;
        hi_ = 0xBF;
        // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so they
        // fall to the last branch. The narrowed second bytes do the rest: ED A0 80 would be the
        // surrogate U+D800.
        if (c >= 0xC2 && c <= 0xDF) {
            need_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need_ = 2;
            if (c == 0xE0)
                lo_ = 0xA0;
            else if (c == 0xED)
                hi_ = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need_ = 3;
            if (c == 0xF0)
                lo_ = 0x90;
            else if (c == 0xF4)
                hi_ = 0x8F;
        } else {
            seen(firstInvalidLine_);
        }
    }
}

void Utf8Scanner::finish()
{
    if (need_ > 0)
        seen(firstInvalidLine_);
    need_ = 0;
}

QString decodeText(QByteArrayView bytes, std::optional<TextEncoding> unmarked)
{
    TextEncoding encoding = TextEncoding::Utf8;
    const qsizetype mark = byteOrderMark(bytes, encoding);
    const QByteArrayView body = bytes.sliced(mark);
    // The caller's encoding counts only without a mark, and is taken without a check of the bytes.
    if (!mark && unmarked)
        encoding = *unmarked;
    else if (encoding == TextEncoding::Utf8) {
        Utf8Scanner scanner;
        scanner.scan(reinterpret_cast<const unsigned char *>(body.data()), size_t(body.size()));
        scanner.finish();
        if (!scanner.valid())
            encoding = TextEncoding::Ansi;
    }
    switch (encoding) {
    case TextEncoding::Ansi:
        return fromAnsi(body);
    case TextEncoding::Utf8:
        // After a mark a second one is a character of the text.
        return fromUtf8KeepingMark(body);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        // The mark is already cut off, so a second one is kept as a character here too.
        QStringDecoder utf16(encoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return utf16.decode(body);
    }
    }
    return {};
}

QString decodeTextFile(QByteArrayView bytes)
{
    return decodeText(bytes);
}

// "a\r\n\nb\n" gives "a", an empty line and "b"; empty text gives no lines.
QStringList splitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace vx::platform
