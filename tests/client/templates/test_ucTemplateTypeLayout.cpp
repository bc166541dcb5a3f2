// The connection pages by database type: what each type shows and presets, the lists of the
// server, database and plug-in boxes, what each type's string reaches, and a password holding
// ";" read back whole from every string built.
#include "ScriptedPrompter.h"
#include "TemplateStoreTestSetup.h"
#include "client/common/ucQueryDataSet.h"
#include "client/templates/ucTemplateConnections.h"
#include "client/templates/ucTemplatePlugIns.h"
#include "client/templates/ucTemplateTypeLayout.h"
#include "common/ucConnector.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace tstest;

namespace {

// Looks a field up in a preset list by exact name and returns the first match. A field that is not
// in the list gives a value that compares unequal to the presets expected below, so a missing
// preset fails the comparison instead of passing as empty.
QVariant presetOf(const QList<TFieldPreset> &presets, const QString &field)
{
    for (const auto &[name, value] : presets)
        if (name == field)
            return value;
    // A null value of type Bool rather than a plain empty one: DB2 presets sDBConnStr to an empty
    // string, and the type is what tells "preset to empty" from "not preset".
    return QVariant(QMetaType(QMetaType::Bool));  // a marker no preset has
}

// Runs one table through both the source and the destination layout, since the two pages are
// answered by separate functions and the same type may differ between them.
TEST(TemplateTypeLayout, FieldsAndLabelsByType)
{
    // The flags say which boxes the page shows. The three labels matter only where the matching
    // flag is true.
    struct Case {
        bool source;
        const char *type;
        bool server, schema, user, procs, connStr, folder, header, dbParams;
        const char *serverLabel, *schemaLabel, *connStrLabel;
    };
    const Case cases[] = {
        {true, "Oracle", false, true, true, true, false, false, false, true, "DB Server", "Database", ""},
        {true, "DB2", true, true, true, true, true, false, false, true, "Host:Port", "Database", "Schema"},
        {true, "SQL Azure", true, true, true, true, false, false, false, true, "DB Server", "Database", ""},
        {true, "ODBC", false, true, true, true, false, false, false, true, "DB Server", "DSN", ""},
        {true, "Microsoft Access", false, true, false, false, false, true, false, true, "", "Database File", ""},
        {true, "OLE DB", false, false, false, false, true, false, false, true, "", "", "Connection String"},
        {true, "Delimited", false, false, false, false, false, true, true, true, "", "", ""},
        {true, "XML-RS", false, false, false, false, false, true, false, true, "", "", ""},
        {true, "Plug-in", false, false, false, false, false, true, false, false, "", "", ""},
        {true, "Text", false, false, false, false, false, true, false, false, "", "", ""},
        {false, "Oracle", false, true, true, true, false, false, false, true, "", "Database", ""},
        {false, "DB2", true, true, true, true, true, false, false, true, "Host:Port", "Database", "Schema"},
        {false, "BigQuery", false, true, true, true, false, false, false, true, "", "DSN", ""},
        {false, "SQL Server WA", true, true, true, true, false, false, false, true, "DB Server", "Database", ""},
        {false, "Microsoft Access", false, true, false, false, false, true, false, true, "", "Database File", ""},
        {false, "File", false, false, false, false, false, false, false, false, "", "", ""},
        {false, "Plug-in", false, false, false, false, false, true, false, false, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source ? "source " : "destination ") + c.type);
        // The side picks the function and the type name is its only input, so no connection or
        // stored row is needed to get a layout.
        const TSideLayout l = c.source ? TTemplateTypeLayout::Source(c.type) : TTemplateTypeLayout::Destination(c.type);
        EXPECT_EQ(l.server, c.server);
        EXPECT_EQ(l.schema, c.schema);
        EXPECT_EQ(l.userAndPassword, c.user);
        EXPECT_EQ(l.procedures, c.procs);
        EXPECT_EQ(l.connStr, c.connStr);
        EXPECT_EQ(l.folder, c.folder);
        EXPECT_EQ(l.hasHeader, c.header);
        EXPECT_EQ(l.dbParameters, c.dbParams);
        // Labels are compared only for boxes that show. The Oracle source row carries "DB Server"
        // with its server flag false, so that text is not compared, while DB2 must say
        // "Host:Port".
        if (l.server) {
            EXPECT_EQ(l.serverLabel, c.serverLabel);
        }
        if (l.schema) {
            EXPECT_EQ(l.schemaLabel, c.schemaLabel);
        }
        if (l.connStr) {
            EXPECT_EQ(l.connStrLabel, c.connStrLabel);
        }
    }
    // The Oracle source keeps its driver choice in the hidden server box; the SQL Server kinds
    // drop a choice left behind; ODBC's DSN replaces the server; only XML-RS shows the element.
    EXPECT_TRUE(TTemplateTypeLayout::Source("Oracle").oracleDriverChoice);
    // Clearing matters when the user switches type: a choice made for the Oracle source would
    // otherwise stay in the server box. DB2 clears it too, and Oracle itself must not, or it would
    // lose its own choice.
    EXPECT_TRUE(TTemplateTypeLayout::Source("SQL Server Native").clearDriverChoice);
    EXPECT_TRUE(TTemplateTypeLayout::Source("DB2").clearDriverChoice);
    EXPECT_FALSE(TTemplateTypeLayout::Source("Oracle").clearDriverChoice);
    EXPECT_TRUE(TTemplateTypeLayout::Source("BigQuery").clearServer);
    EXPECT_TRUE(TTemplateTypeLayout::Destination("Oracle").clearServer);
    EXPECT_TRUE(TTemplateTypeLayout::Source("XML-RS").xmlElement);
    EXPECT_FALSE(TTemplateTypeLayout::Source("XML-ADO-RS").xmlElement);
    EXPECT_TRUE(TTemplateTypeLayout::Destination("File").encoding);
    EXPECT_TRUE(TTemplateTypeLayout::Destination("File").dateTimeFormats);
    EXPECT_TRUE(TTemplateTypeLayout::Source("SQL Server").serverDropDown);
    EXPECT_TRUE(TTemplateTypeLayout::Source("OLE DB").oleDbPresets);
}

// Checks single presets by field name, so a type may gain further presets without touching this
// table.
TEST(TemplateTypeLayout, PresetsByType)
{
    struct Case {
        bool source;
        const char *type, *field;
        // Held as a QVariant so that one column can expect text, a number or an empty string; 5000
        // is kept as an int, while the literals become QString.
        QVariant value;
    };
    // The same field differs by type here: sCursorLocation is "Server" for Delimited but "Client"
    // for SQL Azure, and sLockType is "ReadOnly" for Oracle but "Optimistic" for XML-ADO-RS.
    const Case cases[] = {
        {true, "Delimited", "sSrcFieldHdr", "No"},
        {true, "Delimited", "sSrcFieldSep", ","},
        {true, "Delimited", "sExecuteOptions", "AsyncFetch,AsyncFetchNonBlocking"},
        {true, "Delimited", "sCursorLocation", "Server"},
        {true, "SQL Azure", "sCursorLocation", "Client"},
        {true, "SQL Azure", "sExecuteOptions", "(None)"},
        {true, "Oracle", "sLockType", "ReadOnly"},
        {true, "XML-ADO-RS", "sLockType", "Optimistic"},
        {true, "Oracle", "sSrcDateFmt", "dd/mm/yyyy"},
        {true, "Oracle", "sSrcTimeFmt", "hh:nn:ss"},
        {true, "DB2", "sDBConnStr", QString()},
        {false, "DB2", "sDBConnStr", QString()},
        {false, "File", "iCommitEvery", 5000},
        {false, "File", "sTransControl", "Yes"},
        {false, "Oracle", "sCursorLocation", "Client"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.field);
        const auto presets = c.source ? TTemplateTypeLayout::SourcePresets(c.type)
                                      : TTemplateTypeLayout::DestinationPresets(c.type);
        EXPECT_EQ(presetOf(presets, c.field), c.value);
    }
    // Only DB2 empties the stored connection text.
    EXPECT_EQ(presetOf(TTemplateTypeLayout::SourcePresets("OLE DB"), "sDBConnStr").typeId(), QMetaType::Bool);
}

// Presets are defaults for a row being inserted. On a stored row they would overwrite the user's
// saved settings, so the dataset's state decides whether they are applied.
TEST(TemplateTypeLayout, PresetsReachANewRowOnlyAndListsFollowTheType)
{
    vxtest::TempDir dir;
    auto db = MakeEditBuffer(dir.path() + "/buffer.db");
    // The stored separator ";" and lock type "Pessimistic" are chosen to differ from the Delimited
    // presets, so that a preset written to the existing row would show in the checks below.
    InsertFilled(*db, "Imp_Src", {{"iMainCode", 1}, {"iVerNum", 1}, {"sDBType", "Oracle"}, {"sSrcFieldSep", ";"},
                                  {"sLockType", "Pessimistic"}});
    TQueryDataSet row(*db);
    row.SetSQL("select * from Imp_Src");
    row.Open();
    row.Edit();
    // The row is in edit state here, so the call returns false and both stored values stay.
    EXPECT_FALSE(TTemplateTypeLayout::ApplyPresets(row, TTemplateTypeLayout::SourcePresets("Delimited")));
    EXPECT_EQ(row.Text("sSrcFieldSep"), ";");
    EXPECT_EQ(row.Text("sLockType"), "Pessimistic");
    // Leaves the edit without posting, so that Insert starts from the stored data as it was.
    row.Cancel();
    row.Insert();
    // The same presets on an inserted row return true, and the separator becomes ",".
    EXPECT_TRUE(TTemplateTypeLayout::ApplyPresets(row, TTemplateTypeLayout::SourcePresets("Delimited")));
    EXPECT_EQ(row.Text("sSrcFieldSep"), ",");
    EXPECT_EQ(row.Text("sSrcFieldHdr"), "No");
    // Drops the new row unposted; only the values in the row buffer were of interest.
    row.Cancel();

    // Server list: the SQL Server kinds but "SQL Azure"; without enumerated servers the computer.
    for (const char *type : {"SQL Server", "SQL Server Native", "SQL Server WA", "SQL Server Native WA"})
        EXPECT_TRUE(TTemplateTypeLayout::OffersServerList(type)) << type;
    for (const char *type : {"SQL Azure", "Oracle", "ODBC"})
        EXPECT_FALSE(TTemplateTypeLayout::OffersServerList(type)) << type;
    // With nothing enumerated the list falls back to the computer's own name in upper case, so
    // "build7" gives "BUILD7". Once servers were found, that name is not added to them.
    EXPECT_EQ(TTemplateTypeLayout::ServerList({}, "build7"), QStringList{"BUILD7"});
    EXPECT_EQ(TTemplateTypeLayout::ServerList({"A", "B"}, "build7"), (QStringList{"A", "B"}));

    // Database list strings: the integrated kinds ignore user and password.
    const auto pairs = ParseConnectStringPairs(TTemplateTypeLayout::DatabaseListConnStr("SQL Server WA", "pw", "me", "srv"));
    // The keys are looked up in upper case in the parsed pairs. The integrated login takes the
    // place of the "me" and "pw" passed in, while the server still has to arrive as the data
    // source.
    EXPECT_EQ(pairs.value("INTEGRATED SECURITY"), "SSPI");
    EXPECT_EQ(pairs.value("USER ID"), "");
    EXPECT_EQ(pairs.value("DATA SOURCE"), "srv");
    EXPECT_EQ(ParseConnectStringPairs(TTemplateTypeLayout::DatabaseListConnStr("SQL Server Native", "pw", "me", "srv"))
                  .value("PROVIDER"),
              "SQLNCLI11");
    // SQL Azure gets an empty string even with server, user and password filled in, so a caller
    // has to expect a type without a database list string.
    EXPECT_TRUE(TTemplateTypeLayout::DatabaseListConnStr("SQL Azure", "pw", "me", "srv").isEmpty());
    // Both the number of entries and the first one are fixed here, so adding an OLE DB preset or
    // changing the order at the top needs a matching change.
    EXPECT_EQ(TTemplateTypeLayout::OleDbPresets().size(), 11);
    EXPECT_EQ(TTemplateTypeLayout::OleDbPresets().first().first, "Sybase");
}

// Every string built for a typed page keeps a password holding ";" as one value: no attribute
// ("Mode=x") is smuggled in, and the driver receives the password whole.
TEST(TemplateTypeLayout, APasswordWithASemicolonIsReadBackWholeFromEveryString)
{
    vxtest::TempDir dir;
    auto folders = MakeEditBuffer(dir.path() + "/folders.db");
    QDir().mkpath(dir.path() + "/in");
    // Gives folder code 4 an existing directory as its design-time path.
    InsertFilled(*folders, "Sys_Dir", {{"iDirCode", 4}, {"sClientPath", dir.path() + "/in"}});
    // The repository's connect string points at the same SQLite file that the folders buffer was
    // made on.
    const TRepositoryTarget repository{6, "Provider=QSQLITE;Data Source=" + dir.path() + "/folders.db"};
    // Written without quoting, "Password=p;Mode=x" would split at the semicolon into a password
    // "p" and an extra attribute Mode with the value "x". Both halves are checked for below.
    const QString password = "p;Mode=x";
    for (const char *type : {"Oracle", "SQL Server", "SQL Server Native", "SQL Azure", "DB2", "ODBC", "BigQuery"}) {
        SCOPED_TRACE(type);
        TConnectionValues v;
        v.sDBType = type;
        // One value serves all the kinds in the loop; the port is there for the Host:Port form
        // that DB2 uses.
        v.sDBServer = "host:50000";
        v.sDBSchema = "sales";
        v.sDBUserName = "loader";
        v.password = password;
        const TConnectionBuild b = TTemplateConnections::Build(v, *folders, repository);
        const auto pairs = ParseConnectStringPairs(b.connStr);
        // The kinds do not agree on the attribute name, so PASSWORD is tried first and PWD is read
        // when it is absent. If neither is there, the value cannot equal the password and the
        // check fails.
        const QString readBack = pairs.contains("PASSWORD") ? pairs.value("PASSWORD") : pairs.value("PWD");
        EXPECT_EQ(readBack, password) << b.connStr.toStdString();
        // A Mode attribute of the string's own would be allowed; only the value "x", which can
        // come from nowhere but the password, is a failure.
        EXPECT_FALSE(pairs.contains("MODE") && pairs.value("MODE") == "x") << b.connStr.toStdString();
    }
    // The list strings are built by a different function from the page's connect string, so their
    // quoting is checked separately.
    for (const char *type : {"SQL Server", "SQL Server Native"}) {
        const auto pairs = ParseConnectStringPairs(TTemplateTypeLayout::DatabaseListConnStr(type, password, "me", "s"));
        EXPECT_EQ(pairs.value("PASSWORD"), password);
    }
    // ODBC and DB2 reach their data source through the ODBC path with the password whole.
    for (const char *type : {"ODBC", "DB2"}) {
        SCOPED_TRACE(type);
        QString provider;
        // Follows the whole path: the string is built from the parts, resolved to a target, and
        // then taken apart again into the user and password the driver receives.
        const QString conn = ConnStrForType(type, password, "loader", "sales", "host:50000", true, &provider);
        const TConnTarget target = ResolveConnTarget(type, conn, 6, repository.connStr);
        EXPECT_TRUE(target.odbc);
        // The driver names are handed in, so the result does not depend on which ODBC drivers are
        // installed on the machine.
        OdbcDriverNames drivers;
        drivers.db2 = "IBM DB2 ODBC DRIVER";
        const OdbcTarget odbc = OdbcTargetFor(type, conn, drivers);
        EXPECT_EQ(odbc.password, password);
        EXPECT_EQ(odbc.user, "loader");
    }
}

// Takes the string from Build to ResolveConnTarget and checks where each kind ends up: a text
// folder, an ODBC source, or a numbered database type.
TEST(TemplateTypeLayout, EachKindsTargetAndAKindWithoutADriverNamed)
{
    vxtest::TempDir dir;
    auto folders = MakeEditBuffer(dir.path() + "/folders.db");
    InsertFilled(*folders, "Sys_Dir", {{"iDirCode", 4}, {"sClientPath", dir.path()}});
    const TRepositoryTarget repository{6, "Provider=QSQLITE;Data Source=" + dir.path() + "/folders.db"};
    struct Case {
        const char *type;
        // Compared only for kinds that are neither a text folder nor ODBC; -1 fills the rows where
        // it is not looked at.
        int dbType;
        bool textFolder, odbc;
    };
    const Case cases[] = {
        {"Delimited", -1, true, false}, {"Fixed-Length", -1, true, false}, {"ODBC", -1, false, true},
        {"BigQuery", -1, false, true},  {"DB2", -1, false, true},          {"XML-RS", 6, false, false},
        {"Plug-in", 6, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TConnectionValues v;
        v.sDBType = c.type;
        v.sDBSchema = "sales";
        // Matches the Sys_Dir row inserted above, so the folder kinds find a path.
        v.dirCode = 4;
        v.sSrcFieldSep = ",";
        const TConnectionBuild b = TTemplateConnections::Build(v, *folders, repository);
        // XML-RS and Plug-in have no target of their own: they are expected to come back with the
        // repository's database type, which is why its type and string are passed along.
        const TConnTarget t = ResolveConnTarget(c.type, b.connStr, repository.dbType, repository.connStr);
        EXPECT_EQ(t.textFolder, c.textFolder);
        EXPECT_EQ(t.odbc, c.odbc);
        if (!c.odbc && !c.textFolder) {
            EXPECT_EQ(t.dbType, c.dbType);
        }
    }
    // "Microsoft Access" has no driver here: the error names the kind, never the path.
    TConnectionValues access;
    access.sDBType = "Microsoft Access";
    access.sDBSchema = "orders.mdb";
    access.dirCode = 4;
    // No side was set on the values, and the "Source: " prefix checked below shows that the
    // default is the source.
    const TTestConnection c = TTemplateConnections::OpenTestConnection(access, *folders, repository);
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(c.error.startsWith("Source: ")) << c.error.toStdString();
    EXPECT_TRUE(c.error.contains("Microsoft Access")) << c.error.toStdString();
}

// Covers three different ways a folder can be unusable: no code set, a code without a row, and a
// row without a path. Each has its own message, so the user learns which one to correct.
TEST(TemplateTypeLayout, AFolderTypeWithoutItsDataFolderIsRefusedNamingTheCode)
{
    vxtest::TempDir dir;
    auto folders = MakeEditBuffer(dir.path() + "/folders.db");
    // Code 5 exists but its path is empty, which must be told apart from code 99, for which no row
    // is inserted.
    InsertFilled(*folders, "Sys_Dir", {{"iDirCode", 5}, {"sClientPath", ""}});
    const TRepositoryTarget repository{6, "Provider=QSQLITE;Data Source=" + dir.path() + "/folders.db"};
    struct Case {
        const char *type;
        // A QVariant so that a null can stand for "no folder chosen", as distinct from any number.
        QVariant dirCode;
        const char *error;
    };
    const Case cases[] = {
        {"Delimited", QVariant(), "Source: No data folder is set for the database type Delimited"},
        {"Fixed-Length", 99, "Source: The data folder 99 of the database type Fixed-Length was not found"},
        {"Microsoft Access", 5, "Source: The data folder 5 of the database type Microsoft Access has no design-time path"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TConnectionValues v;
        v.sDBType = c.type;
        v.sDBSchema = "orders.mdb";
        v.dirCode = c.dirCode;
        const TTestConnection t = TTemplateConnections::OpenTestConnection(v, *folders, repository);
        EXPECT_FALSE(t.ok);
        // The whole text is compared, since the code and the type name in it are what lead the
        // user to the right folder.
        EXPECT_EQ(t.error, c.error);
    }
}

// One folder holds both kinds of file, and the two list functions divide it by extension.
TEST(TemplateTypeLayout, PlugInListsSplitLibrariesFromConfigurationFiles)
{
    vxtest::TempDir dir;
    const QString folder = dir.path() + "/Template_Plug_Ins";
    // Makes the plug-in folder and, inside it, a directory whose name ends in .dll. It must not be
    // listed, so the extension alone is not enough to count as a library.
    QDir().mkpath(folder + "/sub.dll");
    // "Legacy.DLL" counts in spite of its upper-case extension, and x.dll.bak belongs to neither
    // list because only the last extension decides.
    for (const char *name : {"audit.so", "Legacy.DLL", "x.dll.bak", "audit.ini", "notes.txt"}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    vxtest::ScriptedPrompter prompter;
    // The expected order ignores case: "audit.so" stands before "Legacy.DLL", although a plain
    // character comparison would put the capital L first.
    EXPECT_EQ(ListTemplatePlugIns(folder, prompter), (QStringList{"audit.so", "Legacy.DLL"}));
    EXPECT_EQ(ListTemplatePlugInConfigs(folder, prompter), (QStringList{"audit.ini", "notes.txt"}));
    EXPECT_TRUE(prompter.shown().empty());
    // A missing folder is told and lists nothing.
    EXPECT_TRUE(ListTemplatePlugIns(dir.path() + "/none", prompter).isEmpty());
    // An assertion rather than an expectation, because the next lines index the first prompt and
    // must not run when there is none.
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, "Directory not found");
    EXPECT_EQ(prompter.shown()[0].caption, "Get File Name");
}

} // namespace
