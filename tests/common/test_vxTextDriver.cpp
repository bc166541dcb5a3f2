// The text-file bridge: files of a folder read as tables, compared with what Python's csv
// module reads from the same data.
#include "common/vxSqlStatement.h"
#include "common/vxTextDriver.h"
#include "platform/vxAnsiCodec.h"
#include "platform/vxError.h"

#include <PythonCsv.h>
#include <TestSupport.h>
#include <gtest/gtest.h>
#include <thread>

using namespace vx;

namespace {

using Rows = QList<QStringList>;

// Column names and rows of a statement on the bridge; NULL reads as an empty text, as Python
// has no NULL.
struct Result {
    QStringList names;
    Rows rows;
};

Result runOnBridge(TextFolderSource &src, const QString &sql)
{
    SqlStatement q(src.connection());
    q.setSql(src.prepare(sql));
    q.exec();
    Result r;
    for (int i = 0; i < q.record().count(); ++i)
        r.names << q.record().fieldName(i);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        r.rows << row;
    }
    return r;
}

Rows bridgeRows(TextFolderSource &src, const QString &sql) { return runOnBridge(src, sql).rows; }
QStringList columnNames(TextFolderSource &src, const QString &sql) { return runOnBridge(src, sql).names; }

void expectSameRows(Rows bridge, Rows python)
{
    // Python gives a short line fewer fields; the bridge gives NULLs for the missing columns.
    ASSERT_EQ(bridge.size(), python.size());
    for (int r = 0; r < bridge.size(); ++r) {
        while (python[r].size() < bridge[r].size())
            python[r] << QString();
        EXPECT_EQ(bridge[r], python[r]) << "row " << r;
    }
}

} // namespace

TEST(TextDriver, DebianCsvReadsAsPythonReadsIt)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(QFile::copy("/usr/share/distro-info/debian.csv", dir.file("debian.csv")));
    auto src = TextFolderSource::fromConnectString(
        "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;Data Source=" + dir.path()
        + ";Mode=Read;Extended Properties=\"text;HDR=Yes;FMT=Delimited(,)\";MaxScanRows=0");
    Rows python = vxtest::PythonCsvRows(dir.file("debian.csv"));
    const QStringList header = python.takeFirst();
    EXPECT_EQ(columnNames(*src, "select * from [debian.csv]"), header);
    expectSameRows(bridgeRows(*src, "select * from [debian.csv]"), python);
    // The other two ways of naming the file reach the same table.
    EXPECT_EQ(bridgeRows(*src, "select count(*) from debian#csv").value(0).value(0), QString::number(python.size()));
    EXPECT_EQ(bridgeRows(*src, "select codename from DEBIAN.CSV where version = '12'").value(0).value(0), "Bookworm");
    EXPECT_EQ(src->prepare("select \"debian.csv\", 'debian.csv' from [debian.csv]"),
              "select \"debian.csv\", 'debian.csv' from \"t1_debian_csv\"");
}

TEST(TextDriver, FixedWidthThroughSchemaIniReadsAsTheSameCsv)
{
    const QString data = QStringLiteral(VX_TEST_DATA_DIR "/fixed");
    TextFolderSource src(data, TextFileFormat{});
    EXPECT_EQ(columnNames(src, "select * from [people.txt]"), QStringList({"Code", "Name", "City"}));
    expectSameRows(bridgeRows(src, "select * from [people.txt]"), vxtest::PythonCsvRows(data + "/people.csv"));
}

TEST(TextDriver, DelimitersQuotesCharsetsAndTypedColumns)
{
    vxtest::TempDir dir;
    dir.write("semi.txt", "id;name;zip\n1;\"Smith; \"\"Jr\"\"\";0800\n2;\"two\nlines\";\n3;x;0042;extra\r\n");
    dir.write("tabs.tsv", "a\tb\nx y\t\"q\"\n");
    dir.write("latin.csv", "name\ncaf\xe9\n");
    dir.write("typed.csv", "n,when,flag\n 42 ,02/01/2024 10:30:00,yes\nabc,,0\n");
    dir.write("Schema.ini",
              "[tabs.tsv]\nFormat=TabDelimited\n"
              "[latin.csv]\nCharacterSet=ANSI\n"
              "[typed.csv]\nColNameHeader=True\nFormat=CSVDelimited\nDateTimeFormat=dd/mm/yyyy hh:nn:ss\n"
              "Col1=N Integer\nCol2=\"When\" DateTime\nCol3=Flag Bit\n");
    TextFileFormat semicolons;
    semicolons.delimiter = ';';
    TextFolderSource src(dir.path(), semicolons);

    EXPECT_EQ(bridgeRows(src, "select * from [semi.txt] order by id"),
              Rows({{"1", "Smith; \"Jr\"", "0800", ""}, {"2", "two\nlines", "", ""}, {"3", "x", "0042", "extra"}}));
    EXPECT_EQ(columnNames(src, "select * from semi.txt").value(3), "F4");
    EXPECT_EQ(bridgeRows(src, "select * from tabs#tsv"), Rows({{"x y", "q"}}));
    EXPECT_EQ(bridgeRows(src, "select name from [latin.csv]"), Rows({{QString::fromUtf8("caf\xc3\xa9")}}));

    SqlStatement q(src.connection());
    q.setSql(src.prepare("select N, typeof(N), \"When\", Flag from [typed.csv] order by rowid"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 42);
    EXPECT_EQ(q.value(1).toString(), "integer");
    EXPECT_EQ(q.value(2).toString(), "2024-01-02 10:30:00");
    EXPECT_EQ(q.value(3).toInt(), 1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "abc");  // kept as written, not lost
    EXPECT_TRUE(q.value(2).isNull());
}

// Schema.ini is read as a settings file: UTF-8 when the bytes after any mark are UTF-8
// throughout, else Windows-1252, UTF-16 by its mark, lines ended by CR LF, LF or CR. A section
// or column named with an accent is found whatever the file's encoding.
TEST(TextDriver, SchemaIniOfAnyEncodingNamesItsFileAndColumns)
{
    const QString ini = QString::fromUtf8("[café.csv]\r\nColNameHeader=False\r\nCol1=ID Text\r\nCol2=NAMÉ Text\r\n");
    const QByteArray bom = "\xEF\xBB\xBF";
    QString lf = ini, cr = ini;
    lf.replace("\r\n", "\n");
    cr.replace("\r\n", "\r");
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"mark over Windows-1252, CR LF", bom + vx::platform::toAnsi(ini)},
        {"mark over Windows-1252, LF", bom + vx::platform::toAnsi(lf)},
        {"mark over Windows-1252, CR", bom + vx::platform::toAnsi(cr)},
        {"mark over UTF-8", bom + ini.toUtf8()},
        {"no mark, Windows-1252", vx::platform::toAnsi(ini)},
        {"no mark, UTF-8, CR", cr.toUtf8()},
        {"UTF-16 little-endian", vxtest::Utf16Bytes(ini, true)},
        {"UTF-16 big-endian, LF", vxtest::Utf16Bytes(lf, false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TempDir dir;
        dir.write(QString::fromUtf8("café.csv"), "1,x\n2,y\n");
        dir.write("Schema.ini", c.bytes);
        TextFolderSource src(dir.path(), TextFileFormat());
        try {
            EXPECT_EQ(bridgeRows(src, QString::fromUtf8("select ID, \"NAMÉ\" from [café.csv] order by ID")),
                      Rows({{"1", "x"}, {"2", "y"}}));
        } catch (const EVxError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// Text sources are read as UTF-8 or Windows-1252: a file with a UTF-16 mark, or one Schema.ini
// declares Unicode, is refused by name and encoding, through the bridge and the stream alike,
// instead of being read as 8-bit text with a NUL after every letter.
TEST(TextDriver, Utf16FilesAreRefusedByNameAndEncoding)
{
    vxtest::TempDir dir;
    const QString text = QString::fromUtf8("ID,NAME\r\n1,café\r\n");
    dir.write("le.csv", vxtest::Utf16Bytes(text, true));
    dir.write("be.csv", vxtest::Utf16Bytes(text, false));
    dir.write("ansi.csv", vxtest::Utf16Bytes(text, true));
    dir.write("unicode.csv", vxtest::Utf16Bytes(text, true, false));
    dir.write("fixed.txt", vxtest::Utf16Bytes("1 caf\r\n", true));
    dir.write("Schema.ini", "[ansi.csv]\r\nCharacterSet=ANSI\r\n[unicode.csv]\r\nCharacterSet=Unicode\r\n"
                            "[fixed.txt]\r\nFormat=FixedLength\r\nColNameHeader=False\r\nCol1=ID Text Width 2\r\n"
                            "Col2=NAME Text Width 3\r\n");
    const struct {
        const char *file, *encoding;
    } cases[] = {
        {"le.csv", "UTF-16 little-endian"},
        {"be.csv", "UTF-16 big-endian"},
        {"ansi.csv", "UTF-16 little-endian"},
        {"unicode.csv", "UTF-16 (CharacterSet=Unicode)"},
        {"fixed.txt", "UTF-16 little-endian"},
    };
    TextFolderSource src(dir.path(), TextFileFormat());
    for (const auto &c : cases) {
        for (const bool streamed : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (streamed ? ", streamed" : ", through the bridge"));
            const QString sql = QString("select ID, NAME from [%1]").arg(c.file) + (streamed ? "" : " where ID <> 'x'");
            try {
                if (streamed && QByteArray(c.file) != "fixed.txt")
                    src.openStream(sql);
                else
                    bridgeRows(src, sql);
                ADD_FAILURE() << "read";
            } catch (const EVxError &e) {
                EXPECT_EQ(e.message(), QString("File %1 is %2 text, which text sources do not read: save it as "
                                               "UTF-8 or ANSI (Windows-1252)")
                                           .arg(c.file, c.encoding));
            }
        }
    }
}

// A fixed-length file's records end as Python's universal newlines end lines (CR LF, LF or a lone
// CR, one mixed with another), after a mark or not, in either character set; each record is cut
// into its widths in characters, as Python slices the decoded line.
TEST(TextDriver, FixedLengthRecordsEndAtEveryLineEnd)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"CR LF", "1  abc\r\n2  caf\xC3\xA9\r\n3  z\r\n"},
        {"LF", "1  abc\n2  caf\xC3\xA9\n3  z"},
        {"CR", "1  abc\r2  caf\xC3\xA9\r3  z\r"},
        {"CR, LF and CR LF", "1  abc\r2  caf\xC3\xA9\n3  z\r\n"},
        {"mark over Windows-1252, CR", bom + "1  abc\r2  caf\xE9\r3  \x80\r"},
        {"Windows-1252, CR", "1  abc\r2  caf\xE9\r3  \x80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TempDir dir;
        dir.write("fixed.txt", c.bytes);
        dir.write("Schema.ini", "[fixed.txt]\r\nFormat=FixedLength\r\nColNameHeader=False\r\n"
                                "Col1=ID Text Width 3\r\nCol2=NAME Text Width 10\r\n");
        const Rows python = vxtest::PythonRows(
            QString(vxtest::kPythonTextByTheRule) + "lines=[l for l in text.replace('\\r\\n','\\n').replace('\\r','\\n').split('\\n') if l]\n"
            "print(json.dumps([[l[0:3].strip(), l[3:13].strip()] for l in lines]))\n",
            {dir.file("fixed.txt")});
        ASSERT_EQ(python.size(), 3);
        TextFolderSource src(dir.path(), TextFileFormat());
        EXPECT_EQ(bridgeRows(src, "select ID, NAME from [fixed.txt] order by ID"), python);
    }
}

TEST(TextDriver, ReadOnlyReloadsChangedFilesAndStaysInItsFolder)
{
    vxtest::TempDir dir;
    dir.write("a.csv", "v\n1\n");
    QDir(dir.path()).mkdir("sub");
    dir.write("sub/b.csv", "v\n1\n");
    TextFolderSource src(dir.path(), TextFileFormat{});
    EXPECT_EQ(bridgeRows(src, "select count(*) from [a.csv]"), Rows({{"1"}}));
    SqlStatement del(src.connection());
    del.setSql(src.prepare("delete from [a.csv]"));
    EXPECT_THROW(del.exec(), EVxError);
    dir.write("a.csv", "v\n1\n2\n3\n");
    QFile f(dir.file("a.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(bridgeRows(src, "select count(*) from [a.csv]"), Rows({{"3"}}));
    EXPECT_EQ(src.prepare("select * from [../a.csv]"), "select * from [../a.csv]");
    EXPECT_THROW(src.loadFile("sub/b.csv"), EVxError);
    EXPECT_THROW(TextFolderSource(dir.file("none"), TextFileFormat{}), EVxError);
}

// Only an empty line is passed over: a line holding "" is a record of one empty field, which a
// one-column file must not lose, whether the file is loaded or streamed.
TEST(TextDriver, ALineHoldingAnEmptyQuotedFieldIsARecord)
{
    vxtest::TempDir dir;
    dir.write("one.csv", "name\nA\n\"\"\n\nB\r\n\"\"");
    TextFolderSource src(dir.path(), TextFileFormat{});
    const Rows expected{{"A"}, {""}, {"B"}, {""}};
    Rows python = vxtest::PythonCsvRows(dir.file("one.csv"));
    python.removeFirst();
    python.removeAll(QStringList());  // Python's reader gives an empty line as an empty row
    EXPECT_EQ(python, expected);
    EXPECT_EQ(bridgeRows(src, "select * from [one.csv]"), expected);
    auto stream = src.openStream("select name from [one.csv]");
    ASSERT_TRUE(stream);
    Rows streamed;
    while (stream->next())
        streamed << QStringList{stream->value(0).toString()};
    EXPECT_EQ(streamed, expected);

    // Where the header is due, a line holding "" names no column: it is passed over.
    dir.write("lead.csv", "\"\"\nname\nA\n");
    EXPECT_EQ(bridgeRows(src, "select name from [lead.csv]"), (Rows{{"A"}}));
    auto lead = src.openStream("select name from [lead.csv]");
    ASSERT_TRUE(lead);
    ASSERT_TRUE(lead->next());
    EXPECT_EQ(lead->value(0).toString(), "A");
    EXPECT_FALSE(lead->next());
}

// A file the statement names that the folder lacks, or that holds no record where its columns
// come from it, fails with a text naming the file (not as an unknown table or column).
TEST(TextDriver, MissingAndEmptyFilesAreNamed)
{
    vxtest::TempDir dir;
    dir.write("empty.csv", "");
    dir.write("blank.csv", "\xEF\xBB\xBF\r\n\n");
    dir.write("t.csv", "id\n1\n");
    TextFolderSource src(dir.path(), TextFileFormat{});
    // A missing file is named with the folder that was searched.
    const QString in = " in the folder \"" + QDir::cleanPath(dir.path()) + "\"";
    const struct {
        const char *sql;
        QString error;
    } cases[] = {
        {"select * from [gone.csv]", "Source file not found: gone.csv" + in},
        {"select * from gone#txt", "Source file not found: gone.txt" + in},
        {"select id from gone.csv where id > 1", "Source file not found: gone.csv" + in},
        {"select * from [empty.csv]", "Source file is empty: empty.csv"},
        {"select * from blank.csv where 1 = 1", "Source file is empty: blank.csv"},
    };
    for (const auto &c : cases) {
        try {
            src.prepare(c.sql);
            ADD_FAILURE() << c.sql;
        } catch (const EVxError &e) {
            EXPECT_EQ(e.message(), c.error) << c.sql;
        }
    }
    EXPECT_THROW(src.openStream("select id from empty.csv"), EVxError);
    // table.column is no file name; a file whose columns Schema.ini gives, without a header, is
    // a table without rows when empty.
    EXPECT_EQ(bridgeRows(src, "select t.id from t.csv t"), Rows({{"1"}}));
    TextFileFormat listed;
    listed.header = false;
    listed.columns = {TextColumn{"A", TextColumn::Text, 0}};
    TextFolderSource plain(dir.path(), listed);
    EXPECT_EQ(bridgeRows(plain, "select count(*) from [empty.csv]"), Rows({{"0"}}));
}

// A statement that only selects columns of one file reads the file straight from disk: the same
// names, values, NULLs and value types as the same statement on the bridge. Other statements
// and typed or fixed-length files are left to the bridge.
TEST(TextDriver, PlainSelectsStreamTheFileAsTheBridgeReadsIt)
{
    vxtest::TempDir dir;
    dir.write("semi.txt", "id;name;zip\n1;\"Smith; \"\"Jr\"\"\";0800\n2;\"two\nlines\";\n\n3;x;0042;extra\r\n4\n");
    dir.write("latin.csv", "name,n\ncaf\xe9,1\r\n\xef\xbb\xbf,2\n");
    dir.write("utf8.csv", "\xef\xbb\xbfName,Name, ,v\nZo\xc3\xab,a,b,\"\"\nx,y,z,\"q\"\"\"\n");
    dir.write("nohdr.csv", "1,2\n3,4,5\n");
    dir.write("texts.csv", "a,b\n1,2\n");
    dir.write("typed.csv", "n\n1\n");
    dir.write("Schema.ini", "[latin.csv]\nCharacterSet=ANSI\n[nohdr.csv]\nColNameHeader=False\n"
                            "[texts.csv]\nColNameHeader=True\nCol1=A Text\nCol2=B Char Width 5\n"
                            "[typed.csv]\nCol1=N Integer\n");
    TextFileFormat semicolons;
    semicolons.delimiter = ';';
    TextFolderSource src(dir.path(), semicolons);
    TextFileFormat commas;
    TextFolderSource csv(dir.path(), commas);

    struct Case {
        TextFolderSource *source;
        QString sql;
    };
    const Case streamed[] = {
        {&src, "select id, name, zip from [semi.txt]"},
        {&src, " SELECT zip,ID from semi#txt ; "},
        {&csv, "select name, n from [latin.csv]"},
        {&csv, "select Name, Name_2, F3, v from utf8.csv"},
        {&csv, "select F1, F2 from [nohdr.csv]"},
        {&csv, "select b, a from [texts.csv]"},
    };
    for (const Case &c : streamed) {
        SCOPED_TRACE(c.sql.toStdString());
        auto stream = c.source->openStream(c.sql);
        ASSERT_TRUE(stream);
        SqlStatement q(c.source->connection());
        q.setSql(c.source->prepare(c.sql));
        q.exec();
        ASSERT_EQ(stream->names().size(), q.record().count());
        for (int i = 0; i < q.record().count(); ++i)
            EXPECT_EQ(stream->names()[i], q.record().fieldName(i));
        int row = 0;
        while (q.next()) {
            ASSERT_TRUE(stream->next()) << "row " << row;
            for (int i = 0; i < q.record().count(); ++i) {
                EXPECT_EQ(stream->value(i).typeId(), q.value(i).typeId()) << "row " << row << " column " << i;
                EXPECT_EQ(stream->value(i).isNull(), q.value(i).isNull()) << "row " << row << " column " << i;
                EXPECT_EQ(stream->value(i).toString(), q.value(i).toString()) << "row " << row << " column " << i;
            }
            ++row;
        }
        EXPECT_FALSE(stream->next());
        EXPECT_GT(row, 0);
        stream->restart();
        EXPECT_TRUE(stream->next());
    }

    const Case bridged[] = {
        {&src, "select id from [semi.txt] where id = '1'"},
        {&src, "select * from [semi.txt]"},
        {&src, "select id, F4 from [semi.txt]"},     // a column only a longer record adds
        {&src, "select id from [semi.txt] order by id"},
        {&src, "select id as k from [semi.txt]"},
        {&csv, "select n from [typed.csv]"},           // a typed column
        {&csv, "select a from [missing.csv]"},
    };
    for (const Case &c : bridged)
        EXPECT_FALSE(c.source->openStream(c.sql)) << c.sql.toStdString();

    // A file that ends inside a quoted field is refused, as the bridge refuses it.
    dir.write("open.csv", "a\n\"never closed\n");
    auto open = csv.openStream("select a from open.csv");
    ASSERT_TRUE(open);
    EXPECT_THROW(while (open->next()) {}, EVxError);
    EXPECT_THROW(csv.prepare("select a from open.csv"), EVxError);
}

// A stream parsed ahead on a thread of its own gives every record of a file of many chunks as
// Python's csv reads it (quoted fields with line breaks across the chunk ends included), a
// failure after the same records and with the same message as the stream without, and can be
// closed in the middle of a file while its batches wait.
TEST(TextDriver, AStreamParsedAheadOnItsOwnThreadReadsAsPythonReadsIt)
{
    vxtest::TempDir dir;
    QByteArray body = "id,name,note\n";
    for (int i = 0; i < 40000; ++i) {
        body += QByteArray::number(i) + ",name " + QByteArray::number(i * 7) + ",";
        body += i % 97 == 0 ? "\"two\nlines, \"\"quoted\"\"\"\n" : (i % 13 == 0 ? "\n" : "plain text\n");
    }
    dir.write("big.csv", body);
    dir.write("broken.csv", body + "40000,x,\"never closed\n");
    TextFolderSource src(dir.path(), TextFileFormat{});
    Rows python = vxtest::PythonCsvRows(dir.file("big.csv"));
    python.removeFirst();

    std::thread::id parsedOn;
    auto stream = src.openStream("select id, name, note from [big.csv]");
    ASSERT_TRUE(stream);
    stream->readAhead([&parsedOn] { parsedOn = std::this_thread::get_id(); });
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first reading" : "after a restart");
        Rows read;
        while (stream->next())
            read << QStringList{stream->value(0).toString(), stream->value(1).toString(), stream->value(2).toString()};
        expectSameRows(read, python);
        EXPECT_NE(parsedOn, std::thread::id());
        EXPECT_NE(parsedOn, std::this_thread::get_id());
        parsedOn = {};
        stream->restart();
    }

    struct Outcome {
        int records = 0;
        QString error;
    };
    auto readBroken = [&src](bool ahead) {
        Outcome o;
        auto s = src.openStream("select id, note from [broken.csv]");
        if (ahead)
            s->readAhead();
        try {
            while (s->next())
                ++o.records;
        } catch (const EVxError &e) {
            o.error = e.message();
        }
        return o;
    };
    const Outcome plain = readBroken(false), ahead = readBroken(true);
    EXPECT_EQ(ahead.records, plain.records);
    EXPECT_EQ(ahead.error, plain.error);
    EXPECT_TRUE(plain.error.contains("ends inside a quoted field")) << plain.error.toStdString();

    auto closedEarly = src.openStream("select id from [big.csv]");
    closedEarly->readAhead();
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(closedEarly->next());
    closedEarly.reset();
}
