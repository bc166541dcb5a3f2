// Source columns generated from a real result (SQLite, PostgreSQL, a delimited file) and from the
// inbound test plug-in, written on an edit buffer: types, lengths and test values, kept virtual
// columns renumbered without gaps, and a generation that cannot be written whole changing nothing.
#include "DbTestBackends.h"
#include "TemplateStoreTestSetup.h"
#include "client/common/ucQueryDataSet.h"
#include "client/templates/ucSourceColumnsGenerator.h"
#include "common/DLLInterface.h"
#include "common/vxTextDriver.h"
#include "platform/vxError.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using vxtest::Backend;

namespace {

// Checks how source columns are generated in two separate steps. First a query result or a
// plug-in's definitions become a list of TGeneratedColumn, without touching the template. Then
// Write replaces the generated columns of one sequence in an edit buffer, taking a code for each
// new row from a callback and keeping or dropping the virtual columns by a flag. The write tests
// seed a small buffer, call Write and compare names, positions and rule counts with the state
// before, since a failed call must leave everything as it was.
class SourceColumnsResultTest : public testing::TestWithParam<Backend> {
protected:
    vxtest::DbBackend backend{GetParam()};
    std::unique_ptr<DbConnection> conn = backend.open();
};

TEST_P(SourceColumnsResultTest, TypesLengthsAndTestValuesFollowTheResult)
{
    // The two servers name the timestamp and binary types differently, yet the expected columns
    // are the same for both.
    const bool pg = GetParam() == Backend::Postgres;
    conn->exec(QString("create table Src (customer_id integer, amount numeric(12,2), ratio double precision, "
                       "born date, seen %1, note text, photo %2, code varchar(12))")
                   .arg(pg ? "timestamp" : "datetime", pg ? "bytea" : "blob"));
    // The table has no rows, so types and lengths can come only from the description of the
    // result.
    TQueryDataSet result(*conn);
    result.SetSQL("select * from Src");
    result.Open();
    const QList<TGeneratedColumn> columns =
        TSourceColumnsGenerator::FromResult(result, "OLE DB", "dd/mm/yyyy", "hh:nn:ss");
    struct Case {
        const char *name, *type;
        int len, decimals;
        const char *testValue;
    };
    // Names come out in upper case whatever the table's spelling. The sample text of CODE is 38
    // characters against a length of 12, so a test value is not cut to its column.
    const Case cases[] = {
        {"CUSTOMER_ID", "INTEGER", 10, 0, "1234567890"},
        {"AMOUNT", "FLOAT", 12, 2, "1234567890"},
        {"RATIO", "FLOAT", 15, 0, "1234567890.99"},
        {"BORN", "DATE", 0, 0, "28/02/2022"},
        {"SEEN", "DATE_TIME", 0, 0, "28/02/2022 13:50:40"},
        {"NOTE", "MEMO", 0, 0, "ABCDE - FGHIJ - KLMNO - PQRST - UVWXYZ"},
        {"PHOTO", "BLOB", 0, 0, "ABCDE - FGHIJ - KLMNO - PQRST - UVWXYZ"},
        {"CODE", "STRING", 12, 0, "ABCDE - FGHIJ - KLMNO - PQRST - UVWXYZ"},
    };
    // Stops the test on a different count, because the loop indexes both lists by the same i.
    ASSERT_EQ(columns.size(), int(std::size(cases)));
    for (int i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(columns[i].name, cases[i].name);
        EXPECT_EQ(columns[i].type, cases[i].type);
        EXPECT_EQ(columns[i].len, cases[i].len);
        EXPECT_EQ(columns[i].decimals, cases[i].decimals);
        EXPECT_EQ(columns[i].testValue, cases[i].testValue);
    }
    // The Source SQL window's rule keeps an integer's precision of 0.
    EXPECT_EQ(TSourceColumnsGenerator::FromResult(result, "OLE DB", "dd/mm/yyyy", "hh:nn:ss", true)[0].len, 0);
}

// A join whose result holds two columns of one name (the server would read both from the last)
// is refused, naming the name, and the sequence keeps its columns and rules; so is a generated
// name equal to a kept virtual column's without regard to case.
TEST_P(SourceColumnsResultTest, EqualNamesAreRefusedBeforeAnythingIsDeleted)
{
    conn->exec("create table orders (id integer, customer_id integer)");
    conn->exec("create table customers (id integer, name varchar(20))");
    TQueryDataSet result(*conn);
    result.SetSQL("select o.id, c.id, c.name from orders o join customers c on c.id = o.customer_id");
    result.Open();
    const QList<TGeneratedColumn> joined = TSourceColumnsGenerator::FromResult(result, "OLE DB", "dd/mm/yyyy", "hh:nn:ss");
    // FromResult passes both ID columns on, so the refusal checked below is the work of Write.
    ASSERT_EQ(joined.size(), 3);

    vxtest::TempDir dir;
    auto buffer = tstest::MakeEditBuffer(dir.path() + "/buffer.db");
    // OLD_A is generated and would be deleted by a successful write; Total is virtual and would be
    // kept. The rule added below hangs on OLD_A, so a deletion of either kind shows.
    tstest::InsertFilled(*buffer, "Imp_Src_Fld", {{"iFldCode", 1}, {"iCfgCode", 10}, {"iMainCode", 1}, {"iVerNum", 1},
                                                  {"sFldName", "OLD_A"}, {"iVertual", 0}, {"iFldPosInFile", 1}});
    tstest::InsertFilled(*buffer, "Imp_Src_Fld", {{"iFldCode", 2}, {"iCfgCode", 10}, {"iMainCode", 1}, {"iVerNum", 1},
                                                  {"sFldName", "Total"}, {"iVertual", 1}, {"iFldPosInFile", 2}});
    buffer->exec("insert into Imp_Rules (iRuleCode, iCfgCode, iMainCode, iVerNum, iFldCode, iRuleType, iErrorNum) "
                 "values (1, 10, 1, 1, 1, 0, 1)");
    // Puts column names and rule count into one string, "OLD_A,Total/1" at the start, so a single
    // comparison covers both tables.
    const auto state = [&] {
        SqlStatement q(*buffer);
        q.setSql("select sFldName from Imp_Src_Fld order by iFldPosInFile");
        q.exec();
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        q.setSql("select count(*) from Imp_Rules");
        q.exec();
        q.next();
        return names.join(',') + "/" + q.value(0).toString();
    };
    const QString before = state();
    // Starts above the seeded codes 1 and 2, so that no case can fail on a code already in use.
    qint64 code = 100;
    struct Case {
        const char *what;
        QList<TGeneratedColumn> columns;
        const char *named;
    };
    const Case cases[] = {
        {"a join", joined, "ID"},
        {"case apart", {{"Id", "INTEGER", 10, 0, ""}, {"ID", "INTEGER", 10, 0, ""}}, "ID"},
        {"a kept virtual column", {{"TOTAL", "FLOAT", 12, 2, ""}}, "TOTAL"},
    };
    // All cases run on the same buffer, which works only because each refusal leaves it untouched.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            TSourceColumnsGenerator::Write(*buffer, {10, 1, 1}, c.columns, false, [&] { return ++code; });
            // Reached only when Write returns normally. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "written";
        } catch (const EVxError &e) {
            // The blanks around the name make it a whole word, so "ID" cannot be found inside
            // another one.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString(" %1 ").arg(c.named))) << e.what();
        }
        EXPECT_EQ(state(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SourceColumnsResultTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// A delimited file's columns as the text driver reports them: an untyped column is a string of
// the driver's width 255, a column Schema.ini types keeps its type and width.
TEST(SourceColumnsFromFile, UntypedColumnsAreStringsOfTheDriversWidth)
{
    vxtest::TempDir dir;
    // The values look like a number and a date, yet the columns are expected as STRING: nothing is
    // inferred from the data.
    dir.write("customers.csv", "CUST_ID,NAME,BORN\n1,Bob,1990-01-02\n");
    dir.write("typed.csv", "CUST_ID,NAME,NOTES\n1,Bob,A long note\n");
    // The section names typed.csv alone, which leaves customers.csv without declared types in the
    // same folder.
    dir.write("Schema.ini",
              "[typed.csv]\nColNameHeader=True\nCol1=CUST_ID Integer\nCol2=NAME Char Width 30\nCol3=NOTES Memo\n");
    TextFolderSource folder(dir.path(), TextFileFormat{});
    struct Case {
        const char *sql;
        QStringList columns;  // name type length
    };
    const Case cases[] = {
        {"select * from [customers.csv]", {"CUST_ID STRING 255", "NAME STRING 255", "BORN STRING 255"}},
        {"select * from [typed.csv]", {"CUST_ID INTEGER 10", "NAME STRING 30", "NOTES MEMO 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // The dataset lives for one pass while the folder outlives the loop, so each result is
        // gone before the connection it reads from.
        TQueryDataSet result(folder.connection());
        // The statement passes through the folder's prepare before it reaches the connection, as
        // it names files and not tables.
        result.SetSQL(folder.prepare(c.sql));
        result.Open();
        QStringList columns;
        // The type and length are compared as one text, such as "NAME STRING 30" for the width of
        // 30 declared in Schema.ini.
        for (const TGeneratedColumn &g : TSourceColumnsGenerator::FromResult(result, "Delimited", "dd/mm/yyyy", "hh:nn:ss"))
            columns << QString("%1 %2 %3").arg(g.name, g.type).arg(g.len);
        EXPECT_EQ(columns, c.columns);
    }
}

class SourceColumnsWriteTest : public testing::Test {
protected:
    void SetUp() override
    {
        buffer = tstest::MakeEditBuffer(dir.path() + "/buffer.db");
        // Two generated columns, a virtual one at 3 and a rule of each kind.
        addColumn(1, "OLD_A", 0, 1);
        addColumn(2, "OLD_B", 0, 2);
        addColumn(3, "CALC", 1, 3);
        // The rule of type 0 hangs on the virtual column CALC and the rule of type 1 carries code
        // 1, that of OLD_A. A write that keeps CALC still removes the first and spares the second,
        // so the type decides and not the fate of the column.
        buffer->exec("insert into Imp_Rules (iRuleCode, iCfgCode, iMainCode, iVerNum, iFldCode, iRuleType, iErrorNum) "
                     "values (1, 10, 1, 1, 3, 0, 1), (2, 10, 1, 1, 1, 1, 1)");
    }
    // Sequence 10 and the other keys are the same as in the keys member; a row under different
    // keys would be outside what Write replaces.
    void addColumn(int code, const char *name, int isVirtual, int position)
    {
        tstest::InsertFilled(*buffer, "Imp_Src_Fld",
                             {{"iFldCode", code}, {"iCfgCode", 10}, {"iMainCode", 1}, {"iVerNum", 1}, {"sFldName", name},
                              {"iVertual", isVirtual}, {"iFldPosInFile", position}});
    }
    // Each entry joins name and position, so a gap or a doubled position shows as well as a wrong
    // order.
    QStringList columnsByPosition()
    {
        SqlStatement q(*buffer);
        q.setSql("select sFldName, iFldPosInFile from Imp_Src_Fld where iCfgCode = 10 order by iFldPosInFile");
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + "@" + q.value(1).toString();
        return out;
    }
    // Counts both rule types together: 2 after SetUp, and 1 once the source rule is gone.
    int rules()
    {
        SqlStatement q(*buffer);
        q.setSql("select count(*) from Imp_Rules where iCfgCode = 10");
        q.exec();
        q.next();
        return q.value(0).toInt();
    }

    // Declared before the buffer, so the buffer's connection is closed before the folder with its
    // file is removed.
    vxtest::TempDir dir;
    std::unique_ptr<DbConnection> buffer;
    const TSourceColumnKeys keys{10, 1, 1};
    qint64 code = 100;
    // Reads the counter through this at each call. The first code given is 101, clear of the
    // seeded 1 to 3.
    std::function<qint64()> nextCode = [this] { return ++code; };
};

TEST_F(SourceColumnsWriteTest, KeptVirtualColumnsFollowTheGeneratedOnesAndSourceRulesGo)
{
    // The two new columns take over positions 1 and 2 from OLD_A and OLD_B, and CALC is placed
    // after them at 3.
    TSourceColumnsGenerator::Write(*buffer, keys, {{"ID", "INTEGER", 10, 0, "1"}, {"NAME", "STRING", 40, 0, "x"}},
                                   false, nextCode);
    EXPECT_EQ(columnsByPosition(), (QStringList{"ID@1", "NAME@2", "CALC@3"}));
    EXPECT_EQ(rules(), 1);  // the source rule went, the other kind stayed
    // Without keeping them, every column goes.
    TSourceColumnsGenerator::Write(*buffer, keys, {{"ONLY", "STRING", 5, 0, ""}}, true, nextCode);
    EXPECT_EQ(columnsByPosition(), (QStringList{"ONLY@1"}));
}

TEST_F(SourceColumnsWriteTest, AGenerationThatCannotBeWrittenWholeChangesNothing)
{
    const QStringList before = columnsByPosition();
    QList<TGeneratedColumn> tooMany;
    // The number of columns is the only thing wrong here: names differ, from C0 to C999, and each
    // is short.
    for (int i = 0; i < 1000; ++i)
        tooMany.append({QString("C%1").arg(i), "STRING", 5, 0, ""});
    const QList<TGeneratedColumn> longName{{QString(61, 'N'), "STRING", 5, 0, ""}};
    // The same code twice fails on the second insert, after the deletes.
    const std::function<qint64()> sameCode = [] { return qint64(500); };
    // With the code 500 for both, A can be inserted and B cannot. By then the old columns are
    // deleted, so the expected state returns only if the whole write is undone.
    const QList<TGeneratedColumn> two{{"A", "STRING", 5, 0, ""}, {"B", "STRING", 5, 0, ""}};
    struct Case {
        const char *what;
        QList<TGeneratedColumn> columns;
        std::function<qint64()> codes;
    };
    const Case cases[] = {{"too many", tooMany, nextCode}, {"long name", longName, nextCode}, {"midway", two, sameCode}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The base class is expected because the cases fail at different stages, and the kind of
        // exception may differ between a check and a failed insert.
        EXPECT_THROW(TSourceColumnsGenerator::Write(*buffer, keys, c.columns, false, c.codes), std::exception);
        EXPECT_EQ(columnsByPosition(), before);
        // Both rules must be back, including the type 0 rule that a completed write removes.
        EXPECT_EQ(rules(), 2);
    }
}

TEST(SourceColumnsPlugIn, DefinitionsOfTheInboundPlugIn)
{
    const QList<TGeneratedColumn> columns = TSourceColumnsGenerator::ReadPlugInColumns(VX_INBOUND_PLUGIN);
    // Guards the indexing below; with fewer columns the test ends here instead of reading past the
    // list.
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].name, "ID");
    EXPECT_EQ(columns[0].type, "INTEGER");
    EXPECT_EQ(columns[1].name, "NAME");
    EXPECT_EQ(columns[1].type, "STRING");
    EXPECT_EQ(columns[1].len, 40);
    EXPECT_TRUE(columns[1].testValue.isEmpty());
    // The parser's cases of the definitions a plug-in gives.
    TDLLInterface plugIn(VX_INBOUND_PLUGIN, true, 2000);
    // Definitions read as name, type, length and decimals, split by colons. Parts left out count
    // as 0, so "WHEN:DATE" has length 0, and the empty last entry is skipped: four definitions
    // give three columns.
    const auto parsed = TSourceColumnsGenerator::FromPlugInDefinitions(
        {"AMOUNT:FLOAT:12:2", "CODE:STRING:10", "WHEN:DATE", ""},
        [&plugIn](const QString &s, QString &n, QString &t, int &l, int &d) { plugIn.GetFieldDef(s, n, t, l, d); });
    ASSERT_EQ(parsed.size(), 3);
    EXPECT_EQ(parsed[0].type, "FLOAT");
    EXPECT_EQ(parsed[0].len, 12);
    EXPECT_EQ(parsed[0].decimals, 2);
    EXPECT_EQ(parsed[1].type, "STRING");
    EXPECT_EQ(parsed[1].len, 10);
    EXPECT_EQ(parsed[2].type, "DATE");
    EXPECT_EQ(parsed[2].len, 0);
    // An invalid definition is the plug-in interface's error.
    EXPECT_ANY_THROW(TSourceColumnsGenerator::FromPlugInDefinitions({"BROKEN"}, [&plugIn](const QString &s, QString &n,
                                                                                        QString &t, int &l, int &d) {
        // The parser's exception has to pass through FromPlugInDefinitions; if it were swallowed,
        // a broken definition would go unnoticed.
        plugIn.GetFieldDef(s, n, t, l, d);
    }));
}

} // namespace
