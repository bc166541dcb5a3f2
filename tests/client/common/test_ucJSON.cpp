// Delimited files and query rows as JSON: field splitting, the per-column kinds, the layout, the
// encodings, and a file Python's json module reads back value for value.
#include "client/common/ucJSON.h"
#include "common/vxDbConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// The UTF-8 byte order mark, put before a body to announce its encoding.
const QByteArray kBom("\xEF\xBB\xBF");

// Converts CSV bytes and returns the JSON file's bytes; fails the test on a conversion error.
QByteArray convert(const vxtest::TempDir &dir, const QByteArray &csv, QChar separator = u',')
{
    // Each call uses the same two file names, so within one folder only the latest conversion can
    // be read back.
    const QString in = dir.write("in.csv", csv);
    Tuc_JSON json(in, dir.file("out.json"));
    // Filled beforehand to show that a successful conversion clears the text instead of leaving it
    // untouched.
    QString error = "stale";
    EXPECT_TRUE(json.ConverteJSON(separator, error)) << error.toStdString();
    EXPECT_EQ(error, "");
    return dir.read("out.json");
}

TEST(Tuc_JSON, SplitsFieldsAtSeparatorsBlanksAndQuotes)
{
    // A separator at the very end opens one more, empty field, but "a, " with a blank behind it
    // gives just one. Tabs are dropped outside quotes and kept inside them, a doubled quote stands
    // for one quote, and an empty line has no fields at all.
    const struct {
        QString line;
        QStringList fields;
    } cases[] = {
        {"a,\"b,c\",d", {"a", "b,c", "d"}},
        {"  a , b", {"a", "b"}},
        {"New York,x", {"New", "York", "x"}},  // a blank outside quotes splits
        {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},
        {"\"t\tab\",\tz", {"t\tab", "z"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tuc_JSON::SplitFields(c.line, u','), c.fields) << c.line.toStdString();
    // With another separator the comma is an ordinary character.
    EXPECT_EQ(Tuc_JSON::SplitFields("a;b,c", u';'), QStringList({"a", "b,c"}));
}

TEST(Tuc_JSON, LayoutAndColumnKinds)
{
    vxtest::TempDir dir;
    // A column has one kind for all its rows. The leading NULL does not keep amount from being
    // numeric: "12,5" is read with a decimal comma as 12.5, and abc, which is no number, becomes
    // null. In the text column name even 7 is written in quotes. In born, nulo and never both end
    // as null.
    const QByteArray csv = "amount,name,born\r\n"
                           "NULL,Ann,10/02/2001\r\n"
                           "\"12,5\",7,nulo\r\n"
                           "abc,Bob,never\r\n";
    // The layout is compared byte for byte: a blank follows each value or its comma, lines end in
    // CR LF, slashes are escaped, and a date without a time gets 00:00:00.
    const QByteArray expected = "[\r\n"
                                "  {\r\n"
                                "   \"amount\" : null, \r\n"
                                "   \"name\" : \"Ann\", \r\n"
                                "   \"born\" : \"10\\/02\\/2001 00:00:00\" \r\n"
                                "  },\r\n"
                                "  {\r\n"
                                "   \"amount\" : 12.5, \r\n"
                                "   \"name\" : \"7\", \r\n"
                                "   \"born\" : null \r\n"
                                "  },\r\n"
                                "  {\r\n"
                                "   \"amount\" : null, \r\n"
                                "   \"name\" : \"Bob\", \r\n"
                                "   \"born\" : null \r\n"
                                "  }\r\n"
                                "]\r\n";
    EXPECT_EQ(convert(dir, csv), expected);
}

TEST(Tuc_JSON, HeaderOnlyAndFailures)
{
    vxtest::TempDir dir;
    // A header without rows is no error; it gives an empty array.
    EXPECT_EQ(convert(dir, "a,b\r\n"), "[\r\n]\r\n");

    QString error;
    Tuc_JSON missing(dir.file("none.csv"), dir.file("out2.json"));
    EXPECT_FALSE(missing.ConverteJSON(u',', error));
    EXPECT_TRUE(error.contains("none.csv")) << error.toStdString();

    // Two values for three columns fail the whole conversion, and no output file may be left
    // behind.
    Tuc_JSON shortLine(dir.write("short.csv", "a,b,c\r\n1,2\r\n"), dir.file("out3.json"));
    EXPECT_FALSE(shortLine.ConverteJSON(u',', error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("out3.json")));

    Tuc_JSON unwritable(dir.file("short.csv"), dir.file("no/such/folder/out.json"));
    // Replaces the short line with valid content before the conversion runs, so that only the
    // missing output folder can make it fail.
    dir.write("short.csv", "a\r\n1\r\n");
    EXPECT_FALSE(unwritable.ConverteJSON(u',', error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Tuc_JSON, ByteOrderMarkChoosesTheEncoding)
{
    vxtest::TempDir dir;
    // The blank ends the first field, so the Greek letter lands in a surplus field beyond the
    // single column and the value checked is just the accented word.
    const QString text = QStringLiteral("name\r\nCaf\u00e9 \u0394\r\n");
    const QString quoted = QStringLiteral("\"name\" : \"Caf\u00e9\"");
    // The mark FF FE announces little-endian UTF-16, so the loop below writes the low byte of each
    // character first.
    QByteArray utf16("\xFF\xFE");
    for (QChar c : text)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    // The UTF-16 literals are given with their length, since QByteArray would otherwise stop at
    // the first zero byte. In the bodies that mix a lone E9 with the valid pair C3 A9, the one
    // invalid byte makes the whole body Windows-1252.
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {{"utf-8", kBom + text.toUtf8()},
                 {"utf-16", utf16},
                 {"windows-1252", QByteArray("name\r\nCaf\xE9 x\r\n")},
                 // A UTF-8 mark over a body that is not UTF-8 throughout: Windows-1252 after the mark.
                 {"utf-8 mark over windows-1252", kBom + QByteArray("name\r\nCaf\xE9 x\r\n")},
                 {"utf-8 mark over windows-1252, LF", kBom + QByteArray("name\nCaf\xE9 \xC3\xA9\n")},
                 {"windows-1252, CR", QByteArray("name\rCaf\xE9 x\r")},
                 {"utf-8 mark over windows-1252, CR", kBom + QByteArray("name\rCaf\xE9 \xC3\xA9\r")},
                 {"utf-16, CR", QByteArray("\xFF\xFEn\0a\0m\0e\0\r\0C\0a\0f\0\xE9\0\r\0", 22)},
                 {"utf-16 big-endian", QByteArray("\xFE\xFF\0n\0a\0m\0e\0\n\0C\0a\0f\0\xE9\0 \0x", 24)}};
    for (const auto &f : files) {
        const QByteArray out = convert(dir, f.bytes);
        // The output is Windows-1252: é is one byte.
        EXPECT_TRUE(out.contains("\"Caf\xE9\"")) << f.name << ": " << out.toStdString();
    }
}

TEST(Tuc_JSON, PythonReadsBackEveryValue)
{
    vxtest::TempDir dir;
    // The path holds \t and \n as plain backslash and letter; unless the writer doubles the
    // backslash, a JSON reader would turn them into a tab and a line break. The fourth heading has
    // doubled quotes, so its key is odd "name".
    const QString csv = QStringLiteral(
        "city,path,note,\"odd \"\"name\"\"\"\r\n"
        "\"Athens, GR\",\"C:\\temp\\new\",\"tab\there\",\u0391\u03b8\u03ae\u03bd\u03b1\r\n"
        "\"Z\u00fcrich\",\"\\\\srv\\share\",\"\u20ac 5\",\"x\u0001y\"\r\n");
    convert(dir, kBom + csv.toUtf8());
    QProcess python;
    // Python reads the file as Windows-1252 and answers in pure ASCII JSON, so parsing the reply
    // with Qt does not depend on any encoding.
    python.start("/usr/bin/python3",
                 {"-c",
                  "import json,sys; rows=json.load(open(sys.argv[1], encoding='cp1252')); "
                  "sys.stdout.buffer.write(json.dumps(rows, ensure_ascii=True).encode())",
                  dir.file("out.json")});
    // False as well when Python could not be started; the exit code means something only after
    // this.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // Guards the two index accesses that follow.
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject first = rows[0].toObject(), second = rows[1].toObject();
    EXPECT_EQ(first["city"].toString(), "Athens, GR");
    EXPECT_EQ(first["path"].toString(), "C:\\temp\\new");
    EXPECT_EQ(first["note"].toString(), "tab\there");
    EXPECT_EQ(first["odd \"name\""].toString(), QStringLiteral("\u0391\u03b8\u03ae\u03bd\u03b1"));
    EXPECT_EQ(second["city"].toString(), QStringLiteral("Z\u00fcrich"));
    EXPECT_EQ(second["path"].toString(), "\\\\srv\\share");
    // "€" is a Windows-1252 character; the Greek letters and the control character are escapes.
    EXPECT_EQ(second["note"].toString(), QStringLiteral("\u20ac 5"));
    EXPECT_EQ(second["odd \"name\""].toString(), QStringLiteral("x\u0001y"));
}

class FetchDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = vx::DbConnection::openSqliteFile(dir.file("rows.db"));
        db->exec("create table t (id integer, name text, price real)");
        // Every %1 is replaced by the same number, so row 2 is (2, 'n2', 2.5).
        for (int i = 1; i <= 5; ++i)
            db->exec(QString("insert into t values (%1, 'n%1', %1.5)").arg(i));
        db->exec("create table one (id integer, note text)");
        db->exec("insert into one values (7, null)");
    }
    // Declared before db, so the connection is destroyed first and the folder with its file after
    // it.
    vxtest::TempDir dir;
    std::unique_ptr<vx::DbConnection> db;
};

TEST_F(FetchDataTest, WritesAtMostTheAskedRecordsAndStopsOnTheLast)
{
    QSqlQuery q(db->database());
    ASSERT_TRUE(q.exec("select id, name, price from t order by id"));
    Tuc_JSON json;
    bool eof = false;
    const QString text = json.FetchData(q, 2, eof);
    EXPECT_EQ(text, "[\r\n"
                    "  {\r\n"
                    "   \"id\" : 1, \r\n"
                    "   \"name\" : \"n1\", \r\n"
                    "   \"price\" : 1.5 \r\n"
                    "  },\r\n"
                    "  {\r\n"
                    "   \"id\" : 2, \r\n"
                    "   \"name\" : \"n2\", \r\n"
                    "   \"price\" : 2.5 \r\n"
                    "  }\r\n"
                    "]\r\n");
    // The query is left on the last record written, not on the one after it.
    EXPECT_EQ(q.value(0).toInt(), 2);

    // The next call starts on the record it stopped on.
    const QString rest = json.FetchData(q, 10, eof);
    // Ids 2 to 5: the record it stood on is written again, so a caller that goes on this way gets
    // it twice. Asking for more records than remain is allowed.
    EXPECT_EQ(QJsonDocument::fromJson(rest.toUtf8()).array().size(), 4);
    EXPECT_TRUE(rest.endsWith("  }\r\n]\r\n"));

    QSqlQuery one(db->database());
    ASSERT_TRUE(one.exec("select id, note from one"));
    const QString single = json.FetchData(one, 5, eof);
    // A null in the database becomes a JSON null, without quotes.
    EXPECT_EQ(single, "[\r\n  {\r\n   \"id\" : 7, \r\n   \"note\" : null \r\n  }\r\n]\r\n");

    QSqlQuery notOpen(db->database());
    // A query that was never executed gives an empty text, not an empty array.
    EXPECT_EQ(json.FetchData(notOpen, 5, eof), "");
}

} // namespace
