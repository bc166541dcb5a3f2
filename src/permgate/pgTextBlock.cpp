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

void WriteFixed(char *block, int size, const QString &text)
{
    if (!block || size < 1)
        return;
    const QByteArray bytes = vx::platform::toAnsi(text);
    const qsizetype n = std::min<qsizetype>(bytes.size(), size - 1);
    std::memcpy(block, bytes.constData(), size_t(n));
    block[n] = '\0';
}

bool WriteTextRef(char **ref, const QString &text)
{
    if (!ref || !*ref)
        return false;
    WriteFixed(*ref, int(std::strlen(*ref)) + 1, text);
    return true;
}

} // namespace vx::permgate
