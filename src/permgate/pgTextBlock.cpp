#include "pgTextBlock.h"

#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <QStringDecoder>
#include <cstring>

namespace vx::permgate {

QString ReadText(const char *block)
{
    return block ? vx::platform::fromAnsi(QByteArrayView(block, qsizetype(std::strlen(block)))) : QString();
}

QString ReadTextRef(char **ref)
{
    return ref ? ReadText(*ref) : QString();
}

namespace {

void writeBytes(char *block, int size, const QByteArray &bytes, bool utf8)
{
    if (!block || size < 1)
        return;
    qsizetype n = std::min<qsizetype>(bytes.size(), size - 1);
    // A cut UTF-8 text ends before the character the cut would split (continuation bytes 10xxxxxx).
    while (utf8 && n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(block, bytes.constData(), size_t(n));
    block[n] = '\0';
}

} // namespace

void WriteFixed(char *block, int size, const QString &text)
{
    writeBytes(block, size, vx::platform::toAnsi(text), false);
}

bool WriteTextRef(char **ref, const QString &text)
{
    if (!ref || !*ref)
        return false;
    WriteFixed(*ref, int(std::strlen(*ref)) + 1, text);
    return true;
}

QString ReadUtf8Ref(char **ref)
{
    if (!ref || !*ref)
        return {};
    // Bytes that are not UTF-8 (a narrow code page's) would all read as U+FFFD, and two different
    // passwords would then be one: they are refused instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(*ref, qsizetype(std::strlen(*ref))));
    if (utf8.hasError())
        throw EVxError(QStringLiteral("A user id or password is not UTF-8"));
    return text;
}

bool WriteUtf8Ref(char **ref, const QString &text)
{
    if (!ref || !*ref)
        return false;
    writeBytes(*ref, int(std::strlen(*ref)) + 1, text.toUtf8(), true);
    return true;
}

} // namespace vx::permgate
