// The destination table object without a database: record flags, methods, statement texts
// (SQL Server identity insert, Oracle RDF, BigQuery), parameter types, file quoting and the
// text-analysis splitting.
#include "server/DataClasses.h"
#include "server/dmMain.h"
#include "platform/vxError.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::server;

namespace {

// Builds the one-row record set a destination table is loaded from. Cells are taken by walking the
// column list, not the map, so values line up with their columns, a column the test leaves out is
// present but null, and a key missing from the list is dropped without a word.
TRowSet destRow(const QVariantMap &values)
{
    static const QStringList columns{"iTblCode", "iCfgCode", "iMainCode", "iVerNum", "sTblName", "sLog", "sPurge",
                                     "sPrmyKey", "sKey2", "sKey3", "sMethod", "sActionTrg", "sSqlFileName",
                                     "iDestDirCode", "sDestFileType", "iDestFileRecLen", "sDestDateFmt",
                                     "sDestTimeFmt", "sHeaderSep", "sBodySep", "sFooterSep", "sHeaderQt", "sBodyQt",
                                     "sFooterQt"};
    TRowSet r;
    r.SetColumns(columns);
    QVariantList row;
    for (const QString &c : columns)
        row << values.value(c);
    r.AppendRow(row);
    return r;
}

// Owns a destination table together with the objects it is given pointers to. The table is
// declared last, so it is built after them and destroyed before them; moving it above them would
// leave it with dangling pointers while it is torn down.
struct Table {
    explicit Table(const QVariantMap &values, const QString &destType = "Oracle",
                   std::initializer_list<std::pair<const char *, const char *>> fields = {})
        : dm(6, QString(), false)
    {
        dm.sDestDBType = destType;
        t = std::make_unique<TbcImp_Dest_Tbl>(&jnl, &dm, "Plug-in", "dd/mm/yyyy", "hh:nn:ss", destType, &src, false,
                                              false);
        // Fields go in before the record is read, in the order given, which is also the column
        // order the statement tests expect. The enum type comes from the same text as the type
        // name, so the two can't disagree.
        for (const auto &f : fields) {
            auto fld = std::make_unique<TdcImp_Dest_Fld>();
            fld->sFldName = f.first;
            fld->sDestFldType = f.second;
            fld->ftFldType = StrToQVFieldType(f.second);
            t->AddField(std::move(fld));
        }
        // An unknown method throws here, out of the constructor, so a test that expects the
        // refusal has to build the Table inside its try block.
        t->SetFieldsValues(destRow(values));
    }
    Tdm_Main dm;
    Tdc_Cfg_Jnl jnl;
    TSrcFieldList src;
    std::unique_ptr<TbcImp_Dest_Tbl> t;
};

TEST(DataClasses, SourceColumnFlagsFollowTheExactTypeName)
{
    // NCLOB sets two flags, blob and wide memo. Lower-case "blob" sets none, because the type name
    // is compared with its case.
    struct Case {
        const char *type;
        bool blob, wideMemo, dateTime, bytes;
    } cases[] = {{"BLOB", true, false, false, false}, {"NCLOB", true, true, false, false},
                 {"DATE", false, false, true, false}, {"blob", false, false, false, false},
                 {"BYTES", false, false, false, true}};
    for (const Case &c : cases) {
        TRowSet r;
        r.SetColumns({"iFldCode", "iCfgCode", "iMainCode", "iVerNum", "sFldName", "sFldType", "iFldLen",
                      "iFldPosInFile", "iFldStratPos", "iVertual", "sFldMap", "sFldDefValue", "sFldFiller"});
        // Values stand in the order of the columns above. The 0 for iVertual gives bNotVertual,
        // and the null sFldMap has to read back as empty text.
        r.AppendRow({1, 1, 1, 1, "F", c.type, 10, 1, 0, 0, QVariant(), QVariant(), QVariant()});
        TdcImp_Src_Fld f;
        f.SetFieldsValues(r);
        EXPECT_EQ(f.bBlob, c.blob) << c.type;
        EXPECT_EQ(f.bWideMemo, c.wideMemo) << c.type;
        EXPECT_EQ(f.bDatetime, c.dateTime) << c.type;
        EXPECT_EQ(f.bBytes, c.bytes) << c.type;
        EXPECT_TRUE(f.bNotVertual);
        EXPECT_EQ(f.sFldMap, "");
    }
}

TEST(DataClasses, PopulationMethodFromText)
{
    // "INSERT" and "update/insert" show that case doesn't matter for these methods. "File" is
    // decided further by the file type, and a plug-in destination takes a text that names no
    // method, such as "Anything".
    struct Case {
        const char *method;
        const char *destType;
        const char *fileType;
        int expected;  // -1: invalid
    } cases[] = {{"update/insert", "Oracle", "", myPt_Update_Insert}, {"INSERT", "Oracle", "", myPt_Insert},
                 {"File", "File", "Binary", myPt_Binary},              {"File", "File", "Text", myPt_Text},
                 {"bigquery table", "ODBC", "", -1},                   {"BigQuery Table", "BigQuery", "", myPt_Google_BigQuery},
                 {"Anything", "Plug-in", "", myPt_PI},                 {"Word Source", "Oracle", "", myPt_Word_Source}};
    for (const Case &c : cases) {
        // Building the table is the step under test. A valid method that throws fails in the
        // handler, where its expected value is not -1.
        try {
            Table tbl({{"sTblName", "T"}, {"sMethod", c.method}, {"sDestFileType", c.fileType}}, c.destType);
            EXPECT_EQ(int(tbl.t->populateType), c.expected) << c.method;
        } catch (const EVxError &e) {
            EXPECT_EQ(c.expected, -1) << c.method;
            EXPECT_EQ(e.message(), "[File Export Error] Invalid destination method >\r\n");
        }
    }
}

TEST(DataClasses, SeparatorsAndDefaults)
{
    // Only the whole word "Tab" becomes a tab character; "Tabs" is kept as literal text. The date
    // and time formats are absent from the record, so those passed to the constructor stand.
    Table tbl({{"sTblName", "T"}, {"sMethod", "Insert"}, {"sHeaderSep", "Tab"}, {"sBodySep", "Tabs"},
               {"sFooterSep", "ON"}});
    EXPECT_EQ(tbl.t->sHeaderSep, "\t");
    EXPECT_EQ(tbl.t->sBodySep, "Tabs");
    EXPECT_EQ(tbl.t->sDestDateFmt, "dd/mm/yyyy");
    EXPECT_EQ(tbl.t->sDestTimeFmt, "hh:nn:ss");
    // For a binary file the file name column holds two column names instead, split at the bar and
    // trimmed: " FNAME | DATA " gives FNAME and DATA.
    Table bin({{"sTblName", "T"}, {"sMethod", "File"}, {"sDestFileType", "Binary"}, {"sSqlFileName", " FNAME | DATA "}},
              "File");
    EXPECT_EQ(bin.t->sBinaryFileNameCol, "FNAME");
    EXPECT_EQ(bin.t->sBinaryDataCol, "DATA");
}

TEST(DataClasses, StatementTexts)
{
    Table tbl({{"sTblName", "CUST"}, {"sMethod", "Insert"}, {"sPrmyKey", "ID"}, {"sKey2", "REGION"}}, "SQL Server",
              {{"ID", "INTEGER"}, {"REGION", "STRING"}, {"NAME", "STRING"}});
    TbcImp_Dest_Tbl &t = *tbl.t;
    t.Set_Insert();
    EXPECT_EQ(t.FInsert, (QStringList{"insert into CUST", "(", "   ID, ", "   REGION, ", "   NAME", ")", " values ", "(",
                                      "  :ID , ", "  :REGION , ", "  :NAME ", ")"}));
    // Key columns appear twice: :ID carries the new value and :_ID the one to search for, so one
    // statement can change a key and still find its row.
    t.Set_Update();
    EXPECT_EQ(t.FUpdate, (QStringList{"update  CUST Set", " ID=:ID, ", " REGION=:REGION, ", " NAME=:NAME",
                                      "where ID=:_ID", " and REGION=:_REGION"}));
    // Writes the same list afresh, this time leaving the key columns out of the set part.
    t.Set_Update2();
    EXPECT_EQ(t.FUpdate, (QStringList{"update  CUST Set", " NAME=:NAME", "where ID=:_ID", " and REGION=:_REGION"}));
    t.Set_Delete();
    EXPECT_EQ(t.FDelete, (QStringList{"Delete from CUST ", "where ID=:_ID", " and REGION=:_REGION"}));
    EXPECT_EQ(t.IdentityInsertText("ON"), "SET IDENTITY_INSERT CUST ON");
    EXPECT_THROW(t.IdentityInsertText("ON; drop table x"), EVxError);
    // Uses the table name and five fixed parameters and ignores the field list. From here DestText
    // gives this statement, although FInsert is still filled from above.
    t.Set_InsertRDF();
    EXPECT_EQ(t.sRDF_InsertString, "insert into CUST VALUES (:RDF_TRIPLE_ID, MDSYS.SDO_RDF_TRIPLE_S "
                                   "(:RDF_MODEL,:RDF_SUBJECT,:RDF_PREDICATE,:RDF_OBJECT))");
    EXPECT_EQ(t.DestText(), t.sRDF_InsertString);
    // A table name that is no identifier never reaches a statement.
    t.sTblName = "CUST; drop table x";
    // The name was changed after loading, so the check has to happen when the text is built, not
    // just when the record is read.
    EXPECT_THROW(t.Set_Insert(), EVxError);
}

TEST(DataClasses, KeylessUpdateHasNoWhereClause)
{
    Table tbl({{"sTblName", "T"}, {"sMethod", "Update"}}, "Oracle", {{"NAME", "STRING"}});
    tbl.t->Set_Update();
    EXPECT_EQ(tbl.t->FUpdate, (QStringList{"update  T Set", " NAME=:NAME"}));
}

TEST(DataClasses, BigQueryStatements)
{
    // The record's table name stays empty because the real one arrives later as the TableName
    // parameter.
    Table tbl({{"sTblName", ""}, {"sMethod", "BigQuery Table"}}, "BigQuery");
    TbcImp_Dest_Tbl &t = *tbl.t;
    t.Set_Method();
    EXPECT_EQ(t.sBigQueryCreateExtTbl, "CREATE OR REPLACE EXTERNAL TABLE @DataSet.@TableName_EXT\r\n"
                                       "OPTIONS (format = '@FileFormat',uris = ['gs://@BucketName/@FileName'],"
                                       "skip_leading_rows = @SkipRows @OtherParams)");
    EXPECT_EQ(t.sBigQueryLoadFromExtTbl, "CREATE TABLE @DataSet.@TableName AS (SELECT * FROM @DataSet.@TableName_EXT)");
    EXPECT_EQ(t.sBigQueryDeleteExtTbl, "DROP TABLE @DataSet.@TableName_EXT");
    // Parameters are substituted in the _WithParam texts, so these must start as copies of the
    // templates.
    t.sBigQueryCreateExtTbl_WithParam = t.sBigQueryCreateExtTbl;
    t.sBigQueryLoadFromExtTbl_WithParam = t.sBigQueryLoadFromExtTbl;
    t.sBigQueryDeleteExtTbl_WithParam = t.sBigQueryDeleteExtTbl;
    // "dataset" fills @DataSet, so names match without regard to case. TableName must also be
    // replaced inside @TableName_EXT, giving orders_EXT, and the empty OtherParams leaves just the
    // space before the closing bracket.
    const struct {
        const char *name, *value;
    } params[] = {{"dataset", "sales"}, {"TableName", "orders"}, {"FileFormat", "CSV"}, {"BucketName", "bkt"},
                  {"FileName", "o.csv"}, {"SkipRows", "1"}, {"OtherParams", ""}};
    for (const auto &p : params)
        t.Set_GoogleBigQueryParams(p.name, ftQVString, p.value, false, nullptr);
    EXPECT_EQ(t.sBigQueryCreateExtTbl_WithParam,
              "CREATE OR REPLACE EXTERNAL TABLE sales.orders_EXT\r\nOPTIONS (format = 'CSV',uris = "
              "['gs://bkt/o.csv'],skip_leading_rows = 1 )");
    EXPECT_EQ(t.sBigQueryLoadFromExtTbl_WithParam, "CREATE TABLE sales.orders AS (SELECT * FROM sales.orders_EXT)");
    EXPECT_EQ(t.sBigQueryDeleteExtTbl_WithParam, "DROP TABLE sales.orders_EXT");
    EXPECT_EQ(t.sGBigQueryDataSet, "sales");
    // Values are written into the text: nothing that closes a literal or names no table.
    EXPECT_THROW(t.Set_GoogleBigQueryParams("FileName", ftQVString, "x'],x=1--", false, nullptr), EVxError);
    EXPECT_THROW(t.Set_GoogleBigQueryParams("TableName", ftQVString, "a b", false, nullptr), EVxError);
}

TEST(DataClasses, ParameterTypes)
{
    // Names are looked up without regard to case, and a date is bound as text for SQL Server only.
    // AMT is text as a value but a float as the key parameter _AMT; _DT is unknown because DT is
    // no key.
    for (const char *dest : {"SQL Server", "Oracle"}) {
        Table tbl({{"sTblName", "T"}, {"sMethod", "Delete"}, {"sPrmyKey", "AMT"}}, dest,
                  {{"DT", "DATE_TIME"}, {"AMT", "NUMBER"}, {"B", "BLOB"}});
        tbl.t->SetFieldsType();
        tbl.t->SetKeyFieldsType();
        EXPECT_EQ(tbl.t->ParamType("dt"), QString(dest) == "SQL Server" ? ptString : ptDateTime);
        EXPECT_EQ(tbl.t->ParamType("AMT"), ptString);
        EXPECT_EQ(tbl.t->ParamType("_AMT"), ptFloat);
        EXPECT_EQ(tbl.t->ParamType("B"), ptBlob);
        EXPECT_EQ(tbl.t->ParamType("_DT"), ptUnknown);
    }
}

TEST(DataClasses, LiteralValuesAreQuotedOutsideOtherLiterals)
{
    Table tbl({{"sTblName", "T"}, {"sMethod", "Insert"}}, "OLE DB", {{"A", "STRING"}, {"B", "STRING"}});
    TbcImp_Dest_Tbl &t = *tbl.t;
    // Values are now written into the statement text instead of being bound.
    t.bUseSQLParams = false;
    t.Set_Insert();
    // A goes first on purpose: its value contains ":B ", so setting B afterwards must skip the
    // text inside A's literal and replace only the real placeholder. The apostrophe is doubled.
    t.Set_DBDestTextValue("A", ftQVString, false, "O'Hara :B ");
    t.Set_DBDestTextValue("B", ftQVString, false, "");
    EXPECT_EQ(t.DestText(), "insert into T\n(\n   A, \n   B\n)\n values \n(\n  'O''Hara :B ' , \n  '' \n)");
}

TEST(DataClasses, FileValueQuoting)
{
    // The quote character is doubled inside the value, and an empty quote leaves the value bare.
    // Bytes are written as hex of the UTF-16 text, low byte first: A is 4100 and B is 4200.
    struct Case {
        const char *value, *quote;
        bool bytes, blob;
        const char *expected;
    } cases[] = {{"O'Neil", "'", false, false, "'O''Neil'"}, {"plain", "\"", false, false, "\"plain\""},
                 {"x", "", false, false, "x"},              {"AB", "'", true, false, "'41004200'"},
                 {"BLOB", "'", false, true, "'BLOB'"}};
    for (const Case &c : cases)
        EXPECT_EQ(TbcImp_Dest_Tbl::QuoteFileValue(c.value, c.quote, c.bytes, c.blob), c.expected) << c.value;
}

TEST(DataClasses, DelimitedTextSplitting)
{
    // With a space as delimiter, runs of spaces count as one and blank text gives no items. With a
    // comma, empty items are kept, even after the last comma, so "a,,b," gives four. An unquoted
    // space splits "Size=Extra Large" although the delimiter there is character 8.
    struct Case {
        QString text;
        QChar delimiter, quote;
        QStringList items;
    } cases[] = {{"a  b", ' ', '"', {"a", "b"}},
                 {"\"New York\" city", ' ', '"', {"New York", "city"}},
                 {"a,,b,", ',', '|', {"a", "", "b", ""}},
                 {"|x,y|,z", ',', '|', {"x,y", "z"}},
                 {"Size=Extra Large", QChar(8), QChar(166), {"Size=Extra", "Large"}},
                 {"   ", ' ', '"', {}}};
    for (const Case &c : cases)
        EXPECT_EQ(SplitDelimitedText(c.text, c.delimiter, c.quote), c.items) << c.text.toStdString();
}

} // namespace
