#include "common/ucSystemFile.h"
#include "platform/vxError.h"

#include <QStringList>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx;

namespace {

struct Read {
    QStringList records;
    QList<bool> partial; // bPartialRecord after each record
};

// Reads the way callers do: FFirst, then while !_Eof keep the record and call FNext.
Read readAll(TSystemFile &f, int base)
{
    Read r;
    QString rec = f.FFirst(base);
    while (!f._Eof) {
        r.records << rec;
        r.partial << f.bPartialRecord;
        if (r.records.size() > 100000)
            break; // a reader that never ends must fail the test, not hang it
        rec = f.FNext(base);
    }
    return r;
}

Read readBinary(const QString &file, int recLength, const QString &ind = {}, const QString &term = {}, int base = 0)
{
    TSystemFile f;
    EXPECT_EQ(f.FInitBin(file, recLength, ind, term), 1);
    return readAll(f, base);
}

} // namespace

TEST(SystemFile, TextFileLines)
{
    vxtest::TempDir dir;
    struct Case { QByteArray content; QStringList lines; } cases[] = {
        {"one\ntwo\nthree", {"one", "two", "three"}},
        {"one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        {"", {""}},                                  // an empty file gives one empty record
        {"\n", {""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\rb\n", {"a\rb"}},                         // a CR alone does not end a line
        {"caf\xe9 \x80\n", {QStringLiteral("café €")}}, // Windows-1252
    };
    for (const auto &c : cases) {
        const QString file = dir.write("t.txt", c.content);
        TSystemFile f;
        EXPECT_EQ(f.FInitText(file), 1);
        EXPECT_EQ(readAll(f, 0).records, c.lines) << c.content.toStdString();
        // Every read after the end stays empty and keeps _Eof.
        EXPECT_EQ(f.FNext(0), u"");
        EXPECT_TRUE(f._Eof);
    }
}

TEST(SystemFile, TextFileBases)
{
    vxtest::TempDir dir;
    // 0x80 is the euro sign in Windows-1252 (U+20AC): four digits.
    const QString file = dir.write("t.txt", "AB\nAB\nAB\nAB\n\xe9\nA\x80");
    TSystemFile f;
    f.FInitText(file);
    EXPECT_EQ(f.FFirst(16), u"4142");
    EXPECT_EQ(f.FNext(2), u"0100000101000010");
    EXPECT_EQ(f.FNext(10), u"16706");
    EXPECT_EQ(f.FNext(8), u"");
    EXPECT_EQ(f.FNext(16), u"E9");
    EXPECT_EQ(f.FNext(16), u"4120AC");
    EXPECT_FALSE(f._Eof);
    f.FNext(0);
    EXPECT_TRUE(f._Eof);
}

TEST(SystemFile, FixedLengthRecordsEndWithoutAnExtraEmptyRecord)
{
    vxtest::TempDir dir;
    struct Case { QByteArray content; int recLength; QStringList records; QList<bool> partial; } cases[] = {
        {"AAAAABBBBB", 5, {"AAAAA", "BBBBB"}, {false, false}},
        {"AAAAABBBBBC", 5, {"AAAAA", "BBBBB", "C"}, {false, false, true}},
        {"AAA", 5, {"AAA"}, {true}},
        {"", 5, {}, {}},
        {"ABC", 1, {"A", "B", "C"}, {false, false, false}},
    };
    for (const auto &c : cases) {
        const Read r = readBinary(dir.write("b.bin", c.content), c.recLength);
        EXPECT_EQ(r.records, c.records) << c.content.toStdString();
        EXPECT_EQ(r.partial, c.partial) << c.content.toStdString();
    }
}

TEST(SystemFile, BinaryRecordsCrossChunkBoundaries)
{
    // Larger than the reader's chunk, with a record length that does not divide it.
    vxtest::TempDir dir;
    QByteArray content;
    for (int i = 0; i < 200003; ++i)
        content += char(i % 251);
    const QString file = dir.write("big.bin", content);
    const Read r = readBinary(file, 7);
    ASSERT_EQ(r.records.size(), 200003 / 7 + 1);
    EXPECT_EQ(r.records.join(QString()), QString::fromLatin1(content));
    EXPECT_EQ(r.records.last().size(), 200003 % 7);
    EXPECT_TRUE(r.partial.last());
    EXPECT_FALSE(r.partial[r.partial.size() - 2]);

    // The same bytes split on a terminator that often straddles a chunk edge.
    QByteArray delimited;
    QStringList expected;
    for (int i = 0; i < 30000; ++i) {
        const QByteArray rec = QByteArray::number(i * 7919);
        delimited += rec + "<EOR>";
        expected << QString::fromLatin1(rec);
    }
    EXPECT_EQ(readBinary(dir.write("d.bin", delimited), 0, {}, QStringLiteral("<EOR>")).records, expected);
}

TEST(SystemFile, BinaryBases)
{
    vxtest::TempDir dir;
    const QString file = dir.write("b.bin", QByteArray("\x00\xff\x41\x0a", 4));
    TSystemFile f;
    f.FInitBin(file, 2, {}, {});
    EXPECT_EQ(f.FFirst(16), u"00FF");
    EXPECT_EQ(f.FNext(2), u"0100000100001010");
    EXPECT_TRUE(f.FNext(0).isEmpty());
    EXPECT_TRUE(f._Eof);

    TSystemFile g;
    g.FInitBin(file, 2, {}, {});
    EXPECT_EQ(g.FFirst(0), QString::fromLatin1("\x00\xff", 2)); // one character per byte, code = byte
    try {
        g.FNext(10);
        ADD_FAILURE() << "no error for base 10";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), u"Invalid Base number");
    }
    // The failed read consumed nothing.
    EXPECT_EQ(g.FNext(16), u"410A");
}

TEST(SystemFile, DelimitedRecords)
{
    vxtest::TempDir dir;
    struct Case { QByteArray content; QString ind; QString term; QStringList records; QList<bool> partial; } cases[] = {
        {"a;b;c;", {}, ";", {"a", "b", "c"}, {false, false, false}},
        {"a;b;c", {}, ";", {"a", "b", "c"}, {false, false, true}},
        {"a;;b;", {}, ";", {"a", "", "b"}, {false, false, false}},
        {"a\r\nb\r\n", {}, "\r\n", {"a", "b"}, {false, false}},
        {"#1a#2b", "#", {}, {"1a", "2b"}, {false, false}},
        {"x#1a#2b", "#", {}, {"x", "1a", "2b"}, {false, false, false}},
        {"#1a;#2b;", "#", ";", {"1a;", "2b;"}, {false, false}},  // the indicator takes precedence
        {"HDRaHDRbHDR", "HDR", {}, {"a", "b"}, {false, false}},
        {"a\x80" "b\x80", {}, QStringLiteral("€"), {"a", "b"}, {false, false}}, // raw Windows-1252 bytes
        {"abc", {}, {}, {"abc"}, {false}},                     // no delimiter: the whole file
        {"", {}, ";", {}, {}},
    };
    for (const auto &c : cases) {
        const Read r = readBinary(dir.write("d.bin", c.content), 0, c.ind, c.term);
        EXPECT_EQ(r.records, c.records) << c.content.toStdString();
        EXPECT_EQ(r.partial, c.partial) << c.content.toStdString();
    }
    EXPECT_EQ(readBinary(dir.write("d.bin", "AB;C;"), -1, {}, ";", 16).records, QStringList({"4142", "43"}));
}

TEST(SystemFile, OpenAndClose)
{
    vxtest::TempDir dir;
    TSystemFile f;
    EXPECT_FALSE(f.FCloseFile());
    try {
        f.FInitText(dir.file("missing.txt"));
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.message().contains(dir.file("missing.txt"))) << e.message().toStdString();
    }
    EXPECT_THROW(f.FInitBin(dir.path(), 5, {}, {}), EInOutError); // a folder is no file
    EXPECT_THROW(f.FNext(0), EInOutError);

    f.FInitBin(dir.write("b.bin", "12345"), 5, {}, {});
    EXPECT_TRUE(f.FCloseFile());
    EXPECT_FALSE(f.FCloseFile());
}
