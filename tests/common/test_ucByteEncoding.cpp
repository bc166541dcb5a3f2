/*
 * Checks the conversions between text, bytes, hex and Base64, the two binary file writers, and the
 * reading of blob fields. The "Wide" functions work on the UTF-16 bytes of a text, low byte first,
 * while the "Ansi" ones take bytes as they are, so the same letter gives different results in
 * each. Expected values are written out as bytes or compared with Qt's own Base64, and the
 * decoders are also run on what the encoders produced.
 */
#include "common/ucByteEncoding.h"
#include "platform/vxError.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx;

TEST(ByteEncoding, TextBytesAndHex)
{
    const QString text = QStringLiteral("A") + QChar(0x263A);
    // U+0041 becomes 41 00 and U+263A becomes 3A 26: two bytes for each character, low byte first.
    EXPECT_EQ(WideStrToBytes(text), QByteArray("\x41\x00\x3A\x26", 4));
    EXPECT_EQ(BytesToWideStr(QByteArray("\x41\x00\x3A\x26", 4)), text);
    EXPECT_EQ(BytesToWideStr(QByteArray("\x41\x00\x42", 3)), u"A"); // odd byte dropped
    EXPECT_EQ(BytesToWideStr(QByteArray()), u"");

    EXPECT_EQ(WideStrToHex(u"A"), QByteArray("4100"));
    EXPECT_EQ(WideStrToHex(text), QByteArray("41003A26"));
    EXPECT_EQ(AnsiStrToHex("A"), QByteArray("41"));
    EXPECT_EQ(AnsiStrToHex("\xe9\x0a"), QByteArray("E90A"));
}

TEST(ByteEncoding, Base64EncodesInLinesOf76)
{
    // The wide form encodes the two bytes 41 00, the ANSI form below only 41, hence the different
    // padding.
    EXPECT_EQ(WideStrToBase64(u"A"), QByteArray("QQA="));
    EXPECT_EQ(AnsiStrToBase64("A"), QByteArray("QQ=="));
    EXPECT_EQ(AnsiStrToBase64("ABC"), QByteArray("QUJD"));
    EXPECT_EQ(AnsiStrToBase64(""), QByteArray());

    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes += char(i * 7);
    const QByteArray encoded = AnsiStrToBase64(bytes);
    const QList<QByteArray> lines = encoded.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 77); // 76 and the CR
    EXPECT_TRUE(lines[0].endsWith('\r'));
    // The first line takes 57 bytes (76 / 4 * 3). The other 43 need 15 groups of four characters,
    // which makes 60.
    EXPECT_EQ(lines[1].size(), 60);
    EXPECT_EQ(AnsiBase64ToBytes(encoded), bytes);
    EXPECT_EQ(Base64ToBytes(QString::fromLatin1(encoded)), bytes);
    EXPECT_EQ(QByteArray(encoded).replace("\r\n", ""), bytes.toBase64());

    // Exactly 57 bytes fill one line: no line break may follow it.
    EXPECT_EQ(AnsiStrToBase64(QByteArray(57, 'x')).size(), 76);
    // The 58th byte adds a CR LF and one padded group of four.
    EXPECT_EQ(AnsiStrToBase64(QByteArray(58, 'x')).size(), 76 + 2 + 4);
}

// Decoding passes over characters outside the Base64 alphabet, does without missing padding, and
// carries on after a padded block. The last case breaks up the encoding of all 256 byte values
// with line ends.
TEST(ByteEncoding, Base64DecodesSkippingForeignCharacters)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const QByteArray clean = all.toBase64();
    struct Case { QString text; QByteArray bytes; } cases[] = {
        {QStringLiteral("QQA="), QByteArray("A\0", 2)},
        {QStringLiteral("QQ=="), "A"},
        {QStringLiteral("QQ"), "A"},                       // missing padding
        {QStringLiteral("Q Q\r\nA ="), QByteArray("A\0", 2)},
        {QStringLiteral("QQ==QkI="), "ABB"},               // padded blocks one after the other
        {QStringLiteral("Q") + QChar(0x263A) + QStringLiteral("Q=="), "A"}, // becomes "?": skipped
        {QStringLiteral(""), ""},
        {QStringLiteral("!!!"), ""},
        {QString::fromLatin1(clean).insert(10, QStringLiteral("\r\n")).insert(50, QStringLiteral("\n")), all},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Base64ToBytes(c.text), c.bytes) << c.text.toStdString();
    EXPECT_EQ(AnsiBase64ToBytes("QU\r\nJD"), QByteArray("ABC"));

    // As UTF-16 this is more than 57 bytes, so the encoded text contains line breaks that the
    // decoder has to skip.
    const QString text = QStringLiteral("Grüße ☺ and more than fifty-seven characters to wrap the line");
    EXPECT_EQ(BytesToWideStr(Base64ToBytes(QString::fromLatin1(WideStrToBase64(text)))), text);
}

// The prefix counts bytes, not characters, with seven bits in each prefix byte, lowest first, and
// the high bit set while more follow. 100 characters are 200 bytes: the low seven bits are 0x48,
// written as C8, and then 01.
TEST(ByteEncoding, WriteTextToBinaryFileUsesVariableLengthPrefix)
{
    vxtest::TempDir dir;
    struct Case { int chars; QByteArray prefix; } cases[] = {
        {0, QByteArray("\x00", 1)},
        {3, "\x06"},
        {63, "\x7e"},
        {64, "\x80\x01"},
        {100, "\xc8\x01"},
        {8192, "\x80\x80\x01"},
    };
    for (const auto &c : cases) {
        const QString text(c.chars, QChar(0x263A));
        WriteTextToBinaryFile(dir.file("t.bin"), text);
        EXPECT_EQ(dir.read("t.bin"), c.prefix + WideStrToBytes(text)) << c.chars;
    }
}

TEST(ByteEncoding, WriteAnsiToBinaryFileReplacesTheFile)
{
    vxtest::TempDir dir;
    dir.write("a.bin", "a much longer old content");
    // Shorter than the old content, so leftovers would show; the zero byte and the CR LF must
    // arrive unchanged.
    WriteAnsiToBinaryFile(dir.file("a.bin"), QByteArray("\x00\xff\r\n", 4));
    EXPECT_EQ(dir.read("a.bin"), QByteArray("\x00\xff\r\n", 4));
    WriteAnsiToBinaryFile(dir.file("a.bin"), "");
    EXPECT_EQ(dir.read("a.bin"), QByteArray());
}

// Covers a failure to open, through a folder that does not exist, and a failure to write. Both
// must raise EInOutError with the path in its message.
TEST(ByteEncoding, FileErrorsNameTheFile)
{
    vxtest::TempDir dir;
    const QString missingFolder = dir.file("no/such/folder/x.bin");
    try {
        WriteTextToBinaryFile(missingFolder, u"abc");
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.message().contains(missingFolder)) << e.message().toStdString();
    }
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        // The device takes the open but refuses every write.
        try {
            WriteAnsiToBinaryFile(QStringLiteral("/dev/full"), QByteArray(100000, 'x'));
            ADD_FAILURE() << "no error";
        } catch (const EInOutError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("/dev/full"))) << e.message().toStdString();
        }
    }
}

TEST(ByteEncoding, BlobFieldToBytes)
{
    // A unique connection name keeps this database apart from other connections in the process.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (id INTEGER, data BLOB)")));
        const QByteArray blob("\x00\x01\xfe\xff", 4);
        q.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?)"));
        // Row 1 holds data, row 2 a NULL and row 3 an empty blob; the last two both read back as
        // an empty array.
        for (auto [id, value] : {std::pair{1, QVariant(blob)}, std::pair{2, QVariant(QMetaType(QMetaType::QByteArray))},
                                 std::pair{3, QVariant(QByteArray(""))}}) {
            q.addBindValue(id);
            q.addBindValue(value);
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT id, data FROM t ORDER BY id")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(BlobFieldToBytes(q, QStringLiteral("data")), blob);
        // The overload for a record finds the field whatever the letter case of its name.
        EXPECT_EQ(BlobFieldToBytes(q.record(), QStringLiteral("DATA")), blob);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(BlobFieldToBytes(q, QStringLiteral("data")), QByteArray());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(BlobFieldToBytes(q, QStringLiteral("data")), QByteArray());
        EXPECT_THROW(BlobFieldToBytes(q, QStringLiteral("nothere")), EVxError);
    }
    // Qt wants a connection removed only when no database or query object uses it any more, which
    // is why those live in the inner block.
    QSqlDatabase::removeDatabase(name);
}
