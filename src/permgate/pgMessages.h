#pragma once
// The library's own message texts, asked for by number (the client shows number 3 when a right
// is refused). "%1" to "%3" take the caller's parameters.
#include <QString>

namespace vx::permgate {

// The text of message `number` with its parameters put in; false for an unknown number.
bool MessageText(int number, const QString &p1, const QString &p2, const QString &p3, QString &text);

} // namespace vx::permgate
