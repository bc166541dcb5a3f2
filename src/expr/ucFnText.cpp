/*
 * Implements the text functions that rule expressions call and enters them into the function
 * table. Single-argument functions fetch their text themselves with run.EvalArgument, while the
 * others receive their arguments ready in args; RegisterTextFunctions keeps the two kinds apart.
 * Character positions in rules count from 1, so the functions turn them into Qt's offsets from 0
 * and bring lengths within the text before they cut. Several results are built in the node's
 * buffer, either between BeginResult and EndResult or through ResultOf and MidResult. Out-of-range
 * positions are usually answered with an empty or unchanged text instead of an error.
 */
#include "expr/ucFnText.h"

#include "common/ucTextRoutines.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprResult.h"
#include "expr/ucExprRun.h"
#include "expr/ucFnCommon.h"
#include "expr/ucUniCodeExpression.h"

#include <QVarLengthArray>
#include <algorithm>

namespace vx {

namespace {

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

// Single-argument functions.

// A text routine applied to the evaluated argument.
template <QString (*F)(const QString &)>
QString textOf(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    // F is a template parameter, so each text routine becomes its own function with the signature
    // the table needs and is named directly in RegisterTextFunctions.
    return F(run.EvalArgument(node));
}

// The blank-trimming functions (UTrimLeft, UTrimRight, UTrim): a proper part of the text is
// built in the node's buffer; anything else is what the routine itself gives.
template <bool Left, bool Right>
QString fnTrim(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const QString text = run.EvalArgument(node);
    qsizetype from = 0;
    qsizetype to = text.size();
    // The right end is trimmed first and bounds the left scan, so a text of blanks only stops at
    // from == to instead of running past the end.
    if (Right)
        while (to > 0 && text[to - 1] == u' ')
            --to;
    if (Left)
        while (from < to && text[from] == u' ')
            ++from;
    // For "  ab " trimmed on both sides, from is 2 and to is 4, which gives "ab". A text with
    // nothing to trim, or with nothing left, fails this test and goes to the library routine.
    if (to > from && to - from < text.size())
        return ResultOf(node, QStringView(text).sliced(from, to - from));
    return Left ? (Right ? UTrim(text) : UTrimLeft(text)) : UTrimRight(text);
}

QString fnLength(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    // Counts UTF-16 code units, so a character outside the basic plane counts as 2.
    return IntegerResult(node, run.EvalArgument(node).size());
}

QString fnChar(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const QString arg = run.EvalArgument(node);
    // A failed conversion is seen through run.fErr, not through the returned number, so the flag
    // has to be tested before code is used.
    const int32_t code = fn::ToInteger(run, arg);
    if (run.fErr)
        return {};
    // A code outside UTF-16's range has no character to give.
    if (code < 0 || code > 0xFFFF) {
        run.RaiseExprError(QLatin1String(exprmsg::ConvertToNumeric) + arg, 1000);
        return {};
    }
    return QString(QChar(char16_t(code)));
}

QString fnAscii(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const QString arg = run.EvalArgument(node);
    if (arg.isEmpty())
        return {};
    // Only the low byte of the first code unit is kept: "A" gives 65, and U+0141 (321) also gives
    // 65.
    return QString::number(arg[0].unicode() % 256);
}

// QString's case mapping, with a path for the plain ASCII texts most fields hold (the same
// result: only a-z or A-Z change there) that skips the Unicode tables and builds the changed
// text in the node's buffer.
QString changeCase(const TExprNode &node, QString text, bool upper)
{
    // Start of the 26 letters that need changing: a-z when going to upper case, A-Z when going to
    // lower case.
    const char16_t from = upper ? u'a' : u'A';
    const qsizetype n = text.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype first = -1;
    // One pass settles both questions: whether the text is plain ASCII and where the first letter
    // to change stands. A single character from 0x80 up hands the whole text to Qt's mapping,
    // whatever was found before it.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 0x80)
            return upper ? std::move(text).toUpper() : std::move(text).toLower();
        if (first < 0 && c >= from && c <= from + 25)
            first = i;
    }
    // Nothing to change, so the text is returned as it is and no buffer is filled.
    if (first < 0)
        return text;
    char16_t *d = reinterpret_cast<char16_t *>(BeginResult(node, n));
    // The part before first is already known to need no change and is copied as a block. In the
    // rest, flipping bit 0x20 switches the case of an ASCII letter, as in 0x61 "a" to 0x41 "A".
    std::copy(p, p + first, d);
    for (qsizetype i = first; i < n; ++i)
        d[i] = p[i] >= from && p[i] <= from + 25 ? char16_t(p[i] ^ 0x20) : p[i];
    return EndResult(node);
}

QString fnUpper(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return changeCase(node, run.EvalArgument(node), true);
}

QString fnLower(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return changeCase(node, run.EvalArgument(node), false);
}

QString fnString(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    return run.EvalArgument(node);
}

QString fnIsNull(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    // Null and empty texts count alike, while a text of blanks is not null here.
    return run.EvalArgument(node).isEmpty() ? kOne : kZero;
}

// Multi-argument functions.

QString fnSubstr(TExprRun &run, const TExprNode &node, const TFuncArgs &args)
{
    const QString &text = args[0];
    int64_t start = fn::ToInteger(run, args[1]);
    // Without a third argument the count is the full text length, which the min below cuts down to
    // what remains after start.
    const int64_t count = args.size() > 2 ? fn::ToInteger(run, args[2]) : text.size();
    if (start > text.size() || count <= 0)
        return {};
    // A start below 1 is raised to 1 without shortening the count: substr of "hello" from -2 for 3
    // characters gives "hel".
    start = std::max<int64_t>(start, 1);
    return MidResult(node, text, start - 1, std::min<int64_t>(count, text.size() - start + 1));
}

QString fnSubstrTo(TExprRun &run, const TExprNode &node, const TFuncArgs &args)
{
    const QString &text = args[0];
    int64_t from = fn::ToInteger(run, args[1]);
    // The third argument is an end position, included in the result, and is limited to the text's
    // length. For "hello" from 2 to 4 the call below takes 3 characters at offset 1, "ell".
    const int64_t to = std::min<int64_t>(args.size() > 2 ? fn::ToInteger(run, args[2]) : text.size(), text.size());
    if (from > text.size() || to < from)
        return {};
    // Raising from can move it past to, so the range is tested again. From -3 to 0 passes the
    // first test, then becomes 1 to 0 and yields an empty text.
    from = std::max<int64_t>(from, 1);
    if (to < from)
        return {};
    return MidResult(node, text, from - 1, to - from + 1);
}

QString fnPos(TExprRun &, const TExprNode &node, const TFuncArgs &args)
{
    // indexOf finds an empty text at offset 0, which would be reported as position 1; an empty
    // search text counts as not found instead.
    if (args[0].isEmpty())
        return kZero;
    // The search text is the first argument and the text searched is the second. Adding 1 makes
    // positions start at 1 and turns indexOf's -1 into 0 for not found.
    return IntegerResult(node, args[1].indexOf(args[0]) + 1);
}

QString fnDelete(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    QString text = args[0];
    // Unlike substr, a start outside the text is not adjusted: the text comes back unchanged. For
    // "hello", start 2 and count 3 remove "ell" and leave "ho", and a missing count removes
    // everything from start on.
    const int64_t start = fn::ToInteger(run, args[1]);
    const int64_t count = args.size() > 2 ? fn::ToInteger(run, args[2]) : text.size();
    if (text.size() >= start && count > 0 && start >= 1)
        text.remove(start - 1, std::min<int64_t>(count, text.size() - start + 1));
    return text;
}

bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// indexOf ignoring case for ASCII texts, where case folding only maps A-Z to a-z (a character
// above ASCII may fold to an ASCII one, so both texts must be plain ASCII). For short needles.
qsizetype indexOfAsciiIgnoringCase(const QString &text, const QString &needle, qsizetype from)
{
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c; };
    const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *p = reinterpret_cast<const char16_t *>(needle.constData());
    const qsizetype n = text.size();
    const qsizetype m = needle.size();
    // Reads the needle's first character without a check, so the needle must not be empty;
    // fnReplace returns early for that case.
    const char16_t first = fold(p[0]);
    for (qsizetype i = std::max<qsizetype>(from, 0); i + m <= n; ++i) {
        if (fold(t[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < m && fold(t[i + k]) == fold(p[k]))
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

QString fnReplace(TExprRun &run, const TExprNode &node, const TFuncArgs &args)
{
    // The optional fourth and fifth arguments choose replacing all matches and ignoring case. Both
    // are on when left out, and when given only the value 1 turns them on.
    const bool all = args.size() > 3 ? fn::ToInteger(run, args[3]) == 1 : true;
    const bool ignore = args.size() > 4 ? fn::ToInteger(run, args[4]) == 1 : true;
    const QString &text = args[0];
    const QString &oldText = args[1];
    if (oldText.isEmpty())
        return text;
    const Qt::CaseSensitivity cs = ignore ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The quick search is used only when case is ignored, both texts are ASCII and the needle has
    // at most 16 characters; otherwise QString::indexOf does the work.
    const bool ascii = ignore && oldText.size() <= 16 && isAscii(text) && isAscii(oldText);
    auto find = [&](qsizetype from) {
        return ascii ? indexOfAsciiIgnoringCase(text, oldText, from) : text.indexOf(oldText, from, cs);
    };
    qsizetype at = find(0);
    if (at < 0)
        return text;
    // The matches first, then the pieces between them copied into the node's buffer.
    QVarLengthArray<qsizetype, 16> matches;
    do {
        matches.append(at);
        // The search resumes behind the match, so matches never overlap: "aa" in "aaaa" is found
        // at 0 and 2. Replacement text is not searched again.
        at = all ? find(at + oldText.size()) : -1;
    } while (at >= 0);
    const QString &newText = args[2];
    // The exact length is needed before writing. Replacing "aa" by "b" in "aaaa" gives 4 + 2 * (1
    // - 2) = 2, the length of "bb".
    const qsizetype size = text.size() + matches.size() * (newText.size() - oldText.size());
    if (size == 0)
        return QStringLiteral("");
    const QChar *t = text.constData();
    QChar *p = BeginResult(node, size);
    qsizetype from = 0;
    for (const qsizetype m : matches) {
        p = std::copy(t + from, t + m, p);
        p = std::copy(newText.constBegin(), newText.constEnd(), p);
        from = m + oldText.size();
    }
    // Copies what follows the last match; from stands just behind it.
    std::copy(t + from, t + text.size(), p);
    return EndResult(node);
}

QString fnRightStr(TExprRun &run, const TExprNode &node, const TFuncArgs &args)
{
    const int32_t count = fn::ToInteger(run, args[1]);
    if (count <= 0)
        return {};
    const QString &text = args[0];
    // A count that covers the whole text goes to QString::right, which returns all of it; only a
    // real part is built through MidResult.
    return count < text.size() ? MidResult(node, text, text.size() - count, count) : text.right(count);
}

QString fnLeftStr(TExprRun &run, const TExprNode &node, const TFuncArgs &args)
{
    const int32_t count = fn::ToInteger(run, args[1]);
    if (count <= 0)
        return {};
    const QString &text = args[0];
    return count < text.size() ? MidResult(node, text, 0, count) : text.left(count);
}

QString fnSectionCount(TExprRun &, const TExprNode &, const TFuncArgs &args)
{
    // Only the first character of the separator argument counts, and an empty one stands for a
    // blank.
    const QChar sep = args[1].isEmpty() ? QChar(u' ') : args[1][0];
    const qsizetype c = args[0].count(sep);
    // "a,b,c" has two separators and so three sections, but a text without a separator reports 0
    // sections, not 1. fnSection follows the same rule.
    return QString::number(c > 0 ? c + 1 : 0);
}

QString fnIf(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    // The condition holds only when it converts to exactly 1; any other number selects the third
    // argument.
    return fn::ToInteger(run, args[0]) == 1 ? args[1] : args[2];
}

QString fnInsert(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const QString &text = args[0];
    const int32_t position = fn::ToInteger(run, args[2]);
    if (text.isEmpty())
        return args[1];
    // Positions outside the text are moved to its ends, since QString::insert would fill a gap
    // behind the end with blanks. Inserting "X" into "abc" at 9 uses position 4 and gives "abcX".
    const int64_t at = std::clamp<int64_t>(position, 1, text.size() + 1);
    QString result = text;
    return result.insert(at - 1, args[1]);
}

QString fnSection(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const QString &text = args[0];
    const int32_t n = fn::ToInteger(run, args[1]);
    // An empty separator is an error here, whereas fnSectionCount takes it as a blank.
    if (args[2].isEmpty()) {
        run.RaiseExprError(QStringLiteral("Invalid section seperator: \"\" "), 2178);
        return {};
    }
    const QChar sep = args[2][0];
    int64_t seen = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != sep)
            continue;
        ++seen;
        // Section n ends at the nth separator. For section 2 of "a,b,c", start is 2 when the
        // second separator is met at offset 3, which gives "b".
        if (seen == n)
            return text.mid(start, i - start);
        start = i + 1;
    }
    // What remains can only be the last section, number seen + 1. A text without separators has no
    // section, not even the first, and n of 0 or less also gives an empty text.
    if (seen == 0 || n > seen + 1 || n < seen)
        return {};
    return text.mid(start);
}

QString padWith(TExprRun &run, const TExprNode &node, const TFuncArgs &args, bool left)
{
    QChar fill = u' ';
    // With two arguments the second is the length and the fill is a blank. With three, the second
    // supplies the fill character and the third the length.
    const QString *lengthText = &args[1];
    if (args.size() > 2) {
        if (!args[1].isEmpty())
            fill = args[1][0];
        lengthText = &args[2];
    }
    // The length wraps into 0..255: 300 becomes 44, and -1 becomes 255 through the unsigned
    // conversion.
    const int length = int(uint32_t(fn::ToInteger(run, *lengthText)) % 256);
    // PadLeftWith / PadRightWith, built in one buffer.
    const QString &text = args[0];
    // Prefixing "7" with fill "0" to length 3 gives pad 2 and "007". A text already long enough is
    // returned uncut.
    const qsizetype pad = length - text.size();
    if (pad <= 0)
        return text;
    QChar *p = BeginResult(node, length);
    if (left) {
        std::fill_n(p, pad, fill);
        std::copy(text.begin(), text.end(), p + pad);
    } else {
        std::copy(text.begin(), text.end(), p);
        std::fill_n(p + text.size(), pad, fill);
    }
    return EndResult(node);
}

QString fnSuffix(TExprRun &run, const TExprNode &node, const TFuncArgs &args)
{
    return padWith(run, node, args, false);
}

QString fnPrefix(TExprRun &run, const TExprNode &node, const TFuncArgs &args)
{
    return padWith(run, node, args, true);
}

QString fnSetVar(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    run.Engine().SetVariable(args[0], args[1], ftWideString, false);
    // Returning the stored value lets a rule use the assignment inside a larger expression.
    return args[1];
}

QString fnCompareStr(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const int c = run.Engine().CompareTexts(args[0], args[1]);
    // Reduces whatever size of difference CompareTexts reports to -1, 0 or 1.
    return QString::number(c < 0 ? -1 : (c > 0 ? 1 : 0));
}

QString fnSoundex(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    return SoundexCode(args[0], fn::ToInteger(run, args[1]));
}

int soundexDigit(QChar c)
{
    switch (c.toUpper().unicode()) {
    case u'B': case u'F': case u'P': case u'V': return 1;
    case u'C': case u'G': case u'J': case u'K': case u'Q': case u'S': case u'X': case u'Z': return 2;
    case u'D': case u'T': return 3;
    case u'L': return 4;
    case u'M': case u'N': return 5;
    case u'R': return 6;
    case u'H': case u'W': return -1;  // transparent: neither a code nor a separator
    default: return 0;
    }
}

// Classes letters for PhoneticCode, which writes the class as a digit and also compares it with
// the previous one. Unlike soundexDigit, vowels with Y, H and W have classes of their own.
int phoneticClass(QChar c)
{
    switch (c.toUpper().unicode()) {
    case u'A': case u'E': case u'I': case u'O': case u'U': case u'Y': return 7;
    case u'B': case u'F': case u'P': case u'V': return 1;
    case u'C': case u'G': case u'J': case u'K': case u'Q': case u'S': case u'X': case u'Z': return 2;
    case u'D': case u'T': return 3;
    case u'L': return 4;
    case u'M': case u'N': return 5;
    case u'R': return 6;
    case u'H': return 8;
    case u'W': return 9;
    default: return 0;
    }
}

} // namespace

QString SoundexCode(const QString &text, int length)
{
    length = std::clamp(length, 1, 8);
    if (text.isEmpty())
        return {};
    QString code(text[0].toUpper());
    // The first letter's own digit is remembered though not written, so a second letter with the
    // same digit is skipped.
    int previous = soundexDigit(text[0]);
    for (qsizetype i = 1; i < text.size() && code.size() < length; ++i) {
        const int d = soundexDigit(text[i]);
        // "Ashcraft" at length 4 gives A261: s writes 2, h leaves previous at 2 so c is skipped, r
        // writes 6 and f writes 1. A vowel has digit 0, which lets the same digit be written again
        // after it.
        if (d > 0 && d != previous)
            code += QChar(u'0' + d);
        if (d != -1)
            previous = d;
    }
    // Short codes are filled with zeros, so "Lee" at length 4 gives L000.
    if (code.size() < length)
        code += QString(length - code.size(), u'0');
    return code;
}

// Writes one class digit for each run of letters of the same class, then corrects the code where H
// follows G, P or T. The counter k tracks characters that added no digit, so the corrections can
// work out from position i how many digits to keep.
QString PhoneticCode(const QString &text, int n)
{
    n = int(unsigned(n) % 256);
    if (text.isEmpty())
        return {};
    QString code;
    int previousClass = -1;
    QChar previous = u'~';
    int64_t k = 0;
    bool f = false;
    const qsizetype last = text.size();
    // Keeps the given number of leading digits, or none when the computed count is negative.
    auto cut = [&code](int64_t digits) { code.truncate(qsizetype(std::max<int64_t>(digits, 0))); };
    for (qsizetype i = 1; i <= last; ++i) {
        const QChar c = text[i - 1];
        // A final E adds nothing, so a text that is just "E" becomes zeros only.
        if (i == last && (c == u'E' || c == u'e'))
            break;
        const int d = phoneticClass(c);
        if (d == previousClass) {
            ++k;
            continue;
        }
        const QChar p = previous.toUpper();
        if (d == 8 && p == u'G') {
            // GH at the end drops the digit of G and writes 1 instead: "High" reaches 872, is cut
            // to 4 - (0 + 2) = 2 digits and becomes 871, or 8710 for n = 4.
            if (i > 2 && i == last) {
                cut(i - (k + 2));
                code += u'1';
                ++k;
            } else if (i > 3 && i < last) {
                // Inside a word GH is silent, and the digit of G is taken back. "Night" goes from
                // 572 to 57 and then 573, the same code as "Nite".
                cut(i - (k + 2));
            }
            f = true;
        } else if (d == 8 && (p == u'P' || p == u'T')) {
            // H after P or T writes no digit and is only counted in k.
            ++k;
            f = false;
        } else if (f && i == 3 && d == 7) {
            // Handles a text that starts with GH and a vowel: the digit of G stays and a 2 follows
            // in place of the vowel's 7, so "Ghost" gives 2223 for n = 4.
            cut(1);
            code += u'2';
            f = false;
        } else {
            code += QChar(u'0' + d);
        }
        previous = c;
        if (code.size() == n)
            break;
        previousClass = d;
    }
    if (code.size() < n)
        code += QString(n - code.size(), u'0');
    return code;
}

void RegisterTextFunctions(TFunctionTable &t)
{
    // These functions evaluate their own single argument. The names include the opening
    // parenthesis.
    fn::RegisterDirect(t, {
        {"length(", 155, &fnLength}, {"trimleft(", 156, &fnTrim<true, false>}, {"trimright(", 157, &fnTrim<false, true>},
        {"trim(", 158, &fnTrim<true, true>}, {"char(", 159, &fnChar}, {"ascii(", 160, &fnAscii},
        {"upper(", 161, &fnUpper}, {"lower(", 162, &fnLower}, {"string(", 163, &fnString},
        {"tittlecase(", 190, &textOf<&ProperCaseText>}, {"firstcharupper(", 191, &textOf<&CapitalizeFirst>},
        {"isnull(", 195, &fnIsNull}, {"stripnonascii(", 501, &textOf<&KeepPrintableAscii>},
        {"stripcrlf(", 502, &textOf<&RemoveLineBreaks>}, {"stripcontrolchar(", 503, &textOf<&RemoveEscapeSequences>},
    });
    // The number after the identifier matches how many arguments the function reads without
    // testing args.size(); optional ones, such as the count of substr, come on top and are tested
    // in the function.
    fn::RegisterStack(t, {
        {"substr(", 165, 2, &fn::Guarded<&fnSubstr>}, {"substrto(", 166, 2, &fn::Guarded<&fnSubstrTo>}, {"pos(", 167, 2, &fn::Guarded<&fnPos>},
        {"delete(", 168, 2, &fn::Guarded<&fnDelete>}, {"replace(", 169, 3, &fn::Guarded<&fnReplace>},
        {"rightstr(", 170, 2, &fn::Guarded<&fnRightStr>}, {"leftstr(", 171, 2, &fn::Guarded<&fnLeftStr>},
        {"sectioncount(", 172, 2, &fn::Guarded<&fnSectionCount>}, {"if(", 174, 3, &fn::Guarded<&fnIf>},
        {"insert(", 175, 3, &fn::Guarded<&fnInsert>}, {"section(", 178, 3, &fn::Guarded<&fnSection>},
        {"suffix(", 180, 2, &fn::Guarded<&fnSuffix>}, {"prefix(", 181, 2, &fn::Guarded<&fnPrefix>}, {"setvar(", 188, 2, &fn::Guarded<&fnSetVar>},
        {"comparestr(", 192, 2, &fn::Guarded<&fnCompareStr>}, {"soundex(", 225, 2, &fn::Guarded<&fnSoundex>},
    });
}

} // namespace vx
