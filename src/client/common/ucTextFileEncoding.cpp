#include "ucTextFileEncoding.h"

#include "platform/vxAnsiCodec.h"

#include <QSaveFile>

namespace vx::client {

QStringList TextEncodingNames()
{
    return {QStringLiteral("UTF-8"), QStringLiteral("UTF-16 LE"), QStringLiteral("UTF-16 BE"),
            QStringLiteral("Windows-1252")};
}

namespace {

QString FromUtf16(QByteArrayView bytes, bool littleEndian)
{
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
        text.append(QChar(char16_t(hi << 8 | lo)));
    }
    return text;
}

} // namespace

QString DecodeText(QByteArrayView bytes, TTextEncoding chosen)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return FromUtf16(bytes.sliced(2), true);
    if (bytes.startsWith("\xFE\xFF"))
        return FromUtf16(bytes.sliced(2), false);
    switch (chosen) {
    case TTextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TTextEncoding::Utf16LE:
        return FromUtf16(bytes, true);
    case TTextEncoding::Utf16BE:
        return FromUtf16(bytes, false);
    case TTextEncoding::Windows1252:
        return vx::platform::fromAnsi(bytes);
    }
    return QString::fromUtf8(bytes);
}

bool ReadTextFile(const QString &fileName, TTextEncoding chosen, QString &text)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = DecodeText(file.readAll(), chosen);
    return true;
}

bool WriteTextFileUtf8(const QString &fileName, const QString &text)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace vx::client
