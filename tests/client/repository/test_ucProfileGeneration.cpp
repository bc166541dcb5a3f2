// Generation of processing sequences from profiled tables into a template's edit buffer, codes
// drawn on the repository (SQLite and the PostgreSQL test server), over a small profile database
// of the four tables the generation reads: every variant's values and edge cases as one table.
#include "ProfileTestSetup.h"
#include "RepositoryFileTestSetup.h"
#include "client/repository/ucProfileGeneration.h"
#include "expr/ucFnMask.h"
#include "expr/ucUniCodeExpression.h"

using namespace rftest;
using vx::client::TGenerationOptions;
using vx::client::TProfileGeneration;

namespace {

// The rows a select gives, each as its values joined by "|", the rows joined by "; ".
QString Rows(DbConnection &db, const QString &sql)
{
    // Turns a result into one string, so a whole table of expected rows can be written as a
    // literal. A query without rows gives an empty string.
    SqlStatement q(db);
    q.setSql(sql);
    q.exec();
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        // A database null is written as "null" and an empty text as nothing, so "3|NOTE|CLOB|0|"
        // means an empty map and not a missing one.
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QString("null") : q.value(i).toString());
        rows << cells.join("|");
    }
    return rows.join("; ");
}

struct Expect {
    const char *sql;  // on the buffer; the generated rows are those of sequences after the first
    const char *rows;
};

// One call of the generation and what it must leave in the buffer. An empty table list selects the
// masking call, which takes no options; an empty options function keeps the defaults the test
// sets.
struct Case {
    const char *name;
    const char *destType;
    QStringList tables;  // empty: data masking
    std::function<void(TGenerationOptions &)> options;
    int sequences;
    std::vector<Expect> expect;
};

// The condition on iCfgSeq leaves out the sequence that resetBuffer puts in. Keys and their types
// alternate, so "k1|INTEGER|k2|STRING|k3|DATE" are three keys, and unused places read null.
const char *const kCfg = "select iCfgSeq, sDescription, sSrcSqlQry, sSqlHeader, sSrcKey1, sSrcKey1Type, sSrcKey2, "
                         "sSrcKey2Type, sSrcKey3, sSrcKey3Type, iMinCounter, iMaxCounter from Imp_Cfg where iCfgSeq > 1 "
                         "order by iCfgSeq";
// Ordered by the sequence number alone, which gives a fixed order as long as a sequence has one
// destination table.
const char *const kTbl = "select c.iCfgSeq, t.sTblName, t.sMethod, t.iTblSeq, t.sPrmyKey, t.sKey2, t.sKey3 from "
                         "Imp_Dest_Tbl t join Imp_Cfg c on c.iCfgCode = t.iCfgCode where c.iCfgSeq > 1 order by 1";

// Built at the first call and kept, so the two backends run over the same list.
const std::vector<Case> &Cases()
{
    // In the first case the tables come as b, A, c and must become sequences 2, 3 and 4 as A, b,
    // c, because number 1 is taken. The masking case at the end expects two sequences for Orders,
    // one with the prefix M_ and one with X_, each with its own keys, date format and columns.
    static const std::vector<Case> cases = {
        {"three tables b, A, c in name order after the existing sequence; four keys give three",
         "SQL Server",
         {"b", "A", "c"},
         {},
         3,
         {{kCfg, "2|A|SELECT * FROM A|null|a1|null|null|null|null|null|0|100000; "
                 "3|b|SELECT * FROM b|null|k1|INTEGER|k2|STRING|k3|DATE|0|100000; "
                 "4|c|SELECT * FROM c|null|id|INTEGER|null|null|null|null|0|100000"},
          {kTbl, "2|A|Insert|1|a1|null|null; 3|b|Insert|1|k1|k2|k3; 4|c|Insert|1|id|null|null"},
          // A's columns: the nullable one is optional, an empty SNULLABLE mandatory.
          {"select f.sFldName, f.sFldType, f.iFldLen, f.iDecimals, f.iFldPosInFile, f.sFldMap, f.sFldIsMand, f.sAppend, "
           "t.sTblName from Imp_Dest_Fld f join Imp_Dest_Tbl t on t.iTblCode = f.iTblCode where t.sTblName = 'A' "
           "order by f.iFldPosInFile",
           "a1|VARCHAR|20|0|1|a1|No|No|A; a2|NUMBER|10|2|2|a2|Yes|No|A"},
          {"select sFldName, sFldType, iFldLen, iDecimals, iFldPosInFile, sFldMap, iVertual, iFldStratPos from "
           "Imp_Src_Fld s join Imp_Cfg c on c.iCfgCode = s.iCfgCode where c.sDescription = 'A' order by iFldPosInFile",
           "a1|VARCHAR|20|0|1|a1|0|1; a2|NUMBER|10|2|2|a2|0|1"},
          {"select t.sPurge, t.sLog, t.sDestDateFmt, t.sDestTimeFmt, t.sHeaderSep, t.sBodyQt, t.sSqlFileName from "
           "Imp_Dest_Tbl t where t.sTblName = 'c'",
           "No|Yes|yyyy-mm-dd|hh:nn|,|\"|null"}}},
        {"a File destination: file name without dots, the folder code, the dotted name in the SELECT",
         "File",
         {"dbo.Customer"},
         [](TGenerationOptions &o) { o.sFolderCode = "17"; },
         1,
         {{kCfg, "2|dbo.Customer|SELECT * FROM dbo.Customer|null|CustId|INTEGER|null|null|null|null|0|100000"},
          {"select sMethod, sSqlFileName, sDestFileType, iDestDirCode from Imp_Dest_Tbl", "File|dbo_Customer.csv|Text|17"}}},
        {"Where of blanks adds nothing; scripts take the table name; Copy",
         "Oracle",
         {"c"},
         [](TGenerationOptions &o) {
             // Blanks count as no condition, so the SELECT must end after the table name without a
             // Where line.
             o.sWhere = "   ";
             // The marker is replaced in the scripts as well as in the statement, and the result
             // goes to sSqlHeader: "truncate c".
             o.sScripts = "truncate _tablename_";
             // Changes the method of the destination table from Insert to Copy.
             o.bCopy = true;
         },
         1,
         {{"select sSrcSqlQry, sSqlHeader from Imp_Cfg where iCfgSeq = 2", "SELECT * FROM c|truncate c"},
          {"select sMethod from Imp_Dest_Tbl", "Copy"}}},
        {"a Where is appended on its own line; both markers replaced whatever their case",
         "Oracle",
         {"c", "gone"},
         [](TGenerationOptions &o) {
             // Two markers in different case both become c. The second chosen table, "gone",
             // yields no sequence, so two names give a count of 1.
             o.sStatement = "select * from _TABLENAME_ x join _tablename_ y on 1=1";
             // The condition is taken as typed, with its leading blank, which is why the expected
             // text has two blanks after Where.
             o.sWhere = " x.id > 0";
         },
         1,
         {{"select sSrcSqlQry from Imp_Cfg where iCfgSeq > 1",
           "select * from c x join c y on 1=1\r\nWhere  x.id > 0"}}},
        {"BigQuery: seven fixed destination columns, keys from the profile",
         "BigQuery",
         {"b"},
         [](TGenerationOptions &o) { o.sWhere = "ignored"; o.sScripts = "ignored"; },
         1,
         {{"select sSrcSqlQry, sSqlHeader, sSrcKey3 from Imp_Cfg where iCfgSeq = 2", "SELECT * FROM b|null|k3"},
          {kTbl, "2|BigQuery_DataSet|BigQuery Table|1|k1|k2|k3"},
          {"select count(*) from Imp_Src_Fld s join Imp_Cfg c on c.iCfgCode = s.iCfgCode where c.iCfgSeq = 2", "5"},
          {"select iFldPosInFile, sFldName, sFldType, iFldLen, sFldMap, sFldIsMand from Imp_Dest_Fld order by 1",
           "1|DataSet|VARCHAR|256|BQ_DATASET|Yes; 2|TableName|VARCHAR|256|BQ_TABLENAME|Yes; "
           "3|FileName|VARCHAR|256|FileName|Yes; 4|FileFormat|VARCHAR|256|\"CSV\"|Yes; "
           "5|BucketName|VARCHAR|256|GS_BUCKETNAME|Yes; 6|SkipRows|INTEGER|5|1|Yes; "
           "7|OtherParams|VARCHAR|512|\", allow_quoted_newlines = True\"|Yes"}}},
        {"plug-in: the marker takes the name without dots, two fixed columns, CommandLine the only key",
         "Plug-in",
         {"sales.orders"},
         [](TGenerationOptions &o) { o.sStatement = "run _TableName_.ps1"; },
         1,
         {{kCfg, "2|sales.orders|run sales_orders.ps1|null|CommandLine|null|null|null|null|null|0|100000"},
          {kTbl, "2|Run_PowerShell.dll|Plug-in|1|ord_id|null|null"},
          {"select sFldName, sFldType, iFldLen, iFldPosInFile, sFldMap from Imp_Src_Fld order by iFldPosInFile",
           "CommandLine|STRING|512|1|CommandLine; LogFileName|STRING|512|2|LogFileName"},
          {"select sFldName, sFldIsMand from Imp_Dest_Fld order by iFldPosInFile", "CommandLine|Yes; LogFileName|Yes"}}},
        {"masking: one sequence per table, prefix and key list; keys from the list without profiled keys (a fourth "
         "ignored), from the profile with them; an unknown type maps to nothing; a table the profile lacks skipped",
         "SQL Server",
         {},
         {},
         3,
         {{kCfg,
           "2|Clients --> M_Clients|SELECT * FROM Clients|null|CID|INTEGER|null|null|null|null|0|100000; "
           "3|Orders --> M_Orders|SELECT * FROM Orders|null|ID|STRING|REGION|STRING|null|null|0|100000; "
           "4|Orders --> X_Orders|SELECT * FROM Orders|null|ID|STRING|REGION|STRING|ZONE|STRING|0|100000"},
          {kTbl, "2|M_Clients|Update|1|CID|null|null; 3|M_Orders|Update|1|ID|null|null; 4|X_Orders|Update|1|ID|null|null"},
          {"select s.sFldName from Imp_Src_Fld s join Imp_Cfg c on c.iCfgCode = s.iCfgCode where c.iCfgSeq = 2 "
           "order by s.iFldPosInFile",
           "NAME; PHONE"},
          {"select count(*) from Imp_Src_Fld s join Imp_Cfg c on c.iCfgCode = s.iCfgCode where c.iCfgSeq = 4", "5"},
          {"select f.iFldPosInFile, f.sFldName, f.sFldType, f.iFldLen, f.sFldMap from Imp_Dest_Fld f join Imp_Cfg c on "
           "c.iCfgCode = f.iCfgCode where c.iCfgSeq in (2, 3) order by c.iCfgSeq, f.iFldPosInFile",
           "1|NAME|VARCHAR2|40|GetMaskedGroupItem(NAME,\"Names\",7); "
           "1|NAME|VARCHAR2|30|shuffle(NAME,3); 2|CITY|VARCHAR2|30|GetRandGroupItem(\"Cities\"); "
           "3|NOTE|CLOB|0|"},
          {"select sDestDateFmt, sDestTimeFmt from Imp_Dest_Tbl where sTblName = 'X_Orders'", "dd/mm/yyyy|hh:nn:ss"}}},
    };
    return cases;
}

class GenerationTest : public FileFixture {
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the profile database is created inside the
        // folder of its instance.
        FileFixture::SetUp();
        pathmere = MakeProfileDatabase(inst->root.path() + "/pathmere.db");
    }
    void TearDown() override
    {
        // Drops the connection to the profile database before the base tears down the instance
        // whose folder holds the file.
        pathmere.reset();
        FileFixture::TearDown();
    }
    // The buffer holds the template with one sequence of its own.
    void resetBuffer()
    {
        // Empties the four tables the cases look at, so rows of the previous case cannot satisfy a
        // query of the next.
        for (const char *t : {"Imp_Cfg", "Imp_Src_Fld", "Imp_Dest_Tbl", "Imp_Dest_Fld"})
            buffer->exec(QString("delete from %1").arg(t));
        // This sequence has number 1, so generated ones are expected from 2 on. It has no fields
        // or destination table, and queries on those tables see generated rows alone.
        tstest::InsertFilled(*buffer, "Imp_Cfg", {{"iCfgCode", 900}, {"iMainCode", kCode}, {"iVerNum", kVer}, {"iCfgSeq", 1}});
    }
    std::unique_ptr<DbConnection> pathmere;
};

TEST_P(GenerationTest, EveryVariantWritesTheRowsItsTableAndOptionsGive)
{
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        // Just the buffer starts afresh for a case. The codes come from the repository, which is
        // not reset here.
        resetBuffer();
        // Three connections with different parts: profiles are read from pathmere, rows are
        // written to the buffer, and codes are drawn from the repository.
        TProfileGeneration generation(*pathmere, *buffer, repo(), kCode, kVer);
        TGenerationOptions options;
        // The defaults are set before the case's function runs, so a case can overwrite them. The
        // formats show up in the first case as "yyyy-mm-dd|hh:nn", while masking gets no options
        // and expects "dd/mm/yyyy|hh:nn:ss".
        options.sDestType = c.destType;
        options.sDestDateFmt = "yyyy-mm-dd";
        options.sDestTimeFmt = "hh:nn";
        if (c.options)
            c.options(options);
        const int written = c.tables.isEmpty() ? generation.GenerateMaskingConfiguration(1)
                                               : generation.GenerateConfiguration(1, c.tables, options);
        // The count returned is that of the sequences, not of the tables asked for, which differ
        // when a table is skipped.
        EXPECT_EQ(written, c.sequences);
        for (const Expect &e : c.expect)
            EXPECT_EQ(Rows(*buffer, e.sql), e.rows) << e.sql;
        // Every generated row belongs to the template and to its own sequence and table.
        EXPECT_EQ(Rows(*buffer, "select count(*) from Imp_Dest_Fld f left join Imp_Dest_Tbl t on t.iTblCode = f.iTblCode "
                                "and t.iCfgCode = f.iCfgCode where t.iTblCode is null or f.iMainCode <> 12 or f.iVerNum <> 3"),
                  "0");
        // Gives 0 while the codes are distinct and -1 if two fields share one. "Union all"
        // matters: a plain union would drop the duplicates before they are counted. Source and
        // destination fields are checked together because they must not share codes either.
        EXPECT_EQ(Rows(*buffer, "select count(distinct iFldCode) - count(*) from (select iFldCode from Imp_Src_Fld union "
                                "all select iFldCode from Imp_Dest_Fld) x"),
                  "0");
    }
}

TEST(GenerationLists, ChosenOrderRangeAndProfileFilters)
{
    EXPECT_EQ(TProfileGeneration::SortedTables({"b", "A", "c"}), QStringList({"A", "b", "c"}));
    const QStringList five = {"t1", "t2", "t3", "t4", "t5"};
    // From and to are positions counted from 1, both included, so "2" to "4" moves t2, t3 and t4.
    // An empty bound means that end of the list, and 99 is cut to the last table. A start after
    // the end or beyond the list moves nothing, and neither does a text that is no number.
    const struct {
        const char *from, *to;
        QStringList moved;
    } ranges[] = {
        {"3", "2", {}}, {"9", "", {}}, {"2", "4", {"t2", "t3", "t4"}}, {"", "", five}, {"4", "", {"t4", "t5"}},
        {"1", "99", five}, {"x", "2", {}},
    };
    for (const auto &r : ranges)
        EXPECT_EQ(TProfileGeneration::TablesInRange(five, r.from, r.to), r.moved) << r.from << "-" << r.to;
    const QString sql = TProfileGeneration::ProfileListSql("20", "(0,3)");
    // The line break in the expected text makes sure nothing follows the value on its line.
    EXPECT_TRUE(sql.contains("A.iclass_level <= 20\n")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("A.icaveat_id in (0,3)\n")) << sql.toStdString();
    // The user's values become part of the text: anything else is refused.
    EXPECT_THROW(TProfileGeneration::ProfileListSql("20 or 1=1", "(0)"), vx::EVxError);
    EXPECT_THROW(TProfileGeneration::ProfileListSql("20", "(0) or 1=1"), vx::EVxError);
}

// The masking rule of a column is built from the profile database's texts: a key must be a
// whole number, a group name becomes a quoted text and a column a name; the rule then does in the
// real engine what its masking type says. Anything else is refused, never pasted into the rule.
TEST(GenerationLists, MaskingRulesTakeTheProfilesTextsOnlyAsNumberTextAndName)
{
    // A group name with quotes: inside the rule they have to be doubled, or the quoted text would
    // end early.
    const QString bigList = "Big \"C\" list";
    // Rules that can be built. Blanks around a key are dropped, a negative key goes into
    // parentheses, and a random item needs neither column nor key. The unknown type "Mask it"
    // gives an empty rule without complaint, even though K1 is no number.
    struct Built {
        const char *type, *column;
        QString list;
        const char *key, *rule;
    } built[] = {
        {"Masked Group Item", "NAME", "Names", "7", "GetMaskedGroupItem(NAME,\"Names\",7)"},
        {"Shuffle", "NAME", "", " 5 ", "shuffle(NAME,5)"},
        {"Shuffle", "NAME", "", "-5", "shuffle(NAME,(-5))"},
        {"Random Group Item", "", bigList, "", "GetRandGroupItem(\"Big \"\"C\"\" list\")"},
        {"Mask it", "NAME", "", "K1", ""},
    };
    vx::TExpression engine;
    engine.SetVariable("NAME", "ABCDEFGH", vx::ftWideString, false);
    // The groups are entered in upper case while the rule says "Names", so the engine has to find
    // them whatever the case.
    engine.AddGroup("NAMES");
    // These items have three letters and NAME has eight, so a result of length 3 tells a masked
    // value from the original without fixing which item is picked.
    for (const char *item : {"Ann", "Bob", "Cid", "Dee", "Eve", "Fay", "Gus", "Hal", "Ida", "Jon"})
        engine.AddGroupItem("NAMES", item);
    engine.AddGroup(bigList.toUpper());
    // A group with a single item makes the random choice predictable.
    engine.AddGroupItem(bigList.toUpper(), "Zed");
    for (const Built &b : built) {
        SCOPED_TRACE(b.rule);
        const QString rule = TProfileGeneration::MaskingMap(b.type, b.column, b.list, b.key);
        EXPECT_EQ(rule, b.rule);
        if (rule.isEmpty())
            continue;
        bool isNull = false;
        const QString value = engine.ExecExpression(rule, isNull);
        // The expected value comes from calling Shuffle directly with the key as a number, so the
        // case "-5" also proves that the engine reads "(-5)" as minus five.
        if (QString(b.type) == "Shuffle")
            EXPECT_EQ(value, vx::Shuffle("ABCDEFGH", QString(b.key).trimmed().toInt()));
        else if (QString(b.type) == "Random Group Item")
            EXPECT_EQ(value, "Zed");
        else
            EXPECT_EQ(value.size(), 3) << value.toStdString();
    }

    // Keys refused here are a text that would close the call and go on, letters, nothing, a number
    // too large for an int, and a fraction. Refused columns are one with more text behind it, one
    // with a blank, and an empty one where the type needs a column.
    struct Refused {
        const char *type, *column, *list, *key;
    } refused[] = {
        {"Shuffle", "name", "", "5) | \"-X\" | trim(name"},
        {"Shuffle", "name", "", "K1"},
        {"Shuffle", "name", "", ""},
        {"Shuffle", "name", "", "99999999999"},
        {"Masked Group Item", "name", "Names", "1.5"},
        {"Shuffle", "name) | \"x", "", "5"},
        {"Masked Group Item", "First Name", "Names", "7"},
        {"Masked Group Item", "", "Names", "7"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(std::string(r.column) + " / " + r.key);
        EXPECT_THROW(TProfileGeneration::MaskingMap(r.type, r.column, r.list, r.key), vx::EVxError);
    }
}

// Only the table of generation cases runs per backend; the GenerationLists tests call static
// functions and need no database.
INSTANTIATE_TEST_SUITE_P(repofile, GenerationTest, testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres),
                         vxtest::BackendName);

} // namespace
