#pragma once
// Deciding how outside text is encoded (settings files, Schema.ini, delimited files, lists a user
// imports): a byte-order mark is what an editor writes, not proof of what follows it, so bytes
// after a UTF-8 mark are UTF-8 only when they are valid UTF-8 throughout, else Windows-1252, the
// 8-bit code page of files from older installations. A UTF-16 mark names its byte order.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace vx::platform {

enum class TextEncoding { Utf8, Ansi, Utf16LE, Utf16BE };

// The byte-order mark at the start of `head`: its length (0 when there is none) and, when there
// is one, the encoding it names in `marked`.
qsizetype byteOrderMark(QByteArrayView head, TextEncoding &marked);

// The name a message gives the encoding ("UTF-16 little-endian").
QString textEncodingName(TextEncoding encoding);

// Checks UTF-8 a piece at a time (a sequence may span two reads of a file): overlong forms,
// surrogates and code points past U+10FFFF are not UTF-8, since decoding them would change the
// text. Counts lines (ended by CR LF, LF or a lone CR, as the file readers end records) so that
// the first line holding each kind of byte can be named.
class Utf8Scanner {
public:
    void scan(const unsigned char *p, size_t n);
    // At the end of the text: a sequence left open is not UTF-8.
    void finish();
    bool valid() const { return firstInvalidLine_ == 0; }
    qint64 firstInvalidLine() const { return firstInvalidLine_; }
    // The line by which both valid multi-byte sequences and bytes that are not UTF-8 have
    // appeared; 0 when the text lacks either.
    qint64 mixedLine() const
    {
        return firstInvalidLine_ && firstUtf8Line_ ? std::max(firstInvalidLine_, firstUtf8Line_) : 0;
    }

private:
    void seen(qint64 &first)
    {
        if (first == 0)
            first = line_;
    }
    qint64 line_ = 1;
    qint64 firstUtf8Line_ = 0, firstInvalidLine_ = 0;
    int need_ = 0;
    unsigned char lo_ = 0x80, hi_ = 0xBF;
    bool cr_ = false;  // the last byte was a CR: an LF after it ends no further line
};

// Text whose encoding the bytes decide: a UTF-16 mark decodes UTF-16 in its byte order; bytes
// after a UTF-8 mark are UTF-8 when valid throughout, else Windows-1252. Bytes without a mark are
// read as `unmarked` where the format fixes it, otherwise by the same rule as after a UTF-8 mark.
// A leading mark is never a character of the text.
QString decodeText(QByteArrayView bytes, std::optional<TextEncoding> unmarked = std::nullopt);

// Text of a settings or parameter file (INI files, Schema.ini, the configuration files): decodeText
// with nothing fixed.
QString decodeTextFile(QByteArrayView bytes);
// The lines of such a text, without their CR LF, LF or lone CR; a final line break adds no empty
// line.
QStringList splitTextLines(const QString &text);

} // namespace vx::platform
