// The client's schema upgrades on SQLite and PostgreSQL repositories made by the installer's
// rendering, turned back into their older forms where a case needs one, and the SQL Server and
// Oracle statement texts.
#include "client/foundation/ucSchemaUpgrade.h"
#include "common/vxSqlStatement.h"
#include "setup/ucSchemaRenderer.h"

#include <DbTestBackends.h>
#include <ScriptedPrompter.h>
#include <TestSupport.h>

using namespace vx;
using namespace vx::client;
using vxtest::Backend;

namespace {

// Every test gets a complete repository of its own, built in the constructor from the installer's
// statements for the backend given as the test parameter. The helpers then turn parts of it back
// to an older state or read back what an upgrade left. Messages shown meanwhile are collected in
// prompter_, so a test can tell a silent failure from a reported one.
class SchemaUpgrade : public testing::TestWithParam<Backend> {
protected:
    SchemaUpgrade() : backend_(GetParam()), db_(backend_.open())
    {
        // Blank entries in the rendered list are skipped, so that no empty statement is sent to
        // the database.
        for (const QString &sql : setup::SchemaRenderer::statementsFor(db_->dialect()))
            if (!sql.trimmed().isEmpty())
                db_->exec(sql);
    }

    // The repository as an older installation left it: no level row, the street table in its
    // first form (with rows), no suspend/resume window table.
    void makeOld(bool withStreetRows = true)
    {
        // Afterwards level() gives an empty string and setLevel() has no row to change; a test
        // that needs a level has to insert the row again.
        db_->exec("delete from SYS_PARAMS where SPARAM_NAME = 'System' and SPARAM_CAT = 'Upgrade'");
        db_->exec("drop table Sys_Jobs_Que_Mgt");
        db_->exec("drop table Sys_Street");
        // The old key has four columns and knows no street type, so the same street name can be
        // stored once per locality.
        db_->exec("create table Sys_Street (sCountryCode varchar(10) not null, State varchar(100) not null, "
                  "Locality varchar(100) not null, Street varchar(100) not null, Pcode varchar(10), "
                  "constraint pk_Sys_Street primary key (sCountryCode, State, Locality, Street))");
        // Dropping the table took its index along, so the old form needs it again; the upgrade
        // test looks for this index at its end.
        db_->exec("create index IDX1_Sys_Street on Sys_Street ( sCountryCode, State )");
        if (withStreetRows) {
            db_->exec("insert into Sys_Street (sCountryCode, State, Locality, Street, Pcode) "
                      "values ('AU', 'NSW', 'Sydney', 'George', '2000')");
            db_->exec("insert into Sys_Street (sCountryCode, State, Locality, Street, Pcode) "
                      "values ('AU', 'VIC', 'Melbourne', 'Collins', '3000')");
        }
    }

    // This changes an existing row and adds none. It works on the installer's repository, but does
    // nothing after makeOld(), which deletes the row.
    void setLevel(const QString &level)
    {
        db_->exec("update SYS_PARAMS set SPARAM_VAL = '" + level + "' where SPARAM_NAME = 'System' and SPARAM_CAT = 'Upgrade'");
    }

    // All matching rows are joined with commas. A missing row gives an empty string, and a second
    // row would show up as "921,921" and fail the comparison instead of going unnoticed.
    QString level()
    {
        SqlStatement q(*db_);
        q.setSql("select SPARAM_VAL from SYS_PARAMS where SPARAM_NAME = 'System' and SPARAM_CAT = 'Upgrade'");
        q.exec();
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values.join(',');
    }

    // Tells whether a statement succeeds, without ending the test when it does not. The statement
    // is really executed: an insert checked this way stays in the table and affects the checks
    // after it.
    bool runs(const QString &sql)
    {
        return db_->tryGuarded([&] { db_->exec(sql); });
    }
    // The condition 1=2 matches no row, so the answer depends on the table being there and not on
    // its contents.
    bool tableExists(const QString &table) { return runs("select * from " + table + " where 1=2"); }
    // Returns the first column of the first row, so it also serves to read a single number.
    // Without a row it gives -1, which cannot be mistaken for a count of 0.
    qint64 count(const QString &sql)
    {
        SqlStatement q(*db_);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    // The order of these members matters: db_ is opened from backend_ in the constructor, and
    // since members are destroyed in reverse, the connection goes before the backend it came from.
    vxtest::DbBackend backend_;
    std::unique_ptr<DbConnection> db_;
    vxtest::ScriptedPrompter prompter_;
};

TEST_P(SchemaUpgrade, OldRepositoryGoesFrom910To911To921KeepingItsStreets)
{
    makeOld();
    TSchemaUpgrade upgrade(*db_, backend_.dbType());
    // Asking for the version also writes it: makeOld() removed the level row, and after this call
    // 910 is recorded.
    EXPECT_EQ(upgrade.GetUpgradeVersion(), 910);
    EXPECT_EQ(level(), "910");
    // The steps are called one by one to see that each records its own level, first 911 and then
    // 921.
    ASSERT_TRUE(upgrade.UpgradeDatabase_910());
    EXPECT_EQ(level(), "911");
    ASSERT_TRUE(upgrade.UpgradeDatabase_921());
    EXPECT_EQ(level(), "921");
    EXPECT_TRUE(prompter_.shown().empty());

    // The rows are kept with an empty street type; the key now includes the type.
    EXPECT_EQ(count("select count(*) from Sys_Street where sStreet_Type = '' and sStreet_Suffix is null"), 2);
    EXPECT_EQ(count("select count(*) from Sys_Street where Pcode = '2000' and Street = 'George'"), 1);
    // George in Sydney is stored with an empty type, so the type 'St' makes a different key and
    // the row is accepted. The same insert again repeats all five key values and is refused.
    EXPECT_TRUE(runs("insert into Sys_Street (sCountryCode, State, Locality, Street, sStreet_Type) "
                     "values ('AU', 'NSW', 'Sydney', 'George', 'St')"));
    EXPECT_FALSE(runs("insert into Sys_Street (sCountryCode, State, Locality, Street, sStreet_Type) "
                      "values ('AU', 'NSW', 'Sydney', 'George', 'St')"));
    // These address values are new to the table, so the refusal comes from the omitted street
    // type, which must be given, and not from a duplicate key.
    EXPECT_FALSE(runs("insert into Sys_Street (sCountryCode, State, Locality, Street) values ('AU', 'X', 'Y', 'Z')"));
    EXPECT_TRUE(tableExists("Sys_Jobs_Que_Mgt"));
    EXPECT_TRUE(runs("insert into Sys_Jobs_Que_Mgt (iJobCode, incHours, iSuspend, iResume) values (1, 2, 1, 0)"));
    // The catalogue table sqlite_master exists only in SQLite, so the index is looked up on that
    // backend alone.
    if (GetParam() == Backend::Sqlite)
        EXPECT_EQ(count("select count(*) from sqlite_master where type = 'index' and name = 'IDX1_Sys_Street'"), 1);
}

TEST_P(SchemaUpgrade, UpgradeSystemRunsOnlyTheDueSteps)
{
    // Each case sets a starting state and names the level expected at the end. For example, old
    // tables with level 911 skip the street step: the window table is created and the level
    // becomes 921, but sStreet_Type is still missing.
    struct Case {
        const char *name;
        bool old;             // the street table in its first form, no window table
        const char *levelRow; // null: no row
        bool windowsTable;    // Sys_Jobs_Que_Mgt present before
        const char *expected;
        bool streetUpgraded;
    };
    const Case cases[] = {
        {"no level row", true, nullptr, false, "921", true},
        {"911: only the window table", true, "911", false, "921", false},
        {"911 with the window table: it stays 911", false, "911", true, "911", true},
        {"installer-made 921: nothing", false, "921", true, "921", true},
        {"above 921: nothing", true, "930", false, "930", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case keeps one upgrade from influencing the next. The connection
        // goes into the fixture's db_ because level(), runs() and tableExists() work on that
        // member.
        vxtest::DbBackend backend(GetParam());
        db_ = backend.open();
        for (const QString &sql : setup::SchemaRenderer::statementsFor(db_->dialect()))
            if (!sql.trimmed().isEmpty())
                db_->exec(sql);
        if (c.old)
            makeOld();
        // makeOld() has deleted the level row, so it must be inserted here; in the installer's
        // form the row is there and is updated.
        if (c.levelRow && c.old)
            db_->exec(QString("insert into SYS_PARAMS (SPARAM_NAME, ISEQ, SPARAM_CAT, SPARAM_VAL) "
                              "values ('System', 1, 'Upgrade', '%1')").arg(c.levelRow));
        else if (c.levelRow)
            setLevel(c.levelRow);
        // Creating a table that is there, or dropping one that is not, would fail, so a statement
        // runs only where the state differs from the case.
        if (c.windowsTable != tableExists("Sys_Jobs_Que_Mgt"))
            db_->exec(c.windowsTable ? setup::SchemaRenderer::tableStatement(db_->dialect(), "Sys_Jobs_Que_Mgt")
                                     : QString("drop table Sys_Jobs_Que_Mgt"));

        TSchemaUpgrade(*db_, backend.dbType()).Upgrade_System();
        EXPECT_EQ(level(), c.expected);
        EXPECT_EQ(runs("select sStreet_Type from Sys_Street"), c.streetUpgraded);
        // The text after the check is evaluated only when the check fails, and then there is at
        // least one message for front() to return.
        EXPECT_TRUE(prompter_.shown().empty()) << prompter_.shown().front().text.toStdString();
        // The connection has to be closed before the local backend goes out of scope at the end of
        // this pass.
        db_.reset();
    }
}

TEST_P(SchemaUpgrade, FailedStreetStepIsShownLeavesTheTableAndTheWindowStepStillRuns)
{
    // Level 910 recorded on a repository whose street table is upgraded already.
    setLevel("910");
    // With the window table still there its step could not create it, and the level would not
    // reach 921.
    db_->exec("drop table Sys_Jobs_Que_Mgt");
    db_->exec("insert into Sys_Street (sCountryCode, State, Locality, Street, sStreet_Type) values ('NZ', 'A', 'B', 'C', 'Rd')");
    TSchemaUpgrade(*db_, backend_.dbType()).Upgrade_System();
    // The checks below index the first message, so the test must stop here if there is none.
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_EQ(prompter_.shown()[0].kind, "message");
    EXPECT_FALSE(prompter_.shown()[0].text.isEmpty());
    EXPECT_EQ(level(), "921");
    EXPECT_EQ(count("select count(*) from Sys_Street where sStreet_Type = 'Rd'"), 1);
    EXPECT_TRUE(tableExists("Sys_Jobs_Que_Mgt"));
}

TEST_P(SchemaUpgrade, BulkTableIsCreatedWhenMissingAndFailsSilentlyWhenPresent)
{
    // The installer's schema already contains Imp_BulkDB, so the first call finds the table
    // present and returns false without a message.
    TSchemaUpgrade upgrade(*db_, backend_.dbType());
    EXPECT_FALSE(upgrade.CreateBulkTable());
    db_->exec("drop table Imp_BulkDB");
    EXPECT_TRUE(upgrade.CreateBulkTable());
    EXPECT_TRUE(runs("insert into Imp_BulkDB (iBulkDBCode, sName, sCreatedBy, sLastEditedBy) values (1, 'b', 'u', 'u')"));
    // The insert above does not name iStopOnErr, so the 1 read here is the column's default.
    EXPECT_EQ(count("select iStopOnErr from Imp_BulkDB where iBulkDBCode = 1"), 1);
    // A type code without a form: nothing to do.
    db_->exec("drop table Imp_BulkDB");
    // For type code 7 the statement text is empty. The call still returns true, and the next check
    // shows that no table was made.
    EXPECT_TRUE(TSchemaUpgrade(*db_, 7).CreateBulkTable());
    EXPECT_FALSE(tableExists("Imp_BulkDB"));
    EXPECT_TRUE(prompter_.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaUpgrade, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// These texts are compared without a database. Code 0 gives the Oracle form, codes 1 to 4 the SQL
// Server form.
TEST(SchemaUpgradeTexts, SqlServerAndOracleStatementsAreTheDeliveredOnes)
{
    const QStringList oracle910{
        "ALTER TABLE  Sys_Street ADD sStreet_Type nvarchar2(255) not null",
        "ALTER TABLE  Sys_Street ADD sStreet_Suffix nvarchar2(255)",
        "ALTER TABLE Sys_Street DROP CONSTRAINT pk_Sys_Street",
        "ALTER TABLE Sys_Street add constraint pk_Sys_Street2 PRIMARY KEY (sCountryCode,State,Locality,Street,sStreet_Type)",
    };
    // The two lists differ only in the type name, so the SQL Server list is derived from the
    // Oracle one: nvarchar2(255) becomes nvarchar(255).
    QStringList sqlServer910 = oracle910;
    sqlServer910.replaceInStrings("nvarchar2", "nvarchar");
    EXPECT_EQ(TSchemaUpgrade::Upgrade910Statements(0), oracle910);
    for (int code = 1; code <= 4; ++code)
        EXPECT_EQ(TSchemaUpgrade::Upgrade910Statements(code), sqlServer910) << code;

    const QString oracle921 = "create table Sys_Jobs_Que_Mgt\n(\niJobCode\t\t  Numeric(19,0) \tnot null,\n"
                              "dtSuspend\t\tDate,\ndtResume \t\tDate,\nincHours  \t\tNumeric(5,0),\n"
                              "iSuspend   \tNumeric(1),\niResume    \tNumeric(1)\n)";
    QString sqlServer921 = oracle921;
    // The tabs and the comma in the pattern confine the replacement to the types of dtSuspend and
    // dtResume.
    sqlServer921.replace("\t\tDate,", "\t\tDateTime,");
    EXPECT_EQ(TSchemaUpgrade::Upgrade921Statement(0), oracle921);
    for (int code = 1; code <= 4; ++code)
        EXPECT_EQ(TSchemaUpgrade::Upgrade921Statement(code), sqlServer921) << code;
    // The street step takes the SQL Server texts for any code but Oracle's; the window table
    // has no statement for a code outside 0 to 6.
    EXPECT_EQ(TSchemaUpgrade::Upgrade910Statements(7), sqlServer910);
    EXPECT_TRUE(TSchemaUpgrade::Upgrade921Statement(7).isEmpty());

    // The long bulk table text is checked by fragments, mainly where the databases differ: the
    // type of the password column and the function for the current date.
    const QString oracleBulk = TSchemaUpgrade::BulkTableStatement(0);
    const QString sqlServerBulk = TSchemaUpgrade::BulkTableStatement(1);
    EXPECT_TRUE(oracleBulk.startsWith("create table Imp_BulkDB")) << oracleBulk.toStdString();
    EXPECT_TRUE(oracleBulk.contains("sDBPassword raw(60)")) << oracleBulk.toStdString();
    EXPECT_TRUE(oracleBulk.contains("default sysdate")) << oracleBulk.toStdString();
    EXPECT_TRUE(sqlServerBulk.contains("sDBPassword nvarchar(30)")) << sqlServerBulk.toStdString();
    EXPECT_TRUE(sqlServerBulk.contains("default GETDATE()")) << sqlServerBulk.toStdString();
    EXPECT_TRUE(sqlServerBulk.contains("constraint pk_Imp_BulkDB primary key (iBulkDBCode)", Qt::CaseInsensitive))
        << sqlServerBulk.toStdString();
    EXPECT_TRUE(TSchemaUpgrade::BulkTableStatement(7).isEmpty());
}

} // namespace
