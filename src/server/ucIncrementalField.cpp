/*
 * Turns the values of an incremental field into forms that can be compared, kept as text and bound
 * to a query. The constructor picks a kind from the type text, and the date conversions, Beyond
 * and Bind follow it. Dates travel as doubles counting days, with the time of day as the fraction;
 * NaN from the file's own readers means that a text did not fit. Kept dates are ISO texts, written
 * by DateText and read back by readDate, and Bind hands them over in the shape the source column
 * uses.
 */
#include "server/ucIncrementalField.h"

#include "common/ucDBRoutines.h"
#include "common/ucDateRoutines.h"
#include "common/ucFieldTypes.h"
#include "common/ucFormatSettings.h"
#include "common/ucTextRoutines.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "common/ucRowSet.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vx::server {

namespace {

constexpr double kMsPerDay = 86400000.0;

[[noreturn]] void notADate(const QString &text) { throw EConvertError("'" + text + "' is not a valid date and time"); }

// A time of day as a fraction of a day, from milliseconds since midnight.
double dayFraction(int ms) { return double(ms) / kMsPerDay; }

// Built from calendar and clock parts, so no time zone shifts the value. An invalid time counts as
// midnight; a date TryEncodeDate refuses gives NaN.
double fromWallClock(const QDate &d, const QTime &t)
{
    TDateTime v = 0;
    if (!TryEncodeDate(d.year(), d.month(), d.day(), v))
        return std::numeric_limits<double>::quiet_NaN();
    return v + dayFraction(t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

// "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss[.zzz]" (also with "T"), or "hh:nn:ss[.zzz]": the kept
// forms, and what SQLite and ISO texts of sources look like. NaN when the text is none of them.
double readIsoForm(const QString &text, bool timeOnly)
{
    static const QRegularExpression dateTime(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3})\d*)?)?)?$)"));
    static const QRegularExpression time(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3})\d*)?)?$)"));
    // first is the hour's group; minute, second and fraction follow it. No hour means midnight,
    // and a short fraction is filled on the right: ".5" is 500 ms, ".05" is 50 ms.
    const auto timeOf = [](const QRegularExpressionMatch &m, int first) {
        if (m.captured(first).isEmpty())
            return QTime(0, 0);
        QString ms = m.captured(first + 3);
        while (!ms.isEmpty() && ms.size() < 3)
            ms += u'0';
        return QTime(m.captured(first).toInt(), m.captured(first + 1).toInt(), m.captured(first + 2).toInt(),
                     ms.toInt());
    };
    // "18:00" gives 64800000 / 86400000 = 0.75. A text with a date falls through to the other
    // pattern, and only its time of day is returned at the end.
    if (timeOnly) {
        const QRegularExpressionMatch m = time.match(text);
        if (m.hasMatch()) {
            const QTime t = timeOf(m, 1);
            return t.isValid() ? dayFraction(t.msecsSinceStartOfDay()) : std::numeric_limits<double>::quiet_NaN();
        }
    }
    const QRegularExpressionMatch m = dateTime.match(text);
    if (!m.hasMatch())
        return std::numeric_limits<double>::quiet_NaN();
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t = timeOf(m, 4);
    // The pattern checks digits, not the calendar: 2024-02-30 matches it and is refused here.
    if (!d.isValid() || !t.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return timeOnly ? dayFraction(t.msecsSinceStartOfDay()) : fromWallClock(d, t);
}

// A text in the source's patterns (a compact date pattern followed by a time reads too).
double readSourceForm(const QString &text, const QString &datePattern, const QString &timePattern,
                      TIncrementalField::Kind kind)
{
    const QString pattern = kind == TIncrementalField::Date   ? datePattern
                            : kind == TIncrementalField::Time ? timePattern
                                                              : datePattern + u' ' + timePattern;
    TDateTime v = 0;
    return TryReadDateTimeByFormat(text, pattern, v) ? v : std::numeric_limits<double>::quiet_NaN();
}

QString twoDigits(int v) { return QString::number(v).rightJustified(2, u'0'); }

QString timeText(int h, int n, int s, int ms)
{
    // Milliseconds appear only when there are some: 09:05:07, but 09:05:07.040 for 40 ms.
    // readIsoForm reads both.
    QString t = twoDigits(h) + u':' + twoDigits(n) + u':' + twoDigits(s);
    if (ms != 0)
        t += u'.' + QString::number(ms).rightJustified(3, u'0');
    return t;
}

} // namespace

// Type texts are compared trimmed and in capitals. A type outside the list becomes None, and
// Beyond then ranks no two filled values.
TIncrementalField::TIncrementalField(const QString &type, const QString &datePattern, const QString &timePattern)
    : type_(type.trimmed().toUpper()), datePattern_(datePattern), timePattern_(timePattern)
{
    if (type_ == "DATE_TIME")
        kind_ = DateTime;
    else if (type_ == "DATE")
        kind_ = Date;
    else if (type_ == "TIME")
        kind_ = Time;
    else if (type_ == "INTEGER" || type_ == "AUTO_INC")
        kind_ = Integer;
    else if (type_ == "FLOAT")
        kind_ = Float;
    else if (type_ == "STRING" || type_ == "UNKNOWN")
        kind_ = Text;
    else
        kind_ = None;
}

// Typed dates and times are used directly; anything else is read from its text, ISO form first and
// the source's patterns second. What fits neither raises EConvertError. The result is cut to the
// field's kind, so a Time keeps no date and a Date no time.
double TIncrementalField::SourceDate(const QVariant &v) const
{
    double d = std::numeric_limits<double>::quiet_NaN();
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        d = fromWallClock(dt.date(), dt.time());
        break;
    }
    case QMetaType::QDate: d = fromWallClock(v.toDate(), QTime(0, 0)); break;
    case QMetaType::QTime:
        if (v.toTime().isValid())
            d = dayFraction(v.toTime().msecsSinceStartOfDay());
        break;
    default: {
        const QString text = v.toString().trimmed();
        d = readIsoForm(text, kind_ == Time);
        if (std::isnan(d))
            d = readSourceForm(text, datePattern_, timePattern_, kind_);
        break;
    }
    }
    if (std::isnan(d))
        notADate(v.toString());
    // A time field compares times of day, whatever date its values carry.
    if (kind_ == Time) {
        // 45000.75 decodes to 18:00, which is 64800000 ms and so 0.75, the same double readIsoForm
        // returns for "18:00". Going through whole milliseconds makes equal times compare equal.
        int h, n, s, ms;
        DecodeTime(d, h, n, s, ms);
        d = dayFraction(((h * 60 + n) * 60 + s) * 1000 + ms);
    } else if (kind_ == Date) {
        d = std::floor(d);
    }
    return d;
}

qint64 TIncrementalField::SourceWhole(const QVariant &v) const
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        return v.toLongLong();
    case QMetaType::ULongLong:
        // An unsigned value above 9223372036854775807 does not fit qint64; it goes on to
        // readWhole, which refuses a number that large.
        if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(v.toULongLong());
        break;
    default: break;
    }
    return readWhole(TRowSet::VariantText(v));
}

double TIncrementalField::SourceNumber(const QVariant &v) const { return readNumber(TRowSet::VariantText(v)); }

QString TIncrementalField::DateText(double value) const
{
    int y, m, d, h, n, s, ms;
    DecodeDateTime(value, y, m, d, h, n, s, ms);
    // The year is filled to four digits because readIsoForm accepts no fewer.
    const QString date = QString::number(y).rightJustified(4, u'0') + u'-' + twoDigits(m) + u'-' + twoDigits(d);
    switch (kind_) {
    case Date: return date;
    case Time: return timeText(h, n, s, ms);
    default: return date + u' ' + timeText(h, n, s, ms);
    }
}

// Tries the forms in the same order as SourceDate but does not cut the result to the kind: a date
// field's text that carries a time keeps its fraction.
double TIncrementalField::readDate(const QString &text) const
{
    const QString t = text.trimmed();
    double d = readIsoForm(t, kind_ == Time);
    if (std::isnan(d))
        d = readSourceForm(t, datePattern_, timePattern_, kind_);
    if (std::isnan(d))
        notADate(text);
    return d;
}

// Whole numbers keep all 64 bits: a double would round 1234567890123456789 to ...768. A value
// written with a zero fraction ("12.00") is whole too.
qint64 TIncrementalField::readWhole(const QString &text) const
{
    QString t = text.trimmed();
    // Only zeros may follow the point: "12." becomes "12", while "12.50" stays as it is and
    // raises, as do an empty text and a number beyond 64 bits.
    static const QRegularExpression zeroFraction(QStringLiteral("\\.0*$"));
    t.remove(zeroFraction);
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (!ok)
        throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

double TIncrementalField::readNumber(const QString &text) const
{
    QString t = text.trimmed();
    // The decimal separator of the settings becomes a point before the C locale reads the number:
    // with a comma set, "3,5" is 3.5, and "3.5" still reads.
    const QChar sep = FormatSettingsDefaults().DecimalSeparator;
    if (sep != u'.')
        t.replace(sep, u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

// The comparison is strict, so equal values are not beyond one another. A blank a is beyond
// nothing, and a filled a is beyond a blank b. The kind decides the order: as Integer 10 is beyond
// 9, as Text "10" is not, since characters are compared.
bool TIncrementalField::Beyond(const QString &a, const QString &b) const
{
    if (IsBlank(a))
        return false;
    if (IsBlank(b))
        return true;
    switch (kind_) {
    case DateTime:
    case Date:
    case Time: return readDate(a) > readDate(b);
    case Integer: return readWhole(a) > readWhole(b);
    case Float: return readNumber(a) > readNumber(b);
    case Text: return a > b;
    case None: return false;
    }
    return false;
}

// Judges from one sample value how the column holds its dates. ISO text is tried first and counts
// as Dates, which leaves Texts for what only the source's pattern reads. A whole number is Numbers
// when its digits fit the pattern, as 20240305 fits yyyymmdd.
TIncrementalField::Held TIncrementalField::HeldAs(const QVariant &v) const
{
    if (kind_ != DateTime && kind_ != Date && kind_ != Time)
        return Held::Unknown;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: return Held::Dates;
    case QMetaType::QString:
    case QMetaType::QByteArray: break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return !std::isnan(readSourceForm(v.toString(), datePattern_, timePattern_, kind_)) ? Held::Numbers
                                                                                             : Held::Unknown;
    default: return Held::Unknown;
    }
    const QString text = v.toString().trimmed();
    if (!std::isnan(readIsoForm(text, kind_ == Time)))
        return Held::Dates;
    if (!std::isnan(readSourceForm(text, datePattern_, timePattern_, kind_)))
        return Held::Texts;
    return Held::Unknown;
}

// Turns the kept form into the source's: with dd/mm/yyyy, 2024-03-05 becomes 05/03/2024. Blank
// texts and kinds that are no date come back unchanged.
QString TIncrementalField::PlaceholderText(const QString &kept) const
{
    if (IsBlank(kept))
        return kept;
    switch (kind_) {
    case DateTime: return FormatDateTimeText(datePattern_ + u' ' + timePattern_, readDate(kept));
    case Date: return FormatDateTimeText(datePattern_, readDate(kept));
    case Time: return FormatDateTimeText(timePattern_, readDate(kept));
    default: return kept;
    }
}

// The branches run from special to general: columns holding texts or numbers, then what
// SetQueryParamValue handles by type_, and last a typed date or time. Their order matters, because
// a blank value passes the first two and leaves at the third, so the readDate calls here never get
// one.
void TIncrementalField::Bind(SqlStatement &q, const QString &name, const QString &kept, const QString &dbKind,
                             Held form) const
{
    const bool date = kind_ == DateTime || kind_ == Date || kind_ == Time;
    if (date && !IsBlank(kept) && form == Held::Texts) {
        SetQueryParamValue(q, name, QStringLiteral("STRING"), PlaceholderText(kept), dbKind, datePattern_, timePattern_);
        return;
    }
    // A compact date held as a number holds no time: the date alone, written as the column's
    // numbers are (a pattern that writes no number cannot match them, and goes in as its text).
    if (date && !IsBlank(kept) && form == Held::Numbers) {
        const QString digits = FormatDateTimeText(datePattern_, readDate(kept));
        // With yyyymmdd the digits are 20240305 and go in as INTEGER; with dd/mm/yyyy the slashes
        // make it STRING.
        const bool number = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
        SetQueryParamValue(q, name, number ? QStringLiteral("INTEGER") : QStringLiteral("STRING"), digits, dbKind,
                           datePattern_, timePattern_);
        return;
    }
    // For DB2 a date goes in as text in the source's patterns instead of as a typed value.
    if (!date || dbKind == QLatin1String("DB2") || IsBlank(kept)) {
        SetQueryParamValue(q, name, type_, date ? PlaceholderText(kept) : kept, dbKind, datePattern_, timePattern_);
        return;
    }
    const double v = readDate(kept);
    // Split into parts so that the value is bound as wall-clock time, with no zone applied.
    int y, m, d, h, n, s, ms;
    DecodeDateTime(v, y, m, d, h, n, s, ms);
    if (kind_ == Time) {
        q.setParamDataType(name, ftTime);
        q.setValue(name, QTime(h, n, s, ms));
        return;
    }
    if (kind_ == Date)
        q.setParamDataType(name, ftDate);
    q.setWallClock(name, WallClock{QDate(y, m, d), QTime(h, n, s, ms)});
}

} // namespace vx::server
