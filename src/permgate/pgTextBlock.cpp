#include "pgTextBlock.h"

#include "platform/vxAnsiCodec.h"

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
    return ref && *ref ? QString::fromUtf8(*ref, qsizetype(std::strlen(*ref))) : QString();
}

bool WriteUtf8Ref(char **ref, const QString &text)
{
    if (!ref || !*ref)
        return false;
    writeBytes(*ref, int(std::strlen(*ref)) + 1, text.toUtf8(), true);
    return true;
}

} // namespace vx::permgate
