// Text files read in a chosen encoding, with a byte-order mark winning over the choice.
#include "client/common/ucTextFileEncoding.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vx::client;

TEST(ucTextFileEncoding, ByteOrderMarkWinsOverTheChoice)
{
    // Most of the accented letters need both bytes of a UTF-16 unit: Ł is U+0141, stored as 41 01
    // in little endian and 01 41 in big endian, so a swapped order would show.
    const QString expected = QStringLiteral("SELECT 'Łódź €'");
    QByteArray utf16le("\xFF\xFE", 2), utf16be("\xFE\xFF", 2), utf16leBare;
    for (QChar c : expected) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    utf16leBare = utf16le.mid(2);
    // The mark and "caf" are written as two literals because c is a hex digit and would be taken
    // into the \xBF escape. In Windows-1252 the byte E9 is é and 80 is €.
    const struct {
        const char *name;
        QByteArray bytes;
        TTextEncoding chosen;
        QString text;
    } cases[] = {
        {"utf-8 chosen", expected.toUtf8(), TTextEncoding::Utf8, expected},
        {"utf-8 mark, 1252 chosen", "\xEF\xBB\xBF" + expected.toUtf8(), TTextEncoding::Windows1252, expected},
        {"utf-16 le mark, utf-8 chosen", utf16le, TTextEncoding::Utf8, expected},
        {"utf-16 be mark, 1252 chosen", utf16be, TTextEncoding::Windows1252, expected},
        {"utf-16 le chosen, no mark", utf16leBare, TTextEncoding::Utf16LE, expected},
        {"1252 chosen", QByteArray("caf\xE9 \x80"), TTextEncoding::Windows1252, QStringLiteral("café €")},
        {"1252 bytes read as utf-8 lose their letters", QByteArray("caf\xE9"), TTextEncoding::Utf8,
         QStringLiteral("caf\uFFFD")},
        // A UTF-8 mark over bytes that are not UTF-8 throughout is an editor's, not the text's.
        {"utf-8 mark over 1252, utf-8 chosen", QByteArray("\xEF\xBB\xBF" "caf\xE9 \x80"), TTextEncoding::Utf8,
         QStringLiteral("café €")},
        {"utf-8 mark over 1252, utf-16 chosen", QByteArray("\xEF\xBB\xBF" "caf\xE9"), TTextEncoding::Utf16LE,
         QStringLiteral("café")},
        {"only a utf-8 mark", QByteArray("\xEF\xBB\xBF"), TTextEncoding::Utf8, QString()},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        // Each case runs twice, once on the bytes in memory and once through a file, and both must
        // give the same text.
        EXPECT_EQ(DecodeText(c.bytes, c.chosen), c.text) << c.name;
        const QString path = dir.filePath(QStringLiteral("f.sql"));
        // The same path serves every case; WriteOnly truncates it, so a shorter case keeps no tail
        // of a longer one.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closing writes out the buffered bytes before ReadTextFile opens the path by itself.
        f.close();
        QString read;
        ASSERT_TRUE(ReadTextFile(path, c.chosen, read));
        EXPECT_EQ(read, c.text) << c.name;
    }
    // A missing file is reported by the return value, not by an exception.
    QString none;
    EXPECT_FALSE(ReadTextFile(dir.filePath(QStringLiteral("missing.sql")), TTextEncoding::Utf8, none));
}
