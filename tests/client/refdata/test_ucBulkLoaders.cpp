// Bulk-loader registrations on SQLite and the PostgreSQL test server: the values of a new row by
// type, the checks before saving, the connection test opening the row as a bulk load opens it,
// the stored password, the link list of 30 destination tables, the delete, and the code drawn
// by an abandoned "New".
#include "AdminCatalogueFixture.h"
#include "client/refdata/ucBulkLoaderList.h"
#include "client/refdata/ucBulkLoaderRegistration.h"
#include "common/ucConnector.h"
#include "common/vxDbConnection.h"

#include <QFileInfo>

using namespace vx;
using namespace vx::client;
using namespace cattest;

namespace {

// Drives TBulkLoaderRegistration and TBulkLoaders against a real repository and reads the outcome
// back from Imp_BulkDB and the action log. A registration is begun as new or edit, given its type
// and then its values, validated, and written either by SaveRegistration, which also reports a
// connection test, or by Store. The type has to come before most values because SetType itself
// changes columns. Rows are found again by iBulkDBCode, which is set before the first save.
class BulkLoadersTest : public AdminCatalogueFixture {
protected:
    // An "OLE DB" string that reaches the repository's own kind: the repository database on the
    // server, or an SQLite file.
    QString oleDbString()
    {
        if (!onPostgres()) {
            const QString file = inst.root.path() + "/bulk.db";
            // Opening alone need not put a file on disk; creating a table does, and the connection
            // test accepts an SQLite file only if it exists. "if not exists" lets one test call
            // this helper twice.
            DbConnection::openSqliteFile(file)->exec("create table if not exists t (x integer)");
            return "Provider=QSQLITE;Data Source=" + file;
        }
        const auto &f = inst.repo.fields();
        return "Provider=QPSQL;Data Source=" + f.sDBServer + ";Initial Catalog=" + f.sDatabase + ";User ID="
            + f.sUserName + ";Password=" + ConnValue(f.sPassword);
    }
    // Returns the row's code even when the connection test fails, since the row is stored either
    // way; the test's result goes to tested. Validation must pass here, so callers give a name and
    // a connection string that are not empty.
    qint64 saveOleDb(const QString &name, const QString &connStr, bool *tested = nullptr, QString *error = nullptr)
    {
        TBulkLoaderRegistration reg(*dm, mytNew);
        reg.InitNewRegistration(state.sUserID);
        reg.SetValue("sName", name);
        reg.SetType("OLE DB");
        reg.SetValue("sDBConnStr", connStr);
        EXPECT_TRUE(reg.ValidateRegistration().outcome.Done());
        const bool ok = reg.SaveRegistration(state.sUserID, error);
        if (tested)
            *tested = ok;
        return reg.iBulkDBCode;
    }
};

} // namespace

// Each new row gets the connection string before its type, so the loop also shows what SetType
// does to a value already entered: DB2 blanks it, the other four leave "MYSCHEMA".
TEST_P(BulkLoadersTest, NewRowsTakeTheirTypesDefaultsAndEditedOnesKeepTheirs)
{
    struct Case {
        const char *type, *cursorLocation, *executeOptions;
    } cases[] = {{"SQL Server Native", "Server", "AsyncFetch,AsyncFetchNonBlocking"},
                 {"Oracle", "Server", "AsyncFetch,AsyncFetchNonBlocking"},
                 {"ODBC", "Client", "(None)"},
                 {"SQL Server", "Client", "(None)"},
                 {"DB2", "Client", "(None)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TBulkLoaderRegistration reg(*dm, mytNew);
        reg.InitNewRegistration(state.sUserID);
        reg.SetValue("sDBConnStr", "MYSCHEMA");
        reg.SetType(c.type);
        EXPECT_EQ(reg.Text("sCursorLocation"), c.cursorLocation);
        EXPECT_EQ(reg.Text("sExecuteOptions"), c.executeOptions);
        EXPECT_EQ(reg.Text("sIsolationLevel"), "Read Committed");
        EXPECT_EQ(reg.Value("iDBConnTmOt").toInt(), 60);
        EXPECT_EQ(reg.Value("iClientMaxRec").toInt(), 10000);
        EXPECT_EQ(reg.Text("sSrcDateFmt"), "dd/mm/yyyy");
        // The std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        EXPECT_EQ(reg.Text("sDBConnStr"), std::string(c.type) == "DB2" ? "" : "MYSCHEMA");
    }
    // An existing registration switched to another type keeps its settings.
    TBulkLoaderRegistration reg(*dm, mytNew);
    reg.InitNewRegistration(state.sUserID);
    reg.SetValue("sName", "odbc");
    reg.SetType("ODBC");
    reg.SetValue("sDBSchema", "MYDSN");
    // Store is enough here: the case needs a saved row, not a data source that answers.
    reg.Store(state.sUserID);
    TBulkLoaderRegistration edit(*dm, mytEdit);
    edit.InitEditRegistration(reg.iBulkDBCode);
    edit.SetType("SQL Server Native");
    // A new row of this type would get "Server" and the asynchronous options. Finding ODBC's
    // "Client" and "(None)" shows that defaults by type are left out for an edited row.
    EXPECT_EQ(edit.Text("sCursorLocation"), "Client");
    EXPECT_EQ(edit.Text("sExecuteOptions"), "(None)");
    EXPECT_EQ(edit.Text("sCreatedBy"), state.sUserID);
}

// Every case stores a row of the first type with a server, reopens it for editing and changes the
// type. With "srv", a change from SQL Server to ODBC empties the server, while a change to SQL
// Server Native keeps it.
TEST_P(BulkLoadersTest, ATypeChangeOfAnExistingRegistrationSetsTheServerByType)
{
    // The Oracle type keeps its driver choice in the server column: another type drops it, and
    // an empty server becomes "Oracle"; ODBC keeps no server.
    struct Case {
        const char *from, *server, *to, *expected;
    } cases[] = {
        {"Oracle", "Microsoft", "SQL Server", ""}, {"Oracle", "Oracle", "SQL Azure", ""},
        {"Oracle", "Oracle", "DB2", ""},          {"SQL Server", "srv", "ODBC", ""},
        {"SQL Server", "", "Oracle", "Oracle"},   {"SQL Server", "srv", "SQL Server Native", "srv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        TBulkLoaderRegistration reg(*dm, mytNew);
        reg.InitNewRegistration(state.sUserID);
        reg.SetValue("sName", "n");
        reg.SetType(c.from);
        // Set after SetType, so that the stored row holds exactly the server of the case and the
        // later change of type starts from it.
        reg.SetValue("sDBServer", c.server);
        reg.Store(state.sUserID);
        TBulkLoaderRegistration edit(*dm, mytEdit);
        edit.InitEditRegistration(reg.iBulkDBCode);
        edit.SetType(c.to);
        EXPECT_EQ(edit.Text("sDBServer"), c.expected);
    }
}

// Each case starts from a row with all values filled and spoils at most one of them, so the field
// named by the refusal can be traced to that value. The limits differ by type: zero records is
// refused for SQL Server, Oracle and DB2 but passes for ODBC and OLE DB, and an Oracle row passes
// without a server.
TEST_P(BulkLoadersTest, ChecksBeforeSaving)
{
    struct Case {
        const char *type;
        qint64 maxRecords;
        const char *blank;  // the value left empty
        const char *field;  // the field the refusal focuses ("" for none)
    } cases[] = {
        {"SQL Server", 0, nullptr, "iClientMaxRec"},  {"Oracle", 0, nullptr, "iClientMaxRec"},
        {"DB2", 0, nullptr, "iClientMaxRec"},         {"ODBC", 0, nullptr, ""},
        {"OLE DB", 0, nullptr, ""},                   {"SQL Azure", 5, "sDBServer", "sDBServer"},
        {"Oracle", 5, "sDBServer", ""},               {"SQL Server", 5, "Password", "Password"},
        {"ODBC", 5, "sDBSchema", "sDBSchema"},        {"OLE DB", 5, "sDBConnStr", "sDBConnStr"},
        {"SQL Server", 5, "sName", "sName"},          {"", 5, nullptr, "sDBType"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.blank ? c.blank : "-"));
        TBulkLoaderRegistration reg(*dm, mytNew);
        reg.InitNewRegistration(state.sUserID);
        reg.SetValue("sName", "n");
        reg.SetType(c.type);
        // Filled after SetType, which may blank some of these columns.
        for (const char *col : {"sDBServer", "sDBSchema", "sDBUserName", "sDBConnStr"})
            reg.SetValue(col, "x");
        reg.sPassword = "p";
        reg.SetValue("iClientMaxRec", c.maxRecords);
        // The password is a member of the registration and not a column, so it is cleared
        // directly; the other names go through SetValue.
        if (c.blank && std::string(c.blank) == "Password")
            reg.sPassword.clear();
        else if (c.blank)
            reg.SetValue(c.blank, QString());
        const auto check = reg.ValidateRegistration();
        EXPECT_EQ(check.field, c.field);
        // An empty field name stands for "no refusal", so outcome and field have to agree in every
        // case.
        EXPECT_EQ(check.outcome.Done(), std::string(c.field).empty());
        if (std::string(c.field) == "iClientMaxRec") {
            EXPECT_EQ(check.outcome.sText, "\"Client Maximum Records\" must have a value greater than zero!");
        }
        if (std::string(c.field) == "Password") {
            EXPECT_EQ(check.outcome.iMsg, 11);
        }
    }
}

TEST_P(BulkLoadersTest, TheTestOpensTheRowAsABulkLoadDoes)
{
    // The same text a bulk load builds; a password holding ";" and a quote comes back whole.
    const QString odd = "p;w\"d'";
    const QString sqlServer = BulkLoaderConnectString("SQL Server", odd, "u", "db", "srv", "ignored");
    // The password contains the separator of the connection string. If it were joined in unquoted,
    // parsing would end it at "p" and read the rest as another entry.
    EXPECT_EQ(ParseDbConnectString(sqlServer).password, odd);
    EXPECT_EQ(ParseDbConnectString(sqlServer).initialCatalog, "db");
    // An OLE DB string is handed back untouched: user, database, server and password given beside
    // it are ignored, and the unquoted "a;b" stays as typed.
    EXPECT_EQ(BulkLoaderConnectString("OLE DB", odd, "u", "db", "srv", "Provider=X;Password=a;b"), "Provider=X;Password=a;b");

    bool tested = false;
    QString error;
    const qint64 code = saveOleDb("Local", oleDbString(), &tested, &error);
    EXPECT_TRUE(tested) << error.toStdString();
    EXPECT_EQ(actionLog(), QStringList{"Register Database: New Bulk Loader DB Registration: Local"});

    // A kind this machine has no driver for: the error names it; the row stays saved without
    // a log entry.
    const qint64 access =
        saveOleDb("Access", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\data\\orders.mdb", &tested, &error);
    EXPECT_FALSE(tested);
    EXPECT_TRUE(error.startsWith("Source Database : ")) << error.toStdString();
    EXPECT_TRUE(error.contains("OLE DB")) << error.toStdString();
    EXPECT_EQ(count(QString("Imp_BulkDB where iBulkDBCode = %1").arg(access)), 1);
    // Still the single entry of "Local": the log is written for a row whose connection test
    // succeeded.
    EXPECT_EQ(actionLog().size(), 1);

    // An edited registration logs "Update".
    TBulkLoaderRegistration edit(*dm, mytEdit);
    edit.InitEditRegistration(code);
    edit.SetValue("sDescription", "changed");
    EXPECT_TRUE(edit.SaveRegistration(state.sUserID, &error));
    EXPECT_EQ(actionLog().value(1), "Update: Bulk Loader DB Registration: Local");
    EXPECT_EQ(scalar(QString("select sDescription from Imp_BulkDB where iBulkDBCode = %1").arg(code)).toString(),
              "changed");
}

// An SQLite file named wrong fails the test and is not made: a bulk load would otherwise fill a
// new empty database nobody reads.
TEST_P(BulkLoadersTest, TheTestOpensOnlyAnSQLiteFileThatExists)
{
    // Two ways to miss: here the folder is absent as well, below only the file is. SQLite's usual
    // open mode would create the second one without complaint.
    const QString missing = inst.root.path() + "/typo/bulk.db";
    const QString misnamed = inst.root.path() + "/bulk_typo.db";
    for (const QString &file : {missing, misnamed}) {
        SCOPED_TRACE(file.toStdString());
        // Starts as true, so the expectation below fails if the helper leaves it unset.
        bool tested = true;
        QString error;
        saveOleDb("Typo", "Provider=QSQLITE;Data Source=" + file, &tested, &error);
        EXPECT_FALSE(tested);
        EXPECT_TRUE(error.startsWith("Source Database : ")) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    // The folder must not have been made on the way either.
    EXPECT_FALSE(QFileInfo::exists(inst.root.path() + "/typo"));
    EXPECT_TRUE(actionLog().isEmpty());
}

// The password is written by one registration object and read by a second one from the stored row,
// so the text compared has been through the column and back. The raw column is looked at in
// between.
TEST_P(BulkLoadersTest, PasswordIsStoredSealedAndReadsBackAsTyped)
{
    TBulkLoaderRegistration reg(*dm, mytNew);
    reg.InitNewRegistration(state.sUserID);
    reg.SetValue("sName", "srv");
    reg.SetType("SQL Server");
    reg.sPassword = "Typed;Pass'word";
    reg.Store(state.sUserID);
    const QString stored =
        scalar(QString("select sDBPassword from Imp_BulkDB where iBulkDBCode = %1").arg(reg.iBulkDBCode)).toString();
    EXPECT_FALSE(stored.contains("Typed"));
    TBulkLoaderRegistration again(*dm, mytEdit);
    again.InitEditRegistration(reg.iBulkDBCode);
    EXPECT_EQ(again.sPassword, "Typed;Pass'word");
    EXPECT_EQ(again.Text("sName"), "srv");
    // Never set in this test: the value comes from the defaults of a new row and survives the
    // save.
    EXPECT_EQ(again.Value("iCacheSize").toInt(), 1000);
}

TEST_P(BulkLoadersTest, ARegistrationInUseIsNotDeletedAndAnAbandonedNewLeavesAGap)
{
    const qint64 used = saveOleDb("Used", oleDbString());
    const qint64 free = saveOleDb("Free", oleDbString());
    // Thirty templates, each with one sequence and one destination table that uses the loader
    // "Used". That is more than the refusal lists, so the cut-off is reached.
    for (int i = 1; i <= 30; ++i) {
        addSequence(i, i, 1, 1);
        addDestTable(100 + i, i, i, 1, QString("T%1").arg(i), used);
    }
    TBulkLoaders list(*dm);
    list.Reopen(used);
    ASSERT_EQ(list.CurrentCode(), used);
    // DeleteRefusal also fills the link texts of the list, which are read below; it has to run
    // before them.
    const TRefOutcome refused = list.DeleteRefusal();
    EXPECT_TRUE(refused.sText.startsWith("Bulk Loader \"Used\" links to existing template(s) : \n\nDestination: \n"
                                         "Template [1:1], Table [T1]\n"));
    const QStringList lines = list.sDestLinks.split('\n');
    EXPECT_EQ(lines.size(), 27);  // the label, 25 entries, "..."
    EXPECT_EQ(lines.last(), "...");
    // No source side refers to the loader, so this text stays empty.
    EXPECT_EQ(list.sScrLinks, "");

    // Reopen places the list on the given code, and the delete acts on that current row.
    list.Reopen(free);
    EXPECT_TRUE(list.DeleteRefusal().Done());
    EXPECT_EQ(list.DeleteQuestion(), dm->Get_Message(14, "Bulk Loader Registration : \"Free\""));
    list.DeleteCurrent();
    EXPECT_EQ(count("Imp_BulkDB"), 1);
    EXPECT_EQ(actionLog().last(), "Delete Bulk Loader Reg.: Free");

    // "New" draws its code at once; abandoning it leaves no row and a gap.
    qint64 abandoned = 0;
    {
        TBulkLoaderRegistration reg(*dm, mytNew);
        reg.InitNewRegistration(state.sUserID);
        // Copied out because the registration ends with this block, unsaved.
        abandoned = reg.iBulkDBCode;
    }
    TBulkLoaderRegistration next(*dm, mytNew);
    next.InitNewRegistration(state.sUserID);
    // "Free" had the last code drawn and its row is gone by now. A code derived from the rows left
    // would start again just above "Used"; free + 1 shows that drawn codes are not handed out
    // twice.
    EXPECT_EQ(abandoned, free + 1);
    EXPECT_EQ(next.iBulkDBCode, abandoned + 1);
    EXPECT_EQ(count("Imp_BulkDB"), 1);
}

// Runs each test once per database, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, BulkLoadersTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
