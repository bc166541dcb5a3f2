/*
 * Checks the shared helpers for text replacement, type and priority names, and the paths of files
 * beside the program. Tables of cases fix the exact results, including the fallbacks for names
 * that are not known.
 */
#include "common/ucAppConstants.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx;

TEST(AppConstants, ReplaceAllOccurrences)
{
    struct Case { QString src, pat, rep; bool cs; QString expected; } cases[] = {
        {"aXbxc", "x", "-", false, "a-b-c"},
        {"aXbxc", "x", "-", true, "aXb-c"},
        {"aaaa", "aa", "b", true, "bb"},          // left to right, no overlaps
        {"abc", "", "-", true, "abc"},            // empty pattern changes nothing
        {QString::fromUtf8("ÄäX"), QString::fromUtf8("ä"), "-", false, QString::fromUtf8("Ä-X")}, // only A-Z fold
        {"AbAB", "ab", "xy", false, "xyxy"},
    };
    // With cs false, letter case is ignored when searching, but the text outside the matches keeps
    // its case.
    for (const auto &c : cases)
        EXPECT_EQ(ReplaceAllOccurrences(c.src, c.pat, c.rep, c.cs), c.expected) << c.src.toStdString();
}

TEST(AppConstants, TypeNamesAndPriorities)
{
    // Type names match in either letter case, and "varchar", which is no name of its own here,
    // gives the string types.
    struct Case { const char *name; TQVFieldType qv; TFieldType data; } cases[] = {
        {"STRING", ftQVString, ftWideString}, {"INTEGER", ftQVInt, ftInteger},
        {"NUMBER", ftQVNumber, ftExtended},   {"DATE_TIME", ftQVDateTime, ftDateTime},
        {"TIME", ftQVTime, ftTime},           {"LONG", ftQVClob, ftOraClob},
        {"BYTES", ftQVBytes, ftBytes},        {"string", ftQVString, ftWideString},
        {"varchar", ftQVString, ftWideString},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StrToQVFieldType(c.name), c.qv) << c.name;
        EXPECT_EQ(StrToFieldType(c.name), c.data) << c.name;
    }
    EXPECT_EQ(ThreadPriorityFromName("High"), tpHigher);
    EXPECT_EQ(ThreadPriorityFromName("Time-Critical"), tpTimeCritical);
    // Priority names, unlike type names, are case-sensitive: "high" falls back to normal.
    EXPECT_EQ(ThreadPriorityFromName("high"), tpNormal);
    // Pins the numeric values, which shift if an enumerator is inserted before these.
    EXPECT_EQ(int(ftQVUnknown), 29);
    EXPECT_EQ(int(myPt_Google_BigQuery), 18);
    EXPECT_EQ(GetAppTitle(true), "Verantix");
}

TEST(AppConstants, FilesBesideTheProgram)
{
    // The folder comes without a trailing slash, so callers add their own.
    const QString folder = GetAppFolder();
    EXPECT_FALSE(folder.endsWith('/'));
    EXPECT_EQ(GetInitialConfigFileName(), folder + "/ZRInitailConfigFile.cfg");
    EXPECT_EQ(GetDBConnectIniFileName(), folder + "/DBConnect.ini");
    EXPECT_EQ(GetOracleDupRecFixFileName(), folder + "/OracleDupRecFix.cfg");
}
