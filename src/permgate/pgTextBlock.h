#pragma once
// The narrow text blocks the callers hand over. A text argument is the address of the caller's
// pointer variable; the block it points to is NUL-terminated and sized for the text it held on
// entry, so an answer written back never takes more bytes than that text had.
// User ids and passwords are UTF-8, so that every character of them counts (both sides of the
// exports are this suite's); every other text is Windows-1252.
#include <QString>

namespace vx::permgate {

// Size of the result blocks of the list exports (list values and levels, terminator included).
constexpr int kListBlockSize = 101;
constexpr int kLevelBlockSize = 10;
// Size of the message block of get_message.
constexpr int kMessageBlockSize = 256;

// The text of a block passed by address; empty for null pointers.
QString ReadTextRef(char **ref);
// The text of a block passed by value.
QString ReadText(const char *block);
// Writes text into the block the variable points to, cut to the length the block held on entry.
// False when there is no block.
bool WriteTextRef(char **ref, const QString &text);
// Writes text into a block of `size` bytes (terminator included), cutting it when needed.
void WriteFixed(char *block, int size, const QString &text);

// User ids and passwords: as ReadTextRef and WriteTextRef, in UTF-8; a cut never splits a character.
// ReadUtf8Ref raises EVxError on bytes that are not UTF-8.
QString ReadUtf8Ref(char **ref);
bool WriteUtf8Ref(char **ref, const QString &text);

} // namespace vx::permgate
