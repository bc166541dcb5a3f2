// Template kinds from the two stored type texts, their job-type texts, the file-source test and
// the sides the settings dialog treats as databases.
#include "client/templates/ucTemplateKinds.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;

namespace {

// Checks the functions that turn a source and a destination type text into a template kind, a job
// text and flags for the database sides. The first test varies both sides together; the second
// holds one side fixed while the other runs through its list, so a failing row points to one text.
// The last test works on the kinds themselves. Kind and flags are separate answers: "SQL Server
// WA" makes a database kind, yet its flag stays off.
struct KindCase {
    QString src, dest;
    TMyTemplateType type;
    QString jobText;
    bool srcIsFile, dbSrc, dbDest;
};

// The file-source test does not follow the kind: "Delimited" and "Fixed-Length" count as file
// sources but make database kinds, while "Text" and "Binary" make the file kinds and do not count
// as file sources.
const KindCase kKinds[] = {
    {"Oracle", "SQL Server", myTtDB_DB, "DB -> DB", false, true, true},
    {"Delimited", "File", myTtDB_File, "DB -> FILE", true, true, false},
    {"Fixed-Length", "Oracle", myTtDB_DB, "DB -> DB", true, true, true},
    {"XML-RS", "Plug-in", myTtDB_PI, "DB -> PLUG-IN", false, true, false},
    {"Text", "DB2", myTtFile_DB, "FILE -> DB", false, false, true},
    {"Binary", "File", myTtFile_File, "FILE -> FILE", false, false, false},
    {"Text", "Plug-in", myTtFile_PI, "FILE -> PLUG-IN", false, false, false},
    {"Plug-in", "SQL Azure", myTtPI_DB, "PLUG-IN -> DB", false, false, false},
    {"Plug-in", "File", myTtPI_File, "PLUG-IN -> FILE", false, false, false},
    {"Plug-in", "Plug-in", myTtPI_PI, "PLUG-IN -> PLUG-IN", false, false, false},
    {"SQL Server WA", "File", myTtDB_File, "DB -> FILE", false, false, false},
    {"SQL Server Native", "SQL Server Native WA", myTtDB_DB, "DB -> DB", false, true, false},
    {"BigQuery", "Microsoft Access", myTtDB_DB, "DB -> DB", false, true, true},
    // Type tests compare the whole text with its case: these are database types.
    {"text", "file", myTtDB_DB, "DB -> DB", false, false, false},
    {"", "", myTtDB_DB, "DB -> DB", false, false, false},
};

TEST(TemplateKinds, KindJobTextAndDatabaseSidesFollowTheTypeTexts)
{
    for (const KindCase &c : kKinds) {
        SCOPED_TRACE((c.src + " / " + c.dest).toStdString());
        const TTemplateKind kind = SetTemplateType(c.src, c.dest);
        EXPECT_EQ(kind.TemplateType, c.type);
        EXPECT_EQ(kind.sSrcDest, c.src + " --> " + c.dest);
        // Starts with a value no job text has, so a kind that left the string untouched would fail
        // the comparison.
        QString text = "unchanged";
        GetJobTypeText(kind.TemplateType, text);
        EXPECT_EQ(text, c.jobText);
        EXPECT_EQ(IsSourceIsFile(c.src), c.srcIsFile);
        const TDBConfigFlags flags = CheckDBConfig(c.src, c.dest);
        EXPECT_EQ(flags.bDBSrc, c.dbSrc);
        EXPECT_EQ(flags.bDBDest, c.dbDest);
        // One flagged side is enough: "SQL Server Native" to "SQL Server Native WA" shows the
        // configuration because of its source alone.
        EXPECT_EQ(flags.showConfiguration(), c.dbSrc || c.dbDest);
    }
}

TEST(TemplateKinds, EveryTypeTextOfTheTwoPages)
{
    // A type text, the template kind it makes with a database on the other side, and whether
    // the settings dialog serves it.
    struct SideCase {
        QString type;
        TMyTemplateType kind;
        bool db;
    };
    // Each source type of the Source page, and the two stored file types.
    const SideCase sources[] = {
        {"Oracle", myTtDB_DB, true},          {"SQL Server", myTtDB_DB, true},
        {"SQL Server Native", myTtDB_DB, true}, {"SQL Server WA", myTtDB_DB, false},
        {"SQL Server Native WA", myTtDB_DB, false}, {"SQL Azure", myTtDB_DB, false},
        {"DB2", myTtDB_DB, true},             {"OLE DB", myTtDB_DB, true},
        {"ODBC", myTtDB_DB, true},            {"Microsoft Access", myTtDB_DB, true},
        {"XML-ADO-RS", myTtDB_DB, true},      {"XML-RS", myTtDB_DB, true},
        {"Delimited", myTtDB_DB, true},       {"Fixed-Length", myTtDB_DB, true},
        {"Plug-in", myTtPI_DB, false},        {"BigQuery", myTtDB_DB, true},
        {"Text", myTtFile_DB, false},         {"Binary", myTtFile_DB, false},
        {"plug-in", myTtDB_DB, false},        {"TEXT", myTtDB_DB, false},
    };
    for (const SideCase &c : sources) {
        SCOPED_TRACE(c.type.toStdString());
        // "Oracle" on the other side keeps the destination half of the kind at DB, so any
        // difference comes from the source text.
        EXPECT_EQ(SetTemplateType(c.type, "Oracle").TemplateType, c.kind);
        // "File" as destination never sets its own flag, which leaves showConfiguration to depend
        // on the source alone.
        EXPECT_EQ(CheckDBConfig(c.type, "File").bDBSrc, c.db);
        EXPECT_EQ(CheckDBConfig(c.type, "File").showConfiguration(), c.db);
    }
    // Each destination type of the Destination page.
    const SideCase destinations[] = {
        {"Oracle", myTtDB_DB, true},          {"SQL Server", myTtDB_DB, true},
        {"SQL Server Native", myTtDB_DB, true}, {"SQL Server WA", myTtDB_DB, false},
        {"SQL Server Native WA", myTtDB_DB, false}, {"SQL Azure", myTtDB_DB, false},
        {"DB2", myTtDB_DB, true},             {"OLE DB", myTtDB_DB, true},
        {"ODBC", myTtDB_DB, true},            {"Microsoft Access", myTtDB_DB, true},
        {"File", myTtDB_File, false},         {"Plug-in", myTtDB_PI, false},
        {"BigQuery", myTtDB_DB, true},        {"FILE", myTtDB_DB, false},
    };
    for (const SideCase &c : destinations) {
        SCOPED_TRACE(c.type.toStdString());
        EXPECT_EQ(SetTemplateType("Oracle", c.type).TemplateType, c.kind);
        EXPECT_EQ(SetTemplateType("Oracle", c.type).sSrcDest, "Oracle --> " + c.type);
        // "Plug-in" as source has no database flag, so here showConfiguration follows the
        // destination alone.
        EXPECT_EQ(CheckDBConfig("Plug-in", c.type).bDBDest, c.db);
        EXPECT_EQ(CheckDBConfig("Plug-in", c.type).showConfiguration(), c.db);
    }
}

TEST(TemplateKinds, WebServiceKindsLeaveTheJobTextAsPassedAndFileOutputsAreTheThreeFileKinds)
{
    // Nothing is written to the string for these kinds, so a caller must give it a sensible value
    // before the call.
    for (TMyTemplateType t : {myTtWS_DB, myTtWS_File, myTtWS_PI}) {
        QString text = "as passed";
        GetJobTypeText(t, text);
        EXPECT_EQ(text, "as passed");
    }
    // Walks the kinds by their numeric value, so a kind placed after myTtWS_PI in the enum would
    // not be reached.
    for (int t = myTtDB_DB; t <= myTtWS_PI; ++t) {
        const auto type = TMyTemplateType(t);
        // By this rule myTtWS_File is not a file output, although it names a file destination.
        EXPECT_EQ(IsFileOutputType(type), type == myTtDB_File || type == myTtFile_File || type == myTtPI_File) << t;
    }
}

} // namespace
