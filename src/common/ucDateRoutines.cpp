#include "common/ucDateRoutines.h"

#include "common/ucNumberBase.h"
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"

#include <QDate>
#include <QTime>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace vx {

namespace {

constexpr qint64 MSecsPerDay = 86400000;
// Julian day number of 30 December 1899, day 0 of a date-time value.
constexpr qint64 JulianDayOfZero = 2415019;
// Far beyond 31 December 9999: larger values are not dates and would overflow the millisecond
// count.
constexpr double MaxAbsValue = 1.0e7;

// A value split into whole days and the milliseconds of the time of day.
struct TStamp {
    qint64 days = 0;
    int timeMs = 0;
};

// Rounds to whole milliseconds with ties to even, as the platform's date-time decoding does;
// the day count is truncated toward zero and the time is the distance from it, so a negative
// value keeps its time of day in the fraction's magnitude.
bool splitValue(TDateTime value, TStamp &stamp)
{
    if (!std::isfinite(value) || std::fabs(value) > MaxAbsValue)
        return false;
    const auto ms = static_cast<qint64>(std::nearbyint(value * double(MSecsPerDay)));
    stamp.days = ms / MSecsPerDay;
    stamp.timeMs = static_cast<int>(std::llabs(ms % MSecsPerDay));
    return true;
}

// The date part first, the time of day added away from zero.
TDateTime combine(TDateTime date, TDateTime time)
{
    return date >= 0 ? date + time : date - time;
}

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

QStringView trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

char16_t lowerAscii(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = lowerAscii(c);
    return u >= u'a' && u <= u'z';
}

// The local calendar year. Asking for the local date costs a time-zone lookup (with TZ unset,
// glibc checks the zone file on every call), and readers ask per value, so the year is kept for
// a minute; the year and its expiry share one atomic word because engine threads read it at
// once.
int currentYear()
{
    static std::atomic<qint64> cache{0}; // expiry in seconds since the epoch << 16 | year
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 cached = cache.load(std::memory_order_acquire);
    if (now < (cached >> 16))
        return int(cached & 0xFFFF);
    const int year = QDate::currentDate().year();
    cache.store(((now + 60) << 16) | year, std::memory_order_release);
    return year;
}

// A year written with one or two digits lies in the hundred years that begin `window` years
// before the current year.
int expandTwoDigitYear(int year, int window)
{
    const int base = currentYear() - window;
    int full = year + base / 100 * 100;
    if (window > 0 && full < base)
        full += 100;
    return full;
}

// ---- Reading ----------------------------------------------------------------------------

class TScanner {
public:
    explicit TScanner(QStringView text) : s_(text) {}

    bool atEnd() const { return pos_ >= s_.size(); }
    QChar peek() const { return atEnd() ? QChar() : s_[pos_]; }
    qsizetype pos() const { return pos_; }
    void setPos(qsizetype pos) { pos_ = pos; }

    bool skipBlanks()
    {
        const qsizetype start = pos_;
        while (!atEnd() && isBlank(s_[pos_]))
            ++pos_;
        return pos_ > start;
    }

    bool accept(QChar c)
    {
        if (atEnd() || s_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }

    bool acceptNoCase(QStringView word)
    {
        if (word.isEmpty() || s_.size() - pos_ < word.size())
            return false;
        if (s_.mid(pos_, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        pos_ += word.size();
        return true;
    }

    // One to maxDigits decimal digits.
    bool number(int maxDigits, int &value, int &digits)
    {
        value = 0;
        digits = 0;
        while (!atEnd() && digits < maxDigits && isDigit(s_[pos_])) {
            value = value * 10 + (s_[pos_].unicode() - u'0');
            ++digits;
            ++pos_;
        }
        return digits > 0;
    }

private:
    QStringView s_;
    qsizetype pos_ = 0;
};

enum class TDateOrder { MDY, DMY, YMD };

// The first of the letters d, m and y in the date pattern decides the order of the numbers.
TDateOrder dateOrderOf(const QString &datePattern)
{
    for (QChar c : datePattern) {
        switch (lowerAscii(c)) {
        case u'y': return TDateOrder::YMD;
        case u'm': return TDateOrder::MDY;
        case u'd': return TDateOrder::DMY;
        default: break;
        }
    }
    return TDateOrder::MDY;
}

// Two or three numbers joined by the date separator; a date of two numbers is in the current
// year.
bool readDate(TScanner &in, const TFormatSettings &fs, TDateTime &date)
{
    int n[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    if (!in.number(4, n[0], digits[0]))
        return false;
    count = 1;
    while (count < 3 && in.accept(fs.DateSeparator)) {
        if (!in.number(4, n[count], digits[count]))
            return false;
        ++count;
    }
    if (count < 2)
        return false;

    const TDateOrder order = dateOrderOf(fs.ShortDateFormat);
    int year = 0;
    int month = 0;
    int day = 0;
    int yearDigits = 4;
    if (count == 2) {
        year = currentYear();
        if (order == TDateOrder::DMY) {
            day = n[0];
            month = n[1];
        } else {
            month = n[0];
            day = n[1];
        }
    } else {
        switch (order) {
        case TDateOrder::YMD:
            year = n[0], month = n[1], day = n[2], yearDigits = digits[0];
            break;
        case TDateOrder::MDY:
            month = n[0], day = n[1], year = n[2], yearDigits = digits[2];
            break;
        case TDateOrder::DMY:
            day = n[0], month = n[1], year = n[2], yearDigits = digits[2];
            break;
        }
        if (yearDigits <= 2)
            year = expandTwoDigitYear(year, fs.TwoDigitYearCenturyWindow);
    }
    return TryEncodeDate(year, month, day, date);
}

// hours:minutes[:seconds[.milliseconds]] and an optional twelve-hour marker.
bool readTime(TScanner &in, const TFormatSettings &fs, TDateTime &time)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    int digits = 0;
    if (!in.number(2, hour, digits) || !in.accept(fs.TimeSeparator) || !in.number(2, minute, digits))
        return false;
    if (in.accept(fs.TimeSeparator)) {
        if (!in.number(2, second, digits))
            return false;
        if (in.accept(u'.')) {
            // A fraction of a second: the first three digits are the milliseconds, further
            // digits (a database's finer precision) are dropped.
            int fraction = 0;
            if (!in.number(3, fraction, digits))
                return false;
            while (digits < 3)
                fraction *= 10, ++digits;
            msec = fraction;
            while (isDigit(in.peek()))
                in.setPos(in.pos() + 1);
        }
    }

    const qsizetype beforeMarker = in.pos();
    in.skipBlanks();
    int baseHour = -1;
    if (in.acceptNoCase(fs.TimeAMString) || in.acceptNoCase(u"AM"))
        baseHour = 0;
    else if (in.acceptNoCase(fs.TimePMString) || in.acceptNoCase(u"PM"))
        baseHour = 12;
    if (baseHour < 0) {
        in.setPos(beforeMarker);
    } else {
        if (hour == 0 || hour > 12)
            return false;
        hour = hour % 12 + baseHour;
    }
    return TryEncodeTime(hour, minute, second, msec, time);
}

// A date, then optionally blanks (or a "T" when the pattern joins its parts with one) and a
// time.
bool readDateTime(QStringView text, const TFormatSettings &fs, bool timeAfterT, TDateTime &value)
{
    TScanner in(trimBlanks(text));
    TDateTime date = 0;
    if (!readDate(in, fs, date))
        return false;
    if (in.atEnd()) {
        value = date;
        return true;
    }
    if (!(timeAfterT && in.accept(u'T')) && !in.skipBlanks())
        return false;
    TDateTime time = 0;
    if (!readTime(in, fs, time) || !in.atEnd())
        return false;
    value = combine(date, time);
    return true;
}

bool readTimeOnly(QStringView text, const TFormatSettings &fs, TDateTime &value)
{
    TScanner in(trimBlanks(text));
    return readTime(in, fs, value) && in.atEnd();
}

// The compact patterns: the text is cut at fixed positions (0-based here).
struct TCompactPattern {
    const char16_t *pattern;
    int yearPos;
    int yearLen;
    int monthPos;
    int dayPos;
};

constexpr TCompactPattern CompactPatterns[] = {
    {u"yyyymmdd", 0, 4, 4, 6},
    {u"ddmmyyyy", 4, 4, 2, 0},
    {u"ddmmyy", 4, 2, 2, 0},
    {u"mmddyyyy", 4, 4, 0, 2},
    {u"yymmdd", 0, 2, 2, 4},
};

bool digitsAt(QStringView s, int pos, int len, int &value)
{
    value = 0;
    for (int i = pos; i < pos + len; ++i) {
        if (!isDigit(s[i]))
            return false;
        value = value * 10 + (s[i].unicode() - u'0');
    }
    return true;
}

// Cut at fixed positions; characters past the pattern are ignored unless `exact`, where the
// text must fill the pattern and no more (a value read as the date of a longer text would lose
// the rest in silence).
bool readCompact(QStringView text, const TCompactPattern &cp, const TFormatSettings &fs, bool exact,
                 TDateTime &value)
{
    const QStringView s = trimBlanks(text);
    const qsizetype length = QStringView(cp.pattern).size();
    if (exact ? s.size() != length : s.size() < length)
        return false;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!digitsAt(s, cp.yearPos, cp.yearLen, year) || !digitsAt(s, cp.monthPos, 2, month)
        || !digitsAt(s, cp.dayPos, 2, day))
        return false;
    if (cp.yearLen == 2)
        year = expandTwoDigitYear(year, fs.TwoDigitYearCenturyWindow);
    return TryEncodeDate(year, month, day, value);
}

// A pattern with an hour and neither day nor year describes a time of day only.
bool isTimeOnlyPattern(QStringView pattern)
{
    return pattern.contains(u'h', Qt::CaseInsensitive) && !pattern.contains(u'd', Qt::CaseInsensitive)
           && !pattern.contains(u'y', Qt::CaseInsensitive);
}

// ---- Formatting -------------------------------------------------------------------------

QString padded(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

// The length of the run of `letter` (any case) from `from`.
qsizetype runLength(const QString &pattern, qsizetype from, char16_t letter)
{
    qsizetype end = from;
    while (end < pattern.size() && lowerAscii(pattern[end]) == letter)
        ++end;
    return end - from;
}

bool startsWithNoCase(const QString &pattern, qsizetype at, QLatin1StringView word)
{
    return QStringView(pattern).mid(at).startsWith(word, Qt::CaseInsensitive);
}

// Whether an am/pm or a/p element follows before the next hour element (quoted text skipped).
bool twelveHourMarkerFollows(const QString &pattern, qsizetype from)
{
    for (qsizetype i = from; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype close = pattern.indexOf(c, i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (lowerAscii(c) == u'h') {
            return false;
        } else if (startsWithNoCase(pattern, i, QLatin1StringView("am/pm"))
                   || startsWithNoCase(pattern, i, QLatin1StringView("a/p"))) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---- Calendar core ----------------------------------------------------------------------

bool TryEncodeDate(int year, int month, int day, TDateTime &value)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > DaysInMonth(year, month))
        return false;
    value = double(QDate(year, month, day).toJulianDay() - JulianDayOfZero);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return value;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &value)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59
        || millisecond < 0 || millisecond > 999)
        return false;
    value = double(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / double(MSecsPerDay);
    return true;
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    year = month = day = 0;
    TStamp stamp;
    if (!splitValue(value, stamp))
        return;
    const QDate date = QDate::fromJulianDay(stamp.days + JulianDayOfZero);
    if (!date.isValid() || date.year() < 1)
        return;
    year = date.year();
    month = date.month();
    day = date.day();
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &millisecond)
{
    TStamp stamp;
    if (!splitValue(value, stamp))
        stamp.timeMs = 0;
    int ms = stamp.timeMs;
    millisecond = ms % 1000;
    ms /= 1000;
    second = ms % 60;
    ms /= 60;
    minute = ms % 60;
    hour = ms / 60;
}

void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &minute,
                    int &second, int &millisecond)
{
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, millisecond);
}

double DateTimeToElapsedDays(TDateTime value)
{
    TStamp stamp;
    if (!splitValue(value, stamp))
        return value;
    return double(stamp.days) + double(stamp.timeMs) / double(MSecsPerDay);
}

TDateTime ElapsedDaysToDateTime(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > MaxAbsValue)
        return days;
    const auto ms = static_cast<qint64>(std::nearbyint(days * double(MSecsPerDay)));
    qint64 day = ms / MSecsPerDay;
    qint64 timeMs = ms % MSecsPerDay;
    if (timeMs < 0) {
        timeMs += MSecsPerDay;
        --day;
    }
    return combine(double(day), double(timeMs) / double(MSecsPerDay));
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    if (y < 1 || y > 9999)
        return {};
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    // The reading of the clock, not the instant: a local time in the hour a change to summer
    // time skips is no valid QDateTime, yet its date and time are what was entered.
    const QDate date = value.date();
    const QTime time = value.time();
    if (!date.isValid() || !time.isValid())
        return 0;
    TDateTime datePart = 0;
    TDateTime timePart = 0;
    if (!TryEncodeDate(date.year(), date.month(), date.day(), datePart)
        || !TryEncodeTime(time.hour(), time.minute(), time.second(), time.msec(), timePart))
        return 0;
    return combine(datePart, timePart);
}

TDateTime NowDateTime()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

// ---- Formatting -------------------------------------------------------------------------

QString FormatDateTimeText(const QString &pattern, TDateTime value, const TFormatSettings &settings)
{
    if (pattern.isEmpty())
        return {};
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    if (year < 1 || year > 9999)
        return {};
    const int dayOfWeek = QDate(year, month, day).dayOfWeek() % 7; // Sunday 0

    QString out;
    out.reserve(pattern.size() * 2);
    char16_t lastLetter = 0;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'\'' || c == u'"') {
            qsizetype close = pattern.indexOf(c, i + 1);
            if (close < 0)
                close = pattern.size();
            out += QStringView(pattern).mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (!isAsciiLetter(c)) {
            if (c == u'/')
                out += settings.DateSeparator;
            else if (c == u':')
                out += settings.TimeSeparator;
            else
                out += c;
            ++i;
            continue;
        }

        char16_t letter = lowerAscii(c);
        qsizetype count = runLength(pattern, i, letter);
        switch (letter) {
        case u'd':
            if (count == 1)
                out += QString::number(day);
            else if (count == 2)
                out += padded(day, 2);
            else if (count == 3)
                out += settings.ShortDayNames[dayOfWeek];
            else
                out += settings.LongDayNames[dayOfWeek];
            break;
        case u'm':
            if (lastLetter == u'h' && count <= 2) {
                out += count == 1 ? QString::number(minute) : padded(minute, 2);
                letter = u'n';
            } else if (count == 1) {
                out += QString::number(month);
            } else if (count == 2) {
                out += padded(month, 2);
            } else if (count == 3) {
                out += settings.ShortMonthNames[month - 1];
            } else {
                out += settings.LongMonthNames[month - 1];
            }
            break;
        case u'y':
            out += count <= 2 ? padded(year % 100, 2) : padded(year, 4);
            break;
        case u'h': {
            int shown = hour;
            if (twelveHourMarkerFollows(pattern, i + count)) {
                shown = hour % 12;
                if (shown == 0)
                    shown = 12;
            }
            out += count == 1 ? QString::number(shown) : padded(shown, 2);
            break;
        }
        case u'n':
            out += count == 1 ? QString::number(minute) : padded(minute, 2);
            break;
        case u's':
            out += count == 1 ? QString::number(second) : padded(second, 2);
            break;
        case u'z':
            out += count <= 2 ? QString::number(msec) : padded(msec, 3);
            break;
        case u'a':
            // The marker is written in the case the pattern writes it.
            if (startsWithNoCase(pattern, i, QLatin1StringView("am/pm"))) {
                out += QStringView(pattern).mid(hour < 12 ? i : i + 3, 2);
                count = 5;
            } else if (startsWithNoCase(pattern, i, QLatin1StringView("a/p"))) {
                out += pattern[hour < 12 ? i : i + 2];
                count = 3;
            } else {
                out += c;
                count = 1;
            }
            break;
        default:
            out += c;
            count = 1;
            break;
        }
        lastLetter = letter;
        i += count;
    }
    return out;
}

QString FormatDateText(const QString &pattern, TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTimeText(pattern, value, settings);
}

QString FormatTimeText(const QString &pattern, TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTimeText(pattern, value, settings);
}

QString FormatDateAndTime(const QString &datePattern, const QString &timePattern, TDateTime value,
                          const TFormatSettings &settings)
{
    return FormatDateText(datePattern, value, settings) + u' '
           + FormatTimeText(timePattern, value, settings);
}

// ---- Reading ----------------------------------------------------------------------------

namespace {

// StrToDateTimeByFormat's reading, telling a text it read (midnight of 30/12/1899 among them)
// from one it could not; `exact` makes a compact date fill its pattern.
bool readByPattern(const QString &text, const QString &pattern, const TFormatSettings &settings, bool exact,
                   TDateTime &value)
{
    try {
        const QStringView trimmed = trimBlanks(pattern);
        // Each call reads with its own copy of the settings: engine threads read dates with
        // different patterns at the same time, so nothing here is shared or written back.
        TFormatSettings fs = settings;
        value = 0;
        // Checked first: "h:nn am/pm" holds a "/" but describes no date.
        if (isTimeOnlyPattern(trimmed)) {
            fs.TimeSeparator = u':';
            return readTimeOnly(text, fs, value);
        }
        if (trimmed.contains(u'/')) {
            fs.DateSeparator = u'/';
        } else if (trimmed.contains(u'-')) {
            fs.DateSeparator = u'-';
        } else {
            for (const TCompactPattern &cp : CompactPatterns) {
                if (trimmed == QStringView(cp.pattern))
                    return readCompact(text, cp, fs, exact, value);
            }
            return false;
        }

        fs.TimeSeparator = u':';
        bool timeAfterT = false;
        qsizetype split = trimmed.indexOf(u' ');
        if (split < 0) {
            split = trimmed.indexOf(u'T');
            timeAfterT = split >= 0;
        }
        if (split >= 0) {
            fs.ShortDateFormat = trimmed.left(split).toString();
            fs.LongTimeFormat = trimmed.mid(split + 1, 30).toString();
        } else if (trimmed.contains(u'y', Qt::CaseInsensitive)) {
            fs.ShortDateFormat = pattern;
        } else {
            fs.LongTimeFormat = pattern;
        }
        fs.ShortTimeFormat = fs.LongTimeFormat;
        fs.LongDateFormat = fs.ShortDateFormat;

        return readDateTime(text, fs, timeAfterT, value);
    } catch (...) {
        value = 0;
        return false;
    }
}

} // namespace

TDateTime StrToDateTimeByFormat(const QString &text, const QString &pattern,
                                const TFormatSettings &settings)
{
    TDateTime value = 0;
    return readByPattern(text, pattern, settings, false, value) ? value : 0;
}

TDateTime ParseDateTimeText(const QString &text, const QString &pattern1, const QString &pattern2,
                            bool useSecond, const TFormatSettings &settings)
{
    return StrToDateTimeByFormat(text, useSecond ? pattern2 : pattern1, settings);
}

QString NormalizeDateText(const QString &text, const QString &pattern,
                          const TFormatSettings &settings)
{
    return FormatDateTimeText(pattern, StrToDateTimeByFormat(text, pattern, settings), settings);
}

namespace {

// One pattern, read as a whole: 0 (midnight of 30/12/1899) is a value like any other, in
// every form the reader takes it (12:00 AM, a fraction past the milliseconds, ...), and a
// compact date fills its pattern exactly.
bool readStrictly(const QString &text, const QString &pattern, const TFormatSettings &settings, TDateTime &value)
{
    return readByPattern(text, pattern, settings, true, value);
}

} // namespace

bool TryReadDateTimeByFormat(const QString &text, const QString &pattern, TDateTime &value,
                             const TFormatSettings &settings)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (readStrictly(t, pattern, settings, value))
        return true;
    const QString p = pattern.trimmed();
    const qsizetype patternBlank = p.indexOf(u' ');
    if (patternBlank < 0)
        return false;
    const QString datePattern = p.left(patternBlank);
    const QString timePattern = p.mid(patternBlank + 1).trimmed();
    TDateTime date = 0;
    TDateTime time = 0;
    const qsizetype blank = t.indexOf(u' ');
    if (blank > 0 && readStrictly(t.left(blank), datePattern, settings, date)) {
        if (!readStrictly(t.mid(blank + 1).trimmed(), timePattern, settings, time))
            return false;
        value = combine(date, time - std::floor(time));
        return true;
    }
    // A time alone may hold a blank too ("11:59:59 PM").
    if (readStrictly(t, datePattern, settings, date)) {
        value = date;
        return true;
    }
    if (readStrictly(t, timePattern, settings, time)) {
        value = time;
        return true;
    }
    return false;
}

// ---- Months and days --------------------------------------------------------------------

int DaysInMonthOf(TDateTime value)
{
    int year, month, day;
    DecodeDate(value, year, month, day);
    if (year < 1 || (year == 1 && month == 1 && day == 1))
        return 0;
    return DaysInMonth(year, month);
}

int MonthNameToNumber(const QString &name)
{
    static const char *const ShortNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    static const char *const LongNames[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                              "MAY",     "JUNE",     "JULY",      "AUGUST",
                                              "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    for (int i = 0; i < 12; ++i) {
        if (name == QLatin1StringView(ShortNames[i]) || name == QLatin1StringView(LongNames[i]))
            return i + 1;
    }
    return 0;
}

// ---- Dates given in parts ---------------------------------------------------------------

namespace {

bool isEmptyPart(const QString &text)
{
    return trimBlanks(text).isEmpty();
}

int unsignedValue(const QString &text)
{
    int32_t value = 0;
    TryParseIntText(text, value);
    return value;
}

// The month's number: the unsigned integer it holds, or the number of its upper-case name.
int monthNumber(const QString &month)
{
    return IsUnsignedIntText(month) ? unsignedValue(month) : MonthNameToNumber(month.toUpper());
}

int yearBound(const QString &text)
{
    int32_t value = 0;
    if (!TryParseIntText(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// "4" for the unknown markers, "3" for the not-stated markers, "2" for any other text.
QChar markerGrade(const QString &text)
{
    const QString upper = text.toUpper();
    for (const char *unknown : {"UK", "UN", "U", "U N", "UNKN"}) {
        if (upper == QLatin1StringView(unknown))
            return u'4';
    }
    for (const char *notStated : {"NS", "N", "NOT"}) {
        if (upper == QLatin1StringView(notStated))
            return u'3';
    }
    return u'2';
}

QString gradeParts(const QString &day, const QString &month, const QString &year,
                   const QString &minYear, const QString &maxYear, bool markers)
{
    QString code = QStringLiteral("2");

    if (isEmptyPart(day)) {
        code += u'0';
    } else if (IsUnsignedIntText(day)) {
        const int d = unsignedValue(day);
        code += (d >= 1 && d <= 31) ? u'1' : u'2';
    } else {
        code += markers ? markerGrade(day) : u'2';
    }

    if (isEmptyPart(month)) {
        code += u'0';
    } else {
        const int m = monthNumber(month);
        if (m >= 1 && m <= 12)
            code += u'1';
        else
            code += (markers && m == 0) ? markerGrade(month) : u'2';
    }

    if (isEmptyPart(year)) {
        code += u'0';
    } else if (IsUnsignedIntText(year)) {
        const int y = unsignedValue(year);
        code += (y >= yearBound(minYear) && y <= yearBound(maxYear)) ? u'1' : u'2';
    } else {
        code += markers ? markerGrade(year) : u'2';
    }
    return code;
}

bool isDashPart(const QString &text)
{
    return trimBlanks(text) == u"-";
}

} // namespace

QString FormatDateFromParts(const QString &day, const QString &month, const QString &year,
                            const QString &minYear, const QString &maxYear,
                            const QString &pattern, const TFormatSettings &settings)
{
    const int d = IsUnsignedIntText(day) ? unsignedValue(day) : 0;
    const int m = monthNumber(month);
    const int y = IsUnsignedIntText(year) ? unsignedValue(year) : 0;
    if (!IsUnsignedIntText(minYear) || !IsUnsignedIntText(maxYear))
        return {};
    const int lowest = unsignedValue(minYear);
    const int highest = unsignedValue(maxYear);
    if (y < lowest || y > highest || d < 1 || d > 31 || m < 1 || m > 12 || y < 1)
        return {};
    return FormatDateTimeText(pattern, EncodeDate(y, m, d), settings);
}

QString DatePartsCheckCode(const QString &day, const QString &month, const QString &year,
                           const QString &minYear, const QString &maxYear, const QString &pattern,
                           const TFormatSettings &settings)
{
    try {
        if (isEmptyPart(day) && isEmptyPart(month) && isEmptyPart(year))
            return QStringLiteral("0000");
        if (!FormatDateFromParts(day, month, year, minYear, maxYear, pattern, settings).isEmpty())
            return QStringLiteral("1111");
        return gradeParts(day, month, year, minYear, maxYear, false);
    } catch (...) {
        return QStringLiteral("9999");
    }
}

QString DatePartsCheckCodeEx(const QString &day, const QString &month, const QString &year,
                             const QString &minYear, const QString &maxYear,
                             const QString &pattern, const TFormatSettings &settings)
{
    try {
        if (isEmptyPart(day) && isEmptyPart(month) && isEmptyPart(year))
            return QStringLiteral("0000");
        if (!FormatDateFromParts(day, month, year, minYear, maxYear, pattern, settings).isEmpty())
            return QStringLiteral("1111");
        if (isDashPart(day) && isDashPart(month) && isDashPart(year))
            return QStringLiteral("0000");
        return gradeParts(day, month, year, minYear, maxYear, true);
    } catch (...) {
        return QStringLiteral("9999");
    }
}

} // namespace vx
