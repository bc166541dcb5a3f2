#pragma once
// The 8-bit code page of the suite's file formats and plug-in texts: Windows-1252.
// Characters without a Windows-1252 form become "?", as the platform's conversion did.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vx::platform {

// `replaced`, when given, grows by the number of characters written as "?" (a character outside
// the basic plane, two UTF-16 units, is one character and one "?").
QByteArray toAnsi(QStringView text, qsizetype *replaced = nullptr);
QString fromAnsi(QByteArrayView bytes);
// The Windows-1252 byte of one character, or '?' when it has none.
char ansiByte(QChar c);
// The character a Windows-1252 byte stands for (undefined bytes map to the C1 control of that value).
QChar ansiChar(unsigned char b);

// UTF-8 bytes as text, a leading U+FEFF kept: QString::fromUtf8 takes one for a byte-order mark
// and drops it, but only a file's first bytes can be a mark, never a value's.
QString fromUtf8KeepingMark(QByteArrayView bytes);

// Text of a settings or parameter file: UTF-8 when it carries the UTF-8 mark (which is dropped)
// or is valid UTF-8, otherwise the 8-bit code page of files written by older installations.
QString decodeTextFile(QByteArrayView bytes);
// The lines of such a text, without their CR LF or LF; a final line break adds no empty line.
QStringList splitTextLines(const QString &text);

} // namespace vx::platform
