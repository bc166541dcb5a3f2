#pragma once
// File-name masks as the rule operators like and wildcard use them: "*" matches any run of
// characters, "?" any one character, "[...]" any character of a set or range (a-z); the match
// ignores case and covers the whole value.
#include <QStringView>

namespace vx {

// With sqlLike set, "%" also stands for "*" and "_" for "?" (the like operator's spelling).
// An unclosed "[" raises EExprRuntimeFault (the run-time's invalid-mask error).
bool MatchesFileMask(QStringView value, QStringView mask, bool sqlLike);

} // namespace vx
