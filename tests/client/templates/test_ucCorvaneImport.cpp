// The import from Corvane into a template open for editing (the model and the repository on
// SQLite and on the PostgreSQL test server): parties by destination type, relationships and
// transactions with and without their create sequence, the schema question, a failure half-way
// and the rows stored by Save.
#include "CorvaneModel.h"
#include "SessionTestSetup.h"
#include "client/templates/ucCorvaneImport.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace sessiontest;

namespace {

// Fixture for the import tests, run once per backend. SetUp builds the Corvane model, connects to
// it and opens an empty template for editing. A test then gets an import from importer(), runs it
// and reads the result back from the edit buffer as text through rows(). The repository itself
// stays untouched until a test calls Save.
class CorvaneImportTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        model = std::make_unique<corvanetest::Model>(GetParam(), inst->root.path(), repo());
        // A fatal failure here ends SetUp and keeps the test body from running, but TearDown still
        // runs, so it must cope with a session that was not opened.
        ASSERT_TRUE(dm->SetMDMConnection());
        // With no sequences seeded, the rows a test finds in the buffer come from the import
        // alone, and the first imported sequence gets iCfgSeq 1.
        SeedTemplate(repo(), {.status = QStringLiteral("Edit"), .sequences = 0});
        session = open(mytEdit);
    }
    // The import was built on the session's buffer and the dbMDM connection, so it is destroyed
    // before the base fixture takes those down. Resetting is harmless in a test that created no
    // import.
    void TearDown() override
    {
        import.reset();
        SessionFixture::TearDown();
    }
    // Replaces the previous import with one for the given destination type, so a returned
    // reference holds only until the next call. Target code, version and the two formats are
    // fixed, and new codes are drawn from dm's counters through the callback.
    TCorvaneImport &importer(const QString &destType)
    {
        import = std::make_unique<TCorvaneImport>(
            session->EditBuffer(), *dm->dbMDM, TCorvaneTarget{kCode, kVer, destType, "dd/mm/yyyy", "hh:nn:ss"},
            [this](const QString &counter) { return qint64(dm->get_sequence(counter)); });
        return *import;
    }
    DbConnection &buffer() { return session->EditBuffer(); }
    // One text per row of a select on the buffer, its columns joined by "|".
    QStringList rows(const QString &sql)
    {
        TRowSet set = Rows(buffer(), sql);
        QStringList out;
        for (set.First(); !set.Eof(); set.Next()) {
            QStringList values;
            for (int c = 0; c < set.FieldNames().size(); ++c)
                values << TRowSet::VariantText(set.Value(c));
            // An empty column still takes its place: a row whose last column is empty ends in "|",
            // as in "PRODUCT|Insert||PRODUCT.csv|Instance_ID|", where sMethod is also followed by
            // an empty sDestFileType.
            out << values.join('|');
        }
        return out;
    }
    QStringList sequences() { return rows("select sDescription from Imp_Cfg order by iCfgSeq"); }

    std::unique_ptr<corvanetest::Model> model;
    std::unique_ptr<TCorvaneImport> import;
};

TEST_P(CorvaneImportTest, PartiesByDestinationType)
{
    // The three cases differ in where the party's query goes. "SQL Server" and "File" name a csv
    // file and list the party's real columns, while "BigQuery" has no file, sets sActionTrg to
    // "_FALSE" and keeps a single Instance_ID column.
    const struct {
        const char *destType;
        QStringList tables;   // sTblName|sMethod|sDestFileType|sSqlFileName|sPrmyKey|sActionTrg
        QStringList sources;  // the first sequence's source columns: name|type|length|decimals|position|map
    } cases[] = {
        {"SQL Server",
         {"SALES.CUSTOMER|Insert||SALES_CUSTOMER.csv|Instance_ID|", "PRODUCT|Insert||PRODUCT.csv|Instance_ID|"},
         {"BALANCE|FLOAT|12|2|1|BALANCE", "NAME|STRING|80|0|2|NAME"}},
        {"File",
         {"SALES.CUSTOMER|File|Text|SALES_CUSTOMER.csv|Instance_ID|", "PRODUCT|File|Text|PRODUCT.csv|Instance_ID|"},
         {"BALANCE|FLOAT|12|2|1|BALANCE", "NAME|STRING|80|0|2|NAME"}},
        {"BigQuery",
         {"SALES.CUSTOMER|Insert|||Instance_ID|_FALSE", "PRODUCT|Insert|||Instance_ID|_FALSE"},
         {"Instance_ID|STRING|0|0|1|Instance_ID"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.destType);
        // The cases share one session, so the four tables are emptied before each import.
        // Otherwise numbering would not start at 1 again, and the subquery on iCfgSeq = 1 below
        // could match rows of an earlier case.
        buffer().exec("delete from Imp_Cfg");
        buffer().exec("delete from Imp_Src_Fld");
        buffer().exec("delete from Imp_Dest_Tbl");
        buffer().exec("delete from Imp_Dest_Fld");
        EXPECT_TRUE(importer(c.destType).Import(TCorvaneImportKind::Parties, 1, false));
        EXPECT_EQ(sequences(), QStringList({"Load Party ( Customer )", "Load Party ( Product )"}));
        EXPECT_EQ(rows("select t.sTblName, t.sMethod, t.sDestFileType, t.sSqlFileName, t.sPrmyKey, t.sActionTrg "
                       "from Imp_Dest_Tbl t join Imp_Cfg c on c.iCfgCode = t.iCfgCode order by c.iCfgSeq"),
                  c.tables);
        const QString first = "(select iCfgCode from Imp_Cfg where iCfgSeq = 1)";
        EXPECT_EQ(rows("select sFldName, sFldType, iFldLen, iDecimals, iFldPosInFile, sFldMap from Imp_Src_Fld "
                       "where iCfgCode = " + first + " order by iFldPosInFile"),
                  c.sources);
        // The destination columns repeat the source columns, mandatory and not appended.
        QStringList dest;
        // For example "NAME|STRING|80|0|2|NAME" is expected back as
        // "NAME|STRING|80|0|2|NAME|Yes|No".
        for (const QString &s : c.sources)
            dest << s + "|Yes|No";
        EXPECT_EQ(rows("select sFldName, sFldType, iFldLen, iDecimals, iFldPosInFile, sFldMap, sFldIsMand, sAppend "
                       "from Imp_Dest_Fld where iCfgCode = " + first + " order by iFldPosInFile"),
                  dest);
        // For BigQuery the party's query moves into the header, wrapped in a CREATE OR REPLACE
        // TABLE statement, and the source query becomes a one-row dummy select. The other types
        // keep the party's query as the source and leave the header empty.
        const bool bq = QString(c.destType) == "BigQuery";
        EXPECT_EQ(rows("select sSrcSqlQry, sSqlHeader, sSrcKey1, iMinCounter, iMaxCounter, iCurrentCounter, iMainCode, "
                       "iVerNum from Imp_Cfg where iCfgSeq = 1"),
                  QStringList(bq ? "SELECT 0 as Instance_ID| CREATE OR REPLACE TABLE SALES.CUSTOMER AS ( \r\n"
                                   "select * from crm.customer )|Instance_ID|0|100000|0|12|2"
                                 : "select * from crm.customer||Instance_ID|0|100000|0|12|2"));
        // The distinct select folds both parties into one expected row, so it also shows that
        // their settings are equal and that iTblSeq is 1 in each sequence instead of counting on
        // across them.
        EXPECT_EQ(rows("select distinct iTblSeq, sPurge, sLog, sDestDateFmt, sDestTimeFmt, sHeaderSep, sBodySep, "
                       "sFooterSep, sHeaderQt, sBodyQt, sFooterQt from Imp_Dest_Tbl"),
                  QStringList("1|No|Yes|dd/mm/yyyy|hh:nn:ss|,|,|,|\"|\"|\""));
        // Every column of a sequence carries its own code and the sequence's.
        EXPECT_EQ(rows("select count(*) from Imp_Src_Fld s where not exists (select 1 from Imp_Cfg c "
                       "where c.iCfgCode = s.iCfgCode)"),
                  QStringList("0"));
    }
    EXPECT_TRUE(prompter.scriptDone());
}

TEST_P(CorvaneImportTest, RelationshipsAndTransactionsWithAndWithoutTheirTable)
{
    const QString crlf = "\r\n";
    // The text ends inside the open bracket. The load's own query and the closing " )" follow it,
    // giving "( \r\nselect r1 )" in the File case.
    const QString relColumns = "INSERT INTO tdm_relationships (Relationship_Type_Id, From_Party_Type_Id, "
                               "From_Party_Instance_ID, From_Party_Instance_Name, To_Party_Type_Id, "
                               "To_Party_Instance_ID, To_Party_Instance_Name)" + crlf + "( " + crlf;
    const struct {
        TCorvaneImportKind kind;
        const char *destType, *schema;
        // When true, a sequence that creates the table is expected ahead of the loads.
        bool create;
        QStringList descriptions;
        // Header of the sequence numbered 1: the CREATE statement when create is set, otherwise
        // the INSERT of the first load. The schema shows up only in the former, as
        // "DW.tdm_relationships"; the BigQuery case also answers "DW", yet its INSERT names the
        // bare table.
        QString firstHeader;
    } cases[] = {
        {TCorvaneImportKind::Relationships, "SQL Server", "DW", true,
         {"Create Relationships Table", "Load Relationship ( Buys ) Customer.NAME -> Product.SKU",
          "Load Relationship ( Buys ) Product.SKU -> Customer.NAME"},
         "CREATE OR REPLACE TABLE DW.tdm_relationships" + crlf + "( " + crlf +
             "Relationship_Type_Id NUMERIC(19) not null ," + crlf + "From_Party_Type_Id NUMERIC(19) not null ," +
             crlf + "From_Party_Instance_ID nvarchar(100) not null ," + crlf + "From_Party_Instance_Name nvarchar(255)," +
             crlf + "To_Party_Type_ID NUMERIC(19) not null ," + crlf + "To_Party_Instance_ID nvarchar(100) not null ," +
             crlf + "To_Party_Instance_Name nvarchar(255) " + crlf + " )"},
        {TCorvaneImportKind::Relationships, "File", "  ", false,
         {"Load Relationship ( Buys ) Customer.NAME -> Product.SKU",
          "Load Relationship ( Buys ) Product.SKU -> Customer.NAME"},
         relColumns + "select r1 )"},
        {TCorvaneImportKind::Transactions, "Oracle", "", true,
         {"Create Actions/Transactions Table", "Load Transactions ( Order ) Customer.NAME -> Product.SKU"},
         "CREATE OR REPLACE TABLE tdm_transactions" + crlf + "( " + crlf + "Transaction_Type_Id NUMERIC(19) not null ," +
             crlf + "From_Party_Type_Id  NUMERIC(19) not null ," + crlf + "From_Party_Instance_ID nvarchar2(100)," + crlf +
             "From_Party_Instance_Name nvarchar2(255)," + crlf + "Transaction_Date DATE," + crlf +
             "Transaction_Amount NUMERIC(19,2)," + crlf + "To_Party_Type_Id NUMERIC(19) not null ," + crlf +
             "To_Party_Instance_ID nvarchar2(100)," + crlf + "To_Party_Instance_Name nvarchar2(255)" + crlf + " )"},
        {TCorvaneImportKind::Transactions, "BigQuery", "DW", false,
         {"Load Transactions ( Order ) Customer.NAME -> Product.SKU"},
         "INSERT INTO tdm_transactions (Transaction_Type_Id, From_Party_Type_Id, From_Party_Instance_ID, "
         "From_Party_Instance_Name, Transaction_Date, Transaction_Amount, To_Party_Type_Id,  To_Party_Instance_ID, "
         "To_Party_Instance_Name)" + crlf + "( " + crlf + "select t1 )"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.destType) + " " + c.schema);
        // Only these two tables are emptied. Source columns of earlier cases stay behind, which is
        // why the select on Imp_Src_Fld below is limited to the codes now in Imp_Cfg.
        buffer().exec("delete from Imp_Cfg");
        buffer().exec("delete from Imp_Dest_Tbl");
        // The answer must be queued before Import, which asks for the schema while it runs. Blank
        // and empty answers are accepted as well as a name.
        prompter.answerNextInput(mrOk, QString::fromLatin1(c.schema));
        EXPECT_TRUE(importer(c.destType).Import(c.kind, 1, c.create));
        EXPECT_EQ(prompter.shown().back().text, "Schema Name");
        EXPECT_EQ(sequences(), c.descriptions);
        EXPECT_EQ(rows("select sSqlHeader from Imp_Cfg where iCfgSeq = 1"), QStringList(c.firstHeader));
        const bool rel = c.kind == TCorvaneImportKind::Relationships;
        const QString key = rel ? "Relationship_Type_Id" : "Transaction_Type_Id";
        const QString table = rel ? "tdm_relationships" : "tdm_transactions";
        const bool file = QString(c.destType) == "File";
        // One distinct row means the create sequence and the loads share these values. For File
        // with relationships the middle part reads
        // "tdm_relationships|File|tdm_relationships.csv|Relationship_Type_Id"; for the others it
        // is "Insert" and an empty file name.
        EXPECT_EQ(rows("select distinct c.sSrcSqlQry, c.sSrcKey1, t.sTblName, t.sMethod, t.sSqlFileName, t.sPrmyKey, "
                       "t.sActionTrg from Imp_Cfg c join Imp_Dest_Tbl t on t.iCfgCode = c.iCfgCode"),
                  QStringList("SELECT 0 as " + key + "|" + key + "|" + table + "|" + (file ? "File|" + table + ".csv" : "Insert|") +
                              "|" + key + "|_FALSE"));
        EXPECT_EQ(rows("select distinct sFldName, sFldType, iFldLen, iDecimals, iFldPosInFile, sFldMap from Imp_Src_Fld "
                       "where iCfgCode in (select iCfgCode from Imp_Cfg)"),
                  QStringList(key + "|INTEGER|0|0|1|" + key));
    }
    // "Cancel" to the schema question adds nothing.
    buffer().exec("delete from Imp_Cfg");
    prompter.answerNextInput(mrCancel);
    // The create flag is set here, so the empty list below shows that the question comes before
    // the create sequence is written too.
    EXPECT_FALSE(importer("SQL Server").Import(TCorvaneImportKind::Relationships, 1, true));
    EXPECT_TRUE(sequences().isEmpty());
    EXPECT_TRUE(prompter.scriptDone());
}

// A failure half-way stops the import; what was written before it stays, and Save stores it.
TEST_P(CorvaneImportTest, FailureKeepsEarlierRowsAndSaveStoresThem)
{
    // The raise(abort) trigger is SQLite syntax and serves both backends because the edit buffer
    // is SQLite in either case. It spares the first party, whose table is "SALES.CUSTOMER", and
    // fails the second.
    buffer().exec("create trigger fail_product before insert on Imp_Dest_Tbl when new.sTblName = 'PRODUCT' "
                  "begin select raise(abort, 'injected failure'); end");
    try {
        importer("SQL Server").Import(TCorvaneImportKind::Parties, 1, false);
        ADD_FAILURE() << "the import went through";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("injected failure")) << e.what();
    }
    // Product's sequence is present although its destination table is not, because the Imp_Cfg row
    // is written before the Imp_Dest_Tbl row.
    EXPECT_EQ(sequences(), QStringList({"Load Party ( Customer )", "Load Party ( Product )"}));
    EXPECT_EQ(rows("select sTblName from Imp_Dest_Tbl"), QStringList("SALES.CUSTOMER"));
    buffer().exec("drop trigger fail_product");

    // The rows reach the repository with the template's Save, not before.
    EXPECT_EQ(CountRows(repo(), "Imp_Cfg", "iMainCode = 12", 0, 0), 0);
    // The import wrote through the buffer's connection and not through this dataset, so the
    // dataset is reopened to read the new rows before Save.
    session->qry_Imp_Cfg().Close();
    session->qry_Imp_Cfg().Open();
    EXPECT_TRUE(session->Save());
    EXPECT_EQ(CountRows(repo(), "Imp_Cfg", "iMainCode = 12", 0, 0), 2);
    // Two source columns of Customer and one of Product, which were written before Product's
    // destination table failed.
    EXPECT_EQ(CountRows(repo(), "Imp_Src_Fld", "iMainCode = 12", 0, 0), 3);
    // Only Customer's two columns: the destination columns come after the destination table row,
    // so Product never got that far.
    EXPECT_EQ(CountRows(repo(), "Imp_Dest_Fld", "iMainCode = 12", 0, 0), 2);
}

// The systems grid lists the active systems by name.
TEST_P(CorvaneImportTest, SystemsQueryListsActiveSystems)
{
    TRowSet systems = Rows(*dm->dbMDM, TCorvaneQueries::qry_MTDSystems);
    // A fatal check, since the next line reads a field of that row.
    ASSERT_EQ(systems.RecordCount(), 1);
    EXPECT_EQ(systems.Text("SYSTEM_NAME"), "Sales");
    // The captions carry a space at both ends and say "Relationship" and "Transaction" in the
    // singular, unlike the sequence descriptions "Create Relationships Table" and "Create
    // Actions/Transactions Table". The two sets of texts are separate and must not be merged.
    EXPECT_EQ(TCorvaneImport::CreateTableCaption(TCorvaneImportKind::Relationships), " Create Relationship Table ");
    EXPECT_EQ(TCorvaneImport::CreateTableCaption(TCorvaneImportKind::Transactions), " Create Actions/Transaction Table ");
}

// Each test runs once per backend; GetParam() hands the value to the model in SetUp, and
// BackendName labels the runs.
INSTANTIATE_TEST_SUITE_P(Backends, CorvaneImportTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
