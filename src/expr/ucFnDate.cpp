/*
 * Implements the date functions of the rule language and enters them in the function table. Direct
 * functions evaluate their single argument from the node, while stack functions receive their
 * values ready in args. Most of them read text into a TDateTime, work on that number and print it
 * again, either in the engine's date-time format or in one the rule passes. Values before day 0
 * store the time of day away from zero, so arithmetic goes through elapsed days or handles day and
 * time apart. Result flags on the run tell what kind of text was returned.
 */
#include "expr/ucFnDate.h"

#include "common/ucDateRoutines.h"
#include "common/ucTextRoutines.h"
#include "expr/ucExprErrors.h"
#include "expr/ucExprRun.h"
#include "expr/ucFnCommon.h"
#include "expr/ucUniCodeExpression.h"
#include "platform/vxError.h"

#include <cmath>

namespace vx {

namespace {

// Day 0 of the date-time values on the astronomical Julian day count.
constexpr double kJulianOfDayZero = 2415018.5;

// For texts whose format the rule passes as an argument; readEngineDate is the counterpart for the
// engine's own format.
TDateTime readDate(TExprRun &run, const QString &text, const QString &format)
{
    return StrToDateTimeByFormat(text, format, run.Engine().DateSettings());
}

// A value of the record in the source's date-time format; a time or a date alone (a TIME or
// DATE column) reads as well. 0 where it is not a date.
TDateTime readEngineDate(TExprRun &run, const QString &text)
{
    TDateTime v = 0;
    return TryReadDateTimeByFormat(text, run.Engine().sDateTimeFormat, v, run.Engine().DateSettings()) ? v : 0;
}

QString printDate(TExprRun &run, TDateTime value, const QString &format)
{
    return FormatDateTimeText(format, value, run.Engine().DateSettings());
}

// A date result written with the engine's date-time format.
QString engineDateResult(TExprRun &run, TDateTime value)
{
    run.isFunctionResultDateTime = true;
    return printDate(run, value, run.Engine().sDateTimeFormat);
}

enum class TPart { Weekday, Month, Year, Day, Hour, Minute, Second };

// One body for the seven functions that pick a part of a date. Text that cannot be read counts as
// value 0, so weekday( then gives 6, the Saturday of day 0.
template <TPart P>
QString fnPart(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const TDateTime v = readEngineDate(run, run.EvalArgument(node));
    int y, m, d, h, n, s, z;
    DecodeDateTime(v, y, m, d, h, n, s, z);
    switch (P) {
    case TPart::Weekday: {
        // Day 0 (30 December 1899) was a Saturday; Monday is 1 and Sunday 7.
        const int64_t day = int64_t(std::trunc(v));
        // Day 0 gives 5 + 1 = 6. The second remainder keeps days before it in range: day -6 gives
        // -1, then 6, and so 7 for Sunday.
        return QString::number((((day + 5) % 7) + 7) % 7 + 1);
    }
    case TPart::Month: return QString::number(m);
    case TPart::Year: return QString::number(y);
    case TPart::Day: return QString::number(d);
    case TPart::Hour: return QString::number(h);
    case TPart::Minute: return QString::number(n);
    case TPart::Second: return QString::number(s);
    }
    return {};
}

// Takes the date as a whole day number, not as text in the engine's format as the fnPart functions
// do. The error state is tested after the conversion, so it covers both the evaluation and the
// reading of the integer.
QString fnLastDay(TExprRun &run, const TExprNode &node, const TFuncArgs &)
{
    const int32_t day = fn::ToInteger(run, run.EvalArgument(node));
    if (run.fErr)
        return {};
    return QString::number(DaysInMonthOf(day));
}

QString fnStrToDateTime(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    return engineDateResult(run, readDate(run, args[0], args[1]));
}

// The value moved by whole calendar months, the day limited to the new month's length.
TDateTime addMonths(TDateTime value, int64_t months)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    // Year 0 means there is no calendar date to move, and the value goes back unchanged.
    if (y == 0)
        return value;
    // The time of day is set aside as a positive fraction and put back on the side of zero where
    // the new date lies. For -1.25 it is 0.25, and with date -1 the result is -1 - 0.25 again.
    const double time = std::fabs(value - std::trunc(value));
    // Months are counted from year 0 with January as 0. For 31 January 2023 plus one month the
    // total is 24277, which gives year 2023 and nm 1, February, and the day is cut to 28.
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    int64_t ny = total / 12;
    int64_t nm = total % 12;
    if (nm < 0) {
        nm += 12;
        --ny;
    }
    // Leaving the years 1 to 9999 throws, and neither this function nor fnAdd catches it.
    if (ny < 1 || ny > 9999)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const int days = DaysInMonth(int(ny), int(nm) + 1);
    const TDateTime date = EncodeDate(int(ny), int(nm) + 1, std::min(d, days));
    return date >= 0 ? date + time : date - time;
}

// Kind selects the unit. Months and years go through addMonths because their length varies; the
// other units are fixed fractions or multiples of a day.
template <int Kind>
QString fnAdd(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const TDateTime v = readDate(run, args[0], args[1]);
    // Held in 64 bits so that 12 * n for years cannot overflow.
    const int64_t n = fn::ToInteger(run, args[2]);
    if (run.fErr)
        return {};
    // Days and times are added on the continuous scale: before day 0 a stored value counts its
    // time of day away from zero, so adding to it directly would move the time backwards.
    const double days = DateTimeToElapsedDays(v);
    TDateTime r = v;
    switch (Kind) {
    case 0: r = ElapsedDaysToDateTime(days + double(n)); break;           // days
    case 1: r = addMonths(v, n); break;                                   // months
    case 2: r = addMonths(v, 12 * n); break;                              // years
    case 3: r = ElapsedDaysToDateTime(days + double(n) / 1440.0); break;  // minutes
    case 4: r = ElapsedDaysToDateTime(days + double(n) / 86400.0); break; // seconds
    case 5: r = ElapsedDaysToDateTime(days + double(n) / 24.0); break;    // hours
    }
    return engineDateResult(run, r);
}

// The first argument is the date-time as a number, not as text. An exception from reading or
// printing it ends in an empty result.
QString fnDateTimeToStr(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    try {
        const TExprNumber v = run.StrToNumber(args[0]);
        if (run.fErr)
            return {};
        run.isFunctionResultDateTime = true;
        return printDate(run, double(v), args[1]);
    } catch (const std::exception &) {
        return {};
    }
}

// Value 0 stands for "not a date", so midnight of 30 December 1899 gives "0" as well.
QString fnIsDateTime(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    run.isFunctionResultBool = true;
    return fn::BoolText(readDate(run, args[0], args[1]) != 0);
}

// Reads in the engine's format and prints in the one the rule passes. An unreadable value does not
// give an empty text but is printed as day 0.
QString fnFormatDateTime(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    try {
        return printDate(run, readEngineDate(run, args[0]), args[1]);
    } catch (const std::exception &) {
        return {};
    }
}

// Kind 0 and 2 return a check code and kind 1 the formatted date. Day, month and year are trimmed,
// while the last two arguments are passed on as they came.
template <int Kind>
QString fnDateParts(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    try {
        const QString day = UTrim(args[0]);
        const QString month = UTrim(args[1]);
        const QString year = UTrim(args[2]);
        const TExpression &e = run.Engine();
        switch (Kind) {
        case 0: return DatePartsCheckCode(day, month, year, args[3], args[4], e.sDateFormat, e.DateSettings());
        case 1: return FormatDateFromParts(day, month, year, args[3], args[4], e.sDateFormat, e.DateSettings());
        default: return DatePartsCheckCodeEx(day, month, year, args[3], args[4], e.sDateFormat, e.DateSettings());
        }
    } catch (const std::exception &) {
        return {};
    }
}

// 1 January 2000 is day 36526, so midnight gives 36526 + 2415018.5 = 2451544.5, written with the
// decimal separator of the settings.
QString fnToJulian(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const double julian = DateTimeToElapsedDays(readDate(run, args[0], args[1])) + kJulianOfDayZero;
    // Fifteen significant digits leave eight decimals after a seven-digit day count, which is
    // about a millisecond.
    QString text = QString::number(julian, 'g', 15);
    text.replace(u'.', run.Engine().DateSettings().DecimalSeparator);
    return text;
}

QString fnFromJulian(TExprRun &run, const TExprNode &, const TFuncArgs &args)
{
    const QChar sep = run.Engine().DateSettings().DecimalSeparator;
    QString text = UTrim(args[0]);
    // The decimal separator of the settings is the only one accepted.
    bool ok = !text.isEmpty() && (sep == u'.' || !text.contains(u'.'));
    if (ok)
        text.replace(sep, u'.');
    const double julian = ok ? text.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(julian))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(args[0]));
    run.isFunctionResultDateTime = true;
    return printDate(run, ElapsedDaysToDateTime(julian - kJulianOfDayZero), args[1]);
}

} // namespace

void RegisterDateFunctions(TFunctionTable &t)
{
    fn::RegisterDirect(t, {
        {"lastday(", 66, &fnLastDay}, {"weekday(", 67, &fnPart<TPart::Weekday>},
        {"month(", 68, &fnPart<TPart::Month>}, {"year(", 69, &fnPart<TPart::Year>},
        {"day(", 70, &fnPart<TPart::Day>}, {"hour(", 71, &fnPart<TPart::Hour>},
        {"minute(", 72, &fnPart<TPart::Minute>}, {"sec(", 73, &fnPart<TPart::Second>},
    });
    // The number after the code is the minimum count of arguments and must cover the highest index
    // the function reads: fnDateParts uses args[4] and so needs 5. Guarded keeps the bodies from
    // running on a shorter list in the error state.
    fn::RegisterStack(t, {
        {"strtodatetime(", 74, 2, &fn::Guarded<&fnStrToDateTime>}, {"addday(", 75, 3, &fn::Guarded<&fnAdd<0>>},
        {"addmonth(", 76, 3, &fn::Guarded<&fnAdd<1>>}, {"datetimetostr(", 77, 2, &fn::Guarded<&fnDateTimeToStr>},
        {"isdatetime(", 78, 2, &fn::Guarded<&fnIsDateTime>}, {"addyear(", 79, 3, &fn::Guarded<&fnAdd<2>>},
        {"addminute(", 80, 3, &fn::Guarded<&fnAdd<3>>}, {"formatdatetime(", 81, 2, &fn::Guarded<&fnFormatDateTime>},
        {"getdateflag(", 82, 5, &fn::Guarded<&fnDateParts<0>>}, {"getdate(", 227, 5, &fn::Guarded<&fnDateParts<1>>},
        {"getdateflagsp(", 228, 5, &fn::Guarded<&fnDateParts<2>>}, {"addsecond(", 241, 3, &fn::Guarded<&fnAdd<4>>},
        {"addhour(", 242, 3, &fn::Guarded<&fnAdd<5>>},
        {"datetimetojuliandate(", 244, 2, &fn::Guarded<&fnToJulian>},
        {"juliandatetodatetime(", 245, 2, &fn::Guarded<&fnFromJulian>},
    });
}

} // namespace vx
