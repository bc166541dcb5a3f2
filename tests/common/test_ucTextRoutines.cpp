/*
 * Pins down the exact results of the shared text helpers: padding, trimming, splitting, case
 * changes, filters, name=value lists, placeholder formatting, paths, ANSI copies and scrambled
 * texts. Most tests walk a table of inputs and expected outputs and print the input when a row
 * fails. The tests are independent of each other, and the two that alter wider state contain it:
 * one puts the default locale back, the other changes processor affinity only on a thread of its
 * own.
 */
#include "common/ucTextRoutines.h"

#include "common/ucScrambler.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"
#include "platform/vxPaths.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

using namespace vx;

namespace {

// One routine applied to one text.
struct TextCase {
    // A plain function pointer, so only routines that take one text and return one text fit in
    // such a table.
    QString (*fn)(const QString &);
    QString in, out;
};

// N is deduced from the array, so a table can grow without a count to maintain.
template <size_t N>
void expectCases(const TextCase (&cases)[N])
{
    for (const TextCase &c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.in.toStdString();
}

} // namespace

TEST(TextRoutines, Padding)
{
    EXPECT_EQ(PadRightWith("ab", u'*', 5), "ab***");
    EXPECT_EQ(PadRightWith("abcdef", u'*', 5), "abcdef");
    EXPECT_EQ(PadLeftWith("7", u'0', 3), "007");
    // Text longer than the width comes back whole here, as it does from the two calls with "With"
    // in their names.
    EXPECT_EQ(PadLeftTo("12345", u'0', 3), "12345");
    EXPECT_EQ(PadLeftTo("45", u'0', 5), "00045");
    // PadRightTo gives exactly the width asked for: it cuts "12345" to "123", fills "ab" up to
    // four, and returns nothing for width 0.
    EXPECT_EQ(PadRightTo("12345", ' ', 3), "123");
    EXPECT_EQ(PadRightTo("ab", '.', 4), "ab..");
    EXPECT_EQ(PadRightTo("ab", '.', 0), "");
}

TEST(TextRoutines, TrimmingTouchesBlanksOnlyButBlankTestsStripControls)
{
    const QString controls = "\t\r\n";
    EXPECT_EQ(UTrim(controls), controls);
    EXPECT_TRUE(IsBlank(controls + " "));
    EXPECT_TRUE(IsBlank(""));
    // Character 0 and character 1 count as blank too, although UTrim would leave such controls in
    // place.
    EXPECT_TRUE(IsBlank(QString(QChar(0)) + "\x01"));
    EXPECT_TRUE(IsNotBlank("\t x\n"));
    // Trimming stops at the first character that is not a space, so the tabs stay, and so does the
    // space between a and b.
    EXPECT_EQ(UTrim("  \ta b\t  "), "\ta b\t");
    EXPECT_EQ(UTrimLeft("  a  "), "a  ");
    EXPECT_EQ(UTrimRight("  a  "), "  a");
    EXPECT_EQ(WTrim("   "), "");
}

TEST(TextRoutines, SplitText)
{
    // A separator closes a piece, so "a;" gives one piece, ";" gives one empty piece and an empty
    // text gives none. Quotes do not protect a separator: "b;c" in quotes is still split in two.
    struct Case {
        QString text;
        QStringList pieces;
    } cases[] = {
        {"a;;b", {"a", "", "b"}},
        {"a;", {"a"}},
        {";", {""}},
        {"", {}},
        {" a ; \"b;c\"", {" a ", " \"b", "c\""}},
    };
    // The old entry shows that SplitText replaces the list's content; the same list is then reused
    // for each row.
    QStringList list{"stale"};
    for (const Case &c : cases) {
        SplitText(c.text, u';', list);
        EXPECT_EQ(list, c.pieces) << c.text.toStdString();
    }
}

TEST(TextRoutines, CaseChanges)
{
    // A letter is raised when the character before it is no ASCII letter, which is why the N after
    // the apostrophe is a capital; the other letters are lowered.
    EXPECT_EQ(ProperCaseText("mcDONALD o'neil"), "Mcdonald O'Neil");
    // The É is no ASCII letter, so the C after it stays upper case.
    EXPECT_EQ(ProperCaseText(QString::fromUtf8("ÉCOLE")), QString::fromUtf8("ÉCole"));
    // The digit 1 is no letter either, so the s after it is raised just like the l after É.
    EXPECT_EQ(ProperCaseText(QString::fromUtf8("élan 1st")), QString::fromUtf8("ÉLan 1St"));
    EXPECT_EQ(ProperCaseText(""), "");
    EXPECT_EQ(CapitalizeFirst(QString::fromUtf8("élan vital")), QString::fromUtf8("Élan vital"));
    EXPECT_EQ(CapitalizeFirst(""), "");
}

TEST(TextRoutines, CharacterFilters)
{
    // Some literals are split, as in "\x7f" "c~ ", because a hex escape takes in every hex digit
    // that follows it and would swallow the c. KeepNumericChars also drops leading zeros, so "0.5"
    // becomes ".5", while a lone "0" stays.
    const TextCase cases[] = {
        {RemoveSpecialChars, "a b\"c'd`e~!@#%^&*()-+{}|\\:;?/<>,.f$=_[]", "abcdef$=_[]"},
        {KeepPrintableAscii, QString::fromUtf8("a\tb\x7f\xc3\xa9" "c~ "), "ab\x7f" "c~ "},
        {RemoveLineBreaks, "a\r\nb\nc\rd\t", "abcd\t"},
        // The passes run in a fixed order: removing \n here joins the first backslash with
        // the t that the later pass then removes.
        {RemoveEscapeSequences, "a\\nb\\Nc\\0d\\Te\\F\\r\\b\\", "abcde\\"},
        {RemoveEscapeSequences, "\\\\nt", ""},
        {RemoveEscapeSequences, "\\x", "\\x"},
        {TrimLeadingZeros, "000", "0"},
        {TrimLeadingZeros, "0012", "12"},
        {TrimLeadingZeros, "0", "0"},
        {TrimLeadingZeros, "", ""},
        {KeepNumericChars, "007.50", "7.50"},
        {KeepNumericChars, "0.5", ".5"},
        {KeepNumericChars, "0", "0"},
        {KeepNumericChars, "abc", ""},
        {KeepNumericChars, "$1,234.5x", "1234.5"},
    };
    expectCases(cases);
}

TEST(TextRoutines, ComplementTextInvertsEveryCodeUnit)
{
    // Each output unit is 0xFFFF minus the input unit: "0" is 0x0030 and gives 0xFFCF. The pair
    // D83D DE00 gives 27C2 21FF.
    const struct {
        QString in, out;
    } cases[] = {
        {"", ""},
        {"0", QString(QChar(0xFFCF))},
        {"A9f", QString(QChar(0xFFBE)) + QChar(0xFFC6) + QChar(0xFF99)},
        {QString(QChar(0xFFFF)) + "x", QString(QChar(0)) + QChar(0xFF87)},
        {QString(QChar(0xE9)), QString(QChar(0xFF16))},
        // A surrogate pair inverts unit by unit, into two characters of the basic plane.
        {QString::fromUtf16(u"\U0001F600"), QString(QChar(0x27C2)) + QChar(0x21FF)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ComplementText(c.in), c.out) << c.in.toStdString();
        // Inverting twice restores the text, so the same routine serves both directions.
        EXPECT_EQ(ComplementText(c.out), c.in) << c.in.toStdString();
    }
    // A pairing token survives the UTF-8 a database column stores it in.
    const QString token = "0123456789ABCDEFabcdef0123456789";
    const QString stored = ComplementText(token);
    // This holds because the token's characters lie between 0x30 and 0x66 and invert to 0xFF99
    // through 0xFFCF, clear of the surrogates. A character from U+2000 to U+27FF would invert to a
    // surrogate, which UTF-8 cannot carry unpaired.
    EXPECT_EQ(QString::fromUtf8(stored.toUtf8()), stored);
    EXPECT_EQ(ComplementText(QString::fromUtf8(stored.toUtf8())), token);
}

TEST(TextRoutines, SetValueByNameMatchesTheFirstNameInAnyCase)
{
    QStringList list{"Host=a", "noequals", "USER=bob", "user=second", "x=1=2"};
    // The entry keeps its own spelling of the name, USER, and the later "user=second" is
    // untouched.
    EXPECT_TRUE(SetValueByName(list, "user", "carol"));
    // The name ends at the first equals sign, so the whole of "1=2" is replaced and "x=" remains.
    EXPECT_TRUE(SetValueByName(list, "X", ""));
    EXPECT_EQ(list, QStringList({"Host=a", "noequals", "USER=carol", "user=second", "x="}));
    // An entry without an equals sign has no name to match. A failed call adds nothing, as the
    // size check below confirms.
    EXPECT_FALSE(SetValueByName(list, "noequals", "v"));
    EXPECT_FALSE(SetValueByName(list, "port", "v"));
    EXPECT_EQ(list.size(), 5);
}

TEST(TextRoutines, ReplaceNamesWithValuesInListOrder)
{
    // Each pair works on the result of the one before: both names become Bob, then bob=Al turns
    // both into Al. Entries without an equals sign or with an empty name are passed over.
    EXPECT_EQ(ReplaceNamesWithValues("Hello NAME, name!", {"name=Bob", "bob=Al", "noequals", "=x"}),
              "Hello Al, Al!");
    EXPECT_EQ(ReplaceNamesWithValues("@a@", {}), "@a@");
}

TEST(TextRoutines, FormatText)
{
    // An index such as %0:s also moves the position for the next plain placeholder, so the %s
    // after it takes argument 1. For integers the precision is a minimum digit count (-42 gives
    // -0042), for %s a maximum length. Halves round away from zero, so 2.5 gives 3 and -2.5 gives
    // -3, and a result that rounds to zero loses its minus sign. In %.3e the 3 counts all
    // significant digits, not the decimals.
    struct Case {
        QString pattern;
        QStringList args;
        QString out;
    } cases[] = {
        {"%s-%s", {"a", "b"}, "a-b"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"[%5s][%-5s][%.2s]", {"ab", "cd", "xyz"}, "[   ab][cd   ][xy]"},
        {"100%% %S", {"x"}, "100% x"},
        {"%d|%.4d|%6.3d|%-4d|", {"-42", "-42", "7", "5"}, "-42|-0042|   007|5   |"},
        {"%u %x %.4x %x", {"-1", "255", "255", "-1"}, "4294967295 FF 00FF FFFFFFFF"},
        {"%f|%.0f|%.0f|%.2f|%.2f", {"3.14159", "2.5", "-2.5", "0.125", "-0.001"}, "3.14|3|-3|0.13|0.00"},
        {"%15.2f", {"1234.5"}, "        1234.50"},
        {"%n|%15.0n", {"1234567.891", "-1234567"}, "1,234,567.89|     -1,234,567"},
        {"%m|%.0m|%m", {"1234.5", "-1234.5", "0.004"}, "$1,234.50|-$1,235|$0.00"},
        {"%e|%.3e|%e", {"1234.5", "-0.000123456", "0"}, "1.23450000000000E+003|-1.23E-004|0.00000000000000E+000"},
        {"%g|%g|%g|%g|%g", {"0.1", "1234.5", "1e20", "0.00001", "0.0001"}, "0.1|1234.5|1E20|1E-5|0.0001"},
        {"%.3g|%.3g|%g|%g", {"1234.5", "100", "0", "-99.5"}, "1.23E3|100|0|-99.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatText(c.pattern, c.args), c.out) << c.pattern.toStdString();
    EXPECT_EQ(FormatFiveArgs("%s/%s/%s/%s/%s", "a", "b", "c", "d", "e"), "a/b/c/d/e");
    // Arguments beyond the last placeholder are ignored.
    EXPECT_EQ(FormatFiveArgs("only %s", "a", "b", "c", "d", "e"), "only a");
}

TEST(TextRoutines, FormatTextRejectsBadPlaceholdersAndMissingArguments)
{
    // Indexes count from 0, so %2:s asks for a third argument where only two exist. A fraction is
    // refused for %d, and a decimal comma for %f.
    struct Case {
        QString pattern;
        QStringList args;
    } cases[] = {
        {"%d", {"abc"}}, {"%d", {"1.5"}}, {"%f", {"1,5"}}, {"%z", {"a"}},
        {"abc%", {}},    {"%5", {"a"}},   {"%s %s", {"a"}}, {"%2:s", {"a", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_THROW(FormatText(c.pattern, c.args), EConvertError) << c.pattern.toStdString();
    try {
        FormatText("%s %s", {"a"});
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), "No argument for format '%s %s'");
    }
}

// Numbers keep "." as the decimal point whatever the process and Qt locales say.
TEST(TextRoutines, FormatTextIgnoresTheLocale)
{
    // Captures the current default locale, which is shared by the whole process; it is restored
    // before the check so that later tests are not affected.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString out = FormatText("%.2f %n %e", {"1234.5", "1234.5", "1.5"});
    QLocale::setDefault(saved);
    EXPECT_EQ(out, "1234.50 1,234.50 1.50000000000000E+000");
}

TEST(TextRoutines, RaiseErrorTextThrowsTheGeneralError)
{
    try {
        RaiseErrorText("stop here");
        FAIL();
    } catch (const EVxError &e) {
        EXPECT_EQ(e.message(), "stop here");
    }
}

TEST(TextRoutines, Paths)
{
    // Runs of slashes shrink to one, except that a leading pair is kept for share paths.
    // NormalizePath adds a closing slash unless it takes the path for a file.
    const TextCase cases[] = {
        {AddTrailingBackslash, "", "/"},
        {AddTrailingBackslash, "/a", "/a/"},
        {AddTrailingBackslash, "/a/", "/a/"},
        {NormalizePath, "", "/"},
        {NormalizePath, "/data//in////x", "/data/in/x/"},
        {NormalizePath, "//srv//share/dir", "//srv/share/dir/"},
        {NormalizePath, "////srv/x/", "//srv/x/"},
        {NormalizePath, "/data//in/file.csv", "/data/in/file.csv"},
        {NormalizePath, "\\\\srv\\share\\\\dir", "//srv/share/dir/"},
        {NormalizePath, "rel\\\\sub", "rel/sub/"},
        // A folder with a point in its path is taken for a file.
        {NormalizePath, "/opt/app.d//conf", "/opt/app.d/conf"},
    };
    expectCases(cases);
    // The drive prefix is replaced by the platform root folder.
    EXPECT_EQ(NormalizePath("C:\\Data\\\\in"), platform::verantixRoot() + "/Data/in/");
}

TEST(TextRoutines, GetAppDirAnsi)
{
    const QByteArray dir = GetAppDirAnsi();
    EXPECT_EQ(platform::fromAnsi(dir), QCoreApplication::applicationDirPath());
    EXPECT_FALSE(dir.endsWith('/'));
}

TEST(TextRoutines, SetThreadAffinity)
{
    EXPECT_GE(GetProcessorCount(), 1);
    // On a thread of our own, so the test runner's threads keep their processors.
    std::thread([] {
        cpu_set_t allowed;
        ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed), 0);
        int cpu = 0;
        // The process may be barred from some processors, so the test looks for one it may use.
        // The search ends at 32 because the mask has 32 bits; if processor 2 is the first allowed,
        // the mask is 1 << 2 = 4.
        while (cpu < 32 && !CPU_ISSET(cpu, &allowed))
            ++cpu;
        ASSERT_LT(cpu, 32);
        EXPECT_TRUE(SetThreadAffinity(pthread_self(), uint32_t(1) << cpu));
        cpu_set_t now;
        ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof now, &now), 0);
        EXPECT_EQ(CPU_COUNT(&now), 1);
        EXPECT_TRUE(CPU_ISSET(cpu, &now));
        // A mask that names no processor is reported as a failure.
        EXPECT_FALSE(SetThreadAffinity(pthread_self(), 0));
    }).join();
}

TEST(TextRoutines, AnsiCopyIsWindows1252WithAZeroByte)
{
    char *block = AllocAnsiCopy(QString::fromUtf8("Grüße €"));
    ASSERT_NE(block, nullptr);
    // Seven characters take one byte each in Windows-1252, and the closing zero makes eight.
    EXPECT_EQ(QByteArray(block, 8), QByteArray("Gr\xFC\xDF" "e \x80\0", 8));
    FreeAnsiCopy(block);
    // A null pointer is accepted.
    FreeAnsiCopy(nullptr);
}

TEST(TextRoutines, DecryptStr)
{
    const uint16_t key = GetScrambleKeys().passwordKey;
    const QByteArray forty(40, 'p');
    EXPECT_EQ(DecryptStr("~~^secret", key), "secret");
    // Text behind the ~~^ mark comes back without the mark and is cut to 30 bytes, so 40 become
    // 30.
    EXPECT_EQ(DecryptStr("~~^" + forty, key), forty.left(30));
    EXPECT_EQ(DecryptStr("~~^", key), "");
    EXPECT_EQ(DecryptStr("", key), "");
    const QByteArray scrambled = ScrambleBytes("p\xE4ssw0rd", key);
    EXPECT_EQ(DecryptStr(scrambled, key), "p\xE4ssw0rd");
    // A different key raises no error; it just yields other bytes.
    EXPECT_NE(DecryptStr(scrambled, GetScrambleKeys().configKey), "p\xE4ssw0rd");
}

TEST(TextRoutines, SharedTables)
{
    for (int i = 0; i < 16; ++i) {
        // Each entry is parsed back to its own index, so entry 10 must read as binary 1010 and as
        // hex digit A.
        EXPECT_EQ(QByteArray(NibbleBitTexts[i]).toInt(nullptr, 2), i);
        EXPECT_EQ(QByteArray(1, HexDigits[i]).toInt(nullptr, 16), i);
    }
    struct Case {
        int year, month, days;
    } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29},
                 {2023, 4, 30}, {2023, 12, 31}, {2023, 13, 0}, {2023, 0, 0}};
    // 1900 divides by 100 but not by 400 and so is no leap year, while 2000 is one. A month
    // outside 1 to 12 gives 0 days instead of an error.
    for (const Case &c : cases)
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}
