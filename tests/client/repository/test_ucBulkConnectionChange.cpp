// The bulk change of connection settings over the templates the main window lists, on SQLite and
// the PostgreSQL test server: which connections match in each mode, what a changed template gets
// (the new value, one action-log entry, the approval stamp) and what an untouched one keeps, the
// password stored sealed and read back, a legacy stored password, a second run, and the
// replacement of script text in the templates' sequences.
#include "MaintenanceFixture.h"
#include "client/repository/ucBulkConnectionChange.h"

using namespace vx;
using namespace vx::client;
using namespace maintest;

namespace {

// A connection as it is stored before the run. A null password stands for one that was not set,
// and legacy asks addConnection for the older stored form.
struct Conn {
    QString type, server, user, password, schema;
    bool legacy = false;
};

// One run of the bulk change. The codes in changed start at 1 and follow the order of templates;
// as a template has one connection here, their number is also the count Run must return.
struct BulkCase {
    const char *name;
    TBulkChangeMode mode;
    TBulkChangeEntries entries;
    std::vector<Conn> templates;  // template i+1, one source connection each
    QList<int> changed;
};

// The tests insert templates and connections straight into the repository, call run, and read the
// tables back. Nothing is cleared between two runs of one test unless it calls clear, which the
// second-run test uses to see that its log does not grow.
class BulkChangeTest : public MaintenanceFixture {
protected:
    int run(TBulkChangeMode mode, const TBulkChangeEntries &entries)
    {
        // The run covers the templates in the list's dataset, so the list has to be read again
        // after a test inserts some. Without this the new templates would not be examined.
        list->Reopen();
        TBulkConnectionChange change(mode, entries, state.sUserID,
                                     [this](DbConnection &db, const QString &type, const QString &text) {
                                         // Logging goes through the connection the run hands over,
                                         // with the data module's own method, so the tests see the
                                         // entries in Sys_Act_Log.
                                         dm->InsertActionLog(db, type, text);
                                     });
        return change.Run(*dm->dbMain, ReadListedTemplates(list->CurrentDataSet()));
    }
    void clear()
    {
        // The cases reuse template codes from 1 and compare the whole action log, so both the
        // templates' rows and the log entries of the previous case have to go.
        for (const char *t : {"Imp_Main", "Imp_Src", "Imp_Dest", "Imp_Cfg", "Sys_Act_Log"})
            exec(QString("delete from ") + t);
    }
    QString storedPassword(int code, const QString &table = "Imp_Src")
    {
        // Turns the stored value back into plain text, whichever form it has: the legacy case
        // reads its untouched second template through here and expects "other".
        return ReadStoredPassword(row(QString("select sDBPassword from %1 where iMainCode = %2").arg(table).arg(code))
                                      .Value("sDBPassword"),
                                  TStoredPasswordKey::Password);
    }
};

// Fills the fields that describe a connection and the new value. bDestination and the two script
// texts keep their defaults, and a test that needs them sets them afterwards.
TBulkChangeEntries Entries(const QString &type, const QString &server, const QString &user, const QString &password,
                           const QString &database, const QString &newValue)
{
    TBulkChangeEntries e;
    e.sDBType = type;
    e.sDBServer = server;
    e.sUserName = user;
    e.sPassword = password;
    e.sDatabase = database;
    e.sNewValue = newValue;
    return e;
}

} // namespace

TEST_P(BulkChangeTest, ChangesExactlyTheMatchingConnectionsWithTheirLogsAndStamps)
{
    using M = TBulkChangeMode;
    // Serves as template 1 of the first case, which the others there vary.
    const Conn oracle{"Oracle", "", "sa", "Secret1", "SALES"};
    // In the first case template 2 has another server and other letter case and still changes,
    // because Oracle ignores the server. Template 3 differs in the case of the password and
    // template 4 in the type, so both stay, which leaves 1, 2 and 5. The two cases with an empty
    // password use the same pair of templates with opposite entries, so they must pick opposite
    // ones.
    const std::vector<BulkCase> cases = {
        {"user name and database ignore case, the password does not, the type is exact", M::Passwords,
         Entries("Oracle", "", "SA", "Secret1", "sales", "N3w!pw"),
         {oracle, {"Oracle", "x", "SA", "Secret1", "Sales"}, {"Oracle", "", "sa", "secret1", "SALES"},
          {"SQL Server", "SRV", "sa", "Secret1", "SALES"}, {"Oracle", "", "sa", "Secret1", "SALES"}},
         {1, 2, 5}},
        {"Oracle and ODBC ignore the server", M::DatabaseNames, Entries("ODBC", "anything", "u", "p", "DSN1", "DSN2"),
         {{"ODBC", "srv-a", "u", "p", "DSN1"}, {"ODBC", "", "u", "p", "DSN1"}, {"Oracle", "", "u", "p", "DSN1"}},
         {1, 2}},
        {"SQL Server needs the server as well", M::UserNames, Entries("SQL Server", "srv1", "u", "p", "db", "u2"),
         {{"SQL Server", "SRV1", "u", "p", "db"}, {"SQL Server", "SRV2", "u", "p", "db"},
          {"SQL Server Native", "SRV1", "u", "p", "db"}},
         {1}},
        {"the server mode compares the server", M::Servers, Entries("SQL Azure", "old", "u", "p", "db", "new"),
         {{"SQL Azure", "OLD", "u", "p", "db"}, {"SQL Azure", "other", "u", "p", "db"}}, {1}},
        {"an empty stored password matches only an empty entry", M::DatabaseNames,
         Entries("Oracle", "", "u", "", "db", "db2"),
         {{"Oracle", "", "u", QString(), "db"}, {"Oracle", "", "u", "pw", "db"}}, {1}},
        {"a non-empty entry does not match an empty stored password", M::DatabaseNames,
         Entries("Oracle", "", "u", "pw", "db", "db2"),
         {{"Oracle", "", "u", QString(), "db"}, {"Oracle", "", "u", "pw", "db"}}, {2}},
        {"a legacy stored password matches", M::Passwords, Entries("Oracle", "", "u", "Old-pw", "db", "n"),
         {{"Oracle", "", "u", "Old-pw", "db", true}, {"Oracle", "", "u", "other", "db", true}}, {1}},
    };
    // Indexed below by the mode's number, so the order here must be that of the enum: Passwords,
    // DatabaseNames, UserNames, Servers. The arrays of expected and actual values in the loop
    // follow the same order, and a mode added in between has to be added to all three.
    const TBulkModeTexts texts[] = {BulkModeTexts(M::Passwords), BulkModeTexts(M::DatabaseNames),
                                    BulkModeTexts(M::UserNames), BulkModeTexts(M::Servers)};
    for (const BulkCase &c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        for (size_t i = 0; i < c.templates.size(); ++i) {
            const Conn &t = c.templates[i];
            // Template i+1 gets version 1 and the name T1, T2 and so on, from which the expected
            // log texts are put together below.
            addTemplate(int(i) + 1, 1, QString("T%1").arg(i + 1));
            addConnection(int(i) + 1, "Imp_Src", t.type, t.server, t.user, t.password, t.schema, t.legacy);
        }
        EXPECT_EQ(run(c.mode, c.entries), c.changed.size());
        const TBulkModeTexts &mode = texts[int(c.mode)];
        QStringList expectedLog;
        for (size_t i = 0; i < c.templates.size(); ++i) {
            const int code = int(i) + 1;
            const bool changed = c.changed.contains(code);
            const Conn &before = c.templates[i];
            const vx::TRowSet now = row(QString("select * from Imp_Src where iMainCode = %1").arg(code));
            const vx::TRowSet main = row(QString("select * from Imp_Main where iMainCode = %1").arg(code));
            // Holds the value of each mode's column after the run: the new value for a changed
            // template, the old one otherwise. Just the entry of the case's mode is compared, so a
            // Servers case looks at index 3 and leaves the other columns unchecked.
            const QString expected[] = {changed ? c.entries.sNewValue : before.password,
                                        changed ? c.entries.sNewValue : before.schema,
                                        changed ? c.entries.sNewValue : before.user,
                                        changed ? c.entries.sNewValue : before.server};
            const QString actual[] = {storedPassword(code), now.Text("sDBSchema"), now.Text("sDBUserName"),
                                      now.Text("sDBServer")};
            // For an untouched template this compares with the value it was inserted with, so a
            // connection changed by mistake fails here even if the count is right.
            EXPECT_EQ(actual[int(c.mode)], expected[int(c.mode)]) << "template " << code;
            // An untouched template must keep an empty approver and a null date, since the run
            // stamps just those it changes.
            EXPECT_EQ(main.Text("sApprovedBy"), changed ? state.sUserID : QString()) << "template " << code;
            EXPECT_EQ(main.IsNull("dtApproved"), !changed) << "template " << code;
            // Template 2 gives the mode's prefix followed by "T2 [2:1]": both %1 take the code,
            // and the last 1 is the version.
            if (changed)
                expectedLog << mode.actionType + "|" + mode.actionPrefix + QString("T%1 [%1:1]").arg(code);
        }
        EXPECT_EQ(actionLog("sActionType").size(), expectedLog.size());
        QStringList logged;
        const QStringList types = actionLog("sActionType"), actions = actionLog("sAction");
        for (int i = 0; i < types.size(); ++i)
            logged << types[i] + "|" + actions[i];
        // Type and text are joined into one string per entry, so an entry with the right text
        // under the wrong type fails. The order counts too: entries are expected in the order of
        // the templates.
        EXPECT_EQ(logged, expectedLog);
    }
}

TEST_P(BulkChangeTest, StoresTheNewPasswordSealedAndASecondRunChangesNothing)
{
    // Source and destination get the same connection, so nothing but bDestination decides which
    // one changes.
    for (int code = 1; code <= 3; ++code) {
        addTemplate(code, 1, QString("T%1").arg(code));
        addConnection(code, "Imp_Dest", "Oracle", "", "loader", "Secret1", "DWH");
        addConnection(code, "Imp_Src", "Oracle", "", "loader", "Secret1", "DWH");
    }
    // User and database are written in another case than stored and must still match, while the
    // password is given exactly.
    TBulkChangeEntries e = Entries("Oracle", "", "LOADER", "Secret1", "dwh", "Ch4nged;pw");
    e.bDestination = true;
    EXPECT_EQ(run(TBulkChangeMode::Passwords, e), 3);
    for (int code = 1; code <= 3; ++code) {
        EXPECT_EQ(storedPassword(code, "Imp_Dest"), "Ch4nged;pw");
        EXPECT_EQ(storedPassword(code, "Imp_Src"), "Secret1") << "the source is not examined";
        // Reads the column as stored, without unsealing. Two checks follow, because a value that
        // hides the plain text could still be the legacy form, which StoredPassword builds for
        // comparison.
        const QString raw = row(QString("select sDBPassword from Imp_Dest where iMainCode = %1").arg(code))
                                .Text("sDBPassword");
        EXPECT_FALSE(raw.contains("Ch4nged"));
        EXPECT_NE(raw, QString::fromLatin1(StoredPassword(SqlDialect::forType(1), "Ch4nged;pw",
                                                          TStoredPasswordKey::Password)))
            << "sealed, not the legacy form";
    }
    // Clears the stamps of the first run, so a stamp found after the second one can come from
    // nowhere else.
    exec("update Imp_Main set dtApproved = null, sApprovedBy = null");
    // The entries still name Secret1, but the destinations now hold the new password, so nothing
    // matches. The log stays at the three entries of the first run.
    EXPECT_EQ(run(TBulkChangeMode::Passwords, e), 0);
    EXPECT_EQ(count("Imp_Main where sApprovedBy is not null"), 0);
    EXPECT_EQ(count("Sys_Act_Log"), 3);
}

TEST_P(BulkChangeTest, ReplacesScriptTextIgnoringCaseInEverySequenceHoldingIt)
{
    addTemplate(1, 1, "Loader");
    addTemplate(2, 1, "Other");
    // Sequences 1 and 3 of the first template hold the text, in different letter case and twice in
    // the first. The second sequence and the other template are there to stay unchanged.
    addSequence(1, 11, 1, "truncate table OLD_STAGE; delete from old_stage where 1=0");
    addSequence(1, 12, 2, "select 1");
    addSequence(1, 13, 3, "drop table Old_Stage");
    addSequence(2, 21, 1, "select 2");
    TBulkChangeEntries e;
    e.sCurrentText = "old_stage";
    e.sReplaceWith = "NEW_STAGE";
    // With no text to look for the OK button stays off; with both texts filled it is on.
    EXPECT_FALSE(BulkOkEnabled(TBulkChangeMode::TextReplace, TBulkChangeEntries{}));
    EXPECT_TRUE(BulkOkEnabled(TBulkChangeMode::TextReplace, e));
    // Changed sequences are counted, not places or templates: three occurrences in one template
    // give 2.
    EXPECT_EQ(run(TBulkChangeMode::TextReplace, e), 2);
    EXPECT_EQ(text("select sSqlHeader from Imp_Cfg where iCfgCode = 11"),
              "truncate table NEW_STAGE; delete from NEW_STAGE where 1=0");
    EXPECT_EQ(text("select sSqlHeader from Imp_Cfg where iCfgCode = 12"), "select 1");
    EXPECT_EQ(text("select sSqlHeader from Imp_Cfg where iCfgCode = 13"), "drop table NEW_STAGE");
    // The entry names the sequence by its number in the template, 1 and 3, not by its codes 11 and
    // 13.
    EXPECT_EQ(actionLog("sAction"), QStringList({"Replace Script Text: Loader [1:1], Sequence [1]",
                                                 "Replace Script Text: Loader [1:1], Sequence [3]"}));
    EXPECT_EQ(actionLog("sActionType"), QStringList({"Bulk Replace DB Scripts", "Bulk Replace DB Scripts"}));
    // Two changed sequences belong to one template, so one row of Imp_Main carries the stamp and
    // the other template has none.
    EXPECT_EQ(count("Imp_Main where sApprovedBy is not null"), 1);
}

TEST_P(BulkChangeTest, AnErrorHalfWayStopsTheRunAndKeepsWhatChangedBefore)
{
    for (int code = 1; code <= 3; ++code) {
        addTemplate(code, 1, QString("T%1").arg(code));
        addConnection(code, "Imp_Src", "Oracle", "", "u", "p", "db");
    }
    // Lets the update of the first template's row pass and makes the second one fail, so the run
    // breaks off with one template done and one not yet reached.
    failOn("update", "Imp_Src", 2);
    list->Reopen();
    // Built here and not through run, because iChangeCount has to be read from the object after
    // the exception.
    TBulkConnectionChange change(TBulkChangeMode::DatabaseNames, Entries("Oracle", "", "u", "p", "db", "db2"),
                                 state.sUserID, [this](DbConnection &db, const QString &type, const QString &text) {
                                     dm->InsertActionLog(db, type, text);
                                 });
    EXPECT_ANY_THROW(change.Run(*dm->dbMain, ReadListedTemplates(list->CurrentDataSet())));
    // The failing template is not counted, and the next check makes sure the exception leaves no
    // transaction open on the shared connection.
    EXPECT_EQ(change.iChangeCount, 1);
    EXPECT_FALSE(dm->dbMain->inTransaction());
    // Per template the log entry, the stamp, then the row: the failing one has its entry and
    // stamp, the one after it nothing.
    struct Expect {
        int code;
        QString schema;
        bool stamped;
    };
    // The second template shows that its entry and stamp are not taken back when its row fails:
    // the old name "db" stays although the template is stamped.
    for (const Expect &e : {Expect{1, "db2", true}, Expect{2, "db", true}, Expect{3, "db", false}}) {
        SCOPED_TRACE(e.code);
        EXPECT_EQ(text(QString("select sDBSchema from Imp_Src where iMainCode = %1").arg(e.code)), e.schema);
        EXPECT_EQ(count(QString("Imp_Main where iMainCode = %1 and sApprovedBy is not null").arg(e.code)),
                  e.stamped ? 1 : 0);
    }
    EXPECT_EQ(actionLog("sAction"), QStringList({"Set New DB Name: T1 [1:1]", "Set New DB Name: T2 [2:1]"}));
}

TEST(BulkChangeRules, OkNeedsEachModesFieldsAndTheServerForTheSqlServerKinds)
{
    using M = TBulkChangeMode;
    struct Case {
        M mode;
        TBulkChangeEntries e;
        bool ok;
    };
    // An empty password is accepted except when user names are changed, as the two UserNames rows
    // show. An empty user or database name, or an empty new value, switches OK off. SQL Server
    // also needs the server, while Oracle and ODBC do without it.
    const Case cases[] = {
        {M::Passwords, Entries("Oracle", "", "u", "", "db", "new"), true},
        {M::Passwords, Entries("Oracle", "", "", "p", "db", "new"), false},
        {M::Passwords, Entries("SQL Server", "", "u", "p", "db", "new"), false},
        {M::Passwords, Entries("SQL Server", "srv", "u", "p", "db", "new"), true},
        {M::DatabaseNames, Entries("ODBC", "", "u", "", "dsn", "dsn2"), true},
        {M::DatabaseNames, Entries("ODBC", "", "u", "", "", "dsn2"), false},
        {M::UserNames, Entries("Oracle", "", "u", "", "db", "u2"), false},
        {M::UserNames, Entries("Oracle", "", "u", "p", "db", "u2"), true},
        {M::Servers, Entries("SQL Azure", "old", "u", "", "db", ""), false},
        {M::Servers, Entries("SQL Azure", "old", "u", "", "db", "new"), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BulkOkEnabled(c.mode, c.e), c.ok) << int(c.mode) << " " << c.e.sDBType.toStdString();
}

// Runs the TEST_P tests once per backend. The rules test above needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, BulkChangeTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
