/*
 * Builds strings for callers: padding, trimming, character filters, name=value substitution,
 * formatting and path clean-up, with a few thin calls to the system for processors and malloc'd
 * text. The longest path is FormatText, which parses each placeholder and sends integers to
 * formatInteger and other numbers to formatFloat. formatFloat turns the double into a Decimal,
 * rounds it with roundTo and writes it through fixedDigits and exponentText; the padding helpers
 * then bring the item to its width. Bad patterns and arguments leave as EConvertError, whereas
 * ProperCaseText and NormalizePath turn a standard exception into an empty string.
 */
#include "common/ucTextRoutines.h"

#include "common/ucScrambler.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace vx {

int DaysInMonth(int year, int month)
{
    // Must precede the table read below, where month - 1 indexes an array of twelve.
    if (month < 1 || month > 12)
        return 0;
    // 2024 and 2000 are leap years; 1900 is not, as it divides by 100 but not by 400.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return MonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// ---- padding and trimming ----

QString PadRightWith(const QString &text, QChar fill, int length)
{
    // A zero or negative length also takes the first branch, so the fill count is positive
    // whenever the second one runs.
    return text.size() >= length ? text : text + QString(length - text.size(), fill);
}

QString PadLeftWith(const QString &text, QChar fill, int length)
{
    return text.size() >= length ? text : QString(length - text.size(), fill) + text;
}

QString PadLeftTo(const QString &text, QChar fill, int32_t length)
{
    return PadLeftWith(text, fill, length);
}

QByteArray PadRightTo(const QByteArray &text, char fill, int length)
{
    if (length <= 0)
        return QByteArray();
    if (text.size() >= length)
        return text.left(length);
    return text + QByteArray(length - text.size(), fill);
}

QString UTrimLeft(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

QString UTrimRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

QString UTrim(const QString &text)
{
    return UTrimLeft(UTrimRight(text));
}

// ---- blank tests, splitting, case and filters ----

bool IsNotBlank(const QString &text)
{
    // Something is left after stripping U+0000..U+0020 from both ends exactly when some
    // character of the text lies above U+0020.
    for (QChar c : text)
        if (c.unicode() > 0x20)
            return true;
    return false;
}

bool IsBlank(const QString &text)
{
    return !IsNotBlank(text);
}

void SplitText(const QString &text, QChar delimiter, QStringList &list)
{
    // The text must not be an element of this list: it comes in by reference, and the clear could
    // destroy it before the loop reads it.
    list.clear();
    QString piece;
    for (QChar c : text) {
        if (c == delimiter) {
            list.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty())
        list.append(piece);
}

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// Removes every character for which `drop` is true.
template <typename Pred>
QString removeIf(const QString &text, Pred drop)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!drop(c))
            out.append(c);
    return out;
}

} // namespace

QString ProperCaseText(const QString &text)
{
    try {
        if (text.isEmpty())
            return QString();
        // The loop tests the characters of `text`, not of the copy being changed, and index 0 is
        // left for afterwards because it has no predecessor. "o'neil mc2x" becomes "O'Neil Mc2X".
        QString out = text;
        for (qsizetype i = 1; i < text.size(); ++i)
            out[i] = isAsciiLetter(text[i - 1]) ? text[i].toLower() : text[i].toUpper();
        out[0] = out[0].toUpper();
        return out;
    } catch (const std::exception &) {
        return QString();
    }
}

QString CapitalizeFirst(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    out[0] = out[0].toUpper();
    return out;
}

QString RemoveSpecialChars(const QString &text)
{
    static const QString special = QStringLiteral(" \"'`~!@#%^&*()-+{}|\\:;?/<>,.");
    return removeIf(text, [](QChar c) { return special.contains(c); });
}

QString KeepPrintableAscii(const QString &text)
{
    return removeIf(text, [](QChar c) { return c.unicode() < 0x20 || c.unicode() > 0x7F; });
}

QString RemoveLineBreaks(const QString &text)
{
    return removeIf(text, [](QChar c) { return c == u'\r' || c == u'\n'; });
}

QString RemoveEscapeSequences(const QString &text)
{
    // One pass per sequence, in this order, so a removal can join a backslash and a letter
    // that a later pass then removes.
    QString out = text;
    // These are two-character texts, a backslash and a letter or zero, not control characters.
    // Order shows in the result: backslash, backslash, n, t loses "\n" first and then the joined
    // "\t", leaving nothing; backslash, backslash, t, n keeps a "\n", because that pass is already
    // over.
    for (const char *seq : {"\\n", "\\0", "\\b", "\\t", "\\f", "\\r"})
        out.replace(QLatin1StringView(seq), QString(), Qt::CaseInsensitive);
    return out;
}

QString TrimLeadingZeros(const QString &text)
{
    qsizetype i = 0;
    // Stopping one short of the end keeps the last character, so a text of zeros does not become
    // empty.
    while (i + 1 < text.size() && text[i] == u'0')
        ++i;
    return text.mid(i);
}

QString KeepNumericChars(const QString &text)
{
    // Zeros are trimmed before the filter runs, so only zeros at the very start go: "007$" gives
    // "7", but "$007" gives "007".
    return removeIf(TrimLeadingZeros(text),
                    [](QChar c) { return !(c == u'.' || (c >= u'0' && c <= u'9')); });
}

QString ComplementText(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *d = out.data();
    // The loop must write every unit, as the buffer starts uninitialized. The cast cuts the int
    // that ~ yields back to 16 bits: U+0030 becomes U+FFCF.
    for (QChar c : text)
        *d++ = QChar(char16_t(~c.unicode()));
    return out;
}

// ---- name=value lists ----

bool SetValueByName(QStringList &list, const QString &name, const QString &value)
{
    for (QString &entry : list) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            // Keeps the name as the list spells it: "Host=a" set through the name "HOST" to "b"
            // becomes "Host=b".
            entry = entry.left(eq + 1) + value;
            return true;
        }
    }
    return false;
}

QString ReplaceNamesWithValues(const QString &text, const QStringList &nameValues)
{
    QString out = text;
    for (const QString &entry : nameValues) {
        const qsizetype eq = entry.indexOf(u'=');
        // An entry without a name has nothing to look for.
        if (eq <= 0)
            continue;
        // Matches anywhere, also inside longer words: "id=7" turns "WIDTH" into "W7TH". Where one
        // name is part of another, the longer one has to come first in the list.
        out.replace(entry.left(eq), entry.mid(eq + 1), Qt::CaseInsensitive);
    }
    return out;
}

// ---- the format function ----

namespace {

[[noreturn]] void invalidFormat(const QString &pattern)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(pattern));
}

// A finite number as decimal digits: value = 0.d1d2d3... * 10^exponent, no trailing zeros.
// Seventeen significant digits identify every double.
struct Decimal {
    bool negative = false;
    QByteArray digits;  // empty for zero
    int exponent = 0;
};

Decimal toDecimal(double v)
{
    Decimal d;
    d.negative = std::signbit(v);
    char buf[40];
    // For 1234.5 the text is "1.2345000000000000e+03"; the digits end up as "12345" and the
    // exponent as 4, one more than printed because the point moves in front of the first digit.
    std::snprintf(buf, sizeof buf, "%.16e", std::fabs(v));  // "d.dddddddddddddddde+XX"
    const char *e = std::strchr(buf, 'e');
    d.digits.append(buf[0]);
    d.digits.append(buf + 2, int(e - (buf + 2)));
    d.exponent = std::atoi(e + 1) + 1;
    while (!d.digits.isEmpty() && d.digits.endsWith('0'))
        d.digits.chop(1);
    // Zero has a single form, no digits and exponent 0, which roundTo also restores and
    // formatFloat tests for.
    if (d.digits.isEmpty())
        d.exponent = 0;
    return d;
}

// Keeps the first `keep` significant digits, rounding a half away from zero.
void roundTo(Decimal &d, int keep)
{
    if (keep >= d.digits.size())
        return;
    // The value lies below a tenth of the last kept place: 0.001 with one decimal has exponent -2,
    // so keep is -1 and the result is zero.
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    // One digit of the seventeen decides, so the stored binary value counts: 0.125 gives 0.13 with
    // two decimals, but 1.005 is held as 1.0049999999999999 and gives 1.00.
    const bool up = d.digits[keep] >= '5';
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            d.digits[i] = char(d.digits[i] + 1);
        } else {
            // The carry ran past the first digit, or keep was 0. 9.996 to three digits goes from
            // "999" to "1000" with exponent 2, which is 10; 0.06 to one decimal has no digit left
            // and becomes "1" with exponent 0, which is 0.1.
            d.digits.prepend('1');
            ++d.exponent;
        }
    }
    while (!d.digits.isEmpty() && d.digits.endsWith('0'))
        d.digits.chop(1);
    if (d.digits.isEmpty())
        d.exponent = 0;
}

char digitAt(const Decimal &d, int i)
{
    // Positions outside the stored digits read as zero. 0.05 is "5" with exponent -1, so its
    // decimals come from positions -1 and 0 and give "05".
    return i >= 0 && i < d.digits.size() ? d.digits[i] : '0';
}

QString groupThousands(const QString &intPart)
{
    QString out;
    for (qsizetype i = 0; i < intPart.size(); ++i) {
        // Counts from the right: in "1234567" commas fall before the digits with 6 and 3 places
        // left, giving "1,234,567".
        if (i > 0 && (intPart.size() - i) % 3 == 0)
            out.append(u',');
        out.append(intPart[i]);
    }
    return out;
}

// Fixed notation without sign: integer part (grouped when asked) and `decimals` decimals.
QString fixedDigits(Decimal d, int decimals, bool grouped)
{
    // The exponent is the number of integer digits, so this sum is the number of significant
    // digits to keep. Rounding may raise the exponent, hence the loops read it afterwards; the
    // caller's Decimal stays unrounded, as `d` is a copy.
    roundTo(d, d.exponent + decimals);
    QString intPart;
    for (int i = 0; i < d.exponent; ++i)
        intPart.append(QLatin1Char(digitAt(d, i)));
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    QString out = grouped ? groupThousands(intPart) : intPart;
    if (decimals > 0) {
        out.append(u'.');
        for (int i = 0; i < decimals; ++i)
            out.append(QLatin1Char(digitAt(d, d.exponent + i)));
    }
    return out;
}

QString exponentText(int exp, bool withPlus, int minDigits)
{
    QString digits = QString::number(std::abs(exp));
    digits = QString(qMax(0, minDigits - int(digits.size())), u'0') + digits;
    if (exp < 0)
        return QStringLiteral("E-") + digits;
    return (withPlus ? QStringLiteral("E+") : QStringLiteral("E")) + digits;
}

QString formatFloat(double v, QChar type, int precision)
{
    // NaN and infinity must leave before toDecimal, which looks for an exponent mark their printed
    // text lacks.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    Decimal d = toDecimal(v);
    QString body;
    switch (type.unicode()) {
    case u'e': {
        const int prec = precision < 0 ? 15 : qBound(1, precision, 18);
        roundTo(d, prec);
        body.append(QLatin1Char(digitAt(d, 0)));
        if (prec > 1) {
            body.append(u'.');
            for (int i = 1; i < prec; ++i)
                body.append(QLatin1Char(digitAt(d, i)));
        }
        // Zero is singled out because its exponent of 0 would otherwise print as E-001.
        body += exponentText(d.digits.isEmpty() ? 0 : d.exponent - 1, true, 3);
        break;
    }
    case u'g': {
        const int prec = precision < 0 ? 15 : qBound(1, precision, 18);
        roundTo(d, prec);
        if (d.digits.isEmpty()) {
            // With the default 15 digits, 1e14 (exponent 15) stays fixed and 1e15 prints as
            // "1E15"; 0.0001 (exponent -3) stays fixed and 0.00001 prints as "1E-5".
            body = QStringLiteral("0");
        } else if (d.exponent > prec || d.exponent < -3) {
            body.append(QLatin1Char(d.digits[0]));
            if (d.digits.size() > 1)
                body += QStringLiteral(".") + QString::fromLatin1(d.digits.mid(1));
            body += exponentText(d.exponent - 1, false, 0);
        } else {
            // The difference is the number of digits right of the point: 12.5 has three digits and
            // exponent 2, so one decimal and no trailing zeros.
            body = fixedDigits(d, qMax(0, int(d.digits.size()) - d.exponent), false);
        }
        break;
    }
    default: {  // f, n, m
        const int decimals = precision < 0 ? 2 : qMin(precision, 18);
        body = fixedDigits(d, decimals, type != u'f');
        if (type == u'm')
            body.prepend(u'$');
        break;
    }
    }
    // A value that rounds to zero carries no sign.
    const bool allZero =
        std::all_of(body.cbegin(), body.cend(), [](QChar c) { return !c.isDigit() || c == u'0'; });
    // The test reads the finished body because fixedDigits rounds its own copy: -0.004 under %f
    // still has digits in `d`, yet prints "0.00". Adding the minus last puts it before the
    // currency sign.
    if (d.negative && !allZero)
        body.prepend(u'-');
    return body;
}

QString formatInteger(const QString &arg, QChar type, int precision, const QString &pattern)
{
    bool ok = false;
    // Fractions and values beyond the signed 64-bit range fail here, for %u and %x too.
    const qlonglong v = arg.toLongLong(&ok);
    if (!ok)
        invalidFormat(pattern);
    // Negative values print as the two's complement of the platform integer they fit.
    const quint64 bits = v >= INT32_MIN && v < 0 ? quint64(quint32(qint32(v))) : quint64(v);
    QString digits;
    bool negative = false;
    if (type == u'd') {
        negative = v < 0;
        // Subtracting in unsigned arithmetic also handles the lowest 64-bit value, whose negation
        // would overflow as a signed number.
        digits = QString::number(v < 0 ? 0 - quint64(v) : quint64(v));
    } else if (type == u'u') {
        digits = QString::number(bits);
    } else {
        digits = QString::number(bits, 16).toUpper();
    }
    // Precision is a minimum digit count and leaves out the sign, which is added afterwards:
    // "%.3d" of -5 gives "-005".
    if (precision > digits.size())
        digits.prepend(QString(precision - digits.size(), u'0'));
    return negative ? QStringLiteral("-") + digits : digits;
}

// Reads a run of decimal digits at `i`; -1 when there is none.
int readNumber(const QString &p, qsizetype &i)
{
    const auto isDigit = [&](qsizetype k) { return p[k].unicode() >= u'0' && p[k].unicode() <= u'9'; };
    if (i >= p.size() || !isDigit(i))
        return -1;
    qint64 n = 0;
    while (i < p.size() && isDigit(i)) {
        n = n * 10 + (p[i].unicode() - u'0');
        // Stops long before the result could overflow an int. The -2 differs from the -1 for "no
        // digits", so callers can refuse the one and use a default for the other.
        if (n > 1'000'000)
            return -2;
        ++i;
    }
    return int(n);
}

} // namespace

QString FormatText(const QString &pattern, const QStringList &args)
{
    QString out;
    qsizetype next = 0;  // index of the next argument
    qsizetype i = 0;
    while (i < pattern.size()) {
        const qsizetype pct = pattern.indexOf(u'%', i);
        if (pct < 0) {
            out += QStringView(pattern).mid(i);
            break;
        }
        out += QStringView(pattern).mid(i, pct - i);
        i = pct + 1;
        if (i < pattern.size() && pattern[i] == u'%') {
            out.append(u'%');
            ++i;
            continue;
        }
        // These digits may be an argument index or the width; only a following ":" tells. "%2:-8s"
        // takes 2 as index, then reads the minus and width 8, while "%8s" keeps 8 as the width.
        int number = readNumber(pattern, i);
        if (number == -2)
            invalidFormat(pattern);
        if (number >= 0 && i < pattern.size() && pattern[i] == u':') {
            next = number;
            ++i;
            number = -1;
        }
        bool left = false;
        if (number < 0 && i < pattern.size() && pattern[i] == u'-') {
            left = true;
            ++i;
        }
        const int width = number >= 0 ? number : readNumber(pattern, i);
        int precision = -1;
        if (i < pattern.size() && pattern[i] == u'.') {
            ++i;
            // A point without digits yields -1, the same as no precision at all.
            precision = readNumber(pattern, i);
        }
        // Also guards the read of the type character when the pattern ends inside a placeholder.
        if (width == -2 || precision == -2 || i >= pattern.size())
            invalidFormat(pattern);
        const QChar type = pattern[i].toLower();
        ++i;
        if (!QStringLiteral("sduxefgnm").contains(type))
            invalidFormat(pattern);
        if (next >= args.size())
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(pattern));
        const QString &arg = args[next++];

        QString item;
        if (type == u's') {
            // For texts, precision is a maximum length: "%.3s" of "abcdef" gives "abc".
            item = precision >= 0 ? arg.left(precision) : arg;
        } else if (type == u'd' || type == u'u' || type == u'x') {
            item = formatInteger(arg, type, precision, pattern);
        } else {
            bool ok = false;
            const double v = arg.trimmed().toDouble(&ok);
            if (!ok)
                invalidFormat(pattern);
            item = formatFloat(v, type, precision);
        }
        // Width only pads, so longer items stay whole; a missing width is -1 and never applies.
        if (width > item.size())
            item = left ? PadRightWith(item, u' ', width) : PadLeftWith(item, u' ', width);
        out += item;
    }
    return out;
}

QString FormatFiveArgs(const QString &pattern, const QString &a1, const QString &a2,
                       const QString &a3, const QString &a4, const QString &a5)
{
    // Surplus arguments are ignored, so a pattern may use fewer than five.
    return FormatText(pattern, {a1, a2, a3, a4, a5});
}

void RaiseErrorText(const QString &text)
{
    throw EVxError(text);
}

// ---- paths and processes ----

QString AddTrailingBackslash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString NormalizePath(const QString &path)
{
    try {
        const QString local = platform::toLocalPath(path);
        // Must be noted before the loop, which reduces the leading pair to one slash; the prepend
        // below restores it. A local form "//srv//data" ends as "//srv/data/".
        const bool share = local.startsWith(QLatin1StringView("//"));
        QString out;
        out.reserve(local.size() + 2);
        for (QChar c : local)
            if (!(c == u'/' && out.endsWith(u'/')))
                out.append(c);
        if (share)
            out.prepend(u'/');
        if (!out.contains(u'.') && !out.endsWith(u'/'))
            out.append(u'/');
        return out;
    } catch (const std::exception &) {
        return QString();
    }
}

QByteArray GetAppDirAnsi()
{
    return platform::toAnsi(platform::executableFolder());
}

int GetProcessorCount()
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf reports failure as -1; callers get at least 1.
    return n > 0 ? int(n) : 1;
}

bool SetThreadAffinity(pthread_t thread, uint32_t mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Processors numbered 32 and up cannot be chosen. A zero mask leaves the set empty, which the
    // system refuses, so the result is false.
    for (int cpu = 0; cpu < 32; ++cpu)
        if (mask & (uint32_t(1) << cpu))
            CPU_SET(cpu, &set);
    return pthread_setaffinity_np(thread, sizeof set, &set) == 0;
}

char *AllocAnsiCopy(const QString &text)
{
    const QByteArray ansi = platform::toAnsi(text);
    // Sized from the converted bytes, plus one for the terminator. The block comes from malloc, so
    // it has to go back through free, not delete.
    char *block = static_cast<char *>(std::malloc(size_t(ansi.size()) + 1));
    if (!block)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    std::memcpy(block, ansi.constData(), size_t(ansi.size()));
    block[ansi.size()] = '\0';
    return block;
}

void FreeAnsiCopy(char *block)
{
    std::free(block);
}

// ---- stored passwords ----

QByteArray DecryptStr(const QByteArray &text, uint16_t key)
{
    // The key plays no part in this branch; anything past the 30 characters is dropped without an
    // error.
    if (text.startsWith("~~^"))
        return text.mid(3, 30);
    return UnscrambleBytes(text, key);
}

} // namespace vx
