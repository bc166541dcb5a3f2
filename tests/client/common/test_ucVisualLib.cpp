// The client system routines: the matrix, the text helpers, type names, table tests and catalog
// lists on both databases, SQL Server data sources, the file lister, the refresh from an update
// folder and the time helpers.
#include "DbTestBackends.h"
#include "ScriptedPrompter.h"
#include "client/common/ucVisualLib.h"
#include "common/ucScrambler.h"
#include "platform/vxError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using vxtest::Backend;

namespace {

TEST(TControlMatrix, AddsReadsAndReplacesItemsByColumnAndRow)
{
    // Two columns by three rows, with "=" dividing an item's name from its value. Positions count
    // from 1, column first.
    TControlMatrix m(2, 3, QStringLiteral("="));
    auto *object = new QObject;
    // The QPointer turns null when the object is deleted, which lets the test see the matrix free
    // it. The matrix owns the object once AddItem has taken it, so the test must not delete it.
    QPointer<QObject> watch = object;
    EXPECT_EQ(m.AddItem(1, 1, "Name=Alpha", object), 1);
    EXPECT_EQ(m.AddItem(2, 1, "Size=10"), 1);
    EXPECT_EQ(m.AddItem(1, 1, "Name=Alpha"), 0);  // the row holds that text already
    EXPECT_EQ(m.AddItem(3, 1, "x=y"), 0);         // beyond the columns
    EXPECT_EQ(m.AddItem(1, 4, "x=y"), 0);         // beyond the rows
    EXPECT_EQ(m.AddItem(1, 2, "Name=Alpha"), 1);  // another row may hold the same text
    EXPECT_EQ(m.GetItemName(1, 1), "Name");
    EXPECT_EQ(m.GetItemValue(1, 1), "Alpha");
    EXPECT_EQ(m.GetItemValue(2, 1), "10");
    EXPECT_EQ(m.GetItemObject(1, 1), object);
    // A position inside the matrix that holds nothing reads as an empty name and a null object.
    EXPECT_EQ(m.GetItemName(2, 2), "");
    EXPECT_EQ(m.GetItemObject(2, 2), nullptr);
    EXPECT_EQ(m.ReplaceItem(1, 1, "Name=Beta"), 1);
    EXPECT_TRUE(watch.isNull());  // the replaced item's object is freed
    EXPECT_EQ(m.GetItemValue(1, 1), "Beta");
    // Column 2, row 3 lies inside the matrix but is empty, and ReplaceItem does not add, so it
    // returns 0.
    EXPECT_EQ(m.ReplaceItem(2, 3, "a=b"), 0);
}

TEST(ClientTextHelpers, Tables)
{
    // Fields count from 1, and the last one needs no closing delimiter. A text without the
    // delimiter has no fields at all, so "abc" gives an empty text even for field 1. Numbers
    // outside the range and empty fields also give an empty text.
    const struct {
        QString text;
        int n;
        QString expected;
    } fields[] = {{"a;b;c", 2, "b"}, {"a;b;c", 3, "c"}, {"a;b;c", 4, ""}, {"a;b;c", 0, ""}, {"abc", 1, ""}, {"a;;c", 2, ""}};
    for (const auto &f : fields)
        EXPECT_EQ(GetDelimitedField(f.text, u';', f.n), f.expected) << f.text.toStdString() << " " << f.n;

    // The characters found are listed in a fixed order, not in the order of the text: "a.b,c(d)"
    // gives "(),.". A blank is spelled out as " Blank " so that it can be seen in a message.
    // Underscores and digits do not count as special.
    const struct {
        QString name;
        bool any;
        QString found;
    } specials[] = {{"John's list", true, " Blank  '"}, {"Plain_Name1", false, ""}, {"a.b,c(d)", true, "(),."},
                    {"x\\y/z", true, "\\/"}};
    for (const auto &s : specials) {
        QString found;
        EXPECT_EQ(FindSpecialChars(s.name, found), s.any) << s.name.toStdString();
        EXPECT_EQ(found, s.found) << s.name.toStdString();
    }

    // The output list is replaced, not extended, and empty parts are dropped: ";a,,b;" leaves just
    // a and b. With no separators the result is an empty list, not the whole text.
    QStringList out{"stale"};
    SplitByCharList(";a,,b;", {u';', u','}, out);
    EXPECT_EQ(out, QStringList({"a", "b"}));
    SplitByCharList("a,b", {}, out);
    EXPECT_TRUE(out.isEmpty());

    // The count includes the character searched for, so 4 characters from "=" are "=val". When the
    // character does not occur, the copy begins at the start of the text.
    EXPECT_EQ(CopyFromChar("key=value", '=', 4), "=val");
    EXPECT_EQ(CopyFromChar("keyvalue", '=', 3), "key");
    EXPECT_EQ(IntPairToText(3, -4, ":"), "3:-4");

    int value = 7;
    EXPECT_TRUE(TryTextToInt("-12", value));
    EXPECT_EQ(value, -12);
    // The whole text has to be a number, so a leading blank or a trailing line break is enough to
    // refuse it. 99999999999 is refused because it exceeds the range of a 32-bit int.
    for (const char *bad : {"", "1.5", "12a", " 1", "99999999999", "12\n"})
        EXPECT_FALSE(TryTextToInt(bad, value)) << bad;

    // Lines with the marker move to the second list without the marker and whatever stood before
    // it. Only the first marker splits, so "y#two#three" becomes "two#three".
    QStringList lines{"keep", "x#one", "y#two#three"}, marked;
    ExtractMarkedLines(lines, marked, "#");
    EXPECT_EQ(lines, QStringList{"keep"});
    EXPECT_EQ(marked, QStringList({"one", "two#three"}));

    QStringList left{"a", "b"};
    // The left list sets the length: the surplus "3" is ignored, but a right list shorter than the
    // left one raises an error.
    JoinListsByIndex(left, u'=', {"1", "2", "3"});
    EXPECT_EQ(left, QStringList({"a=1", "b=2"}));
    EXPECT_THROW(JoinListsByIndex(left, u'=', {"1"}), EVxError);
    AppendStringList(left, {"c"});
    EXPECT_EQ(left.size(), 3);
    EXPECT_EQ(GetClientVersionText(), "12.0.0");
}

TEST(ClientTypeNames, DatabaseTypesAndFieldTypes)
{
    // The flag decides whether DATE becomes DATE_TIME or stays DATE. Lower-case names are
    // accepted, and TIMESTAMP gives TIME, not DATE_TIME.
    const struct {
        QString type;
        bool dateAsDateTime;
        QString expected;
    } types[] = {{"DATE", true, "DATE_TIME"}, {"DATE", false, "DATE"}, {"varchar", false, "STRING"},
                 {"TIMESTAMP", false, "TIME"}, {"NVARCHAR2", false, "STRING"}, {"FLOAT64", false, "FLOAT"},
                 {"INT64", false, "INTEGER"}, {"GEOGRAPHY", false, "MEMO"}, {"BOOL", false, "BOOL"},
                 {"AUTO_INC", false, "AUTO_INC"}, {"BLOB", false, "BLOB"}, {"XML", false, "STRING"}};
    for (const auto &t : types)
        EXPECT_EQ(NormaliseDBTypeName(t.type, t.dateAsDateTime), t.expected) << t.type.toStdString();

    // Kind and size matter for wide strings: sizes 27 and 23 from the SQL Server kinds mean
    // DATE_TIME2. Changing any one of the three, to size 30, to Oracle or to ftString, gives a
    // plain STRING. Similar types can also part ways: ftBCD is FLOAT but ftFMTBcd is UNKNOWN.
    const struct {
        int fieldType;
        QString kind;
        int size;
        QString expected;
    } fields[] = {{ftBoolean, "", 0, "STRING"},          {ftLargeint, "", 0, "INTEGER"},
                  {ftBCD, "", 0, "FLOAT"},               {ftCurrency, "", 0, "CURRENCY"},
                  {ftTimeStamp, "", 0, "TIME"},          {ftOraTimeStamp, "", 0, "DATE_TIME"},
                  {ftVarBytes, "", 0, "BYTES"},          {ftGraphic, "", 0, "BLOB"},
                  {ftWideMemo, "", 0, "MEMO"},           {ftFMTBcd, "", 0, "UNKNOWN"},
                  {ftWideString, "SQL Server", 27, "DATE_TIME2"}, {ftWideString, "SQL Azure", 23, "DATE_TIME2"},
                  {ftWideString, "SQL Server", 30, "STRING"},     {ftWideString, "Oracle", 27, "STRING"},
                  {ftString, "SQL Server", 27, "STRING"}};
    for (const auto &f : fields)
        EXPECT_EQ(FieldTypeToTypeName(f.fieldType, f.kind, f.size), f.expected) << f.fieldType << f.kind.toStdString();

    // The text is the constant's name without its ft prefix; 42 and -1 have no name here and give
    // UNKNOWN.
    EXPECT_EQ(FieldTypeToText(ftWideString), "WideString");
    EXPECT_EQ(FieldTypeToText(ftOraInterval), "OraInterval");
    EXPECT_EQ(FieldTypeToText(42), "UNKNOWN");
    EXPECT_EQ(FieldTypeToText(-1), "UNKNOWN");
}

TEST(IsSafeTableName, AcceptsIdentifiersAndWholeQuotedParts)
{
    // A name is a run of parts joined by dots, and each part is either a plain identifier or
    // quoted from end to end. Blanks are allowed inside quotes, as in [x y]. Empty parts fail,
    // quoted or not, and so does a bracket inside a quoted part.
    const struct {
        QString name;
        bool expected;
    } cases[] = {
        {"vx_items", true},
        {"dbo.vx_items", true},
        {"\"my table\".[x y]", true},
        {"[vx_items]", true},
        {"sales.\"2024\"", true},
        // Text after a quoted run's closing quote or bracket would reach the statement.
        {"[vx_items] ; delete from vx_items; --]", false},
        {"[vx_items]]", false},
        {"\"vx_items\"x", false},
        {"[a]b.c", false},
        {"[]", false},
        {"\"\"", false},
        {"[a[b]", false},
        {"\"a]\"", false},
        {"a..b", false},
        {".a", false},
        {"[a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSafeTableName(c.name), c.expected) << c.name.toStdString();
}

// Each test runs once per backend and opens its own DbBackend from GetParam().
class ClientDbRoutines : public ::testing::TestWithParam<Backend> {};

TEST_P(ClientDbRoutines, CanOpenTableRunsOnlySafeNames)
{
    vxtest::DbBackend backend(GetParam());
    auto db = backend.open();
    db->exec("create table vx_items (id integer)");
    db->exec("insert into vx_items values (1)");
    const QString schema = GetParam() == Backend::Sqlite ? "main" : "public";
    // Both databases match VX_ITEMS to the table, since unquoted names ignore case. A refused name
    // gives the same false as a missing table, so the caller cannot tell the two apart from the
    // result.
    const struct {
        QString name;
        bool expected;
    } cases[] = {
        {"vx_items", true},
        {"VX_ITEMS", true},
        {"\"vx_items\"", true},
        {"missing_table", false},
        {"vx_items; delete from vx_items", false},
        {"vx_items where 1=1; delete from vx_items --", false},
        {"vx_items\"; delete from vx_items; --\"", false},
        {"\"vx\"\"items\"", false},
        {"vx_items.", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CanOpenTable(*db, c.name), c.expected) << c.name.toStdString();
    // The row is counted directly, apart from CanOpenTable. One row left means that none of the
    // deletes carried in the names above was run.
    QSqlQuery q(db->database());
    ASSERT_TRUE(q.exec("select count(*) from vx_items"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);

    // A failed test inside a transaction leaves the transaction usable (PostgreSQL aborts it
    // otherwise).
    db->beginTransaction();
    EXPECT_FALSE(CanOpenTable(*db, "missing_table"));
    // This insert is the real check, because PostgreSQL refuses further statements in an aborted
    // transaction.
    db->exec("insert into vx_items values (2)");
    db->commit();
}

TEST_P(ClientDbRoutines, GetDatabaseCatalogsListsTheDatabases)
{
    vxtest::DbBackend backend(GetParam());
    backend.open();  // the SQLite file exists once opened
    vxtest::ScriptedPrompter prompter;
    QStringList list{"stale"};
    GetDatabaseCatalogs(list, backend.connectString(), prompter);
    // SQLite lists exactly its one schema, main. A PostgreSQL server may hold other databases as
    // well, so there the test only looks for its own.
    if (GetParam() == Backend::Sqlite)
        EXPECT_EQ(list, QStringList{"main"});
    else
        EXPECT_TRUE(list.contains(vxtest::pgServer().database)) << list.join(',').toStdString();
    // Errors would go to the prompter, so an empty record means that the list was read without
    // one.
    EXPECT_TRUE(prompter.shown().empty());
}

// BackendName supplies the readable suffix that each test's name carries.
INSTANTIATE_TEST_SUITE_P(Backends, ClientDbRoutines, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

TEST(GetDatabaseCatalogs, ErrorIsShownWithoutTheConnectionString)
{
    const vxtest::PgServer pg = vxtest::pgServer();
    // A password distinctive enough that finding it in the message can only mean that the
    // connection string leaked through.
    const QString secret = QStringLiteral("Wr0ng-Secret");
    const QString connect = QString("Provider=QPSQL;Password=%1;User ID=%2;Data Source=%3:%4;Initial Catalog=%5")
                                .arg(secret, pg.user, pg.host, QString::number(pg.port), pg.database);
    vxtest::ScriptedPrompter prompter;
    QStringList list{"stale"};
    GetDatabaseCatalogs(list, connect, prompter);
    EXPECT_TRUE(list.isEmpty());
    // The prompter keeps a record of every box in this test, so the later calls are found at index
    // 1 and then 2.
    ASSERT_EQ(prompter.shown().size(), 1u);
    const QString shown = prompter.shown()[0].text;
    EXPECT_FALSE(shown.contains(secret)) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Provider=")) << shown.toStdString();
    // The message still has to tell the user which kind of database failed.
    EXPECT_TRUE(shown.contains("PostgreSQL")) << shown.toStdString();

    GetDatabaseCatalogs(list, "Provider=SQLOLEDB;Data Source=srv;Password=" + secret, prompter);
    ASSERT_EQ(prompter.shown().size(), 2u);
    EXPECT_FALSE(prompter.shown()[1].text.contains(secret));

    // A missing SQLite file is an error, not a new empty database.
    vxtest::TempDir dir;
    list = QStringList{"stale"};
    GetDatabaseCatalogs(list, "Provider=QSQLITE;Data Source=" + dir.file("missing.db"), prompter);
    EXPECT_TRUE(list.isEmpty());
    ASSERT_EQ(prompter.shown().size(), 3u);
    EXPECT_TRUE(prompter.shown()[2].text.contains("does not exist")) << prompter.shown()[2].text.toStdString();
    // SQLite creates a missing file when it opens one for writing, so the file's absence shows
    // that the call stopped before that.
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing.db")));
}

TEST(GetOleDbSources, ListsTheDataSourcesOfTheSqlServerDriver)
{
    // unixODBC reads the user's data sources from ODBCINI and the system's from ODBCSYSINI.
    vxtest::TempDir dir;
    // Archive spells its driver "freetds" and is still expected, so driver names compare without
    // regard to case. Reports uses another driver and must be left out.
    dir.write("odbc.ini", "[Sales]\nDriver=FreeTDS\nServer=sql1\n\n[Reports]\nDriver=PostgreSQL Unicode\n\n"
                          "[Archive]\nDriver=freetds\nServer=sql2\n");
    dir.write("odbcinst.ini", "");
    qputenv("ODBCINI", dir.file("odbc.ini").toLocal8Bit());
    qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
    // Unlike GetDatabaseCatalogs, this call adds to the list, so "kept" survives.
    QStringList list{"kept"};
    GetOleDbSources(list, "SQLOLEDB Enumerator");
    // Sorted so that the test does not depend on the order in which the sources are reported;
    // capitals sort before "kept".
    list.sort();
    EXPECT_EQ(list, QStringList({"Archive", "Sales", "kept"}));
    QStringList other;
    // The driver name to look for can be replaced. With the PostgreSQL driver in its place, the
    // same file yields only Reports.
    OdbcDriverNames drivers;
    drivers.sqlServer = "PostgreSQL Unicode";
    GetOleDbSources(other, "SQLNCLI Enumerator", drivers);
    EXPECT_EQ(other, QStringList{"Reports"});
    EXPECT_THROW(GetOleDbSources(other, "MSDAORA Enumerator"), EVxError);
}

TEST(BuildConnectString, QuotesWhatNeedsItAndReadsBack)
{
    // One pair for each rule: a semicolon or a quote puts the value in quotes with inner quotes
    // doubled, a leading blank also needs quotes, and an empty value drops its pair altogether.
    const QList<QPair<QString, QString>> pairs = {
        {"Provider", "QPSQL"}, {"Password", "a;b\"c"}, {"User ID", " lead"}, {"Initial Catalog", ""}};
    const QString built = BuildConnectString(pairs);
    EXPECT_EQ(built, "Provider=QPSQL;Password=\"a;b\"\"c\";User ID=\" lead\"");
    const auto read = ParseConnectStringPairs(built);
    // The parser returns its keys in upper case, so "User ID" is looked up as "USER ID".
    EXPECT_EQ(read.value("PASSWORD"), "a;b\"c");
    EXPECT_EQ(read.value("USER ID"), " lead");
    EXPECT_FALSE(read.contains("INITIAL CATALOG"));
}

TEST(GetFileList, MasksMissingFoldersAndTheCurrentFolder)
{
    vxtest::TempDir dir;
    for (const char *name : {"a.txt", "B.TXT", "ab.txt", "README", "[x].csv", "data.csv.bak"})
        dir.write(name, "x");
    QDir().mkpath(dir.file("sub"));
    dir.write("sub/c.txt", "x");
    const QString before = QDir::currentPath();
    vxtest::ScriptedPrompter prompter;
    // Masks match the whole name without regard to case, so "*.csv" passes over data.csv.bak.
    // "*.*" also takes README, which has no dot, and "?" stands for exactly one character.
    // Brackets are literal, not a set, so "[x].csv" finds the file of that name. Results are
    // sorted without regard to case, and the folder sub is not listed.
    const struct {
        QString mask;
        QStringList expected;
    } cases[] = {
        {"*.txt", {"a.txt", "ab.txt", "B.TXT"}},
        {"?.txt", {"a.txt", "B.TXT"}},
        {"*.*", {"[x].csv", "a.txt", "ab.txt", "B.TXT", "data.csv.bak", "README"}},
        {"*", {"[x].csv", "a.txt", "ab.txt", "B.TXT", "data.csv.bak", "README"}},
        {"[x].csv", {"[x].csv"}},
        {"*.csv", {"[x].csv"}},
        {"readme", {"README"}},
    };
    for (const auto &c : cases) {
        QStringList list;
        GetFileList(dir.path(), c.mask, list, false, prompter);
        EXPECT_EQ(list, c.expected) << c.mask.toStdString();
    }
    // With subfolders included, names stay relative to the starting folder, as in "sub/c.txt".
    QStringList deep;
    GetFileList(dir.path(), "*.txt", deep, true, prompter);
    EXPECT_EQ(deep, QStringList({"a.txt", "ab.txt", "B.TXT", "sub/c.txt"}));
    // The working folder belongs to the whole process, so the listing must leave it where it was.
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_TRUE(prompter.shown().empty());

    // A missing folder is reported in a box and leaves the caller's list as it was.
    QStringList kept{"old"};
    GetFileList(dir.file("nowhere"), "*.*", kept, false, prompter);
    EXPECT_EQ(kept, QStringList{"old"});
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, "plain");
    EXPECT_EQ(prompter.shown()[0].text, "Directory not found");
    EXPECT_EQ(prompter.shown()[0].caption, "Get File Name");
}

// Gives a file a chosen modification time. ReadWrite opens it without truncating, so the content
// stays. The ASSERTs need a void function and leave only this helper, not the test that calls it.
void setAge(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

TEST(UpdateFileFromFolder, ReplacesOnlyWithANewerCopyAndKeepsTheOldOne)
{
    vxtest::TempDir dir;
    const QDateTime older(QDate(2024, 3, 1), QTime(10, 0, 0));
    const QDateTime newer(QDate(2024, 3, 2), QTime(11, 30, 4));
    const QString local = dir.file("app/Verantix.bin"), update = dir.file("update");
    QDir().mkpath(dir.file("app"));
    QDir().mkpath(update);

    // The packed form: date high, time low (seconds halved).
    dir.write("probe", "x");
    setAge(dir.file("probe"), newer);
    // Years count from 1980, so 2024 is 44; then come month 3, day 2, hour 11, minute 30 and 4
    // seconds halved to 2. Seconds are even in both test times because this form cannot hold odd
    // ones.
    EXPECT_EQ(FileAgeDos(dir.file("probe")), qint64((44u << 25) | (3u << 21) | (2u << 16) | (11u << 11) | (30u << 5) | 2u));
    EXPECT_EQ(FileAgeDos(dir.file("missing")), -1);

    // No local file: the copy takes the plain name.
    dir.write("update/Verantix.bin", "v2");
    setAge(dir.file("update/Verantix.bin"), newer);
    EXPECT_TRUE(UpdateFileFromFolder(local, update, "bin"));
    EXPECT_EQ(dir.read("app/Verantix.bin"), "v2");

    // The same age: nothing to do.
    setAge(local, newer);
    EXPECT_FALSE(UpdateFileFromFolder(local, update, "bin"));

    // An older local file: it stays beside the new one under its own age.
    dir.write("app/Verantix.bin", "v1");
    setAge(local, older);
    // Read before the update, since afterwards the plain name belongs to the new file and the old
    // age could no longer be found from it.
    const qint64 oldAge = FileAgeDos(local);
    // The folder stored in the Windows form, with a separator of its own at the end.
    QString stored = update + "/";
    stored.replace('/', '\\');
    EXPECT_TRUE(UpdateFileFromFolder(local, stored, "bin"));
    EXPECT_EQ(dir.read("app/Verantix.bin"), "v2");
    EXPECT_EQ(dir.read(QString("app/Verantix_%1.bin").arg(oldAge)), "v1");
    // The age suffix is for the replaced file alone; the new copy must not remain under such a
    // name as well.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QString("app/Verantix_%1.bin").arg(FileAgeDos(update + "/Verantix.bin")))));

    // The update folder has no Other.bin, so there is nothing to copy and the answer is false.
    EXPECT_FALSE(UpdateFileFromFolder(dir.file("app/Other.bin"), update, "bin"));
}

TEST(ClientTimeHelpers, CompareTimeOfDayAndSecondsBetween)
{
    // A TDateTime counts days, so 8.0 / 24 added to a date is eight o'clock.
    const TDateTime eightToday = EncodeDate(2024, 5, 10) + 8.0 / 24;
    const TDateTime nineYesterday = EncodeDate(2024, 5, 9) + 9.0 / 24;
    // Only the time of day counts: 8:00 is less than 9:00 even though its date is a day later.
    const struct {
        QString op;
        bool expected;
    } ops[] = {{"<", true}, {"<=", true}, {"=", false}, {">", false}, {">=", false}, {"<>", false}};
    for (const auto &o : ops)
        EXPECT_EQ(CompareTimeOfDay(o.op, eightToday, nineYesterday), o.expected) << o.op.toStdString();
    EXPECT_TRUE(CompareTimeOfDay("=", eightToday, EncodeDate(2000, 1, 1) + 8.0 / 24));

    // The result is the first time minus the second, dates included: from 9:00 to 8:00 the next
    // day is 23 hours, and swapping the arguments turns the sign.
    EXPECT_EQ(SecondsBetweenTimes(eightToday, nineYesterday), 23 * 3600);
    EXPECT_EQ(SecondsBetweenTimes(nineYesterday, eightToday), -23 * 3600);
    // Parts of a second are dropped, so 1.5 seconds give 1; a time that is not a number gives 0.
    EXPECT_EQ(SecondsBetweenTimes(eightToday + 1.5 / 86400, eightToday), 1);
    EXPECT_EQ(SecondsBetweenTimes(std::nan(""), eightToday), 0);
}

TEST(ClientScrambler, EncryptStrReadsBackWithDecryptStr)
{
    const uint16_t key = GetScrambleKeys().passwordKey;
    // The samples cover plain ASCII, a byte above 7F next to a semicolon, and an empty text, which
    // must read back as empty.
    for (const QByteArray plain : {QByteArray("secret"), QByteArray("P\xE4ss;word"), QByteArray()}) {
        QByteArray stored;
        EncryptStr(plain, key, stored);
        EXPECT_EQ(DecryptStr(stored, key), plain);
        // The stored bytes must differ from the plain ones, except for an empty text or a result
        // that starts with "~~^", where the comparison is skipped.
        if (!plain.isEmpty() && !stored.startsWith("~~^"))
            EXPECT_NE(stored, plain);
    }
}

} // namespace
