/*
 * Checks the log writers by writing into temporary folders and comparing the resulting bytes. The
 * free functions take the lines by reference: a successful write empties the list, and a failed
 * one throws and leaves it as it was. The service log is an object that carries its folder
 * settings and its unwritten lines from one call to the next, so the order of its calls matters.
 */
#include "common/ucDailyLog.h"

#include "TestSupport.h"
#include "platform/vxError.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vx;

namespace {

QStringList threeLines() { return {"first", "second", "third"}; }

TEST(DailyLog, FileNamesCarryTheDayWithoutLeadingZeros)
{
    // Day and month are unpadded while the year is filled to four digits: 9 January 987 gives
    // 9_1_0987.
    struct Case {
        QDate date;
        const char *expected;
    } cases[] = {
        {QDate(2024, 3, 1), "/logs/SRV1_VerantixSvr_1_3_2024.log"},
        {QDate(2024, 12, 31), "/logs/SRV1_VerantixSvr_31_12_2024.log"},
        {QDate(987, 1, 9), "/logs/SRV1_VerantixSvr_9_1_0987.log"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DailyLogFileName("SRV1", "/logs", "VerantixSvr", c.date), c.expected);
    // A name is used as it is, "%" included; a character outside the 8-bit code page becomes "?";
    // a folder stored in the Windows form is converted.
    EXPECT_EQ(DailyLogFileName("a%1b", "/logs", "%2", QDate(2024, 3, 1)), "/logs/a%1b_%2_1_3_2024.log");
    EXPECT_EQ(LogFileName(QString::fromUtf8("JobID_7χ"), "/logs"), "/logs/JobID_7?.log");
    EXPECT_EQ(LogFileName("JobID_7", "\\\\srv\\logs"), "//srv/logs/JobID_7.log");
}

TEST(DailyLog, AppendsAndEmptiesTheList)
{
    vxtest::TempDir dir;
    QStringList lines = threeLines();
    EXPECT_TRUE(WriteDailyLogFile("SRV1", dir.path(), "VerantixSvr", lines));
    EXPECT_TRUE(lines.isEmpty());
    // The first write emptied the list, so it is filled again; otherwise the second call would
    // have nothing to append.
    lines = threeLines();
    EXPECT_TRUE(WriteDailyLogFile("SRV1", dir.path(), "VerantixSvr", lines));

    const QString name = DailyLogFileName("SRV1", dir.path(), "VerantixSvr", QDate::currentDate());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The last line also ends in CR LF, which lets the next write begin on a line of its own.
    EXPECT_EQ(f.readAll(), QByteArray("first\r\nsecond\r\nthird\r\nfirst\r\nsecond\r\nthird\r\n"));

    lines = threeLines();
    EXPECT_TRUE(WriteLogFile("JobID_12", "SRV1", dir.path(), "VerantixSvr", lines));
    EXPECT_EQ(dir.read("JobID_12.log"), QByteArray("first\r\nsecond\r\nthird\r\n"));
}

TEST(DailyLog, EmptyListCreatesNoFile)
{
    vxtest::TempDir dir;
    QStringList none;
    // With the byte order mark switched on, an empty list still succeeds without leaving a file
    // that holds just the mark.
    EXPECT_TRUE(WriteLogFile("JobID_1", "SRV1", dir.path(), "X", none, TLogEncoding{true, true}));
    EXPECT_FALSE(QFile::exists(dir.file("JobID_1.log")));
}

// Each writer decides its own encoding: one caller's UTF-8 setting does not change another's.
TEST(DailyLog, EncodingBelongsToTheWriter)
{
    vxtest::TempDir dir;
    const QString line = QString::fromUtf8("Café χ");
    struct Case {
        const char *file;
        TLogEncoding enc;
        QByteArray expected; // after two writes of the same line
    } cases[] = {
        {"ansi", {false, false}, QByteArray("Caf\xE9 ?\r\nCaf\xE9 ?\r\n")},
        {"utf8", {true, false}, QByteArray("Caf\xC3\xA9 \xCF\x87\r\nCaf\xC3\xA9 \xCF\x87\r\n")},
        {"utf8bom", {true, true}, QByteArray("\xEF\xBB\xBF" "Caf\xC3\xA9 \xCF\x87\r\nCaf\xC3\xA9 \xCF\x87\r\n")},
    };
    for (const Case &c : cases) {
        // The second pass shows that the mark is put at the start of a new file and not before
        // each write.
        for (int i = 0; i < 2; ++i) {
            // Built inside the loop because a write empties the list it is given.
            QStringList lines{line};
            WriteLogFile(c.file, "", dir.path(), "", lines, c.enc);
        }
        EXPECT_EQ(dir.read(QString::fromLatin1(c.file) + ".log"), c.expected) << c.file;
    }
    // An existing file gains no mark.
    dir.write("old.log", "x\r\n");
    QStringList lines{"y"};
    WriteLogFile("old", "", dir.path(), "", lines, TLogEncoding{true, true});
    EXPECT_EQ(dir.read("old.log"), QByteArray("x\r\ny\r\n"));
}

TEST(DailyLog, FailedWriteKeepsTheLines)
{
    vxtest::TempDir dir;
    QStringList lines = threeLines();
    EXPECT_THROW(WriteDailyLogFile("SRV1", dir.file("no-such-folder"), "X", lines), EInOutError);
    EXPECT_EQ(lines, threeLines());
    // The writer does not create a missing folder.
    EXPECT_FALSE(QFile::exists(dir.file("no-such-folder")));
}

// A service's log keeps the lines a failed write could not place and writes them, in order,
// with the next line; without a folder it keeps nothing.
TEST(ServiceTextLog, PendingLinesWaitForTheFolder)
{
    vxtest::TempDir dir;
    const QString folder = dir.file("later");
    const QString file = DailyLogFileName("SRV1", folder, "VerantixSvr", QDate::currentDate());
    TServiceTextLog log;
    log.Configure("SRV1", QString(), "VerantixSvr");
    // Dropped for good: the file read at the end starts with ": a".
    log.Add(": dropped", 0);
    log.Configure("SRV1", folder, "VerantixSvr");
    log.Add(": a", 0);
    log.Add(": b", 1.5);
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder now exists, so this call writes the two waiting lines before its own.
    log.Add(": c", 2);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The stamps come from the second argument of Add, in days since 30/12/1899: 1.5 is 31/12/1899
    // at noon. The file name uses today's date instead.
    EXPECT_EQ(f.readAll(), QByteArray("30/12/1899 00:00:00: a\r\n31/12/1899 12:00:00: b\r\n01/01/1900 00:00:00: c\r\n"));
}

} // namespace
