// Destination columns generated on a template window's session (SQLite and the PostgreSQL test
// server): from a real table through "OLE DB", from Oracle's catalogue rows with and without the
// RDF triple, BigQuery's fixed columns, a "File" destination's copy of the source columns, an
// outbound plug-in's definitions, a plug-in whose definitions are invalid, and the default rules
// of a method also after the question was declined.
#include "DestTestSetup.h"
#include "PlugInTestHelpers.h"
#include "client/mapping/ucDestColumnGenerator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace desttest;

namespace {

// name|type|length|decimals|mandatory|rule of each column in position order
QStringList Generated(TQueryDataSet &fields)
{
    // One text per column keeps the comparison in position order. The loop leaves the cursor
    // behind the last row, so a test that needs a current column afterwards has to move it.
    QStringList out;
    fields.FetchAll();
    for (fields.First(); !fields.Eof(); fields.Next())
        out << QStringList{fields.Text("sFldName"), fields.Text("sFldType"), fields.Text("iFldLen"),
                           fields.Text("iDecimals"), fields.Text("sFldIsMand"), fields.Text("sFldMap")}
                   .join('|');
    return out;
}

TEST(DestCandidates, OracleRowsWithAndWithoutTheTriple)
{
    // Each row holds name, type, length, scale and the nullable mark. The mark is turned round on
    // the way to the mandatory flag: "N" for ID gives "Yes", "Y" for NAME gives "No". A blank
    // scale becomes 0 decimals.
    const QList<TOracleColumnRow> rows = {{"CREATED", "DATE", "7", "", "Y"},
                                          {"ID", "NUMBER", "22", "2", "N"},
                                          {"NAME", "VARCHAR2", "50", "", "Y"},
                                          {"TRIPLE", "SDO_RDF_TRIPLE_S", "1", "", "Y"}};
    const QList<TDestCandidate> plain = TDestColumnGenerator::OracleCandidates(rows.mid(0, 3), false);
    QStringList seen;
    for (const TDestCandidate &c : plain)
        seen << c.name + ":" + TDestColumnGenerator::CandidateType(c.typeText, "Oracle") + ":"
                    + QString::number(TDestColumnGenerator::CandidateLength(c.typeText)) + ":"
                    + QString::number(c.decimals) + ":" + c.mandatory;
    // CREATED shows how the kind matters: a DATE column becomes DATE_TIME for Oracle, while the
    // last check gives "DATE=7" to another kind and gets DATE back.
    EXPECT_EQ(seen, QStringList({"CREATED:DATE_TIME:7:0:No", "ID:FLOAT:22:2:Yes", "NAME:STRING:50:0:No"}));
    // With the RDF flag set, the one triple column is replaced by four text columns, the model
    // with 256 characters and the other three with 4000. The ordinary ID column stays in front of
    // them unchanged.
    const QList<TDestCandidate> rdf = TDestColumnGenerator::OracleCandidates({rows[1], rows[3]}, true);
    seen.clear();
    for (const TDestCandidate &c : rdf)
        seen << c.name + ":" + TDestColumnGenerator::CandidateType(c.typeText, "Oracle") + ":"
                    + QString::number(TDestColumnGenerator::CandidateLength(c.typeText));
    EXPECT_EQ(seen, QStringList({"ID:FLOAT:22", "RDF_MODEL:STRING:256", "RDF_SUBJECT:STRING:4000",
                                 "RDF_PREDICATE:STRING:4000", "RDF_OBJECT:STRING:4000"}));
    // A "DATE" elsewhere stays a date.
    EXPECT_EQ(TDestColumnGenerator::CandidateType("DATE=7", "OLE DB"), "DATE");
}

// Setters for the current destination table and the destination's kind. They write through the
// session's datasets, because the fixture's own updates of the repository are made before the
// session is opened.
class DestGenerationTest : public DestFixture {
protected:
    // The row is posted before a generator runs, so name and method are no longer pending in an
    // open edit.
    void setTable(const QString &name, const QString &method = "Insert")
    {
        tables().Edit();
        SetField(tables(), "sTblName", name);
        SetField(tables(), "sMethod", method);
        tables().Post();
    }
    // Replaces the kind the fixture stored, which lets one test walk through several kinds of
    // destination.
    void setKind(const QString &kind)
    {
        session->qry_IMP_DEST().Edit();
        SetField(session->qry_IMP_DEST(), "sDBType", kind);
        session->qry_IMP_DEST().Post();
    }
};

TEST_P(DestGenerationTest, ColumnsOfADatabaseTableAsDeclared)
{
    // The repository plays the destination database here, so the table is created there and the
    // same connection is handed to the generator.
    repo().exec("create table GEN_COLS (ID integer not null, NAME varchar(30), PRICE numeric(12,2) not null, "
                "NOTE varchar(200))");
    setTable("GEN_COLS");
    TDestColumnGenerator generator(*window, &repo());
    prompter.answerNextQuestion(mrYes);  // the table has columns: they are replaced
    generator.Generate();
    // "not null" turns into the mandatory flag and numeric(12,2) into FLOAT with length 12 and 2
    // decimals. The empty last cell is the rule: generating from a table under "Insert" fills
    // none.
    EXPECT_EQ(Generated(fields()), QStringList({"ID|INTEGER|10|0|Yes|", "NAME|STRING|30|0|No|",
                                                "PRICE|FLOAT|12|2|Yes|", "NOTE|STRING|200|0|No|"}));
    EXPECT_EQ(column(fields(), "iFldPosInFile"), QStringList({"1", "2", "3", "4"}));
    // The new rows must carry the keys of the current table and sequence, 31 and 501, or they
    // would not belong to the table being edited.
    EXPECT_EQ(inBuffer("select count(*) from Imp_Dest_Fld where iTblCode = 31 and iCfgCode = 501 and sAppend = 'No'"),
              QStringList{"4"});
    // A blank name leaves the table without columns and without a message.
    setTable("");
    // The count is taken before the run: the question itself adds one, so exactly one more proves
    // that no message followed it.
    const size_t shown = prompter.shown().size();
    prompter.answerNextQuestion(mrYes);
    generator.Generate();
    EXPECT_TRUE(fields().IsEmpty());
    EXPECT_EQ(prompter.shown().size(), shown + 1);
}

TEST_P(DestGenerationTest, BigQueryFileCopyAndDefaultRules)
{
    setKind("BigQuery");
    setTable("BigQuery_DataSet", "BigQuery Table");
    prompter.answerNextQuestion(mrYes);
    // No connection is passed, since these columns are fixed and not read from a database.
    TDestColumnGenerator(*window, nullptr).Generate();
    EXPECT_EQ(Generated(fields()),
              QStringList({"DataSet|STRING|256|0|Yes|BQ_DATASET", "TableName|STRING|256|0|Yes|BQ_TABLENAME",
                           "FileName|STRING|256|0|Yes|FileName", "FileFormat|STRING|256|0|Yes|\"CSV\"",
                           "BucketName|STRING|256|0|Yes|GS_BUCKETNAME", "SkipRows|INTEGER|5|0|Yes|1",
                           "OtherParams|STRING|512|0|Yes|\", allow_quoted_newlines = True\""}));
    EXPECT_EQ(prompter.shownTexts().last(), "Destination Columns will be generated, are you sure?");

    // "File": the source columns, each mapped to itself.
    setKind("File");
    setTable("OUT");
    // The names are built from the codes, so columns 11 and 12 become SRC11 and SRC12 and can be
    // told apart although they share type, length and decimals.
    bufferExec("update Imp_Src_Fld set sFldName = 'SRC' || iFldCode, sFldType = 'FLOAT', iFldLen = 9, iDecimals = 3");
    session->Mapping().OrderSrcFldBySeq(true);
    prompter.answerNextQuestion(mrYes);
    TDestColumnGenerator(*window, nullptr).Generate();
    EXPECT_EQ(Generated(fields()), QStringList({"SRC11|FLOAT|9|3|No|SRC11", "SRC12|FLOAT|9|3|No|SRC12"}));

    // "Dictionary": the placeholder rules, also when the generation was declined.
    setKind("OLE DB");
    // The first two names are in lower case and still get their placeholder rules. OTHER has no
    // placeholder and keeps the rule setColumns gave it, its own name.
    setColumns({"source_table", "word_count", "OTHER"});
    setTable("DICT", "Dictionary");
    prompter.answerNextQuestion(mrNo);
    TDestColumnGenerator(*window, &repo()).Generate();
    EXPECT_EQ(column(fields(), "sFldMap"),
              QStringList({"\"Source Table Name\" (Replace with Table Name)", "1", "OTHER"}));
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_P(DestGenerationTest, PlugInDefinitionsAndAnInvalidOne)
{
    QTemporaryDir folder;
    repo().exec(QString("insert into Sys_Dir (iDirCode, sDirName, sPath, sClientPath, sProcSvr, sDescription) "
                        "values (9903, 'PLUGS', '%1', '%1', 'HOST', 'plug-ins')")
                    .arg(folder.path()));
    // The library is stored as destcols.so while the table below names destcols.DLL; the
    // generation finds it, so the extension in the name need not be the one on disk.
    ASSERT_TRUE(QFile::copy(VX_DEST_COLUMNS_PLUGIN, folder.path() + "/destcols.so"));
    ASSERT_TRUE(QFile::copy(VX_STUB_QV0005, folder.path() + "/qv0005.so"));
    setKind("Plug-in");
    session->qry_IMP_DEST().Edit();
    SetField(session->qry_IMP_DEST(), "iDestDirCode", 9903);
    session->qry_IMP_DEST().Post();
    setTable("destcols.DLL", "Plug-in");
    prompter.answerNextQuestion(mrYes);
    TDestColumnGenerator(*window, nullptr).Generate();
    // Parts missing from the plug-in's text come out as 0: CODE has no decimals, WHEN neither
    // length nor decimals. A definition says nothing about being mandatory, and the columns are
    // marked "Yes".
    EXPECT_EQ(Generated(fields()), QStringList({"AMOUNT|FLOAT|12|2|Yes|", "CODE|STRING|10|0|Yes|", "WHEN|DATE|0|0|Yes|"}));

    // Declined: nothing changes.
    prompter.answerNextQuestion(mrNo);
    TDestColumnGenerator(*window, nullptr).Generate();
    EXPECT_EQ(fields().RecordCount(), 3);

    // The three columns of the earlier run are gone even though the new definitions are refused:
    // an invalid type leaves the table empty, not as it was.
    setTable("qv0005.dll", "Plug-in");
    prompter.answerNextQuestion(mrYes);
    TDestColumnGenerator(*window, nullptr).Generate();
    EXPECT_TRUE(fields().IsEmpty());
    EXPECT_TRUE(prompter.shownTexts().last().contains("has invalid field type []"))
        << prompter.shownTexts().last().toStdString();
    // A name that leaves the folder is refused before anything loads.
    setTable("../destcols.so", "Plug-in");
    prompter.answerNextQuestion(mrYes);
    TDestColumnGenerator(*window, nullptr).Generate();
    EXPECT_TRUE(fields().IsEmpty());
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_P(DestGenerationTest, OracleRdfNeedsAnOracleDestination)
{
    setTable("RDF_T", "Oracle RDF");
    prompter.answerNextQuestion(mrYes);
    TDestColumnGenerator(*window, &repo()).Generate();
    EXPECT_EQ(prompter.shownTexts().last(), "To use the Oracle RDF, your destination database must be Oracle");
    // The question was answered with "Yes", yet the fixture's two columns are still there: the
    // kind of destination is checked before the old columns are removed.
    EXPECT_EQ(fields().RecordCount(), 2);
}

// Each TEST_P above runs once per backend, so expected values must hold for both; the plain TEST
// needs no session and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, DestGenerationTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
