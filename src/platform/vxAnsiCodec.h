#pragma once
// The 8-bit code page of the suite's file formats and plug-in texts: Windows-1252.
// Characters without a Windows-1252 form become "?", as the platform's conversion did.
#include <QByteArray>
#include <QString>
#include <QStringList>

// Settings files and other outside text decide between UTF-8 and this code page there.
#include "platform/vxTextCharset.h"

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

} // namespace vx::platform
