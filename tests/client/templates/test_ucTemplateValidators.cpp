// The page validators' first failures as tables, with the messages of the repository's own
// catalogue (SQLite and the PostgreSQL test server); the sequences validator on an edit buffer
// holding a complete template, one fault at a time.
#include "TemplateStoreTestSetup.h"
#include "client/templates/ucTemplateValidators.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace tstest;
using vxtest::Backend;

namespace {

// Adds the validators to the shared store fixture, whose data module and edit buffer the tests
// below use; the tests run once for each backend.
class TemplateValidatorsTest : public StoreFixture {
protected:
    // Builds a new set from the data module on every call, so no state is carried from one table
    // row to the next.
    TTemplateValidators validators() { return TTemplateValidators::FromDataModule(*dm); }
};

// One page's input and the single failure expected from it. A passing row leaves control and
// message empty.
struct DetailsCase {
    TDetailsPageValues page;
    bool ok;
    QString control, message;
};

// The validator stops at the first fault, so the rows show the order of the checks: name, then
// rules, then security level. The first row has all three empty and only the name is reported.
TEST_P(TemplateValidatorsTest, DetailsPageFirstFailure)
{
    const DetailsCase cases[] = {
        {{"", "", ""}, false, "dbeTemplateName", "Template Name must be entered!"},
        {{"   ", "Default", "Public"}, false, "dbeTemplateName", "Template Name must be entered!"},
        {{"Orders", " ", ""}, false, "dblBusinessRules", "Validation Rules must be selected!"},
        {{"Orders", "Default", ""}, false, "cmbClass", "Security Level must be selected!"},
        {{"Orders", "Default", "Public"}, true, "", ""},
    };
    for (const DetailsCase &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Text made only of spaces counts as not entered: "   " fails exactly as "" does.
        const TCheckResult r = validators().ValidateDetailsPage(c.page);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.control, c.control);
        // The page is compared only on failure, where it goes with the control name to say where
        // the fault lies.
        if (!c.ok)
            EXPECT_EQ(r.page, TTemplatePage::Details);
    }
}

// Holds either side's page; the flag chooses the validator and with it the expected page.
struct ConnectionCase {
    bool source;
    TConnectionPageValues page;
    // The folder code from the last build, passed to the source validator only; the rows use -1
    // where no folder has been found.
    double srcDirCode;
    QString control, message;  // empty: passes
};

// Which fields are required depends on type and side. An empty DB2 destination passes while a DB2
// source is asked for its user name, and the integrated SQL Server kinds pass with nothing filled
// in.
TEST_P(TemplateValidatorsTest, ConnectionPagesFirstFailureByType)
{
    // type, server, schema, user, connStr, password, folder
    const ConnectionCase cases[] = {
        {true, {"", "s", "d", "u", "c", "p", "f"}, -1, "dbcmboSrcDBType", "Source Type must be selected!"},
        {true, {"SQL Server", "", "", "", "", "", ""}, -1, "dbeSrcDBServer", "DB Server must be entered!"},
        {true, {"SQL Server Native", "srv", "db", "sa", "", "", ""}, -1, "edSrcPassword",
         "Password must be entered!"},
        {true, {"Oracle", "", "", "scott", "", "tiger", ""}, -1, "cmbSrcSchema", "Database must be entered!"},
        {true, {"DB2", "", "SAMPLE", "", "", "", ""}, -1, "edtSrcUserName", "User Name must be entered!"},
        {true, {"ODBC", "", "", "", "", "", ""}, -1, "cmbSrcSchema", "DSN must be entered!"},
        {true, {"BigQuery", "", "dsn", "", "", "", ""}, -1, "", ""},
        {true, {"OLE DB", "", "", "", " ", "", ""}, -1, "dbmemoADOSrc", "Connection String must be entered!"},
        {true, {"Microsoft Access", "", "", "", "", "", ""}, -1, "cmbSrcSchema", "Database File must be entered!"},
        {true, {"Microsoft Access", "", "a.mdb", "", "", "", ""}, -1, "dblSrcDir", "Source Folder must be selected!"},
        // A folder found on the last build is not asked for again.
        {true, {"Microsoft Access", "", "a.mdb", "", "", "", ""}, 4, "", ""},
        {true, {"Delimited", "", "", "", "", "", ""}, 4, "dblSrcDir", "Source Folder must be selected!"},
        {true, {"Plug-in", "", "", "", "", "", "In"}, -1, "", ""},
        {true, {"SQL Server WA", "", "", "", "", "", ""}, -1, "", ""},
        {true, {"SQL Azure", "", "", "", "", "", ""}, -1, "", ""},
        {false, {"", "", "", "", "", "", ""}, -1, "dbcmboDestDBType", "Destination Type must be selected!"},
        {false, {"SQL Server", "srv", "", "sa", "", "pw", ""}, -1, "cmbDestSchema", "Database must be entered!"},
        {false, {"Oracle", "", "orcl", "scott", "", "", ""}, -1, "edtDestPassword", "Password must be entered!"},
        {false, {"ODBC", "", "", "", "", "", ""}, -1, "cmbDestSchema", "DSN must be entered!"},
        {false, {"OLE DB", "", "", "", "", "", ""}, -1, "dbmemoADODest", "Connection String must be entered!"},
        {false, {"Microsoft Access", "", "a.mdb", "", "", "", ""}, 4, "dblDestDir",
         "Destination Folder must be selected!"},
        {false, {"Plug-in", "", "", "", "", "", " "}, -1, "dblDestDir", "Destination Folder must be selected!"},
        {false, {"DB2", "", "", "", "", "", ""}, -1, "", ""},
        {false, {"SQL Server Native WA", "", "", "", "", "", ""}, -1, "", ""},
        {false, {"File", "", "", "", "", "", ""}, -1, "", ""},
    };
    for (const ConnectionCase &c : cases) {
        SCOPED_TRACE((c.page.sDBType + (c.source ? " source" : " destination")).toStdString());
        // Only the source check receives the folder code. With code 4 and no folder text a
        // Microsoft Access source passes, but a Delimited source is still asked for its folder,
        // and so is a Microsoft Access destination.
        const TCheckResult r = c.source ? validators().ValidateSourcePage(c.page, c.srcDirCode)
                                        : validators().ValidateDestinationPage(c.page);
        // An empty message in the table means the page must pass, so no separate flag is kept.
        EXPECT_EQ(r.ok, c.message.isEmpty());
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.control, c.control);
        if (!r.ok)
            EXPECT_EQ(r.page, c.source ? TTemplatePage::Source : TTemplatePage::Destination);
    }
}

// One change to an otherwise complete template, and the message that change must lead to.
struct SequenceFault {
    const char *name;
    const char *sql;      // run on the buffer; empty: none
    QString destType;
    QString message;      // empty: passes
};

// Starts every row from the same complete template and damages one thing, so the message can only
// come from that fault.
TEST_P(TemplateValidatorsTest, SequencesFirstFailure)
{
    // The codes lead to the messages: 501 and 502 are sequences 1 and 2, tables 31 and 32 belong
    // to the first and 41 to the second, and column 322 lies in table 32. Emptying table 31 fails
    // but emptying table 32 passes, because only a sequence's first table must have columns.
    // Folder 0 counts as none, though only for the File type.
    const SequenceFault faults[] = {
        {"complete", "", "Oracle", ""},
        {"complete, file", "", "File", ""},
        {"no sequence", "delete from Imp_Cfg", "Oracle", "At least one destination table must be entered!"},
        {"no source column", "delete from Imp_Src_Fld where iCfgCode = 502", "Oracle",
         "Sequence #: 2, At least one source field must be entered!"},
        {"no key", "update Imp_Cfg set sSrcKey1 = ' ', sSrcKey2 = NULL, sSrcKey3 = '' where iCfgCode = 501", "Oracle",
         "Sequence #: 1, At least one source \"Key\" must be selected to identify the record!"},
        {"one key is enough", "update Imp_Cfg set sSrcKey1 = NULL, sSrcKey2 = NULL where iCfgCode = 501", "Oracle",
         ""},
        {"no table", "delete from Imp_Dest_Tbl where iCfgCode = 502", "Oracle",
         "Sequence #: 2, At least one destination table must be entered!"},
        {"first table without columns", "delete from Imp_Dest_Fld where iTblCode = 31", "Oracle",
         "Sequence #: 1, Table Name: [T31] At least one destination field must be entered!"},
        {"a later table without columns passes", "delete from Imp_Dest_Fld where iTblCode = 32", "Oracle", ""},
        {"file table, folder 0", "update Imp_Dest_Tbl set iDestDirCode = 0 where iTblCode = 32", "File",
         "Sequence #: 1, Table Name: [T32] Destination Folder must be selected!"},
        {"file table, no folder", "update Imp_Dest_Tbl set iDestDirCode = NULL where iTblCode = 41", "File",
         "Sequence #: 2, Table Name: [T41] Destination Folder must be selected!"},
        {"folder 0 is no fault for a database", "update Imp_Dest_Tbl set iDestDirCode = 0 where iTblCode = 32",
         "Oracle", ""},
        {"file table, no file type", "update Imp_Dest_Tbl set sDestFileType = ' ' where iTblCode = 31", "File",
         "Sequence #: 1, Table Name: [T31] Destination File Type must be selected!"},
        {"file table, no file name", "update Imp_Dest_Tbl set sSqlFileName = NULL where iTblCode = 31", "File",
         "Sequence #: 1, Table Name: [T31] File Name must be entered!"},
        {"column not mapped", "update Imp_Dest_Fld set sFldMap = '', sFldName = 'AMOUNT' where iFldCode = 322",
         "Oracle", "Sequence #: 1, Table Name: [T32] AMOUNT must be mapped!"},
    };
    for (const SequenceFault &f : faults) {
        SCOPED_TRACE(f.name);
        // Clears what the previous row seeded and damaged; without this its fault would remain and
        // the new seed would be added to old rows.
        for (const QString &table : kVersionTables)
            buffer->exec("delete from " + table);
        SeedTemplate(*buffer);
        // Names the tables after their codes, so that a message such as "Table Name: [T32]" shows
        // which table was found at fault. It runs before the fault, which may change the same
        // table.
        buffer->exec("update Imp_Dest_Tbl set sTblName = 'T' || iTblCode");
        // Tests the first character, so the rows with an empty statement leave the template
        // complete.
        if (*f.sql)
            buffer->exec(f.sql);
        // The destination type is passed in and decides whether the folder, file type and file
        // name of a table are checked.
        const TCheckResult r = validators().ValidateSequencesPage(*buffer, kCode, kVer, f.destType);
        EXPECT_EQ(r.ok, f.message.isEmpty());
        EXPECT_EQ(r.message, f.message);
        if (!r.ok) {
            EXPECT_EQ(r.page, TTemplatePage::DataMapping);
            EXPECT_EQ(r.control, "dbgrpCfg");
        }
    }
}

// An unreadable table must count as a failed check, not as a template without faults.
TEST_P(TemplateValidatorsTest, SequencesCheckThatCannotReadFailsWithTheDatabaseError)
{
    // The template has to be complete first: on an empty buffer the check would already fail for
    // want of a sequence and never reach the dropped table.
    SeedTemplate(*buffer);
    buffer->exec("drop table Imp_Dest_Fld");
    const TCheckResult r = validators().ValidateSequencesPage(*buffer, kCode, kVer, "Oracle");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.page, TTemplatePage::DataMapping);
    // Only asks for some text, because the wording comes from the database and differs between the
    // backends.
    EXPECT_FALSE(r.message.isEmpty());
}

// Runs each test of the fixture on SQLite and on PostgreSQL, with the backend's name in the test
// name.
INSTANTIATE_TEST_SUITE_P(Backends, TemplateValidatorsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
