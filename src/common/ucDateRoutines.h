#pragma once
// Date-time values and the suite's date patterns: the calendar core, formatting a value by a
// pattern, reading a value from text by a pattern, and the validators that grade a date given
// as separate day, month and year texts.
//
// A date-time is a count of days since 30 December 1899 00:00, the fraction being the time of
// day. Before that day the whole part counts the days back and the fraction still adds the time
// of day away from zero (-1.25 is 29 December 1899 06:00).
//
// Every routine takes the format settings to use; the default is a copy of the process-wide
// defaults. Readers work on their own copy of the settings, so threads may read dates with
// different settings and patterns at the same time.
#include "common/ucFormatSettings.h"

#include <QDateTime>
#include <QString>

namespace vx {

using TDateTime = double;

// Calendar core.
// Days since 30 December 1899 for a date of the years 1 to 9999; false for an impossible date.
bool TryEncodeDate(int year, int month, int day, TDateTime &value);
// As TryEncodeDate; raises EConvertError "Invalid argument to date encode" for an impossible date.
TDateTime EncodeDate(int year, int month, int day);
// The fraction of a day for a time of day (hour 0..23, minute and second 0..59, millisecond
// 0..999); false otherwise.
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &value);
// The value is first rounded to whole milliseconds (ties to even), so 23:59:59.9996 belongs to
// the next day. A value before 1 January of the year 1 decodes to year, month and day 0.
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &millisecond);
void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &minute,
                    int &second, int &millisecond);
// The value as days elapsed since day 0 on one continuous scale, its time of day always
// counted forward (-1.25, 29 December 1899 06:00, is -0.75), and back, rounded to whole
// milliseconds. Adding time and converting to other day counts goes through this scale.
double DateTimeToElapsedDays(TDateTime value);
TDateTime ElapsedDaysToDateTime(double days);
// Wall-clock conversions: the QDateTime holds the same calendar date and clock time, in local
// time. A value outside the years 1 to 9999 gives an invalid QDateTime, an invalid QDateTime 0.
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime &value);
// The current local date and time.
TDateTime NowDateTime();

// Formatting by a pattern. Elements (letters in any case): d dd ddd dddd, m mm mmm mmmm (m and
// mm are minutes when the last element before them was an hour), yy yyyy, h hh (1 to 12 when an
// am/pm or a/p element follows before the next hour), n nn, s ss, z zzz, am/pm, a/p (written in
// the pattern's case); "/" and ":" are the settings'
// separators; text in single or double quotes is copied without its quotes; anything else is
// copied. An empty text when the pattern is empty or the value is not a date of the years 1 to
// 9999.
QString FormatDateTimeText(const QString &pattern, TDateTime value,
                           const TFormatSettings &settings = FormatSettingsDefaults());
QString FormatDateText(const QString &pattern, TDateTime value,
                       const TFormatSettings &settings = FormatSettingsDefaults());
QString FormatTimeText(const QString &pattern, TDateTime value,
                       const TFormatSettings &settings = FormatSettingsDefaults());
// The date written by the date pattern, a blank, and the time written by the time pattern.
QString FormatDateAndTime(const QString &datePattern, const QString &timePattern, TDateTime value,
                          const TFormatSettings &settings = FormatSettingsDefaults());

// Reading by a pattern; 0 for a text that cannot be read.
// - A time-only pattern (an hour element, no day or year, e.g. "hh:nn:ss" or "h:nn am/pm") reads
//   a time: the result is the fraction of the day.
// - The compact patterns "yyyymmdd", "ddmmyyyy", "ddmmyy", "mmddyyyy" and "yymmdd" (exactly, case
//   included) cut the text at fixed positions.
// - A pattern with "/" or "-" reads a date of two or three numbers with that separator, ordered
//   as the pattern's date part orders them, optionally followed by a time after blanks (or after
//   a "T" when the pattern splits its date and time at a "T").
// - Any other pattern gives 0 (so does "dd.mm.yyyy").
// A time is hours:minutes[:seconds[.milliseconds]] with an optional AM/PM marker.
TDateTime StrToDateTimeByFormat(const QString &text, const QString &pattern,
                                const TFormatSettings &settings = FormatSettingsDefaults());
// StrToDateTimeByFormat with pattern2 when useSecond is set, else with pattern1.
TDateTime ParseDateTimeText(const QString &text, const QString &pattern1, const QString &pattern2,
                            bool useSecond,
                            const TFormatSettings &settings = FormatSettingsDefaults());
// The text read by the pattern and written back by it (an unreadable text gives the pattern
// applied to 0).
QString NormalizeDateText(const QString &text, const QString &pattern,
                          const TFormatSettings &settings = FormatSettingsDefaults());

// Reading a value that must be a date, a time or a date-time: StrToDateTimeByFormat, except that
// it tells a text read as 0 (midnight of 30/12/1899, in any form a time is read in) from one that
// cannot be read, and a compact date must fill its pattern exactly (no characters past it). A
// pattern of a date, a blank and a time also reads the text's date and time apart (the only way
// a compact date pattern followed by a time reads), a date alone, or a time alone (with its
// AM/PM marker too) as the time of 30/12/1899. False for blanks and for every other text.
bool TryReadDateTimeByFormat(const QString &text, const QString &pattern, TDateTime &value,
                             const TFormatSettings &settings = FormatSettingsDefaults());

// The days of the value's month; 0 for 1 January of the year 1 and for values before it.
int DaysInMonthOf(TDateTime value);
// 1..12 for the upper-case English month names and their three-letter forms; 0 otherwise.
int MonthNameToNumber(const QString &name);

// The date composed of day, month (a number or a month name) and year texts, written by the
// pattern, when all are numbers and the year lies between minYear and maxYear; otherwise empty.
// A day beyond the month's end raises EConvertError.
QString FormatDateFromParts(const QString &day, const QString &month, const QString &year,
                            const QString &minYear, const QString &maxYear,
                            const QString &pattern,
                            const TFormatSettings &settings = FormatSettingsDefaults());
// Four characters: overall, day, month, year. "0000" all empty, "1111" a valid date, otherwise
// "2" and per part "0" empty, "1" good, "2" bad; "9999" on a failure on the way.
QString DatePartsCheckCode(const QString &day, const QString &month, const QString &year,
                           const QString &minYear, const QString &maxYear, const QString &pattern,
                           const TFormatSettings &settings = FormatSettingsDefaults());
// As DatePartsCheckCode, and: "-" for all three parts gives "0000"; a part that is not a number
// grades "4" for an unknown marker (UK, UN, U, U N, UNKN), "3" for a not-stated marker (NS, N,
// NOT), "2" otherwise.
QString DatePartsCheckCodeEx(const QString &day, const QString &month, const QString &year,
                             const QString &minYear, const QString &maxYear,
                             const QString &pattern,
                             const TFormatSettings &settings = FormatSettingsDefaults());

} // namespace vx
