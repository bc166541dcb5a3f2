/*
 * Checks the date routines with tables of inputs and expected results. A date-time is a double:
 * the whole part counts days from 30/12/1899 and the fraction is the time of day, so 0 is a real
 * date as well as the result of a failed lenient read. The tests go from encoding and decoding to
 * formatting by pattern, then to lenient and strict reading, and end with dates put together from
 * separate parts. Format settings are passed per call or taken from defaults shared by the whole
 * process, so a test that changes the defaults must put them back. The last test reads from
 * several threads while those defaults are being replaced.
 */
#include "common/ucDateRoutines.h"
#include "platform/vxError.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <QDate>
#include <atomic>
#include <cmath>
#include <iomanip>
#include <limits>
#include <thread>
#include <vector>

using namespace vx;

namespace {

// The fraction of a day of a clock time.
double hms(int h, int n, int s, int ms = 0)
{
    // Counts whole milliseconds first and divides once by the 86400000 in a day, which keeps
    // rounding error small. For 6:00 that is 21600000 / 86400000 = 0.25.
    return (((h * 60.0 + n) * 60.0 + s) * 1000.0 + ms) / 86400000.0;
}

// Day numbers relative to 30/12/1899, which is 0; earlier dates are negative. The two days in
// January 2024 lie ten apart, 45306 and 45296.
constexpr double Jan15_2024 = 45306;  // 15 January 2024
constexpr double Jan5_2024 = 45296;   // 5 January 2024
constexpr double Jan15_0024 = -685179; // 15 January of the year 24
constexpr double Jan1_0001 = -693593;  // 1 January of the year 1
constexpr double Dec31_9999 = 2958465;
// Doubles near 45306 are about 7e-12 apart, so this leaves room for rounding in sums while a
// result that is off by one millisecond still fails.
constexpr double Tolerance = 1e-9;    // far below a millisecond (1.16e-8 days)

// A failed lenient read returns 0, which shows up here as the year 1899; a value outside the
// calendar gives 0.
int yearOf(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return y;
}

} // namespace

TEST(DateCalendar, EncodeAndDecodeDates)
{
    // The entry for 1 March 1900 pins down that 1900 is no leap year: 1 January is day 2, and 31 +
    // 28 days later comes 61. A calendar with a 29 February 1900 would give 62.
    struct Case { int y, m, d; double serial; } cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 29, -1},   {1900, 3, 1, 61},       {2000, 2, 29, 36585},
        {2024, 1, 15, Jan15_2024}, {24, 1, 15, Jan15_0024}, {1, 1, 1, Jan1_0001},
        {9999, 12, 31, Dec31_9999},
    };
    for (const auto &c : cases) {
        // Preset to a number that is in no row, so that a call which returns true without storing
        // a result is caught, even where the right answer is 0.
        TDateTime value = -12345;
        ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, value)) << c.y << "-" << c.m << "-" << c.d;
        // Compared exactly, without a tolerance, because a whole number of days of this size has
        // an exact double.
        EXPECT_EQ(value, c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(QDate(y, m, d), QDate(c.y, c.m, c.d)) << c.serial;
    }

    // Covers days that their month lacks, month and day 0, month 13, and years outside 1 to 9999.
    // 1900 is divisible by 100 but not by 400, so its 29 February is refused.
    struct Bad { int y, m, d; } bad[] = {
        {2023, 2, 29}, {1900, 2, 29}, {2021, 4, 31}, {2024, 13, 1}, {2024, 0, 1},
        {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}, {-1, 1, 1},
    };
    for (const auto &b : bad) {
        TDateTime value = 7;
        EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, value)) << b.y << "-" << b.m << "-" << b.d;
        // A refused date must leave the caller's variable as it was, here 7.
        EXPECT_EQ(value, 7);
    }
    // Caught by hand rather than with EXPECT_THROW because the message text is checked too.
    try {
        EncodeDate(2021, 4, 31);
        FAIL() << "31 April encoded";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid argument to date encode"));
    }
}

TEST(DateCalendar, EncodeTimeRanges)
{
    TDateTime value = 0;
    ASSERT_TRUE(TryEncodeTime(13, 45, 30, 250, value));
    // 13:45:30.250 is 49530.25 seconds, and 49530.25 / 86400 = 0.573266782...
    EXPECT_DOUBLE_EQ(value, 0.57326678240740736);
    ASSERT_TRUE(TryEncodeTime(23, 59, 59, 999, value));
    // The last millisecond of the day must stay below 1, or adding it to a date would move that
    // date to the next day.
    EXPECT_LT(value, 1.0);
    // Each row pushes one part just past its range. 24:00 is refused and not taken as the next
    // midnight.
    const int bad[][4] = {{24, 0, 0, 0}, {-1, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
    for (const auto &b : bad)
        EXPECT_FALSE(TryEncodeTime(b[0], b[1], b[2], b[3], value)) << b[0] << ":" << b[1] << ":" << b[2];
}

// Decoding rounds to whole milliseconds first and keeps the time of day of a value before
// 1899-12-30 in the magnitude of its fraction.
TEST(DateCalendar, DecodeRoundsAndHandlesNegativeValues)
{
    // In the second row .99999999 of a day is 86399999.136 ms, which rounds to 23:59:59.999. In
    // the third the remainder is under 0.01 ms, so it rounds up to a full day and the date moves
    // to the 16th. Below zero the carry goes away from zero: -2.9999999953703704 is 0.4 ms short
    // of -3 and becomes 27/12/1899 at midnight. The last row lies before year 1 and decodes to
    // zeros throughout.
    struct Case { double value; int y, mo, d, h, mi, s, ms; } cases[] = {
        {45306.5729166667, 2024, 1, 15, 13, 45, 0, 0},
        {45306.99999999, 2024, 1, 15, 23, 59, 59, 999},
        {45306.9999999999, 2024, 1, 16, 0, 0, 0, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},
        {-0.5, 1899, 12, 30, 12, 0, 0, 0},
        {-2.9999999953703704, 1899, 12, 27, 0, 0, 0, 0},
        {Jan1_0001, 1, 1, 1, 0, 0, 0, 0},
        {Jan1_0001 - 1, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        int y, mo, d, h, mi, s, ms;
        DecodeDateTime(c.value, y, mo, d, h, mi, s, ms);
        // Comparing the seven parts as one vector prints them together on a failure. The value is
        // printed with 17 digits because the default of six would show several rows as the same
        // number.
        EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, ms}),
                  std::vector<int>({c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
            << std::setprecision(17) << c.value;
    }
    int y, mo, d;
    // A NaN has no date; year 0 marks it, as it does for values before year 1.
    DecodeDate(std::numeric_limits<double>::quiet_NaN(), y, mo, d);
    EXPECT_EQ(y, 0);
}

TEST(DateCalendar, QDateTimeKeepsTheWallClock)
{
    const TDateTime value = Jan15_2024 + hms(13, 45, 30, 250);
    const QDateTime dt = DateTimeToQDateTime(value);
    EXPECT_EQ(dt.date(), QDate(2024, 1, 15));
    EXPECT_EQ(dt.time(), QTime(13, 45, 30, 250));
    EXPECT_NEAR(QDateTimeToDateTime(dt), value, Tolerance);
    // A value before 1899-12-30 keeps its time of day on the way back.
    EXPECT_NEAR(QDateTimeToDateTime(DateTimeToQDateTime(-1.25)), -1.25, Tolerance);
    // The clock time, not the instant: a UTC value converts by its own date and time.
    EXPECT_NEAR(QDateTimeToDateTime(QDateTime(QDate(2024, 1, 15), QTime(6, 0), Qt::UTC)),
                Jan15_2024 + 0.25, Tolerance);
    // One day past either end of the calendar gives an invalid QDateTime. In the other direction
    // an invalid QDateTime becomes 0, which cannot be told from 30/12/1899 at midnight.
    EXPECT_FALSE(DateTimeToQDateTime(Dec31_9999 + 1).isValid());
    EXPECT_FALSE(DateTimeToQDateTime(Jan1_0001 - 1).isValid());
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0);

    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = DateTimeToQDateTime(NowDateTime());
    // The clock is read twice, so the two values may differ a little; a minute leaves room for a
    // slow machine and still exposes a wrong time zone.
    EXPECT_LE(std::llabs(before.msecsTo(now)), 60000);
}

// Expected texts were checked against an independent implementation of the same pattern
// language with the same settings.
TEST(DateFormatting, PatternElements)
{
    // Day, month, hour, minute and second are single digits and the milliseconds are 45, so the
    // padded and unpadded forms of each element give different texts.
    const TDateTime morning = Jan5_2024 + hms(7, 8, 9, 45);
    // An hour element turns to the 12-hour clock when a marker follows it before the next hour
    // element, which is why one row shows 13:05 and then 01:05 pm. Midnight and noon both print as
    // 12. Quoted text and letters that are no element, such as T or x, are copied. For -1.25 the
    // whole part gives 29/12/1899 and the fraction .25 gives 06:00.
    struct Case { const char *pattern; double value; const char *text; } cases[] = {
        {"dd/mm/yyyy hh:nn:ss.zzz", morning, "05/01/2024 07:08:09.045"},
        {"d/m/yy h:n:s.z", morning, "5/1/24 7:8:9.45"},
        {"ddd dddd mmm mmmm", Jan5_2024, "Fri Friday Jan January"},
        {"DDDD, D MMMM YYYY", Jan5_2024, "Friday, 5 January 2024"},
        {"hh:mm", morning, "07:08"},                // m after an hour is the minute
        {"hh:mm:ss mm", morning, "07:08:09 01"},    // ... but not after a second
        {"h:nn am/pm", Jan5_2024 + hms(0, 5, 0), "12:05 am"},
        {"h:nn am/pm", Jan5_2024 + hms(12, 5, 0), "12:05 pm"},
        {"hh:nn AM/PM", Jan5_2024 + hms(23, 5, 0), "11:05 PM"},
        {"h:nn a/p", Jan5_2024 + hms(13, 5, 0), "1:05 p"},
        {"h:nn A/P", Jan5_2024 + hms(9, 5, 0), "9:05 A"},
        {"am/pm hh:nn", Jan5_2024 + hms(13, 5, 0), "pm 13:05"}, // the marker must follow the hour
        {"hh:nn-hh:nn am/pm", Jan5_2024 + hms(13, 5, 0), "13:05-01:05 pm"},
        {"\"Day\" d 'of' mmmm", Jan5_2024, "Day 5 of January"},
        {"'hh:nn' hh", Jan5_2024 + hms(9, 5, 0), "hh:nn 09"},
        {"yyyy-mm-dd", Jan15_0024, "0024-01-15"},
        {"yy", 38367, "05"},
        {"dd/mm/yyyy hh:nn:ss", -1.25, "29/12/1899 06:00:00"},
        {"dd/mm/yyyy hh:nn:ss", 45306.99999999, "15/01/2024 23:59:59"},
        {"dd/mm/yyyy hh:nn:ss", 45306.9999999999, "16/01/2024 00:00:00"},
        {"zzz", hms(0, 0, 0, 7), "007"},
        {"yyyymmddhhnnss", 36525 + hms(23, 59, 58), "19991231235958"},
        {"yyyy-mm-ddThh:nn:ss", Jan15_2024 + hms(10, 20, 30), "2024-01-15T10:20:30"},
        {"hh:nn x", 45540 + hms(14, 30, 0), "14:30 x"},
        {"hh:nn:ss.zzz", 0, "00:00:00.000"},
        {"dd/mm/yyyy", 0, "30/12/1899"},
        {"dd/mm/yyyy", Jan1_0001, "01/01/0001"},
        {"dd/mm/yyyy", Dec31_9999, "31/12/9999"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTimeText(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.text))
            << c.pattern;

    // Values that are no date of the years 1 to 9999, and the empty pattern, give empty texts.
    for (double bad : {Dec31_9999 + 1, Jan1_0001 - 1, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(FormatDateTimeText(QStringLiteral("dd/mm/yyyy"), bad), QString()) << bad;
    EXPECT_EQ(FormatDateTimeText(QString(), Jan5_2024), QString());

    // The date and the time are formatted by their own patterns and joined with one blank.
    EXPECT_EQ(FormatDateAndTime(QStringLiteral("dd/mm/yyyy"), QStringLiteral("hh:nn:ss"), morning),
              QStringLiteral("05/01/2024 07:08:09"));
}

TEST(DateFormatting, SeparatorsAndNamesComeFromTheSettings)
{
    // A slash or colon in a pattern stands for the separator in the settings, so dd/mmm/yyyy
    // prints with hyphens here. Month names start at index 0 with January; 5 January 2024 is a
    // Friday and takes long day name 5, so the day names start with Sunday.
    TFormatSettings fs;
    fs.DateSeparator = u'-';
    fs.TimeSeparator = u'.';
    fs.ShortMonthNames[0] = QStringLiteral("Jän");
    fs.LongDayNames[5] = QStringLiteral("Freitag");
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("dddd dd/mmm/yyyy hh:nn"), Jan5_2024 + hms(7, 8, 0), fs),
              QStringLiteral("Freitag 05-Jän-2024 07.08"));

    // The process-wide defaults are what a call without settings uses.
    const TFormatSettings saved = FormatSettingsDefaults();
    TFormatSettings changed = saved;
    changed.DateSeparator = u'.';
    SetFormatSettingsDefaults(changed);
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("dd/mm/yyyy"), Jan5_2024), QStringLiteral("05.01.2024"));
    // Put back because other tests in the same process use these defaults. The check above is an
    // EXPECT, which lets the test run on after a failure, so the restore is still reached.
    SetFormatSettingsDefaults(saved);
    EXPECT_EQ(FormatDateTimeText(QStringLiteral("dd/mm/yyyy"), Jan5_2024), QStringLiteral("05/01/2024"));
}

TEST(DateReading, CompactAndSeparatedPatterns)
{
    // A value of 0 in this table mostly means that the text was refused, since the lenient reader
    // returns 0 instead of reporting an error. Digits after the second are a decimal fraction: .5
    // is 500 ms, and .1234567 is cut to 123 ms. With a marker, 12:05am is five past midnight and
    // 13:05 PM is refused.
    struct Case { const char *text; const char *pattern; double value; } cases[] = {
        // Compact patterns, cut at fixed positions.
        {"20240115", "yyyymmdd", Jan15_2024},
        {"15012024", "ddmmyyyy", Jan15_2024},
        {"01152024", "mmddyyyy", Jan15_2024},
        {"150124", "ddmmyy", Jan15_2024},     // two-digit years use the 50-year pivot
        {"240115", "yymmdd", Jan15_2024},
        {" 20240115 ", "yyyymmdd", Jan15_2024},
        {"2024011", "yyyymmdd", 0},           // shorter than the pattern
        {"20240115103000", "yyyymmdd", Jan15_2024}, // the rule language reads the first eight
        {"2024ab15", "yyyymmdd", 0},
        {"20240230", "yyyymmdd", 0},          // no 30 February
        {"20240115", "YYYYMMDD", 0},          // compact patterns match exactly
        // Separated dates.
        {"15/01/2024", "dd/mm/yyyy", Jan15_2024},
        {"15/01/2024", "mm/dd/yyyy", 0},      // month 15
        {"01/15/2024", "mm/dd/yyyy", Jan15_2024},
        {"2024-01-15", "yyyy-mm-dd", Jan15_2024},
        {"2024-1-5", "yyyy-mm-dd", Jan5_2024},
        {"15/01/24", "dd/mm/yy", Jan15_2024},
        {"15/01/0024", "dd/mm/yyyy", Jan15_0024}, // four digits are the year as written
        {"01/15/2024", "MM/DD/YYYY", Jan15_2024}, // pattern letters in any case
        {"15-01-2024", "dd/mm/yyyy", 0},      // the pattern's separator only
        {"15.01.2024", "dd.mm.yyyy", 0},      // neither "/" nor "-": not read
        {"15/01/2024x", "dd/mm/yyyy", 0},
        {"15/01/2024", "dd/mm/yyyy hh:nn:ss", Jan15_2024},
        {"", "dd/mm/yyyy", 0},
        // Date and time.
        {"15/01/2024 10:20:30", "dd/mm/yyyy hh:nn:ss", Jan15_2024 + hms(10, 20, 30)},
        {"15/01/2024 10:20:30.250", "dd/mm/yyyy hh:nn:ss.zzz", Jan15_2024 + hms(10, 20, 30, 250)},
        {"  15/01/2024   10:20  ", "dd/mm/yyyy hh:nn:ss", Jan15_2024 + hms(10, 20, 0)},
        {"2024-01-15 10:20:30", "yyyy-mm-dd hh:nn:ss", Jan15_2024 + hms(10, 20, 30)},
        {"2024-01-15T10:20:30", "yyyy-mm-ddThh:nn:ss", Jan15_2024 + hms(10, 20, 30)},
        {"2024-01-15T10:20:30", "yyyy-mm-dd hh:nn:ss", 0}, // "T" only where the pattern has it
        {"15/01/2024 10:20:30 PM", "dd/mm/yyyy hh:nn:ss am/pm", Jan15_2024 + hms(22, 20, 30)},
        {"15/01/2024 12:05am", "dd/mm/yyyy hh:nn am/pm", Jan15_2024 + hms(0, 5, 0)},
        {"15/01/2024 13:05 PM", "dd/mm/yyyy hh:nn am/pm", 0},
        {"15/01/2024 10:20:30.5", "dd/mm/yyyy hh:nn:ss.zzz", Jan15_2024 + hms(10, 20, 30, 500)},
        {"15/01/2024 10:20:30.1234567", "dd/mm/yyyy hh:nn:ss.zzz", Jan15_2024 + hms(10, 20, 30, 123)},
        {"15/01/2024 25:00", "dd/mm/yyyy hh:nn", 0},
        {"15/01/2024 10", "dd/mm/yyyy hh:nn", 0},
        {"15/01/202410:20", "dd/mm/yyyy hh:nn", 0},
        {"10:20:30", "dd/mm/yyyy hh:nn:ss", 0},
        // Before 1899-12-30 the time of day adds away from zero, as the calendar core keeps it.
        {"29/12/1899 06:00", "dd/mm/yyyy hh:nn", -1.25},
    };
    // Compared with a tolerance because the reader and hms may build the same fraction by
    // different arithmetic and differ in the last bits.
    for (const auto &c : cases)
        EXPECT_NEAR(StrToDateTimeByFormat(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)),
                    c.value, Tolerance)
            << '"' << c.text << "\" by \"" << c.pattern << '"';
}

// Time values bound to statements are read with time-only patterns; they give the fraction of
// the day.
TEST(DateReading, TimeOnlyPatterns)
{
    // With no date in the pattern the result lies between 0 and 1. Midnight and a refused text
    // both give 0 here, so the 00:00:00 row cannot prove that the text was read; the strict reader
    // below can. The letters mm after an hour are read as minutes, as in formatting.
    struct Case { const char *text; const char *pattern; double value; } cases[] = {
        {"10:20:30", "hh:nn:ss", hms(10, 20, 30)},
        {"10:20:30.250", "hh:nn:ss.zzz", hms(10, 20, 30, 250)},
        {"10:20", "hh:nn", hms(10, 20, 0)},
        {"10:20:30", "hh:mm:ss", hms(10, 20, 30)},
        {" 9:05:07 ", "hh:nn:ss", hms(9, 5, 7)},
        {"1:05 PM", "h:nn am/pm", hms(13, 5, 0)},
        {"00:00:00", "hh:nn:ss", 0},
        {"23:59:59.999", "hh:nn:ss.zzz", hms(23, 59, 59, 999)},
        {"24:00:00", "hh:nn:ss", 0},
        {"10:61", "hh:nn", 0},
        {"15/01/2024", "hh:nn:ss", 0},
        {"10:20:30 x", "hh:nn:ss", 0},
        {"", "hh:nn:ss", 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(StrToDateTimeByFormat(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)),
                    c.value, Tolerance)
            << '"' << c.text << "\" by \"" << c.pattern << '"';
}

// Values that must be dates: 0 stands only where the text says day 0 or midnight; blanks and
// unreadable texts are no date; a date-time pattern also reads a date or a time alone and a
// compact date followed by a time.
TEST(DateReading, StrictReadingTellsDayZeroFromAFailure)
{
    // The strict reader reports success apart from the value. Unlike the lenient one it refuses a
    // compact text with digits left over: 20240115103000 by yyyymmdd fails here. Fractions are cut
    // after three digits and not rounded, so 00:00:00.0005 is midnight and 23:59:59.9995 stays at
    // .999 instead of reaching the next day. With a marker, 12 AM is hour 0, while 00:00 AM is
    // refused.
    struct Case { const char *text; const char *pattern; bool ok; double value; } cases[] = {
        {"00:00:00", "hh:nn:ss", true, 0},
        {"0:00", "hh:nn:ss", true, 0},
        {"30/12/1899 00:00:00", "dd/mm/yyyy hh:nn:ss", true, 0},
        {"30/12/1899", "dd/mm/yyyy", true, 0},
        {"30/12/1899", "dd/mm/yyyy hh:nn:ss", true, 0},
        {"18991230", "yyyymmdd", true, 0},
        // A date pattern reads a time after the date; day 0 at midnight is no exception.
        {"30/12/1899 00:00:00", "dd/mm/yyyy", true, 0},
        {"30/12/1899 00:00", "dd/mm/yyyy", true, 0},
        {"30/12/1899 0:00", "dd/mm/yyyy", true, 0},
        {"30/12/1899 x", "dd/mm/yyyy", false, 0},
        {"   ", "hh:nn:ss", false, 0},
        {"", "dd/mm/yyyy", false, 0},
        {"0", "dd/mm/yyyy", false, 0},
        {"00/00/0000", "dd/mm/yyyy", false, 0},
        {"x", "hh:nn:ss", false, 0},
        {"10:30:00", "dd/mm/yyyy hh:nn:ss", true, hms(10, 30, 0)},
        {"15/01/2024", "dd/mm/yyyy hh:nn:ss", true, Jan15_2024},
        {"20240115 10:30:00", "yyyymmdd hh:nn:ss", true, Jan15_2024 + hms(10, 30, 0)},
        {"20240115", "yyyymmdd hh:nn:ss", true, Jan15_2024},
        {"29/12/1899 06:00", "dd/mm/yyyy hh:nn", true, -1.25},
        {"15/01/2024 25:00", "dd/mm/yyyy hh:nn", false, 0},
        // A compact value fills its pattern exactly.
        {"20240115103000", "yyyymmdd", false, 0},
        {"20240115xyz", "yyyymmdd", false, 0},
        {"2024011599", "yyyymmdd", false, 0},
        {"2024011599 10:30:00", "yyyymmdd hh:nn:ss", false, 0},
        {"20240115103000", "yyyymmdd hh:nn:ss", false, 0},
        {"1501202410", "ddmmyyyy", false, 0},
        {"2401150", "yymmdd", false, 0},
        // Midnight in every form a time is read in.
        {"12:00:00 AM", "hh:nn:ss", true, 0},
        {"12:00 am", "dd/mm/yyyy hh:nn:ss", true, 0},
        {"00:00:00.0005", "hh:nn:ss", true, 0},
        {"00:00:00.0005", "dd/mm/yyyy hh:nn:ss", true, 0},
        {"30/12/1899 12:00:00 AM", "dd/mm/yyyy hh:nn:ss", true, 0},
        {"30/12/1899 12:00 AM", "dd/mm/yyyy", true, 0},
        {"11:59:59 PM", "dd/mm/yyyy hh:nn:ss", true, hms(23, 59, 59)},
        {"23:59:59.9995", "hh:nn:ss", true, hms(23, 59, 59, 999)},
        {"00:00 AM", "hh:nn:ss", false, 0},
    };
    for (const auto &c : cases) {
        // Preset to a value that no row expects, so a successful read has to store its result, a 0
        // included.
        TDateTime v = -99;
        EXPECT_EQ(TryReadDateTimeByFormat(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), v), c.ok)
            << '"' << c.text << "\" by \"" << c.pattern << '"';
        // For a refused text nothing is checked about what the variable holds, so callers have to
        // go by the returned flag.
        if (c.ok) {
            EXPECT_NEAR(v, c.value, Tolerance) << '"' << c.text << "\" by \"" << c.pattern << '"';
        }
    }
}

// A one- or two-digit year lies in the hundred years that begin 50 years before this year, in
// every pattern that reads one.
TEST(DateReading, TwoDigitYearPivot)
{
    // Taken from the clock so that the expectations move with the year. In 2024 the window would
    // run from 1974 to 2073.
    const int current = QDate::currentDate().year();
    const int first = current - 50;  // the earliest year a two-digit year can mean
    const int last = current + 49;   // the latest
    // The leading zero matters: in 2055 the first year is 2005, and a bare "5" would make the
    // compact text one character too short for ddmmyy.
    const QString firstYY = QString::number(first % 100).rightJustified(2, u'0');
    const QString lastYY = QString::number(last % 100).rightJustified(2, u'0');

    const QString dm = QStringLiteral("15/01/");
    // The two ends of the window are 99 years apart, so a pivot that is off by one year in either
    // direction gives a wrong century for one of them.
    struct Case { QString text; const char *pattern; int year; } cases[] = {
        {"1501" + firstYY, "ddmmyy", first}, {"1501" + lastYY, "ddmmyy", last},
        {firstYY + "0115", "yymmdd", first}, {lastYY + "0115", "yymmdd", last},
        {dm + firstYY, "dd/mm/yy", first},   {dm + lastYY, "dd/mm/yy", last},
    };
    for (const auto &c : cases)
        EXPECT_EQ(yearOf(StrToDateTimeByFormat(c.text, QString::fromLatin1(c.pattern))), c.year)
            << c.text.toStdString() << " by " << c.pattern;

    // The window is a setting: 0 keeps the current century.
    TFormatSettings fs;
    // With a window of 0 the two digits are put into the running century. In 2060 the last year of
    // the default window is 2109; its digits 09 then mean 2009.
    fs.TwoDigitYearCenturyWindow = 0;
    EXPECT_EQ(yearOf(StrToDateTimeByFormat(dm + lastYY, QStringLiteral("dd/mm/yy"), fs)),
              current / 100 * 100 + last % 100);
}

// A pattern without a year leaves the date order of the settings passed in; two numbers are a
// date of the current year.
TEST(DateReading, SettingsSeedEachCall)
{
    const int year = QDate::currentDate().year();
    TFormatSettings dayFirst;
    dayFirst.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    TFormatSettings monthFirst;
    monthFirst.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    // The pattern nn/ss names no day, month or year, so ShortDateFormat decides the order: 05/01
    // is 5 January with day first and 1 May with month first.
    EXPECT_EQ(StrToDateTimeByFormat(QStringLiteral("05/01"), QStringLiteral("nn/ss"), dayFirst),
              EncodeDate(year, 1, 5));
    EXPECT_EQ(StrToDateTimeByFormat(QStringLiteral("05/01"), QStringLiteral("nn/ss"), monthFirst),
              EncodeDate(year, 5, 1));
    // A pattern that has its own date order wins over the settings: month-first settings still
    // read 05/01 as 5 January.
    EXPECT_EQ(StrToDateTimeByFormat(QStringLiteral("05/01"), QStringLiteral("dd/mm/yyyy"), monthFirst),
              EncodeDate(year, 1, 5));

    TFormatSettings german;
    // The pattern still says am/pm, but the marker looked for in the text is the one from the
    // settings, including its full stop. 1:05 nachm. is 13:05.
    german.TimeAMString = QStringLiteral("vorm.");
    german.TimePMString = QStringLiteral("nachm.");
    EXPECT_NEAR(StrToDateTimeByFormat(QStringLiteral("1:05 nachm."), QStringLiteral("h:nn am/pm"), german),
                hms(13, 5, 0), Tolerance);

    // Reading never changes the process-wide settings.
    const TFormatSettings before = FormatSettingsDefaults();
    // The result is not used. This pattern has another date separator and a T before the time, so
    // a reader that stored its pattern in the shared defaults would change the fields compared
    // below.
    StrToDateTimeByFormat(QStringLiteral("2024-01-15T10:20"), QStringLiteral("yyyy-mm-ddThh:nn"));
    const TFormatSettings after = FormatSettingsDefaults();
    EXPECT_EQ(after.DateSeparator, before.DateSeparator);
    EXPECT_EQ(after.ShortDateFormat, before.ShortDateFormat);
    EXPECT_EQ(after.LongTimeFormat, before.LongTimeFormat);
}

TEST(DateReading, NormalizeAndChoosePattern)
{
    // The text is read and written again with the same pattern, which fills in missing zeros.
    // Reading is the lenient kind, so a text that is no date comes back as day 0, 30/12/1899, and
    // not as an empty text.
    EXPECT_EQ(NormalizeDateText(QStringLiteral("2024-1-5"), QStringLiteral("yyyy-mm-dd")),
              QStringLiteral("2024-01-05"));
    EXPECT_EQ(NormalizeDateText(QStringLiteral("no date"), QStringLiteral("dd/mm/yyyy")),
              QStringLiteral("30/12/1899"));
    EXPECT_EQ(NormalizeDateText(QStringLiteral("9:5:7"), QStringLiteral("hh:nn:ss")),
              QStringLiteral("09:05:07"));
    // Valid in both orders, so the result shows which pattern was used: the last argument selects
    // the first pattern when false and the second when true.
    const QString text = QStringLiteral("05/01/2024");
    EXPECT_EQ(ParseDateTimeText(text, QStringLiteral("dd/mm/yyyy"), QStringLiteral("mm/dd/yyyy"), false),
              Jan5_2024);
    EXPECT_EQ(ParseDateTimeText(text, QStringLiteral("dd/mm/yyyy"), QStringLiteral("mm/dd/yyyy"), true),
              EncodeDate(2024, 5, 1));
}

TEST(DateMonths, DaysInMonthAndMonthNames)
{
    // The time of day does not matter, as 29 February 2024 at 18:00 shows. Values before the
    // calendar give 0, and so does its very first day; the day after it gives 31.
    struct Case { double value; int days; } cases[] = {
        {EncodeDate(2024, 2, 1), 29}, {EncodeDate(2024, 2, 29) + 0.75, 29}, {EncodeDate(2023, 2, 14), 28},
        {EncodeDate(1900, 2, 1), 28}, {EncodeDate(2000, 2, 1), 29},        {EncodeDate(2024, 4, 30), 30},
        {Dec31_9999, 31},             {Jan1_0001, 0},                      {Jan1_0001 + 1, 31},
        {Jan1_0001 - 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DaysInMonthOf(c.value), c.days) << c.value;

    // Matches the full English name or its first three letters, in capitals and without trimming.
    // Anything else, SEPT included, gives 0, which is no month number.
    struct Name { const char *text; int number; } names[] = {
        {"JAN", 1}, {"JANUARY", 1}, {"MAY", 5}, {"SEP", 9}, {"SEPTEMBER", 9}, {"DECEMBER", 12},
        {"May", 0}, {"SEPT", 0},    {"", 0},    {" JAN", 0},
    };
    for (const auto &n : names)
        EXPECT_EQ(MonthNameToNumber(QString::fromUtf8(n.text)), n.number) << n.text;
}

TEST(DateParts, ComposeFromParts)
{
    const QString pattern = QStringLiteral("dd/mm/yyyy");
    // The columns are day, month, year, the lowest and highest year, and the expected text. A part
    // that is out of range or not a number gives an empty text, and so does a year bound that is
    // not a number. Year 0 is refused even where the bounds allow it, because the calendar starts
    // at year 1.
    struct Case { const char *d, *m, *y, *lo, *hi, *text; } cases[] = {
        {"5", "JAN", "2024", "1900", "2100", "05/01/2024"},
        {"5", "jan", "2024", "1900", "2100", "05/01/2024"},   // month names in any case
        {"5", "January", "2024", "1900", "2100", "05/01/2024"},
        {"31", "12", "2020", "1900", "2100", "31/12/2020"},
        {"5", "1", "1899", "1900", "2100", ""},
        {"5", "1", "2101", "1900", "2100", ""},
        {"0", "1", "2024", "1900", "2100", ""},
        {"32", "1", "2024", "1900", "2100", ""},
        {"5", "13", "2024", "1900", "2100", ""},
        {"x", "1", "2024", "1900", "2100", ""},
        {"5", "1", "2024", "abc", "2100", ""},
        {"5", "1", "0", "0", "2100", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateFromParts(QString::fromUtf8(c.d), QString::fromUtf8(c.m), QString::fromUtf8(c.y),
                                      QString::fromUtf8(c.lo), QString::fromUtf8(c.hi), pattern),
                  QString::fromUtf8(c.text))
            << c.d << " " << c.m << " " << c.y;
    // Day, month and year are each in range here, but April has no 31st. This case throws instead
    // of returning an empty text, so a caller has to handle both outcomes.
    EXPECT_THROW(FormatDateFromParts(QStringLiteral("31"), QStringLiteral("04"), QStringLiteral("2021"),
                                     QStringLiteral("1900"), QStringLiteral("2100"), pattern),
                 EConvertError);
}

TEST(DateParts, CheckCodes)
{
    const QString pattern = QStringLiteral("dd/mm/yyyy");
    // The first digit sums up the whole date and the other three stand for day, month and year: 0
    // is blank, 1 accepted, 2 refused. A day of 5 with no month or year gives 2100. 9999 replaces
    // the code when the parts pass one by one but make no date, as 31 April does, or when a year
    // is given and a bound is not a number.
    struct Case { const char *d, *m, *y, *lo, *hi, *code, *codeEx; } cases[] = {
        {"", "", "", "1900", "2100", "0000", "0000"},
        {" ", "\t", "", "1900", "2100", "0000", "0000"},
        {"31", "DEC", "2020", "1900", "2100", "1111", "1111"},
        {"31", "dec", "2020", "1900", "2100", "1111", "1111"},
        {"32", "13", "1800", "1900", "2100", "2222", "2222"},
        {"31", "04", "2021", "1900", "2100", "9999", "9999"},
        {"5", "", "", "1900", "2100", "2100", "2100"},
        {"", "3", "2024", "1900", "2100", "2011", "2011"},
        {"UK", "NS", "", "1900", "2100", "2220", "2430"},
        {"u n", "not", "unkn", "1900", "2100", "2222", "2434"},
        {"N", "0", "x", "1900", "2100", "2222", "2322"},
        {"-", "-", "-", "1900", "2100", "2222", "0000"},
        {"-", "-", "", "1900", "2100", "2220", "2220"},
        {"5", "1", "2024", "abc", "2100", "9999", "9999"}, // a year bound that is no number
        {"5", "1", "", "abc", "2100", "2110", "2110"},     // ... is not needed without a year
    };
    for (const auto &c : cases) {
        const QString d = QString::fromUtf8(c.d), m = QString::fromUtf8(c.m), y = QString::fromUtf8(c.y);
        const QString lo = QString::fromUtf8(c.lo), hi = QString::fromUtf8(c.hi);
        EXPECT_EQ(DatePartsCheckCode(d, m, y, lo, hi, pattern), QString::fromUtf8(c.code))
            << c.d << "|" << c.m << "|" << c.y;
        // The second function splits up some refused parts: N, NS and "not" give 3, while UK, "u
        // n" and "unkn" give 4, so UK, NS and a blank year are 2430 instead of 2220. Three hyphens
        // count as a blank date, 0000; two hyphens with an empty year do not.
        EXPECT_EQ(DatePartsCheckCodeEx(d, m, y, lo, hi, pattern), QString::fromUtf8(c.codeEx))
            << c.d << "|" << c.m << "|" << c.y;
    }
}

// Engine threads read dates at the same time, each with its own settings and patterns, while
// the configuration may replace the process-wide defaults. Every result must be the one the
// call's own settings give.
TEST(DateReadingThreads, ParallelReadersWithOwnSettings)
{
    // One read with its expected value. When useDefaults is set, the settings member is ignored
    // and the call goes through the shared defaults.
    struct Job {
        TFormatSettings settings;
        bool useDefaults;
        QString text;
        QString pattern;
        double expected;
    };
    TFormatSettings dayFirst;
    dayFirst.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    TFormatSettings monthFirst;
    monthFirst.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    TFormatSettings noWindow;
    noWindow.TwoDigitYearCenturyWindow = 0;
    TFormatSettings german;
    german.TimePMString = QStringLiteral("nachm.");
    const int year = QDate::currentDate().year();

    // Next year's two digits, to be read with the window switched off: in 2024 the text ends in 25
    // and means 2025. The expected value below is built from the running century in the same way.
    const QString nextYY = QString::number((year + 1) % 100).rightJustified(2, u'0');
    // The first two jobs share text and pattern and differ just in their settings, so settings
    // leaking from one thread to another would turn 5 January into 1 May or back.
    const std::vector<Job> jobs = {
        {dayFirst, false, "05/01", "nn/ss", EncodeDate(year, 1, 5)},
        {monthFirst, false, "05/01", "nn/ss", EncodeDate(year, 5, 1)},
        {dayFirst, false, "15/01/2024 10:20:30", "dd/mm/yyyy hh:nn:ss", Jan15_2024 + hms(10, 20, 30)},
        {monthFirst, false, "2024-01-15T10:20:30.250", "yyyy-mm-ddThh:nn:ss.zzz",
         Jan15_2024 + hms(10, 20, 30, 250)},
        {noWindow, false, "15/01/" + nextYY, "dd/mm/yy",
         EncodeDate(year / 100 * 100 + (year + 1) % 100, 1, 15)},
        {german, false, "1:05 nachm.", "h:nn am/pm", hms(13, 5, 0)},
        {{}, true, "10:20:30.250", "hh:nn:ss.zzz", hms(10, 20, 30, 250)},
        {{}, true, "240115", "yymmdd", Jan15_2024},
        {{}, true, "15.01.2024", "dd.mm.yyyy", 0},
    };

    // Used for the single run and by the threads alike, so a difference between the two can only
    // come from running in parallel.
    const auto read = [](const Job &job) {
        return job.useDefaults ? StrToDateTimeByFormat(job.text, job.pattern)
                               : StrToDateTimeByFormat(job.text, job.pattern, job.settings);
    };
    // Each job alone first.
    for (const Job &job : jobs)
        EXPECT_NEAR(read(job), job.expected, Tolerance)
            << job.text.toStdString() << " by " << job.pattern.toStdString();

    constexpr int Rounds = 2000;
    // The threads count their mismatches here, and one check after the joins reports them; a
    // failure message per read could run to 18000.
    std::atomic<int> wrong{0};
    std::atomic<bool> readersDone{false};
    std::vector<std::thread> threads;
    for (const Job &job : jobs) {
        // The job is captured by reference. That holds because the vector is const and outlives
        // the threads, which are joined before the test returns.
        threads.emplace_back([&job, &wrong, &read] {
            for (int i = 0; i < Rounds; ++i) {
                if (std::fabs(read(job) - job.expected) > Tolerance)
                    ++wrong;
            }
        });
    }
    // The configuration object replacing the defaults meanwhile (with equal values).
    std::thread configuration([&readersDone] {
        // Read once and written back again and again. The values stay the same, so the jobs that
        // use the defaults keep one right answer while the shared settings are being replaced
        // under them.
        const TFormatSettings defaults = FormatSettingsDefaults();
        while (!readersDone)
            SetFormatSettingsDefaults(defaults);
    });
    for (std::thread &t : threads)
        t.join();
    // Set after the readers are joined, so the replacing goes on for as long as they read, and
    // before the next join, which would otherwise wait forever for a loop that does not end.
    readersDone = true;
    configuration.join();
    EXPECT_EQ(wrong.load(), 0);
}
