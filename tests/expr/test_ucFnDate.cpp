/*
 * Feeds date rules to the expression engine as text and compares the text that comes back. The
 * tables pair a rule with its expected result or its error code, while cases that need a computed
 * day number or an engine flag call the engine directly. Dates travel as text in a given format or
 * as day numbers in which 0 is 30/12/1899. Most of the cases sit on a boundary: month ends, leap
 * days, midnight and day 0.
 */
#include "FnTestEngine.h"
#include "common/ucDateRoutines.h"

using vxtest::FnTest;

namespace {

// The engine's formats are dd/mm/yyyy and hh:nn:ss.
class DateFunctions : public FnTest {};

TEST_F(DateFunctions, Parts)
{
    // Weekdays run from 1 for Monday to 7 for Sunday, so 31/12/2024, a Tuesday, gives 2. Text that
    // is no date is read as day 0, which is why its year is 1899 and its weekday 6, a Saturday.
    expectResults({
        {"month(\"31/12/2024 10:20:30\")", "12"}, {"weekday(\"31/12/2024 10:20:30\")", "2"},
        {"sec(\"31/12/2024 10:20:30\")", "30"}, {"minute(\"31/12/2024 10:20:30\")", "20"},
        {"hour(\"31/12/2024 10:20:30\")", "10"}, {"day(\"31/12/2024 10:20:30\")", "31"},
        {"year(\"31/12/2024 10:20:30\")", "2024"},
        {"weekday(\"05/01/2025 00:00:00\")", "7"},  // a Sunday
        {"weekday(\"not a date\")", "6"}, {"year(\"not a date\")", "1899"},
        {"weekday(\"29/12/1899 00:00:00\")", "5"},  // before day 0
    });
    // The day number is cut to an int so that it can be put into the rule as a plain whole number;
    // lastday( takes that number, not date text.
    const int feb2024 = int(vx::EncodeDate(2024, 2, 10));
    const int feb2023 = int(vx::EncodeDate(2023, 2, 28));
    const int dec2024 = int(vx::EncodeDate(2024, 12, 1));
    EXPECT_EQ(run(QStringLiteral("lastday(%1)").arg(feb2024)), QStringLiteral("29"));
    EXPECT_EQ(run(QStringLiteral("lastday(%1)").arg(feb2023)), QStringLiteral("28"));
    EXPECT_EQ(run(QStringLiteral("lastday(%1)").arg(dec2024)), QStringLiteral("31"));
    EXPECT_EQ(run("lastday(-693594)"), QStringLiteral("0"));  // 1 January of the year 1
}

TEST_F(DateFunctions, Arithmetic)
{
    // Results carry a time even when the input format has none. Adding months or years keeps the
    // day where it can and otherwise falls back to the last day of the target month: 31/03/2024
    // less 13 months lands in February 2023 and becomes the 28th. Smaller units carry over through
    // day, month and year.
    expectResults({
        {"addday(\"31/01/2024\", \"dd/mm/yyyy\", 1)", "01/02/2024 00:00:00"},
        {"addday(\"01/03/2024\", \"dd/mm/yyyy\", (-1))", "29/02/2024 00:00:00"},
        {"addmonth(\"31/01/2024\", \"dd/mm/yyyy\", 1)", "29/02/2024 00:00:00"},
        {"addmonth(\"31/01/2023\", \"dd/mm/yyyy\", 1)", "28/02/2023 00:00:00"},
        {"addmonth(\"31/03/2024\", \"dd/mm/yyyy\", (-13))", "28/02/2023 00:00:00"},
        {"addmonth(\"15/11/2024 10:30:00\", \"dd/mm/yyyy hh:nn:ss\", 3)", "15/02/2025 10:30:00"},
        {"addyear(\"29/02/2024\", \"dd/mm/yyyy\", 1)", "28/02/2025 00:00:00"},
        {"addyear(\"29/02/2024\", \"dd/mm/yyyy\", 4)", "29/02/2028 00:00:00"},
        {"addhour(\"31/12/2024 23:00:00\", \"dd/mm/yyyy hh:nn:ss\", 2)", "01/01/2025 01:00:00"},
        {"addminute(\"31/12/2024 23:59:00\", \"dd/mm/yyyy hh:nn:ss\", 1)", "01/01/2025 00:00:00"},
        {"addsecond(\"28/02/2023 23:59:59\", \"dd/mm/yyyy hh:nn:ss\", 1)", "01/03/2023 00:00:00"},
        {"strtodatetime(\"20240229\", \"yyyymmdd\")", "29/02/2024 00:00:00"},
    });
    // A count that is not a number gives 1000, while a count left out gives 1031.
    expectErrors({{"addday(\"31/01/2024\", \"dd/mm/yyyy\", \"x\")", 1000},
                  {"addday(\"31/01/2024\", \"dd/mm/yyyy\")", 1031}});
    // The flag is state that a call leaves on the engine, so a date rule has to run just before it
    // is read.
    run("addday(\"31/01/2024\", \"dd/mm/yyyy\", 1)");
    EXPECT_TRUE(engine.isFunctionResultDateTime);
}

// Before 30/12/1899 a value's time of day still runs forward: adding time, crossing day 0
// either way, and the Julian dates of those times.
TEST_F(DateFunctions, TimesBeforeDayZeroRunForward)
{
    // The quotes are part of the text, so that %1 becomes a complete string literal inside the
    // rule.
    const char *f = "\"dd/mm/yyyy hh:nn:ss\"";
    // Julian dates make the direction visible. Midnight of day 0 is 2415018.5, so 06:00 on the day
    // before is 2415018.5 - 1 + 0.25 = 2415017.75, and 18:00 that day is the larger 2415018.25.
    const QString cases[][2] = {
        {"addhour(\"29/12/1899 06:00:00\", %1, 1)", "29/12/1899 07:00:00"},
        {"addhour(\"29/12/1899 23:30:00\", %1, 1)", "30/12/1899 00:30:00"},
        {"addhour(\"30/12/1899 00:30:00\", %1, (-1))", "29/12/1899 23:30:00"},
        {"addminute(\"30/12/1899 00:30:00\", %1, \"-60\")", "29/12/1899 23:30:00"},
        {"addminute(\"01/01/1800 12:00:00\", %1, 90)", "01/01/1800 13:30:00"},
        {"addsecond(\"28/12/1899 00:00:10\", %1, (-20))", "27/12/1899 23:59:50"},
        {"addday(\"30/12/1899 06:00:00\", %1, (-1))", "29/12/1899 06:00:00"},
        {"addday(\"29/12/1899 18:00:00\", %1, 1)", "30/12/1899 18:00:00"},
        {"datetimetojuliandate(\"29/12/1899 06:00:00\", %1)", "2415017.75"},
        {"datetimetojuliandate(\"29/12/1899 18:00:00\", %1)", "2415018.25"},
        {"juliandatetodatetime(2415017.75, %1)", "29/12/1899 06:00:00"},
        {"juliandatetodatetime(2415018.25, %1)", "29/12/1899 18:00:00"},
        {"juliandatetodatetime(2415018.75, %1)", "30/12/1899 06:00:00"},
    };
    for (const auto &c : cases) {
        const QString rule = c[0].arg(QLatin1String(f));
        EXPECT_EQ(run(rule), c[1]) << rule.toStdString();
    }
}

TEST_F(DateFunctions, ConversionsAndValidation)
{
    // The last two arguments of getdate( are the lowest and highest year, so 2200 fails against
    // 2100 and gives an empty text, as an impossible day does. Julian days begin at noon: noon on
    // 01/01/2000 is the whole number 2451545, and midnights end in .5.
    expectResults({
        {"isdatetime(\"31/02/2024\", \"dd/mm/yyyy\")", "0"}, {"isdatetime(\"29/02/2024\", \"dd/mm/yyyy\")", "1"},
        {"isdatetime(\"29/02/2023\", \"dd/mm/yyyy\")", "0"},
        {"formatdatetime(\"31/12/2024 10:20:30\", \"yyyy-mm-dd\")", "2024-12-31"},
        {"formatdatetime(\"rubbish\", \"yyyy-mm-dd\")", "1899-12-30"},
        {"datetimetostr(45658.5, \"dd/mm/yyyy hh:nn\")", "01/01/2025 12:00"},
        {"getdate(29, 2, 2023, 1900, 2100)", ""}, {"getdate(1, \"JAN\", 2024, 1900, 2100)", "01/01/2024"},
        {"getdate(29, 2, 2024, 1900, 2100)", "29/02/2024"}, {"getdate(1, 1, 2200, 1900, 2100)", ""},
        {"getdateflag(1, 1, 2024, 1900, 2100)", "1111"},
        {"datetimetojuliandate(\"01/01/2000 12:00:00\", \"dd/mm/yyyy hh:nn:ss\")", "2451545"},
        {"datetimetojuliandate(\"30/12/1899\", \"dd/mm/yyyy\")", "2415018.5"},
        {"juliandatetodatetime(2451545, \"dd/mm/yyyy hh:nn:ss\")", "01/01/2000 12:00:00"},
        {"juliandatetodatetime(2460310.5, \"dd/mm/yyyy\")", "01/01/2024"},
    });
    // A caught failure gives the empty text and leaves the call in the error state.
    EXPECT_EQ(run("\"later\" | datetimetostr(\"x\", \"dd/mm/yyyy\")"), QString());
    EXPECT_TRUE(engine.ErrorState());
    // Here the bad number is expected to surface as error 1046, unlike the caught failure above.
    expectErrors({{"juliandatetodatetime(\"abc\", \"dd/mm/yyyy\")", 1046}});
}

} // namespace
