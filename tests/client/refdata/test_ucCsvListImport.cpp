// CSV files into reference lists on SQLite and the PostgreSQL test server: the import window's
// six loaders, the folder imports in merge and purge mode, the exports read back by Python's csv
// module and imported again, the charsets the files come in, and after each import a rule run
// by an engine loaded as the processing server loads it.
#include "PythonCsv.h"
#include "RefDataFixture.h"
#include "client/refdata/ucCsvListFile.h"
#include "client/refdata/ucCsvListImport.h"
#include "client/refdata/ucFolderListImport.h"
#include "client/refdata/ucRefListExport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace vx::client;
using namespace reftest;

namespace {

// Writes CSV files, loads them into the reference tables and compares the rows with values written
// out in the test or read by Python. One path loads a single file into a list whose code is given,
// through TCsvListImport; the other walks a folder through TFolderListImport and finds or creates
// the list from the file's name. Exports are fed back through the second path. Rules run in a
// freshly loaded engine show that the stored rows are usable, not merely present.
class CsvListImportTest : public RefDataFixture {
protected:
    // The parameter key is the name of the table's code column, which differs by list family.
    // Values are put into the SQL as they are, so a name must not contain a quote. The region is
    // always 1.
    void header(const QString &table, const QString &key, int code, const QString &name)
    {
        exec(QString("insert into %1 (%2, iRegionCode, sName) values (%3, 1, '%4')").arg(table, key).arg(code).arg(name));
    }
    // Makes a new loader for each file. The count is copied after Run returns, so when Run throws
    // the caller's variable keeps its old value.
    TRefOutcome import(TCsvListKind kind, const QString &file, const TCsvListTarget &target, bool hasHeader = true,
                       int *count = nullptr)
    {
        TCsvListImport loader(db(), kind, target);
        const TRefOutcome out = loader.Run(file, hasHeader);
        if (count)
            *count = loader.iRecordCount;
        return out;
    }
    // Returns the failures of the walk, empty when all went well. The third argument of Run is the
    // text that ends up as the action in the log.
    QStringList folderImport(const TMasterDetailSpec &spec, const QString &folder, bool merge)
    {
        TFolderListImport walk(dm.get(), db(), spec);
        return walk.Run(folder, merge, "Folder Name: " + folder);
    }
};

// The cases run in order on one repository without cleaning up between them, and the rules at the
// end use what they leave behind. Moving or removing a case can therefore change later results.
TEST_P(CsvListImportTest, ImportWindowLoaders)
{
    header("Sys_Dic_Hdr", "iDicCode", 7, "CODES");
    header("Sys_Grp_Hdr", "iGrpHdrCode", 8, "NUMS");
    header("Sys_Pattrn_Grp", "iPattrnCode", 9, "PATS");
    struct Case {
        const char *what;
        TCsvListKind kind;
        const char *file;
        bool hasHeader;
        const char *check;  // rows read back, joined by ";"
        int msg;
    } cases[] = {
        {"one column loads nothing", TCsvListKind::TransItems, "From\nK1\nK2\n", true,
         "select sSrcValue from Sys_Dic_Det", 0},
        {"no header: first line is data; \"0800\" stays text; a repeated value ends the load",
         TCsvListKind::TransItems, "0800,a\nK2,\nK2,c\nK3,d\n", false,
         "select sSrcValue || '=' || sDestValue from Sys_Dic_Det order by sSrcValue", 0},
        {"groups: a blank first column is written like any other", TCsvListKind::GroupItems,
         "Item,Description\n  ,blank\nA,\n", true, "select '[' || sValue || ']' || sDesc from Sys_Grp_Det order by sValue",
         0},
        {"patterns: %32% and %34% decoded, empty case flag 0, bad and repeated expressions dropped",
         TCsvListKind::Patterns,
         "Sequence #,Pattern,Replace Value,Case Sensitive,Break,Description\n"
         "9,a%32%b,%34%q%34%,,1,d\n9,(bad,x,0,0,\n9,a%32%b,y,0,0,\n9,z,w,1,0,\n",
         true, "select iSeqNo || ':' || sPattrnValue || '>' || sReplaceValue || ':' || iCaseSensitive || iTerminate "
               "from Sys_Pattrn_Det order by iSeqNo",
         0},
        {"countries upper-cased", TCsvListKind::Countries, "Country Name,Country Code\nAustralia,au\nFrance,fr\n", true,
         "select sCountryCode || '=' || sName from Sys_ISO_Country order by sCountryCode", 0},
        {"one-row localities: states and postcodes rebuilt", TCsvListKind::Localities,
         "Postcode,Locality_Name,State_Name,State_Code\n2000,Sydney,New South Wales,nsw\n", true,
         "select Pcode || '|' || Locality || '|' || Comments || '|' || State || '|' || Category from Sys_Localities "
         "union all select 'state ' || State from Sys_State union all select 'pcode ' || PCode from Sys_PCode",
         0},
        {"streets of the state", TCsvListKind::Streets, "Street Name,Locality,Street Type\nGeorge,Sydney,st\n", true,
         "select sCountryCode || State || '|' || Street || '|' || Locality || '|' || sStreet_Type from Sys_Street", 0},
        {"a repeated country ends the load with its entry and message 59", TCsvListKind::Countries,
         "Country Name,Country Code\nAustralia,AU\nAgain,au\nLater,zz\n", true,
         "select sCountryCode from Sys_ISO_Country", 59},
    };
    // One string per case, in the same order. In the pattern case the file's number 9 is ignored
    // and the kept rows are counted from 1: "(bad" is no valid expression and the second "a b" is
    // a repeat, so "z" becomes 2. In the first row the empty case flag gives 0 and the break flag
    // 1, hence "01".
    const char *expected[] = {
        "", "0800=a;K2=", "[  ]blank;[A]", "1:a b>\"q\":01;2:z>w:10", "AU=AUSTRALIA;FR=FRANCE",
        "2000|SYDNEY|NEW SOUTH WALES|NSW|Delivery Area;state NSW;pcode 2000", "AUNSW|GEORGE|SYDNEY|ST", "AU",
    };
    TCsvListTarget target;
    // The streets file names neither country nor state; both come from here, which gives "AUNSW"
    // in the expected row.
    target.sCountryCode = "AU";
    target.sState = "NSW";
    int i = 0;
    for (const Case &c : cases) {
        // These codes must match the three headers made above. All kinds other than items and
        // groups get 9, the code of the pattern table.
        target.listCode = c.kind == TCsvListKind::TransItems ? 7 : c.kind == TCsvListKind::GroupItems ? 8 : 9;
        const QString file = write(QString("list%1.csv").arg(i), c.file);
        const TRefOutcome out = import(c.kind, file, target, c.hasHeader);
        EXPECT_EQ(out.iMsg, c.msg) << c.what;
        // The last case also shows that a country import replaces the list: FR from the earlier
        // case is gone. AU is loaded, the second AU ends the load, and ZZ is never reached.
        EXPECT_EQ(rows(c.check).join(';'), expected[i]) << c.what;
        if (c.msg == 59) {
            // The entry is quoted after upper-casing, so "Again,au" from the file appears as
            // "[AGAIN,AU] ", with a trailing space.
            EXPECT_EQ(out.sText, "[AGAIN,AU] ");
        }
        ++i;
    }
    // After the imports the server's loaders give rules the values.
    EXPECT_EQ(rule("trans(\"CODES\", \"0800\")"), "a");
    // Two items: the blank one and "A".
    EXPECT_EQ(rule("GroupItemCount(\"NUMS\")"), "2");
    EXPECT_EQ(rule("Regexp_ReplaceTbl(\"PATS\", \"a b\", _FALSE)"), "\"q\"");
    // The address is made of the locality and postcode loaded by the localities case.
    EXPECT_EQ(rule("parselocalityaddress(\"Sydney 2000\", \"PATS\", \"\\d{4}\", 5)"), "1");

    // A file that cannot be opened changes nothing and names the file.
    try {
        import(TCsvListKind::Countries, files.file("missing.csv"), target);
        FAIL() << "no error";
    } catch (const vx::EVxError &e) {
        // The error gives the bare file name although the full path was passed.
        EXPECT_EQ(e.message(), CsvOpenErrorText("missing.csv"));
    }
    // AU from the last case is still there, so the failed open came before any emptying of the
    // list.
    EXPECT_EQ(rows("select count(*) from Sys_ISO_Country"), QStringList{"1"});
}

// A byte-order mark proves nothing about what follows it: a list file is UTF-8 when the bytes
// after any mark are UTF-8 throughout, else Windows-1252, as Python reads the same bytes under
// that rule; the mark is never part of the first value. A UTF-16 file is refused by name and
// encoding rather than imported with a NUL between every two letters.
TEST_P(CsvListImportTest, AByteOrderMarkAloneDoesNotMakeAListUtf8)
{
    header("Sys_Dic_Hdr", "iDicCode", 7, "CODES");
    // Bytes are written as hex escapes here and below. Such an escape takes in all hex digits that
    // follow it, so a letter from a to f directly after one would need a split literal.
    const QByteArray bom = "\xEF\xBB\xBF";
    // The rule applies to the file as a whole, not to single values. In "m1252lf.csv" the bytes C3
    // A9 would be a valid UTF-8 é, but the lone E9 after the "t" is not valid, so the file is read
    // as Windows-1252 and the value becomes "Ã©té".
    const struct {
        const char *what, *file;
        QByteArray bytes;
        bool header;
        const char *refused;  // the encoding a refusal names, or null
    } cases[] = {
        {"mark over Windows-1252, CR LF", "m1252.csv", bom + "From,To\r\nK1,caf\xE9\r\nK2,na\xEFve \x80\r\n", true, nullptr},
        {"mark over Windows-1252, LF", "m1252lf.csv", bom + "From,To\nK1,caf\xE9\nK2,\xC3\xA9t\xE9\n", true, nullptr},
        {"mark over Windows-1252, CR", "m1252cr.csv", bom + "From,To\rK1,caf\xE9\rK2,x\r", true, nullptr},
        {"mark over Windows-1252, no header: the first key keeps no mark", "m1252nh.csv",
         bom + "K1,caf\xE9\nK2,b\n", false, nullptr},
        {"mark over UTF-8", "m8.csv", bom + "From,To\r\nK1,Zo\xC3\xAB\r\nK2,\xE2\x82\xAC\r\n", true, nullptr},
        {"mark over UTF-8, no header", "m8nh.csv", bom + "K1,\xC3\xA9\nK2,b\n", false, nullptr},
        {"no mark, Windows-1252", "n1252.csv", "From,To\nK1,caf\xE9\n", true, nullptr},
        {"no mark, UTF-8", "n8.csv", "From,To\nK1,caf\xC3\xA9\n", true, nullptr},
        {"no mark, UTF-8 then one Windows-1252 byte", "n8x.csv", "From,To\r\nK1,\xC3\xA9\r\nK2,\xE9\r\n", true, nullptr},
        {"mark over UTF-8, CR, a quoted value across a line end", "m8crq.csv",
         bom + "From,To\rK1,\"caf\xC3\xA9\rbar\"\rK2,b\r", true, nullptr},
        {"mark over Windows-1252, a quoted value across a CR LF", "m1252q.csv",
         bom + "From,To\r\nK1,\"caf\xE9\r\nbar\"\r\nK2,b\r\n", true, nullptr},
        {"UTF-16 little-endian", "le.csv", vxtest::Utf16Bytes(QString::fromUtf8("From,To\r\nK1,café\r\n"), true), true,
         "UTF-16 little-endian"},
        {"UTF-16 big-endian", "be.csv", vxtest::Utf16Bytes(QString::fromUtf8("From,To\r\nK1,café\r\n"), false), true,
         "UTF-16 big-endian"},
    };
    TCsvListTarget target;
    target.listCode = 7;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases load list 7. Without this, rows of an earlier case would hide whether a
        // refused file left the table empty.
        exec("delete from Sys_Dic_Det");
        const QString file = write(c.file, c.bytes);
        if (c.refused) {
            try {
                import(TCsvListKind::TransItems, file, target, c.header);
                // Records the failure and goes on, so the remaining encodings are still tried.
                ADD_FAILURE() << "imported";
            } catch (const vx::EVxError &e) {
                EXPECT_TRUE(e.message().contains(c.file) && e.message().contains(c.refused)) << e.message().toStdString();
            }
            EXPECT_EQ(rows("select count(*) from Sys_Dic_Det"), QStringList{"0"});
            continue;
        }
        int count = 0;
        EXPECT_EQ(import(TCsvListKind::TransItems, file, target, c.header, &count).iMsg, 0);
        QStringList expected;
        // Python decodes and splits the same file, so the expected rows do not come from the code
        // under test. The second argument is the number of leading rows to skip, 1 when there is a
        // title line.
        for (const QStringList &row : vxtest::PythonCsvRowsByTheRule(file, c.header ? 1 : 0))
            expected << row.join('=');
        // The query sorts by key and this sorts the joined text. The orders agree because the keys
        // are just K1 and K2.
        expected.sort();
        EXPECT_EQ(rows("select sSrcValue || '=' || sDestValue from Sys_Dic_Det order by sSrcValue"), expected);
        EXPECT_EQ(count, expected.size());
    }
    // A file of a mark alone is an empty file.
    const auto outcome = [&](const QByteArray &bytes) {
        // Turns a result code or an error into text, so that two files can be compared without
        // fixing here whether an empty file is refused or accepted.
        try {
            return QString::number(import(TCsvListKind::TransItems, write("only.csv", bytes), target).iMsg);
        } catch (const vx::EVxError &e) {
            return e.message();
        }
    };
    EXPECT_EQ(outcome(bom), outcome(""));
}

// The same folder is loaded first in merge mode and then twice in purge mode. Merging keeps header
// 3 and the old value of K1 and adds K2; purging removes the table and builds it again from the
// file, so K1 becomes "new" and the header gets another code.
TEST_P(CsvListImportTest, FolderImportMergeAndPurge)
{
    header("Sys_Dic_Hdr", "iDicCode", 3, "CODES");
    exec("insert into Sys_Dic_Det (iDicCode, sSrcValue, sDestValue) values (3, 'K1', 'old')");
    const QString folder = files.path() + "/in";
    QDir().mkpath(folder);
    // The file name in mixed case must meet the existing list CODES, and the upper-case extension
    // must count as CSV. The row with a blank key is skipped by this path, whereas the single-file
    // import writes such a row for groups.
    QFile::copy(write("Codes.CSV", "From,To\nK1,new\nK2,b\n  ,skipped\nK2,second\n"), folder + "/Codes.CSV");
    // Valid CSV content under another extension. It must be passed over, otherwise a second list
    // would turn up in the header checks below.
    QFile::copy(write("Ubuntu.csv", "Item,Description\nx,y\n"), folder + "/notes.txt");

    EXPECT_TRUE(folderImport(TranslationTablesSpec(), folder, true).isEmpty());
    EXPECT_EQ(rows("select iDicCode, sSrcValue, sDestValue from Sys_Dic_Det order by sSrcValue"),
              (QStringList{"3|K1|old", "3|K2|b"}));  // the code kept, K1 keeps its old partner
    // Called for its side effect: it empties the spy.
    flags();
    EXPECT_TRUE(folderImport(TranslationTablesSpec(), folder, false).isEmpty());
    const QStringList purged = rows("select iDicCode, sName, sDesc, iRegionCode from Sys_Dic_Hdr");
    ASSERT_EQ(purged.size(), 1);
    EXPECT_NE(purged[0].section('|', 0, 0).toDouble(), 3);  // created again with a code of the counter
    // A translation table made from a file gets the upper-case name as its description too; a
    // group, further down, keeps the file's own spelling "Codes" there.
    EXPECT_EQ(purged[0].section('|', 1), "CODES|CODES|1");
    EXPECT_TRUE(folderImport(TranslationTablesSpec(), folder, false).isEmpty());
    // Each purge draws a higher code, so a code that was once in use does not come back for the
    // new table.
    EXPECT_GT(one("select iDicCode from Sys_Dic_Hdr").toDouble(), purged[0].section('|', 0, 0).toDouble());
    EXPECT_EQ(rows("select sSrcValue, sDestValue from Sys_Dic_Det order by sSrcValue"),
              (QStringList{"K1|new", "K2|b"}));  // the first row of a value wins
    EXPECT_EQ(one("select sActionType || ': ' || sAction from Sys_Act_Log"),
              "Import Translation Tables: Folder Name: " + folder);

    // A group and a pattern table by the same walk; a missing folder loads nothing.
    EXPECT_TRUE(folderImport(BusinessGroupsSpec(), folder, true).isEmpty());
    EXPECT_EQ(rows("select sName, sDesc from Sys_Grp_Hdr"), QStringList{"CODES|Codes"});
    EXPECT_EQ(folderImport(BusinessGroupsSpec(), folder + "/gone", true), QStringList{"Directory not found"});
    // The walk over a missing folder is logged like any other.
    EXPECT_EQ(one("select count(*) from Sys_Act_Log where sAction = 'Folder Name: " + folder + "/gone'"), "1");
}

// A folder import writes its rows a batch at a time; a row the database refuses (a value longer
// than the column, which PostgreSQL checks) stops the file there whichever batch it falls in,
// and the rows before it stay. Repeated values in the file stay skipped across batches.
TEST_P(CsvListImportTest, FolderImportStopsAtTheRefusedRowOfAnyBatch)
{
    // SQLite does not enforce the declared length of a text column, so there the long value is
    // stored like the others and nothing stops.
    const bool checksLength = GetParam() == Backend::Postgres;
    // 0 means no bad row, as the rows count from 1. The other two lie far enough apart to test an
    // early and a late stop.
    for (const int bad : {0, 700, 1300}) {
        SCOPED_TRACE(bad);
        exec("delete from Sys_Dic_Det");
        exec("delete from Sys_Dic_Hdr");
        const QString folder = files.path() + QString("/batches%1").arg(bad);
        QDir().mkpath(folder);
        QByteArray csv = "From,To\n";
        for (int row = 1; row <= 1500; ++row) {
            // The bad key has 101 characters, too long for the column on PostgreSQL; the other
            // rows are K1 to K1500.
            csv += (row == bad ? QByteArray(101, 'x') : "K" + QByteArray::number(row)) + ",v\n";
            // K1 is repeated after rows 400, 800 and 1200, far from its first appearance, so
            // remembering the keys of the current batch alone would not be enough to skip it.
            if (row % 400 == 0)
                csv += "K1,again\n";  // a value the file already gave
        }
        QFile::copy(write(QString("Big%1.csv").arg(bad), csv), folder + "/Big.csv");
        const QStringList failures = folderImport(TranslationTablesSpec(), folder, false);
        const bool stops = bad > 0 && checksLength;
        EXPECT_EQ(failures.size(), stops ? 1 : 0) << failures.join('\n').toStdString();
        // With the bad row at 700, PostgreSQL keeps the 699 rows before it, including those of the
        // batch it falls in. Without a stop there are 1500 rows, as the three repeats add none.
        EXPECT_EQ(one("select count(*) from Sys_Dic_Det").toInt(), stops ? bad - 1 : 1500);
        EXPECT_EQ(one("select sDestValue from Sys_Dic_Det where sSrcValue = 'K1'"), "v");
        if (stops) {
            // The row straight after the refused one, K701 or K1301, must be absent: the file is
            // left at that point, not continued without the bad row.
            EXPECT_EQ(one("select count(*) from Sys_Dic_Det where sSrcValue = 'K" + QString::number(bad + 1) + "'"),
                      "0");
        }
    }
}

// Exports three kinds of list, has another CSV reader confirm the text, then empties the tables
// and imports the files again. The values contain a comma, quotes and letters outside ASCII, which
// is where quoting or encoding would go wrong.
TEST_P(CsvListImportTest, ExportsReadByPythonAndImportedBack)
{
    const QString distro = "/usr/share/distro-info/ubuntu.csv";
    // The last part needs this system file as a real list of some size; without it the whole test
    // is skipped, the export checks included.
    if (!QFile::exists(distro))
        GTEST_SKIP() << "distro-info-data is not installed";
    struct Table {
        const TMasterDetailSpec &spec;
        const char *name;
    } tables[] = {{TranslationTablesSpec(), "T1"}, {BusinessGroupsSpec(), "G1"}, {PatternTablesSpec(), "P1"}};
    header("Sys_Dic_Hdr", "iDicCode", 1, "T1");
    header("Sys_Dic_Hdr", "iDicCode", 2, "T2");  // no items: a file with the title line only
    header("Sys_Grp_Hdr", "iGrpHdrCode", 1, "G1");
    header("Sys_Pattrn_Grp", "iPattrnCode", 1, "P1");
    SqlStatement q(db());
    q.setSql("insert into Sys_Dic_Det (iDicCode, sSrcValue, sDestValue) values (1, :a, :b)");
    const QStringList values{"a,b", "say \"hi\"", QString::fromUtf8("café"), QString::fromUtf8("Москва")};
    for (const QString &v : values) {
        q.setValue(u"a", v);
        q.setValue(u"b", v + "!");
        q.exec();
    }
    exec(QString::fromUtf8("insert into Sys_Grp_Det (iGrpHdrCode, sValue, sDesc) values (1, 'é', 'x,\"y\"')"));
    exec("insert into Sys_Pattrn_Det (iSeqNo, iPattrnCode, sPattrnValue, sReplaceValue, iCaseSensitive, iTerminate) "
         "values (1, 1, 'a,b', '\"c\"', 1, 0)");
    const QString out = files.path() + "/out";
    for (const Table &t : tables)
        QDir().mkpath(out + "/" + t.name);
    // The result counts lists, not rows: T2 has no items but still counts and gets its file.
    EXPECT_EQ(ExportAllLists(db(), TranslationTablesSpec(), out + "/T1"), 2);
    EXPECT_EQ(ExportAllLists(db(), BusinessGroupsSpec(), out + "/G1"), 1);
    EXPECT_EQ(ExportAllLists(db(), PatternTablesSpec(), out + "/P1"), 1);
    EXPECT_EQ(QDir(out + "/T1").entryList(QDir::Files), (QStringList{"T1.CSV", "T2.CSV"}));

    QProcess py;
    // The encoding "utf-8-sig" drops a byte-order mark if there is one, so it cannot stick to
    // "From". The empty newline setting leaves line ends to the csv module, as that module
    // requires.
    py.start("/usr/bin/python3",
             {"-c", "import csv,sys\nfor row in csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')):\n"
                    "    print('|'.join(row))",
              out + "/T1/T1.CSV"});
    ASSERT_TRUE(py.waitForFinished(30000));
    // The rows come sorted by source value and not as inserted: "café" was added after "say" but
    // stands before it in the file.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"From|To", "a,b|a,b!", QString::fromUtf8("café|café!"), "say \"hi\"|say \"hi\"!",
                           QString::fromUtf8("Москва|Москва!")}));

    // The folder import of the exports into an empty repository gives the same tables.
    const QStringList before = rows("select h.sName, d.sSrcValue, d.sDestValue from Sys_Dic_Hdr h join Sys_Dic_Det d "
                                    "on d.iDicCode = h.iDicCode order by 2");
    const QStringList groupsBefore = rows("select sValue, sDesc from Sys_Grp_Det");
    const QStringList patternsBefore =
        rows("select iSeqNo, sPattrnValue, sReplaceValue, iCaseSensitive, iTerminate from Sys_Pattrn_Det");
    // The item tables are emptied before the header tables they refer to.
    for (const char *t : {"Sys_Dic_Det", "Sys_Dic_Hdr", "Sys_Grp_Det", "Sys_Grp_Hdr", "Sys_Pattrn_Det", "Sys_Pattrn_Grp"})
        exec(QString("delete from ") + t);
    for (const Table &t : tables)
        EXPECT_TRUE(folderImport(t.spec, out + "/" + t.name, false).isEmpty()) << t.name;
    // Compared through the list name, because the import draws new header codes and the old ones
    // cannot be expected back.
    EXPECT_EQ(rows("select h.sName, d.sSrcValue, d.sDestValue from Sys_Dic_Hdr h join Sys_Dic_Det d "
                   "on d.iDicCode = h.iDicCode order by 2"),
              before);
    EXPECT_EQ(rows("select sValue, sDesc from Sys_Grp_Det where iGrpHdrCode = (select iGrpHdrCode from Sys_Grp_Hdr "
                   "where sName = 'G1')"),
              groupsBefore);
    EXPECT_EQ(rows("select iSeqNo, sPattrnValue, sReplaceValue, iCaseSensitive, iTerminate from Sys_Pattrn_Det "
                   "where iPattrnCode = (select iPattrnCode from Sys_Pattrn_Grp where sName = 'P1')"),
              patternsBefore);

    // A Windows-1252 file keeps é; the distribution list becomes the group UBUNTU, "4.10" as text.
    const QString ansi = files.path() + "/ansi";
    QDir().mkpath(ansi);
    QFile f(ansi + "/Latin.csv");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The single byte E9 is not valid UTF-8, so the file must be taken as Windows-1252 to give é.
    f.write("Item,Description\ncaf\xe9,x\n");
    f.close();
    QFile::copy(distro, ansi + "/ubuntu.csv");
    // Merge mode: the groups loaded before stay, and the two files add theirs beside them.
    EXPECT_TRUE(folderImport(BusinessGroupsSpec(), ansi, true).isEmpty());
    EXPECT_EQ(one("select d.sValue from Sys_Grp_Det d join Sys_Grp_Hdr h on h.iGrpHdrCode = d.iGrpHdrCode "
                  "where h.sName = 'LATIN'"),
              QString::fromUtf8("café"));
    EXPECT_EQ(one("select d.sDesc from Sys_Grp_Det d join Sys_Grp_Hdr h on h.iGrpHdrCode = d.iGrpHdrCode "
                  "where h.sName = 'UBUNTU' and d.sValue = '4.10'"),
              "Warty Warthog");
    // The expected number is taken from the table, since the length of the system's list depends
    // on the machine. This compares what the engine loaded with what the import stored.
    EXPECT_EQ(rule("GroupItemCount(\"UBUNTU\")").toInt(), rows("select count(*) from Sys_Grp_Det d join Sys_Grp_Hdr h "
                                                               "on h.iGrpHdrCode = d.iGrpHdrCode where h.sName = "
                                                               "'UBUNTU'")
                                                               .value(0)
                                                               .toInt());
}

INSTANTIATE_TEST_SUITE_P(Backends, CsvListImportTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
