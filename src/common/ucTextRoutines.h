#pragma once
// The general text helpers every program links: padding and trimming, splitting, blank tests,
// case changes, character filters, name=value list helpers, the system's format function, path
// normalisation, processor count and thread affinity, the ANSI copies handed to plug-ins, and
// the reading of stored passwords. Every routine is reentrant and keeps no state.
//
// Positions are 1-based, as everywhere in the suite's text handling. "ANSI text" is a QByteArray
// in Windows-1252.
#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <pthread.h>

namespace vx {

// Keyword texts of the script language; the trailing blanks belong to the keywords.
inline constexpr QLatin1StringView KW_ELSE{"ELSE"};
inline constexpr QLatin1StringView KW_EXEC{"EXEC "};
inline constexpr QLatin1StringView KW_EXIT{"EXIT"};
inline constexpr QLatin1StringView KW_END_DOT{"END."};
inline constexpr QLatin1StringView KW_WHILE{"WHILE "};
inline constexpr QLatin1StringView KW_BEGIN{"BEGIN"};
inline constexpr QLatin1StringView KW_END_SEMICOLON{"END;"};
inline constexpr QLatin1StringView KW_BEEP{"BEEP"};
inline constexpr QLatin1StringView KW_BREAK{"BREAK"};
inline constexpr QLatin1StringView KW_CONTINUE{"CONTINUE"};
inline constexpr QLatin1StringView KW_PROCEDURE{"PROCEDURE "};

// One entry of the script engine's block stack.
struct TKeyWordRec {
    int32_t iBrkLvl = 0;
    int32_t iPos = 0;
    int32_t iToken = 0;
    int32_t iWhileCnt = 0;
};

// Tables shared with the number-base and date routines.
inline constexpr char HexDigits[] = "0123456789ABCDEF";
// The four binary digits of each nibble value 0..15.
inline constexpr const char *NibbleBitTexts[16] = {
    "0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
    "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111"};
// Days of each month, January first, in a year that is not a leap year.
inline constexpr int MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// The days of a month (1..12) of a year, February gaining a day in Gregorian leap years;
// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// Padding and trimming. Blank means U+0020 only; tabs and other control characters stay.
QString PadRightWith(const QString &text, QChar fill, int length);  // appends until >= length
QString PadLeftWith(const QString &text, QChar fill, int length);   // prefixes until >= length
QString PadLeftTo(const QString &text, QChar fill, int32_t length); // longer texts unchanged
// Cut to the first `length` bytes, or padded on the right with `fill` to exactly `length`.
QByteArray PadRightTo(const QByteArray &text, char fill, int length);
QString UTrimLeft(const QString &text);
QString UTrimRight(const QString &text);
QString UTrim(const QString &text);
// The wide-string names of the same trims.
inline QString WTrimLeft(const QString &text) { return UTrimLeft(text); }
inline QString WTrimRight(const QString &text) { return UTrimRight(text); }
inline QString WTrim(const QString &text) { return UTrim(text); }

// Blank tests: every character up to U+0020 counts as blank here.
bool IsNotBlank(const QString &text);
// Whether a byte is not ASCII (eight at a time: most fields and values are short ASCII). Inline:
// it runs for every field of a record.
inline bool HasHighByte(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const size_t n = size_t(bytes.size());
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t word;
        memcpy(&word, p + k, 8);
        if (word & 0x8080808080808080ull)
            return true;
    }
    for (; k < n; ++k)
        if (static_cast<unsigned char>(p[k]) >= 0x80)
            return true;
    return false;
}
bool IsBlank(const QString &text);

// Clears `list` and adds the pieces between delimiters, empty pieces included, except an empty
// last piece: "a;;b" gives a, "", b; "a;" gives a; ";" gives one empty piece; "" gives none.
void SplitText(const QString &text, QChar delimiter, QStringList &list);

// Case and character filters.
// A character after an ASCII letter is lower-cased, any other upper-cased; then the first
// character is upper-cased. Letters outside ASCII count as non-letters for that test.
QString ProperCaseText(const QString &text);
QString CapitalizeFirst(const QString &text);
// Removes blank, double quote, apostrophe, grave accent and ~!@#%^&*()-+{}|\:;?/<>,.
QString RemoveSpecialChars(const QString &text);
QString KeepPrintableAscii(const QString &text);    // keeps U+0020..U+007F
QString RemoveLineBreaks(const QString &text);      // removes CR and LF
// Removes \n, \0, \b, \t, \f and \r (in that order, the letter in either case).
QString RemoveEscapeSequences(const QString &text);
QString TrimLeadingZeros(const QString &text);      // "000" -> "0", "0012" -> "12"
QString KeepNumericChars(const QString &text);      // "007.50" -> "7.50", "0.5" -> ".5"
// Every UTF-16 code unit bit-inverted (c -> 0xFFFF - c); applied twice it gives the text back.
// Hexadecimal digits become U+FF99..U+FFCF, which every Unicode column stores.
QString ComplementText(const QString &text);

// Name=value lists.
// Sets the value part of the first entry whose name (the text before its first "=") equals
// `name` without regard to case; false, and nothing changed, when no entry has that name.
bool SetValueByName(QStringList &list, const QString &name, const QString &value);
// Replaces every occurrence of each entry's name (any case) by its value, entry by entry, so
// later entries see the replacements of earlier ones.
QString ReplaceNamesWithValues(const QString &text, const QStringList &nameValues);

// The system's format function. Placeholders: "%" ["N:"] ["-"] [width] ["." precision] type,
// with type s, d, u, x, e, f, g, n, m (either case) and "%%" for a percent sign. N is the
// 0-based argument index; later placeholders continue after it. Arguments are texts: for the
// number types they must read as numbers ("." decimal point). Numbers never follow the process
// locale: "." is the decimal point, "," the thousands separator, "$" the currency sign
// (negative money as "-$1.00"). %x writes upper-case digits; negative integers print as their
// two's complement for %u and %x. %e writes precision significant digits (default 15) and an
// exponent of at least three digits; %g the shortest of fixed and scientific with precision
// significant digits (default 15); %f, %n and %m precision decimals (default 2). Halves round
// away from zero. Throws EConvertError on a bad placeholder, an argument that does not fit it,
// or a missing argument.
QString FormatText(const QString &pattern, const QStringList &args);
QString FormatFiveArgs(const QString &pattern, const QString &a1, const QString &a2,
                       const QString &a3, const QString &a4, const QString &a5);

// Turns a message text into the suite's general error (EVxError).
[[noreturn]] void RaiseErrorText(const QString &text);

// Paths use "/" as the separator here.
// Appends "/" unless the path already ends with one; an empty path gives "/".
QString AddTrailingBackslash(const QString &path);
// Converts a Windows-form path to local form, collapses every run of "/" to one (a path that
// began with "//" keeps exactly two), and appends "/" when the result contains no "." anywhere
// and does not end with "/". The last rule tells files from folders by the point in a file name,
// so a folder whose path holds a point ("/opt/app.d", "/home/j.doe/in") gets no trailing "/":
// callers that build a folder path must add the separator themselves with AddTrailingBackslash.
QString NormalizePath(const QString &path);
// The running program's folder, without a trailing separator, as ANSI text.
QByteArray GetAppDirAnsi();

// Processors and threads.
int GetProcessorCount();
// Sets the thread's processor affinity to the CPUs of the 32-bit mask; true when accepted.
bool SetThreadAffinity(pthread_t thread, uint32_t mask);

// Plug-in texts: a malloc'd Windows-1252 copy of the text with a terminating zero byte, owned by
// the caller and returned with FreeAnsiCopy. Throws EOutOfMemory when the block is refused.
char *AllocAnsiCopy(const QString &text);
void FreeAnsiCopy(char *block);  // null is ignored

// Reads a stored password: a text that begins with "~~^" was stored plain and gives at most the
// 30 characters after the marker; any other text is unscrambled with the key (the writing side
// is EncryptStr in ucScrambler.h).
QByteArray DecryptStr(const QByteArray &text, uint16_t key);

} // namespace vx
