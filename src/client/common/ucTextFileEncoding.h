#pragma once
// Reading a text file in an encoding the user chose: UTF-8, UTF-16 (either byte order) or the
// 8-bit code page Windows-1252. A byte-order mark at the start of the file wins over the choice,
// since it says what the file really is (though bytes after a UTF-8 mark that are not UTF-8
// throughout are Windows-1252); the mark itself is not part of the text.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vx::client {

enum class TTextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// The names shown in an encoding choice, in the enum's order.
QStringList TextEncodingNames();

QString DecodeText(QByteArrayView bytes, TTextEncoding chosen);
// Reads and decodes a whole file; false when it cannot be read.
bool ReadTextFile(const QString &fileName, TTextEncoding chosen, QString &text);
// Writes the text as UTF-8 without a mark (what sqlite3 and psql read as they are).
bool WriteTextFileUtf8(const QString &fileName, const QString &text);

} // namespace vx::client
