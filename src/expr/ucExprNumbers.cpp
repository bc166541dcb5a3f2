#include "expr/ucExprNumbers.h"

#include "expr/ucExprErrors.h"

#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <algorithm>
#include <limits>

namespace vx {

namespace {

// Powers of ten that extended precision holds exactly (5^27 < 2^64).
constexpr TExprNumber kPow10[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
constexpr int kMaxExactPow = 27;
constexpr uint64_t kU64Pow10[] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
    1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
    100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
    1000000000000000000ULL};

constexpr int kSignificant = 18;
constexpr int kDecimals = 12;

inline bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Slow, exact reading for mantissas beyond 19 digits or exponents beyond the exact powers.
bool parseSlow(const char *digits, qsizetype count, long long exp10, bool negative,
               TExprNumber &value)
{
    char buf[96];
    std::string text;
    const char *begin;
    const char *end;
    int len = 0;
    if (count + 24 < qsizetype(sizeof buf)) {
        std::memcpy(buf, digits, size_t(count));
        len = int(count);
        len += std::snprintf(buf + len, sizeof buf - size_t(len), "e%lld", exp10);
        begin = buf;
        end = buf + len;
    } else {
        text.assign(digits, size_t(count));
        text += 'e';
        text += std::to_string(exp10);
        begin = text.data();
        end = text.data() + text.size();
    }
    TExprNumber v = 0;
    const auto res = std::from_chars(begin, end, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is not a number the engine can use.
        if (exp10 < 0) {
            value = negative ? -0.0L : 0.0L;
            return true;
        }
        return false;
    }
    if (res.ec != std::errc() || res.ptr != end)
        return false;
    value = negative ? -v : v;
    return true;
}

// 18 significant digits of |value| as text plus the decimal exponent of the first digit.
void significantDigits(TExprNumber value, char (&digits)[kSignificant + 1], int &exp10)
{
    char buf[64];
    // to_chars, not printf: the process locale must not decide the decimal point.
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific,
                                   kSignificant - 1);
    *res.ptr = 0;
    // buf is d.ddddddddddddddddde[+-]xx
    int k = 0;
    for (const char *p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[k++] = *p;
    digits[k] = 0;
    exp10 = std::atoi(std::strchr(buf, 'e') + 1);
}

QString formatFromDigits(bool negative, const char *digits, int exp10)
{
    // digits[0] stands at 10^exp10. Keep at most 12 decimals, rounding half away from zero.
    std::string d(digits);
    int intDigits = exp10 + 1;          // digits before the point (may be <= 0)
    const int keep = intDigits + kDecimals;
    if (keep < 0)
        return QStringLiteral("0");
    if (keep < int(d.size())) {
        const bool roundUp = d[size_t(keep)] >= '5';
        d.resize(size_t(keep));
        if (roundUp) {
            int i = keep - 1;
            while (i >= 0 && d[size_t(i)] == '9') {
                d[size_t(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++d[size_t(i)];
            } else {
                d.insert(d.begin(), '1');
                ++intDigits;
            }
        }
    }
    std::string whole;
    std::string frac;
    if (intDigits <= 0) {
        whole = "0";
        frac = std::string(size_t(-intDigits), '0') + d;
    } else {
        whole = d.substr(0, std::min(d.size(), size_t(intDigits)));
        whole.append(size_t(intDigits) - whole.size(), '0');
        if (d.size() > size_t(intDigits))
            frac = d.substr(size_t(intDigits));
    }
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    std::string out = whole;
    if (!frac.empty())
        out += '.' + frac;
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    if (negative && !zero)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace

bool TryParseExprNumber(QStringView text, TExprNumber &value)
{
    // A single digit, as the truth values "1" and "0" are read back by and, or and if(.
    if (text.size() == 1 && isDigit(text[0])) {
        value = text[0].unicode() - u'0';
        return true;
    }
    qsizetype i = 0;
    qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    while (n > i && text[n - 1] == u' ')
        --n;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Significant digits are collected without leading zeros; exp10 places the last one.
    char digits[24];
    int count = 0;
    bool overflowDigits = false;
    long long exp10 = 0;
    qsizetype mantissa = 0;
    std::string many;  // only for mantissas beyond 19 significant digits
    auto take = [&](char c) {
        if (count == 0 && c == '0')
            return;
        if (count < 19) {
            digits[count++] = c;
        } else {
            if (!overflowDigits) {
                many.assign(digits, size_t(count));
                overflowDigits = true;
            }
            many += c;
        }
    };
    while (i < n && isDigit(text[i])) {
        take(char(text[i].unicode()));
        ++mantissa;
        ++i;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            --exp10;  // every digit after the point shifts the scale; take() skips leading zeros
            take(char(text[i].unicode()));
            ++mantissa;
            ++i;
        }
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            ++i;
        }
        const qsizetype expStart = i;
        long long e = 0;
        while (i < n && isDigit(text[i])) {
            if (e < 100000000)
                e = e * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (i == expStart)
            return false;
        exp10 += expNegative ? -e : e;
    }
    if (i != n)
        return false;
    if (count == 0) {
        value = negative ? -0.0L : 0.0L;
        return true;
    }
    if (overflowDigits)
        return parseSlow(many.data(), qsizetype(many.size()), exp10, negative, value);
    uint64_t m = 0;
    for (int k = 0; k < count; ++k)
        m = m * 10 + uint64_t(digits[k] - '0');
    if (exp10 >= -kMaxExactPow && exp10 <= kMaxExactPow) {
        // Both operands are exact, so the single operation rounds correctly.
        const TExprNumber mm = TExprNumber(m);
        const TExprNumber v = exp10 >= 0 ? mm * kPow10[exp10] : mm / kPow10[-exp10];
        value = negative ? -v : v;
        return true;
    }
    return parseSlow(digits, count, exp10, negative, value);
}

namespace {

inline int64_t nearestInt64(TExprNumber x)
{
#if defined(__x86_64__) || defined(__i386__)
    int64_t r;
    asm("fistpll %0" : "=m"(r) : "t"(x) : "st");
    return r;
#else
    return std::llrint(x);
#endif
}

// The fast way to the printed digits: |value| scaled to its kept decimals and rounded, when the
// scaled product decides the rounding the same way the digits would. False near a half (and for
// magnitudes of 10^18 and more), where the digits themselves must decide.
bool scaledDigits(TExprNumber a, uint64_t &scaled, int &decimals)
{
    if (!(a < 1e18L))
        return false;
    // The digits before the point, found in double precision and corrected where the double
    // lies on the other side of a power of ten.
    static constexpr double kDoublePow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                              1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const double ad = double(a);
    int intDigits = 0;
    while (intDigits < kSignificant && ad >= kDoublePow10[intDigits])
        ++intDigits;
    if (intDigits > 0 && a < kPow10[intDigits - 1])
        --intDigits;
    else if (intDigits < kSignificant && a >= kPow10[intDigits])
        ++intDigits;
    decimals = intDigits > kSignificant - kDecimals ? kSignificant - intDigits : kDecimals;
    const TExprNumber s = a * kPow10[decimals];
    // Rounded in the current (nearest) mode: a plain conversion would switch the x87 unit to
    // truncation and back, which costs more than the rest of this routine.
    const int64_t nearest = nearestInt64(s);
    TExprNumber part = s - TExprNumber(nearest);
    uint64_t whole = uint64_t(nearest);
    if (part < 0) {
        --whole;
        part += 1;
    }
    // The product is off by at most half a unit of its last bit. Below a half, digits beyond
    // the 12th decimal that round up at the 18th significant digit may still carry; there, as
    // near a half from above, the digits decide.
    const TExprNumber margin = s * 2.2e-19L + 1e-12L;
    const TExprNumber below =
        decimals == kDecimals ? 0.5L / kPow10[kSignificant - kDecimals - intDigits] + margin : margin;
    if (!(part < 0.5L - below || part > 0.5L + margin))
        return false;
    scaled = whole + (part > 0.5L ? 1 : 0);
    return true;
}

} // namespace

int ExprNumberFixedText(TExprNumber value, char (&buf)[48])
{
    if (!std::isfinite(value))
        return 0;
    const bool negative = std::signbit(value);
    const TExprNumber a = std::fabs(value);
    uint64_t scaled = 0;
    int decimals = 0;
    if (scaledDigits(a, scaled, decimals)) {
        const uint64_t p = kU64Pow10[decimals];
        uint64_t whole = scaled / p;
        uint64_t frac = scaled % p;
        int len = 0;
        if (negative && scaled != 0)
            buf[len++] = '-';
        char tmp[24];
        int t = 0;
        do {
            tmp[t++] = char('0' + whole % 10);
            whole /= 10;
        } while (whole);
        while (t)
            buf[len++] = tmp[--t];
        if (frac) {
            int fd = decimals;
            while (frac % 10 == 0) {
                frac /= 10;
                --fd;
            }
            buf[len++] = '.';
            for (int k = fd - 1; k >= 0; --k) {
                buf[len + k] = char('0' + frac % 10);
                frac /= 10;
            }
            len += fd;
        }
        return len;
    }
    return 0;
}

QString ExprNumberToText(TExprNumber value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buf[48];
    if (const int len = ExprNumberFixedText(value, buf))
        return QString::fromLatin1(buf, len);
    const bool negative = std::signbit(value);
    const TExprNumber a = std::fabs(value);
    char digits[kSignificant + 1];
    int exp10 = 0;
    significantDigits(a, digits, exp10);
    return formatFromDigits(negative, digits, exp10);
}

bool IsFiniteNumberText(QStringView text)
{
    TExprNumber v = 0;
    return TryParseExprNumber(text, v) && std::isfinite(double(v));
}

std::optional<QString> CurrencyAmountText(QStringView value)
{
    TExprNumber checked = 0;
    if (!TryParseExprNumber(value, checked) || !std::isfinite(double(checked)))
        return std::nullopt;
    // Well formed from here: [sign] digits [. digits] [E [sign] digits], blanks trimmed.
    const QStringView text = value.trimmed();
    qsizetype i = 0;
    const bool negative = text[0] == u'-';
    if (text[0] == u'-' || text[0] == u'+')
        ++i;
    QByteArray digits;    // significant digits, without leading zeros
    long long exp10 = 0;  // the power of ten of the last digit
    bool point = false;
    for (; i < text.size() && text[i] != u'E' && text[i] != u'e'; ++i) {
        if (text[i] == u'.') {
            point = true;
            continue;
        }
        if (point)
            --exp10;
        if (!digits.isEmpty() || text[i] != u'0')
            digits += char(text[i].unicode());
    }
    if (digits.isEmpty())
        return QStringLiteral("0");
    if (i < text.size()) {
        // Beyond a thousand either way the exponent decides nothing more.
        bool ok = false;
        const long long e = text.sliced(i + 1).toLongLong(&ok);
        const long long far = text.sliced(i + 1).startsWith(u'-') ? -1000 : 1000;
        exp10 += ok ? std::clamp(e, -1000LL, 1000LL) : far;
    }
    const long long whole = digits.size() + exp10 + 4;  // digits of the count of ten-thousandths
    if (whole > 19)
        return std::nullopt;
    quint64 count = 0;
    for (long long k = 0; k < whole; ++k)
        count = count * 10 + quint64(k < digits.size() ? digits[qsizetype(k)] - '0' : 0);
    if (whole >= 0 && whole < digits.size() && digits[qsizetype(whole)] >= '5')
        ++count;
    if (count > quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0))
        return std::nullopt;
    QString out = negative && count ? QStringLiteral("-") : QString();
    out += QString::number(count / 10000);
    if (const quint64 fraction = count % 10000) {
        QString decimals = QString::number(fraction).rightJustified(4, u'0');
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        out += u'.' + decimals;
    }
    return out;
}


TExprNumber ExprNumberReadBack(TExprNumber value)
{
    uint64_t scaled = 0;
    int decimals = 0;
    if (std::isfinite(value) && scaledDigits(std::fabs(value), scaled, decimals)) {
        if (scaled == 0)
            return 0;  // "0", never "-0"
        // The printed text is scaled / 10^decimals exactly; one division of two exact numbers
        // rounds it as reading the text would.
        const TExprNumber v = TExprNumber(scaled) / kPow10[decimals];
        return std::signbit(value) ? -v : v;
    }
    TExprNumber v = 0;
    TryParseExprNumber(ExprNumberToText(value), v);
    return v;
}

int32_t ExprNumberToInt32(TExprNumber value)
{
    if (value > 0)
        value += 0.0000001L;
    else if (value < 0)
        value -= 0.0000001L;
    const TExprNumber t = std::trunc(value);
    if (!(std::fabs(t) < 9223372036854775808.0L))
        fault::Raise(fault::InvalidOp);
    return int32_t(uint32_t(uint64_t(int64_t(t))));
}

QString ExprIntegerText(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const auto e = s.find('E');
    if (e != std::string::npos) {
        // Exponents are written without "+" and without leading zeros: 1E20, 1E-5.
        std::string mant = s.substr(0, e);
        std::string ex = s.substr(e + 1);
        bool neg = false;
        if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) {
            neg = ex[0] == '-';
            ex.erase(0, 1);
        }
        while (ex.size() > 1 && ex[0] == '0')
            ex.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + ex;
    }
    const auto dot = s.find('.');
    if (dot != std::string::npos)
        s.resize(dot);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

} // namespace vx
