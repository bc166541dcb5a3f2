/*
 * Turns a file's bytes into text in a chosen encoding and writes text back as UTF-8, so a UTF-16
 * file read and written again changes its encoding.
 */
#include "ucTextFileEncoding.h"

#include "platform/vxAnsiCodec.h"

#include <QSaveFile>

namespace vx::client {

QStringList TextEncodingNames()
{
    return {QStringLiteral("UTF-8"), QStringLiteral("UTF-16 LE"), QStringLiteral("UTF-16 BE"),
            QStringLiteral("Windows-1252")};
}

QString DecodeText(QByteArrayView bytes, TTextEncoding chosen)
{
    using vx::platform::TextEncoding;
    // Indexed by the enum's value, so the order has to follow TTextEncoding.
    static constexpr TextEncoding kUnmarked[] = {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE,
                                                 TextEncoding::Ansi};
    return vx::platform::decodeText(bytes, kUnmarked[int(chosen)]);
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
    // A failed write makes commit() return false and leaves the old file in place.
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace vx::client
