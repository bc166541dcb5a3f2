// Destination population on SQLite and on the PostgreSQL fixture: every method that runs here,
// with counts, rejection and database-error rows, stop-on-error and what-if runs.
#include "ServerTestRepo.h"

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Feeds records of job variables to populate_Destination and checks the rows written, the table's
// counters and the logged rejections. The statement methods are driven by a list of scenarios,
// while the text-analysis methods and the run log have tests of their own. Setup follows a fixed
// order: template rows go into the repository, then Open_tables, Set_Dest_DB and buildTables read
// them, and only then do records run inside a batch. The database tests run once on each backend;
// the last test splits text into grams in memory alone.
struct Field {
    const char *name;
    const char *type;
    const char *map;
    // Taken when the mapped value is blank: a NAME of two spaces is stored as "none" in the
    // scenario for it.
    const char *defaultValue = "";
};

// Rows of kScenarios fill this by position, so a member added in the middle shifts the values of
// every scenario after it.
struct Scenario {
    const char *what;
    const char *method;
    // Empty means no key, and then Update and Delete reach every row of the table.
    const char *key;
    std::vector<Field> fields;
    std::vector<const char *> before;  // rows of T_DEST before the run: "id|name"
    std::vector<QVariantMap> records;
    const char *rule = "";             // a rule on the first field
    bool whatIf = false;
    bool stopOnError = false;
    bool expectThrow = false;
    std::vector<const char *> after;   // rows after the run, ordered by ID
    // The counters of the table object. rejected covers both kinds of refusal, by a rule and by
    // the database.
    int inserted, updated, deleted, rejected;
    // Rows in Sys_Rejected for rules and in Sys_DB_Rejected for database errors, which tells the
    // two kinds apart.
    int rejectedRows, dbErrorRows;
};

const std::vector<Field> kIdName{{"ID", "INTEGER", "ID"}, {"NAME", "STRING", "NAME"}};
// Leaves ID unmapped, so a keyed update has to take its key from the record: with ID 2 and NAME
// "z", only row 2 changes.
const std::vector<Field> kNameOnly{{"NAME", "STRING", "NAME"}};

// Some counts are less plain than the rows. A what-if Update/Insert of one record counts one
// update and one insert and writes neither, while a what-if Delete counts nothing. With row 1
// present, inserting IDs 1 and 2 gives one rejection and one insert if errors go on; if errors
// stop the job, the duplicate throws, and both the rejected counter and Sys_DB_Rejected stay at 0.
const std::vector<Scenario> kScenarios = {
    {"insert", "Insert", "ID", kIdName, {}, {{{"ID", 1}, {"NAME", "a"}}, {{"ID", 2}, {"NAME", "b"}}}, "", false,
     false, false, {"1|a", "2|b"}, 2, 0, 0, 0, 0, 0},
    {"insert with a rule that fires", "Insert", "ID", kIdName, {}, {{{"ID", 1}, {"NAME", "a"}}, {{"ID", 2}, {"NAME", "b"}}},
     "ID = 2", false, false, false, {"1|a"}, 1, 0, 0, 1, 1, 0},
    {"insert default value for a blank mapping", "Insert", "ID",
     {{"ID", "INTEGER", "ID"}, {"NAME", "STRING", "NAME", "none"}}, {}, {{{"ID", 1}, {"NAME", "  "}}}, "", false, false,
     false, {"1|none"}, 1, 0, 0, 0, 0, 0},
    {"database error goes on", "Insert", "ID", kIdName, {"1|old"},
     {{{"ID", 1}, {"NAME", "dup"}}, {{"ID", 2}, {"NAME", "b"}}}, "", false, false, false, {"1|old", "2|b"}, 1, 0, 0, 1,
     0, 1},
    {"database error stops", "Insert", "ID", kIdName, {"1|old"}, {{{"ID", 1}, {"NAME", "dup"}}}, "", false, true, true,
     {"1|old"}, 0, 0, 0, 0, 0, 0},
    {"copy", "Copy", "ID", kIdName, {}, {{{"ID", 5}, {"NAME", "c"}}}, "", false, false, false, {"5|c"}, 1, 0, 0, 0, 0, 0},
    {"update by key", "Update", "ID", kIdName, {"1|old", "2|keep"}, {{{"ID", 1}, {"NAME", "new"}}}, "", false, false,
     false, {"1|new", "2|keep"}, 0, 1, 0, 0, 0, 0},
    {"keyless update changes every row", "Update", "", kNameOnly, {"1|x", "2|y"}, {{{"NAME", "all"}}}, "", false, false,
     false, {"1|all", "2|all"}, 0, 2, 0, 0, 0, 0},
    {"update key taken from its expression", "Update", "ID", kNameOnly, {"1|old", "2|keep"},
     {{{"ID", 2}, {"NAME", "z"}}}, "", false, false, false, {"1|old", "2|z"}, 0, 1, 0, 0, 0, 0},
    {"update/insert", "Update/Insert", "ID", kIdName, {"1|old"},
     {{{"ID", 1}, {"NAME", "upd"}}, {{"ID", 3}, {"NAME", "ins"}}}, "", false, false, false, {"1|upd", "3|ins"}, 1, 1, 0,
     0, 0, 0},
    {"keyless update/insert changes every row", "Update/Insert", "", kNameOnly, {"1|x", "2|y"}, {{{"NAME", "all"}}},
     "", false, false, false, {"1|all", "2|all"}, 0, 2, 0, 0, 0, 0},
    {"update/insert what-if", "Update/Insert", "ID", kIdName, {"1|old"}, {{{"ID", 1}, {"NAME", "upd"}}}, "", true,
     false, false, {"1|old"}, 1, 1, 0, 0, 0, 0},
    {"delete by key", "Delete", "ID", kIdName, {"1|a", "2|b"}, {{{"ID", 1}, {"NAME", ""}}}, "", false, false, false,
     {"2|b"}, 0, 0, 1, 0, 0, 0},
    {"keyless delete removes every row", "Delete", "", kIdName, {"1|a", "2|b"}, {{{"ID", 1}, {"NAME", "a"}}}, "", false,
     false, false, {}, 0, 0, 2, 0, 0, 0},
    {"delete what-if counts nothing", "Delete", "ID", kIdName, {"1|a"}, {{{"ID", 1}, {"NAME", "a"}}}, "", true, false,
     false, {"1|a"}, 0, 0, 0, 0, 0, 0},
    {"insert what-if", "Insert", "ID", kIdName, {}, {{{"ID", 1}, {"NAME", "a"}}}, "", true, false, false, {}, 1, 0, 0,
     0, 0, 0},
};

class PopulateTest : public ::testing::TestWithParam<Backend> {};

// Builds a repository for each scenario, so no rows or counters carry over, and runs all of a
// scenario's records in one batch.
TEST_P(PopulateTest, TableStatementMethods)
{
    for (const Scenario &s : kScenarios) {
        SCOPED_TRACE(s.what);
        ServerRepo repo(GetParam());
        // The primary key is what makes a second row with ID 1 fail, as the database-error
        // scenarios need.
        repo.exec("create table T_DEST (ID integer primary key, NAME varchar(50))");
        for (const char *row : s.before) {
            const QStringList cells = QString(row).split('|');
            repo.insert("T_DEST", {{"ID", cells[0].toInt()}, {"NAME", cells[1]}});
        }
        repo.addTemplate("OLE DB", repo.backend.connectString(), s.stopOnError ? "Yes" : "No");
        repo.addDestTable(1, "T_DEST", s.method, s.key);
        int code = 1;
        for (const Field &f : s.fields)
            repo.addDestField(1, code++, f.name, f.type, f.map, f.defaultValue);
        // The rule goes on field 1 with code 77, the number expected in Sys_Rejected below.
        if (*s.rule)
            repo.addRule(1, 77, s.rule);
        repo.dm->Open_tables(1, 1);
    // A destination that cannot be set leaves its reason in Sys_Log, so the failure message prints
    // that table.
    ASSERT_TRUE(repo.dm->Set_Dest_DB(100, 1)) << repo.rows("select sMsg from Sys_Log").join("; ").toStdString();
        EXPECT_TRUE(repo.dm->DestinationIsRepository());
        auto tables = repo.buildTables(100);
        JobRun job(*repo.dm);
        // Has to be set before the first record is populated, since it decides whether anything is
        // written.
        job.app.bSimulation = s.whatIf;
        repo.dm->BeginBatch();
        bool threw = false;
        try {
            for (const QVariantMap &rec : s.records) {
                job.set(rec);
                // Both are passed by reference and start afresh for each record. This test judges
                // by the table's own counters instead.
                int count = 0;
                bool ok = true;
                job.app.populate_Destination(tables[0].get(), 100, "ID", "", "", count, ok);
            }
            repo.dm->CommitBatch();
        } catch (const std::exception &) {
            // The rollback takes back the whole batch, so only the rows from before the run
            // remain. EndBatch then follows on both paths.
            threw = true;
            repo.dm->RollbackBatch();
        }
        repo.dm->EndBatch();
        EXPECT_EQ(threw, s.expectThrow);
        QStringList expected;
        for (const char *r : s.after)
            expected << r;
        EXPECT_EQ(repo.rows("select ID, NAME from T_DEST order by ID"), expected);
        TbcImp_Dest_Tbl &t = *tables[0];
        EXPECT_EQ(t.iInserted, s.inserted);
        EXPECT_EQ(t.iUpdated, s.updated);
        EXPECT_EQ(t.iDeleted, s.deleted);
        EXPECT_EQ(t.iRejcted, s.rejected);
        EXPECT_EQ(repo.count("Sys_Rejected"), s.rejectedRows);
        EXPECT_EQ(repo.count("Sys_DB_Rejected"), s.dbErrorRows);
        // Record 2 fires the rule "ID = 2": the row holds rule 77, the field, its value 2, the
        // table and the key value 2. The expected text fits that one scenario, so another one with
        // a rule needs its own.
        if (s.rejectedRows > 0)
            EXPECT_EQ(repo.rows("select iRuleCode, iFrom, sParam1, sParam2, sParam3, sKey1 from Sys_Rejected"),
                      QStringList{"77|1|ID|2|T_DEST|2"});
        // Likewise fixed to one scenario: job 100 failed to insert ID 1 into T_DEST.
        if (s.dbErrorRows > 0)
            EXPECT_EQ(repo.rows("select iJobCode, sTableName, sAction, sKey1_Name, sKey1_Val from Sys_DB_Rejected"),
                      QStringList{"100|T_DEST|Insert|ID|1"});
    }
}

// Sends one record through five tables, each with another text-analysis method, and reads back how
// its texts were split into rows.
TEST_P(PopulateTest, TextAnalysisMethods)
{
    ServerRepo repo(GetParam());
    repo.exec("create table DICT (Source_Table varchar(30), Source_Field varchar(30), Word_Value varchar(30), "
              "Word_Count integer)");
    repo.exec("create table WSRC (Source_Table varchar(30), Source_Field varchar(30), Word_Value varchar(30), "
              "Word_Position integer, SOURCE_KEY1 varchar(30), SOURCE_KEY2 varchar(30), SOURCE_KEY3 varchar(30))");
    repo.exec("create table QGR (TABLE_NAME varchar(30), COLUMN_NAME varchar(30), COLUMN_VALUE varchar(30), "
              "QGRAM_POSITION integer, QGRAM_VALUE varchar(10))");
    repo.exec("create table CLS (Source_ID varchar(30), Attribute_Name varchar(30), Attribute_Value varchar(30))");
    repo.exec("create table ONT (Subject varchar(30), Tag varchar(30))");
    // A word that is already counted, so that the dictionary has something to update as well as to
    // insert.
    repo.insert("DICT", {{"Source_Table", "SRC"}, {"Source_Field", "TXT"}, {"Word_Value", "red"}, {"Word_Count", 5}});
    repo.addTemplate("OLE DB", repo.backend.connectString(), "Yes");
    repo.addDestTable(1, "DICT", "Dictionary");
    repo.addDestField(1, 1, "Source_Table", "STRING", "TBL");
    repo.addDestField(1, 2, "Source_Field", "STRING", "FLD");
    repo.addDestField(1, 3, "Word_Value", "STRING", "TXT");
    repo.addDestTable(2, "WSRC", "Word Source");
    repo.addDestField(2, 11, "Source_Table", "STRING", "TBL");
    repo.addDestField(2, 12, "Source_Field", "STRING", "FLD");
    repo.addDestField(2, 13, "Word_Value", "STRING", "WS");
    // The mapping gives the text "SRC", yet the rows hold 1 and 2: the method numbers the words
    // itself.
    repo.addDestField(2, 14, "Word_Position", "INTEGER", "TBL");
    repo.addDestField(2, 15, "SOURCE_KEY1", "STRING", "K");
    repo.addDestField(2, 16, "SOURCE_KEY2", "STRING", "K");
    repo.addDestField(2, 17, "SOURCE_KEY3", "STRING", "K");
    repo.addDestTable(3, "QGR", "Q-Grams");
    repo.addDestField(3, 21, "TABLE_NAME", "STRING", "TBL");
    repo.addDestField(3, 22, "COLUMN_NAME", "STRING", "FLD");
    repo.addDestField(3, 23, "COLUMN_VALUE", "STRING", "QV");
    // Here the mapping supplies the two fill characters, "#" for the start and "$" for the end,
    // not the value to store. The position column's mapping likewise supplies the gram setting.
    repo.addDestField(3, 24, "QGRAM_VALUE", "STRING", "FILL");
    repo.addDestField(3, 25, "QGRAM_POSITION", "INTEGER", "Q");
    repo.addDestTable(4, "CLS", "Classification");
    repo.addDestField(4, 31, "Source_ID", "STRING", "K");
    repo.addDestField(4, 32, "Attribute_Name", "STRING", "K");
    repo.addDestField(4, 33, "Attribute_Value", "STRING", "ATTR");
    repo.addDestTable(5, "ONT", "Ontology");
    repo.addDestField(5, 41, "Subject", "STRING", "SUBJ");
    repo.addDestField(5, 42, "Tag", "STRING", "TAGS");
    repo.dm->Open_tables(1, 1);
    ASSERT_TRUE(repo.dm->Set_Dest_DB(100, 1)) << repo.rows("select sMsg from Sys_Log").join("; ").toStdString();
    auto tables = repo.buildTables(100);
    JobRun job(*repo.dm);
    // Character 8 separates one name=value pair from the next in ATTR.
    const QString chr8(QChar(8));
    job.set({{"TBL", "SRC"}, {"FLD", "TXT"}, {"TXT", "red red blue"}, {"WS", "\"New York\" city"}, {"K", "k1"},
             {"QV", "abc"}, {"FILL", "#$"}, {"Q", "1"}, {"ATTR", "Colour=Red" + chr8 + "Size=Extra Large"},
             {"SUBJ", "S1"}, {"TAGS", "a,b"}});
    repo.dm->BeginBatch();
    for (auto &t : tables) {
        int count = 0;
        bool ok = true;
        job.app.populate_Destination(t.get(), 100, "", "", "", count, ok);
        // One for each table, however many rows the record gave it; the Q-Grams table gets four.
        EXPECT_EQ(count, 1) << t->sTblName.toStdString();
    }
    repo.dm->CommitBatch();
    repo.dm->EndBatch();
    // "red red blue" adds 2 to the stored 5, which makes 7, and brings in "blue" with 1. Each
    // occurrence is a write of its own, hence two updates and one insert.
    EXPECT_EQ(repo.rows("select Word_Value, Word_Count from DICT order by Word_Value"),
              (QStringList{"blue|1", "red|7"}));
    EXPECT_EQ(tables[0]->iUpdated, 2);
    EXPECT_EQ(tables[0]->iInserted, 1);
    // The quotes keep "New York" together as one word, and positions count words, not characters.
    EXPECT_EQ(repo.rows("select Word_Value, Word_Position, SOURCE_KEY1 from WSRC order by Word_Position"),
              (QStringList{"New York|1|k1", "city|2|k1"}));
    // "abc" is put in upper case before it is split. A setting of 1 yields grams of two
    // characters.
    EXPECT_EQ(repo.rows("select QGRAM_POSITION, QGRAM_VALUE, COLUMN_VALUE from QGR order by QGRAM_POSITION"),
              (QStringList{"1|#A|ABC", "2|AB|ABC", "3|BC|ABC", "4|C$|ABC"}));
    // A value ends at its first blank, so "Extra Large" is stored as "Extra". A row without name
    // and value is expected too, as is one without a tag in ONT.
    EXPECT_EQ(repo.rows("select Source_ID, Attribute_Name, Attribute_Value from CLS order by Attribute_Name"),
              (QStringList{"k1||", "k1|Colour|Red", "k1|Size|Extra"}));
    EXPECT_EQ(repo.rows("select Subject, Tag from ONT order by Tag"), (QStringList{"S1|", "S1|a", "S1|b"}));
}

TEST_P(PopulateTest, QGramsNeedTwoFillCharactersAndAnIntegerLength)
{
    ServerRepo repo(GetParam());
    repo.exec("create table QGR (TABLE_NAME varchar(30), COLUMN_NAME varchar(30), COLUMN_VALUE varchar(30), "
              "QGRAM_POSITION integer, QGRAM_VALUE varchar(10))");
    // Stop-on-error is off, so the exceptions expected below do not depend on that setting.
    repo.addTemplate("OLE DB", repo.backend.connectString(), "No");
    repo.addDestTable(1, "QGR", "Q-Grams");
    repo.addDestField(1, 1, "COLUMN_VALUE", "STRING", "QV");
    repo.addDestField(1, 2, "QGRAM_VALUE", "STRING", "FILL");
    repo.addDestField(1, 3, "QGRAM_POSITION", "INTEGER", "Q");
    repo.dm->Open_tables(1, 1);
    ASSERT_TRUE(repo.dm->Set_Dest_DB(100, 1)) << repo.rows("select sMsg from Sys_Log").join("; ").toStdString();
    auto tables = repo.buildTables(100);
    JobRun job(*repo.dm);
    // Each case has a single bad value, a lone fill character or a length that is no number, so it
    // is clear which check must speak.
    struct Case {
        const char *fill, *q, *error;
    } cases[] = {{"#", "2", "Two characters must be provide for Q-Grams start and end"},
                 {"#$", "x", "'x' is not a valid integer value"}};
    for (const Case &c : cases) {
        job.set({{"QV", "abc"}, {"FILL", c.fill}, {"Q", c.q}});
        int count = 0;
        bool ok = true;
        try {
            job.app.populate_Destination(tables[0].get(), 100, "", "", "", count, ok);
            // Reached only if the call returns normally; it records a failure without throwing, so
            // the other case still runs.
            ADD_FAILURE() << "no error for " << c.fill << " " << c.q;
        } catch (const EVxError &e) {
            // Errors of the text-analysis methods end the job with the table named.
            EXPECT_TRUE(e.message().startsWith(c.error)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(" Table Name: QGR ")) << e.message().toStdString();
        }
    }
}

TEST_P(PopulateTest, RunLogRowsFollowTheWrites)
{
    ServerRepo repo(GetParam());
    repo.exec("create table T_DEST (ID integer primary key, NAME varchar(50))");
    repo.addTemplate("OLE DB", repo.backend.connectString(), "No");
    repo.addDestTable(1, "T_DEST", "Update/Insert", "ID");
    repo.addDestField(1, 1, "ID", "INTEGER", "ID");
    repo.addDestField(1, 2, "NAME", "STRING", "NAME");
    repo.dm->Open_tables(1, 1);
    ASSERT_TRUE(repo.dm->Set_Dest_DB(100, 1));
    ASSERT_TRUE(repo.dm->CreateJobLog("QV_T1_V1"));
    auto tables = repo.buildTables(100);
    // Job code 100 appears in the first column of the run-log rows. Their table is created above,
    // before any record is populated.
    JobRun job(*repo.dm, 100, true);
    repo.dm->BeginBatch();
    job.set({{"ID", 4}, {"NAME", "n"}});
    int count = 0;
    bool ok = true;
    job.app.populate_Destination(tables[0].get(), 100, "ID", "", "", count, ok);
    // Queued with the batch, written with the destination rows.
    EXPECT_EQ(repo.count("QV_T1_V1"), 0);
    repo.dm->CommitBatch();
    repo.dm->EndBatch();
    // The update found nothing (a row with count 0), the insert wrote one.
    EXPECT_EQ(repo.rows("select iJobCode, iCfgCode, iTblCode, sDestKey1Value, iCount from QV_T1_V1 order by iCount"),
              (QStringList{"100|1|1|4|0", "100|1|1|4|1"}));
    EXPECT_FALSE(repo.dm->InBatch());
    EXPECT_TRUE(job.app.Set_SQLServerIdintity(tables[0].get(), "ON"));  // no identity setting: nothing sent
}

// The value is padded with q-1 fill characters at each end, and a window of q characters moves
// over it. For q=3, "AB" becomes "##AB$$" and gives "##A", "#AB", "AB$" and "B$$". An empty value
// gives one entry, the start fill alone, which is shorter than q.
TEST(GreateQGrams, GramsOfEveryLength)
{
    // No connect string and mostly null collaborators are enough here, because splitting needs no
    // database.
    Tdm_Main dm(6, QString(), false);
    TdcJobResume resume;
    TucApplication app(nullptr, &resume, &dm, nullptr, nullptr, nullptr, 1, 1);
    struct Case {
        int q;
        const char *value;
        QStringList grams;
    } cases[] = {{2, "ABC", {"#A", "AB", "BC", "C$"}},
                 {2, "", {"#"}},
                 {3, "AB", {"##A", "#AB", "AB$", "B$$"}},
                 {3, "", {"##"}}};
    for (const Case &c : cases) {
        // Each call replaces the list rather than adding to it, so one object serves all cases.
        app.Greate_Q_Grams(c.q, c.value, '#', '$');
        EXPECT_EQ(app.lstQ_Grams, c.grams) << c.q << " " << c.value;
    }
}

// Without this line the TEST_P tests above would have no backend to run on. BackendName supplies
// the suffix that tells the two runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(Backends, PopulateTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
