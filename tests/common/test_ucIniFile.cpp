/*
 * Checks an INI file class against real files, both by what its reads return and by the exact
 * bytes its writes leave on disk. Google Test builds a new fixture for each test, so no settings
 * file carries over from one to the next. Tests typically lay down raw text, act through a
 * Tuc_IniFile on the same path, then read back through that object, a second one or the plain
 * file. Grouped changes go through Update, which hands a callback the text as a TIniText and takes
 * its bool result as the decision to write.
 */
#include "common/ucIniFile.h"

#include <QFile>
#include <PythonCsv.h>
#include <TestSupport.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <thread>

using vx::Tuc_IniFile;

namespace {
// The order of the members matters: name is initialised from dir, so dir must be declared first.
// The path is only a name at this point; a test that needs an existing file writes it itself.
struct IniFixture : ::testing::Test {
    vxtest::TempDir dir;
    QString name = dir.file("settings.ini");
};
} // namespace

TEST_F(IniFixture, ReadsValuesAsWrittenByHandAndByAnotherObject)
{
    dir.write("settings.ini", "; comment\r\n[Main]\r\nHex=0x1F\r\nDollar=$10\r\nBad=abc\r\nTwo=2\r\n"
                              "Quoted=\"  spaced  \"\r\n  Padded  =  value  \r\n[Other]\r\nHex=7\r\n");
    Tuc_IniFile ini(name);
    // Hex=0x1F gives 31 and Dollar=$10 gives 16, so both hexadecimal prefixes count. "abc" is no
    // number and yields the default 5, just as a missing key or section yields its own. The
    // section and key spellings differ from the file on purpose, because lookups ignore case.
    struct IntCase { const char *section, *key; int def, expected; } ints[] = {
        {"main", "hex", 5, 31}, {"MAIN", "Dollar", 5, 16}, {"Main", "Bad", 5, 5},
        {"Main", "Missing", 9, 9}, {"Other", "HEX", 0, 7}, {"NoSection", "Hex", -1, -1},
    };
    for (const auto &c : ints)
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    // Two=2 shows that a number other than 1 reads as true; the default is false, so the result
    // can only come from the file.
    EXPECT_TRUE(ini.ReadBool("Main", "Two", false));
    EXPECT_TRUE(ini.ReadBool("Main", "Missing", true));
    EXPECT_FALSE(ini.ReadBool("Main", "Missing", false));
    // The quotes are dropped but the blanks inside them stay, whereas the unquoted Padded line
    // loses the blanks around both key and value.
    EXPECT_EQ(ini.ReadString("Main", "Quoted", "x"), "  spaced  ");
    EXPECT_EQ(ini.ReadString("Main", "padded", "x"), "value");
    EXPECT_EQ(ini.ReadString("Main", "Missing", "dflt"), "dflt");
}

TEST_F(IniFixture, ReadSectionListsKeysInFileOrder)
{
    // Mid= has an empty value and still counts as a key, while the commented line and the line
    // without an equals sign do not. ALPHA repeats alpha in another case, and Later stands under a
    // second [report], so neither is listed.
    dir.write("settings.ini", "[Report]\nZeta=1\n; Commented=1\nalpha = 2\nno equals sign\nMid=\nALPHA=3\n"
                              "[Other]\nX=1\n[report]\nLater=1\n[Empty]\n");
    Tuc_IniFile ini(name);
    struct Case { const char *section; QStringList keys; } cases[] = {
        {"REPORT", {"Zeta", "alpha", "Mid"}},  // the first section of the name; a repeated key once
        {"Other", {"X"}},
        {"Empty", {}},
        {"Missing", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.ReadSection(c.section), c.keys) << c.section;
    EXPECT_EQ(Tuc_IniFile(dir.file("none.ini")).ReadSection("Report"), QStringList());
    // A key written later goes to the end of its section.
    ini.WriteString("Report", "Added", "v");
    // ReadSection looks only at the first section of a name, so finding Added here also proves
    // that the write went there and not into the later [report].
    EXPECT_EQ(ini.ReadSection("Report"), QStringList({"Zeta", "alpha", "Mid", "Added"}));
}

TEST_F(IniFixture, WritesCreateTheFileAndKeepOtherLines)
{
    dir.write("settings.ini", "; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    Tuc_IniFile ini(name);
    EXPECT_TRUE(ini.WriteString("a", "X", "10"));   // replaces in place, any case
    EXPECT_TRUE(ini.WriteBool("A", "flag", true));   // appended to its section
    EXPECT_TRUE(ini.WriteInteger("C", "n", -42));   // new section at the end
    // The replaced line takes the caller's spelling, X instead of x. The new flag line goes before
    // the blank line that closes [A], and [C] is set off by a blank line of its own.
    EXPECT_EQ(dir.read("settings.ini"), QByteArray("; keep me\n[A]\nX=10\nflag=1\n\n[B]\ny=2\n\n[C]\nn=-42\n"));

    // Two objects on one path must see each other's changes: other reads what ini wrote, and ini
    // then misses the key that other deleted. Values remembered from an earlier read would break
    // this.
    Tuc_IniFile other(name);
    EXPECT_EQ(other.ReadInteger("c", "N", 0), -42);
    EXPECT_TRUE(other.DeleteKey("A", "flag"));
    // Deleting a key that is not there counts as success.
    EXPECT_TRUE(other.DeleteKey("A", "never-there"));
    EXPECT_FALSE(ini.ValueExists("A", "flag"));

    Tuc_IniFile fresh(dir.file("new.ini"));
    EXPECT_TRUE(fresh.WriteString("S", "k", QString::fromUtf8("Zürich")));
    EXPECT_EQ(Tuc_IniFile(dir.file("new.ini")).ReadString("s", "K", ""), QString::fromUtf8("Zürich"));
}

TEST_F(IniFixture, BinaryStreamsRoundTripAsHex)
{
    Tuc_IniFile ini(name);
    // The length is passed because the data begins with a zero byte; without it QByteArray would
    // stop there and be empty.
    const QByteArray bytes("\x00\x01\xAB\xFF", 4);
    ASSERT_TRUE(ini.WriteBinaryStream("Bin", "v", bytes));
    EXPECT_EQ(ini.ReadString("Bin", "v", ""), "0001ABFF");
    QByteArray back;
    EXPECT_EQ(ini.ReadBinaryStream("Bin", "v", back), 4);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(ini.ReadBinaryStream("Bin", "missing", back), 0);
}

TEST_F(IniFixture, FailuresGiveNeutralResultsInsteadOfErrors)
{
    Tuc_IniFile noFolder(dir.file("missing-folder/settings.ini"));
    EXPECT_FALSE(noFolder.WriteString("S", "k", "v"));
    EXPECT_EQ(noFolder.ReadString("S", "k", "dflt"), "dflt"); // a missing file only lacks the key

    // A file that exists but cannot be read (a folder in its place: the tests may run as root,
    // whom no file mode stops) reads as a missing one, every key its default, and no write
    // replaces it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked.ini"));
    Tuc_IniFile locked(dir.file("locked.ini"));
    EXPECT_EQ(locked.ReadString("S", "k", "dflt"), "dflt");
    EXPECT_EQ(locked.ReadInteger("S", "k", 9), 9);
    // Both defaults are tried, since a fixed answer of true or false would pass one of these
    // checks alone.
    EXPECT_TRUE(locked.ReadBool("S", "k", true));
    EXPECT_FALSE(locked.ReadBool("S", "k", false));
    QByteArray bytes("x");
    EXPECT_EQ(locked.ReadBinaryStream("S", "k", bytes), 0);
    EXPECT_FALSE(locked.ValueExists("S", "k"));
    EXPECT_EQ(locked.ReadSections(), QStringList());
    EXPECT_FALSE(locked.WriteString("S", "k", "6"));
    EXPECT_FALSE(locked.EraseSection("S"));
    // The callback asks for an emptied text to be written, yet Update must report failure and the
    // folder must still be there afterwards.
    EXPECT_FALSE(locked.Update([](vx::TIniText &text) {
        text.Clear();
        return true;
    }));
    EXPECT_TRUE(QFileInfo(dir.file("locked.ini")).isDir());
}

TEST_F(IniFixture, AGroupOfChangesIsOneReplacementOrNone)
{
    dir.write("settings.ini", "; head\n[Grid]\na=1\n[Grid/Col]\nb=2\n\n[Other]\nc=3\n");
    Tuc_IniFile ini(name);
    // The && chain stops at the first refused change and passes false on to Update. Checks in here
    // must be EXPECT ones, because ASSERT returns without a value and would not compile in a
    // lambda that returns bool.
    EXPECT_TRUE(ini.Update([](vx::TIniText &text) {
        EXPECT_EQ(text.ReadSections(), QStringList({"Grid", "Grid/Col", "Other"}));
        text.EraseSection("grid/col");
        return text.WriteString("Grid", "a", "10") && text.WriteInteger("New", "n", 5) && text.DeleteKey("Other", "c");
    }));
    // The blank line after b=2 belonged to [Grid/Col] and went with it. [Other] keeps its heading
    // though its only key was deleted.
    EXPECT_EQ(dir.read("settings.ini"), QByteArray("; head\n[Grid]\na=10\n[Other]\n\n[New]\nn=5\n"));
    // A change that fails leaves the file as it was, also the changes made before it.
    EXPECT_FALSE(ini.Update([](vx::TIniText &text) { return text.WriteString("Grid", "a", "11") && text.WriteString("Grid", ";bad", "1"); }));
    // The first write of the refused group set a to 11 in the text alone; the key ;bad then made
    // the callback return false, so the file still holds 10.
    EXPECT_EQ(ini.ReadString("Grid", "a", ""), "10");
    // Nothing to write makes no file; the lock file beside it is gone again.
    EXPECT_TRUE(Tuc_IniFile(dir.file("none.ini")).Update([](vx::TIniText &) { return true; }));
    EXPECT_FALSE(QFile::exists(dir.file("none.ini")));
    EXPECT_FALSE(QFile::exists(name + ".lock"));
}

TEST_F(IniFixture, RefusesEntriesThatWouldCorruptTheFile)
{
    Tuc_IniFile ini(name);
    // A line break in a value would start a new line in the file, an equals sign in a key would
    // move the split between key and value, and a bracket in a section name would end the heading
    // early.
    EXPECT_FALSE(ini.WriteString("S", "k", "line1\nline2"));
    EXPECT_FALSE(ini.WriteString("S", "a=b", "v"));
    EXPECT_FALSE(ini.WriteString("S]x", "k", "v"));
    // In a value the same characters are harmless: the line k=a=b;c is split at its first equals
    // sign, and the semicolon starts no comment.
    EXPECT_TRUE(ini.WriteString("S", "k", "a=b;c"));
    EXPECT_EQ(ini.ReadString("S", "k", ""), "a=b;c");
}


// A key is stored as the reader finds it: trimmed, written once however often it is written,
// and read back. A key the reader would take for a comment or a section line is refused.
TEST_F(IniFixture, KeysAreTrimmedAndCommentOrSectionStartsRefused)
{
    struct Case {
        const char *key;
        bool written;
        const char *stored; // the key's line after two writes (the second with "2"), or null
    };
    const Case cases[] = {
        {" Padded ", true, "Padded=2"},
        {"\tTabbed", true, "Tabbed=2"},
        {"Inner Blank", true, "Inner Blank=2"},
        {";Note", false, nullptr},
        {"  #Hash", false, nullptr},
        {"[Other", false, nullptr},
        {"   ", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Each case starts without a file, so the expected lines hold nothing from the case
        // before.
        QFile::remove(name);
        Tuc_IniFile ini(name);
        // Before and After enclose the tested key, so the comparison shows its place, a second
        // copy of it, or a refused key that left something behind.
        ASSERT_TRUE(ini.WriteString("S", "Before", "b"));
        EXPECT_EQ(ini.WriteString("S", c.key, "1"), c.written);
        EXPECT_EQ(ini.WriteString("S", c.key, "2"), c.written);
        ASSERT_TRUE(ini.WriteString("S", "After", "a"));
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Splitting at either line end and skipping blank lines keeps the check to content and
        // order.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
        const QStringList expected = c.stored ? QStringList{"[S]", "Before=b", c.stored, "After=a"}
                                              : QStringList{"[S]", "Before=b", "After=a"};
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(ini.ReadString("S", "After", ""), "a");
        if (c.written)
            EXPECT_EQ(ini.ReadString("S", QString::fromLatin1(c.key).trimmed(), ""), "2");
    }
}
TEST_F(IniFixture, ConcurrentWritersLoseNoKey)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own object, so the writers meet only at the file. A write that
            // worked from an outdated copy would drop keys added by the others.
            Tuc_IniFile ini(name);
            // Results are not checked here; a failed or lost write shows up below as -1, a value
            // no thread writes.
            for (int i = 0; i < 25; ++i)
                ini.WriteInteger("T", QString("k%1_%2").arg(t).arg(i), i);
        });
    // All threads must be joined before the check, and before the vector goes, since destroying a
    // joinable std::thread ends the program.
    for (auto &th : threads)
        th.join();
    Tuc_IniFile ini(name);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(ini.ReadInteger("T", QString("k%1_%2").arg(t).arg(i), -1), i);
}

TEST_F(IniFixture, SectionsAreListedOnceAndErasedWithTheirLines)
{
    dir.write("settings.ini", "; head\n[Grid]\na=1\n[Grid/Col]\nb=2\n\n[Other]\nc=3\n[grid]\nd=4\n");
    Tuc_IniFile ini(name);
    // The trailing [grid] is the same name as [Grid] and is not listed again; the first spelling
    // and position stand.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Grid", "Grid/Col", "Other"}));
    EXPECT_TRUE(ini.EraseSection("GRID"));  // every section of the name, in any case
    EXPECT_EQ(dir.read("settings.ini"), QByteArray("; head\n[Grid/Col]\nb=2\n\n[Other]\nc=3\n"));
    EXPECT_TRUE(ini.EraseSection("Missing"));
    EXPECT_EQ(dir.read("settings.ini"), QByteArray("; head\n[Grid/Col]\nb=2\n\n[Other]\nc=3\n"));
    EXPECT_EQ(Tuc_IniFile(dir.file("none.ini")).ReadSections(), QStringList());
    EXPECT_TRUE(Tuc_IniFile(dir.file("none.ini")).EraseSection("Grid"));
    EXPECT_FALSE(QFile::exists(dir.file("none.ini")));
}

// A settings file in any encoding and line end an editor leaves: the value reads with its letters,
// and a write keeps the other lines' letters, as Python reads the written bytes under the rule
// (UTF-8 when valid throughout after a leading mark, else Windows-1252).
TEST_F(IniFixture, EncodingsAndLineEndsReadAndSurviveAWrite)
{
    const QString cafe = QString::fromUtf8("Caf\xC3\xA9 Z\xC3\xBCrich \xE2\x82\xAC");
    // The stray \xE9 in the eighth case makes the whole file invalid as UTF-8, so it is read as
    // Windows-1252 despite its mark. The pair C3 A9 then becomes two letters instead of one é,
    // which is the expected text there.
    struct Case {
        const char *name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"Windows-1252, CR LF", "[Main]\r\nName=Caf\xE9 Z\xFCrich \x80\r\nN=1\r\n", cafe},
        {"Windows-1252, LF", "[Main]\nName=Caf\xE9 Z\xFCrich \x80\nN=1\n", cafe},
        {"Windows-1252, CR", "[Main]\rName=Caf\xE9 Z\xFCrich \x80\rN=1\r", cafe},
        {"mark over Windows-1252, CR LF", "\xEF\xBB\xBF[Main]\r\nName=Caf\xE9 Z\xFCrich \x80\r\nN=1\r\n", cafe},
        {"mark over Windows-1252, CR", "\xEF\xBB\xBF[Main]\rName=Caf\xE9 Z\xFCrich \x80\rN=1", cafe},
        {"UTF-8, LF", "[Main]\nName=Caf\xC3\xA9 Z\xC3\xBCrich \xE2\x82\xAC\nN=1\n", cafe},
        {"UTF-8 with mark, CR", "\xEF\xBB\xBF[Main]\rName=Caf\xC3\xA9 Z\xC3\xBCrich \xE2\x82\xAC\rN=1\r", cafe},
        {"mark over UTF-8 with one stray byte", "\xEF\xBB\xBF[Main]\r\nName=Caf\xC3\xA9\r\nN=1\r\nO=\xE9\r\n",
         QString::fromUtf8("Caf\xC3\x83\xC2\xA9")},
        {"UTF-16 little-endian, CR LF", vxtest::Utf16Bytes("[Main]\r\nName=" + cafe + "\r\nN=1\r\n", true), cafe},
        {"UTF-16 big-endian, CR", vxtest::Utf16Bytes("[Main]\rName=" + cafe + "\rN=1\r", false), cafe},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("settings.ini", c.bytes);
        Tuc_IniFile ini(name);
        EXPECT_EQ(ini.ReadString("Main", "Name", "?"), c.expected);
        EXPECT_EQ(ini.ReadInteger("Main", "N", 0), 1);
        ASSERT_TRUE(ini.WriteString("Main", "Added", QString::fromUtf8("\xC3\xA0")));
        // Name is read again because adding a key rewrites the file, and its letters must survive
        // whatever the encoding was before.
        EXPECT_EQ(ini.ReadString("Main", "Name", "?"), c.expected);
        EXPECT_EQ(ini.ReadString("Main", "Added", "?"), QString::fromUtf8("\xC3\xA0"));
        // Python decodes the file independently of the class under test, and each line that is not
        // empty comes back as a row of one cell, so a whole line can be looked up.
        const QList<QStringList> lines = vxtest::PythonRows(
            QString(vxtest::kPythonTextByTheRule) + "print(json.dumps([[l] for l in re.split(r'\\r\\n|\\r|\\n', text) if l]))\n",
            {name});
        EXPECT_TRUE(lines.contains(QStringList{"Name=" + c.expected})) << lines.size();
        EXPECT_TRUE(lines.contains(QStringList{QString::fromUtf8("Added=\xC3\xA0")}));
    }
}
