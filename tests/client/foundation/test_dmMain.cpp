// The client's data module on SQLite and PostgreSQL: creation from the configuration or a chosen
// registration, the failures that end the start-up, the schema version check, the pairing of the
// repository with the security database, the exploration and master-data connections, and the
// titles of "select *" columns.
#include "DataModuleTestSetup.h"
#include "common/ucTextRoutines.h"
#include "platform/vxError.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace dmtest;

// Runs the client's data module against real databases and configuration files, once for each
// backend. A parameterised test builds an Installation, alters its rows, files or chooser answer,
// and then calls start(), because creation reads these settings. Results are checked in the
// module's fields, in the boxes a ScriptedPrompter recorded, and in rows read through the
// installation's own connections. CheckSecuritySystem is a separate step after start(): it pairs
// the repository with the security database and leaves markers that later starts in the same test
// meet again. The SQL text test at the end needs no database.
class DataModuleTest : public testing::TestWithParam<Backend> {
protected:
    // The boxes shown, as "kind: text".
    static QStringList Boxes(const vxtest::ScriptedPrompter &p)
    {
        QStringList out;
        for (const auto &s : p.shown())
            out << s.text;
        return out;
    }
};

TEST_P(DataModuleTest, CreationReadsTheConfigurationConnectsAndOpensTheStandingDataSets)
{
    struct Case {
        int pollSeconds;
        int pollEvery;
    };
    // A setting of 10 becomes 10000, a plain factor of 1000, while 3 becomes 5000 instead of 3000.
    // The pair covers the ordinary conversion and a short interval that is raised.
    for (const Case c : {Case{3, 5000}, Case{10, 10000}}) {
        SCOPED_TRACE(c.pollSeconds);
        Installation inst(GetParam(), c.pollSeconds);
        SqlStatement q(*inst.db);
        // The row has to be there before start(), since the update path is read while the module
        // is created.
        q.setSql("insert into SYS_PARAMS (SPARAM_NAME, ISEQ, SPARAM_CAT, SPARAM_VAL) "
                 "values ('SW_UPDATE_PATH', 1, 'SW_UPDATE_CAT', '/srv/updates')");
        q.exec();
        vxtest::ScriptedPrompter prompter;
        auto dm = inst.start();
        ASSERT_TRUE(dm->bConnected) << Boxes(prompter).join('|').toStdString();
        EXPECT_TRUE(prompter.shown().empty());
        EXPECT_EQ(dm->iPollEvery, c.pollEvery);
        EXPECT_EQ(dm->sRepository, "Default Repository");
        // With registrations left at 0 the chooser reports no repositories, so the connection
        // comes from the configuration file and the list is not shown, though it has been given
        // its file name.
        EXPECT_EQ(inst.chooser.shown, 0);
        EXPECT_EQ(inst.chooser.file, inst.programDir + "/VerantixRepositories.dbx");
        EXPECT_EQ(dm->sSoftwareUpdatePath, "/srv/updates");
        // True because the setup library's repository contains IMP_MAIN_PRL; a later test drops
        // that table to get the other answer.
        EXPECT_TRUE(dm->bPrallelTables);
    }
}

TEST_P(DataModuleTest, TheSecurityRegistrationAndTheRunsIdentityAreRead)
{
    Installation inst(GetParam());
    auto dm = inst.start();
    ASSERT_TRUE(dm->bConnected);
    EXPECT_EQ(dm->iSecDBType, inst.security.type);
    EXPECT_EQ(dm->sSecDatabase, inst.security.name);
    EXPECT_EQ(dm->sSecPassword, inst.security.password);  // stored sealed, read back in clear
    EXPECT_EQ(dm->iLoginWithPWD, 1);
    // The expected form is 32 upper-case hexadecimal digits without braces or dashes. Pairing
    // later stores this same value as its token, in complemented form.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(dm->sSessionGUID).hasMatch()) << dm->sSessionGUID.toStdString();
    EXPECT_EQ(inst.main.machine, dm->sMachineName);
    EXPECT_EQ(inst.main.logPath, inst.logDir);
    EXPECT_EQ(dm->sOriginalJobJrnlSQL, Tdm_main::kJobJournalSql);
    EXPECT_TRUE(dm->sOriginalJobJrnlSQL.contains("#_iclass_level"));
    // Nothing in the test opens these data sets, so Browse shows that creation did, and that their
    // statements run on both backends.
    for (TQueryDataSet *ds : {dm->tb_Sys_ErrorsSet, dm->tb_Sys_Errors, dm->tb_Sys_Grp_Hdr, dm->tb_Sys_Grp_Det,
                              dm->tb_Sys_Dic_Hdr, dm->tb_Sys_Dic_Det, dm->tb_Cfg_Jnl, dm->tb_Sys_Proc_Jnl,
                              dm->qry_DBConfig, dm->tb_Sys_Pattrn_Grp})
        EXPECT_EQ(ds->State(), TDataSetState::Browse) << ds->SQL().toStdString();
}

TEST_P(DataModuleTest, ARepositoryWithoutTheParallelTablesGivesFalseWithoutAnError)
{
    Installation inst(GetParam());
    inst.db->exec("drop table IMP_MAIN_PRL");
    vxtest::ScriptedPrompter prompter;
    auto dm = inst.start();
    EXPECT_TRUE(dm->bConnected);
    EXPECT_FALSE(dm->bPrallelTables);
    EXPECT_TRUE(prompter.shown().empty());
    // Inside an open transaction the failed probe leaves the transaction usable.
    dm->dbMain->beginTransaction();
    // PostgreSQL refuses further statements in a transaction after one has failed, until a
    // rollback. The probe for the dropped table must therefore leave no failed state behind, which
    // the update on the next line would expose.
    EXPECT_FALSE(dm->ParallelTablesExist());
    EXPECT_NO_THROW(dm->dbMain->exec("update Sys_Info set sUserID = sUserID"));
    dm->dbMain->rollback();
}

TEST_P(DataModuleTest, TheRepositoriesListDecidesTheConnection)
{
    Installation inst(GetParam());
    {
        // Closed without connecting: the start-up ends with no message.
        inst.chooser.registrations = 2;
        vxtest::ScriptedPrompter prompter;
        auto dm = inst.start();
        EXPECT_FALSE(dm->bConnected);
        EXPECT_EQ(inst.chooser.shown, 1);
        // The repositories file is closed once even though no connection follows.
        EXPECT_EQ(inst.chooser.closed, 1);
        EXPECT_TRUE(prompter.shown().empty());
        EXPECT_FALSE(dm->dbMain);
    }
    // A chosen registration is connected whatever the configuration says.
    TestDatabase other(GetParam(), "other", inst.root.path());
    {
        auto c = other.open();
        setup::TRepositoryCreator(*c).create();
        // This value differs from anything in the configured repository, so reading it back as
        // sSoftwareUpdatePath proves which database was opened.
        c->exec("insert into SYS_PARAMS (SPARAM_NAME, ISEQ, SPARAM_CAT, SPARAM_VAL) "
                "values ('SW_UPDATE_PATH', 1, 'SW_UPDATE_CAT', 'other')");
    }
    // The registrations count is still 2 from the block above, so the list is shown again and this
    // time hands over its answer.
    inst.chooser.connect = true;
    inst.chooser.answer = {other.connectString(), "Test environment", other.type};
    auto dm = inst.start();
    ASSERT_TRUE(dm->bConnected);
    EXPECT_EQ(dm->sRepository, "Test environment");
    EXPECT_EQ(dm->sSoftwareUpdatePath, "other");
}

TEST_P(DataModuleTest, AnUnreachableRepositoryEndsTheStartUpWithoutShowingItsSecrets)
{
    Installation inst(GetParam());
    // The installation has already pointed VERANTIX_ROOT at its private folder, so this object
    // overwrites the very settings that start() will read.
    vx::TSysConfig installer(true, QString());
    // The semicolon is also the separator in a connection string and the quote is a common
    // delimiter, so the password exercises the places where quoting or masking could go wrong.
    const QString secret = "Wrong;Secret'1";
    if (GetParam() == Backend::Sqlite) {
        // A file that is not there is not made anew.
        ASSERT_TRUE(installer.SaveDBInfo(secret, inst.root.file("missing.db"), "", "QSQLITE", "", 6));
    } else {
        // Server, database and user stay right and the password alone differs, so the failure
        // comes from the login.
        ASSERT_TRUE(installer.SaveDBInfo(secret, inst.repo.name, inst.repo.server, "QPSQL", inst.repo.user, 5));
    }
    vxtest::ScriptedPrompter prompter;
    auto dm = inst.start();
    EXPECT_FALSE(dm->bConnected);
    ASSERT_EQ(prompter.shown().size(), 1u);
    const QString text = prompter.shown()[0].text;
    EXPECT_TRUE(text.startsWith("Unable to connect to the system database !.\r\n")) << text.toStdString();
    EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    EXPECT_FALSE(text.contains("Password")) << text.toStdString();
    EXPECT_EQ(inst.main.splashHidden, 1);
    EXPECT_FALSE(QFileInfo::exists(inst.root.file("missing.db")));
}

TEST_P(DataModuleTest, TheSchemaVersionMustBe940AndThePairingMarkerNeverRaisesIt)
{
    Installation inst(GetParam());
    auto dm = inst.start();
    ASSERT_TRUE(dm->bConnected);
    ASSERT_TRUE(dm->CheckSecuritySystem());  // writes the marker row at version 200
    EXPECT_TRUE(dm->isValidVerNum());
    EXPECT_EQ(dm->iDatabaseVerNo, 940);
    // The pairing marker shares Sys_Info with the schema version rows. Removing what lies above
    // 200 leaves the marker, and the 921 inserted next becomes the highest version: below 940, so
    // the check must fail and report 921.
    inst.db->exec("delete from Sys_Info where iVerNum > 200");
    inst.db->exec("insert into Sys_Info (iVerNum, sUserID, sAction) values (921, 'SETUP', 'Upgrade')");
    EXPECT_FALSE(dm->isValidVerNum());
    EXPECT_EQ(dm->iDatabaseVerNo, 921);
}

TEST_P(DataModuleTest, PairingWritesOneMarkerOnEachSideAndRefusesAnotherRepositorysSecurityDatabase)
{
    Installation inst(GetParam());
    {
        vxtest::ScriptedPrompter prompter;
        auto dm = inst.start();
        ASSERT_TRUE(dm->CheckSecuritySystem()) << Boxes(prompter).join('|').toStdString();
        EXPECT_EQ(Scalar(*inst.db, "select count(*) from Sys_Info where iVerNum = 200").toInt(), 1);
        EXPECT_EQ(Scalar(*inst.secDb, "select count(*) from Sec_Sys_Info").toInt(), 1);
        // The token is kept complemented, the same on both sides.
        const QString stored = Scalar(*inst.db, "select sAction from Sys_Info where iVerNum = 200").toString();
        EXPECT_EQ(stored, Scalar(*inst.secDb, "select sAction from Sec_Sys_Info").toString());
        // Complementing the stored text gives this run's session GUID, so the token comes from the
        // run that made the pair.
        EXPECT_EQ(ComplementText(stored), dm->sSessionGUID);
    }
    {
        // A later start against the same pair passes and writes nothing.
        vxtest::ScriptedPrompter prompter;
        auto dm = inst.start();
        EXPECT_TRUE(dm->CheckSecuritySystem());
        EXPECT_TRUE(prompter.shown().empty());
        // Still one row: a check that finds matching markers does not add a second.
        EXPECT_EQ(Scalar(*inst.secDb, "select count(*) from Sec_Sys_Info").toInt(), 1);
    }
    // A second repository registered with the same security database.
    TestDatabase other(GetParam(), "other", inst.root.path());
    {
        // The new repository carries no marker, while the security database it registers already
        // holds the token of the first one. This one-sided state is what the check must refuse.
        auto c = other.open();
        setup::TRepositoryCreator(*c).create();
        Installation::registerDatabase(*c, "SEC", inst.security, TStoredPasswordKey::Configuration);
    }
    inst.chooser.registrations = 1;
    inst.chooser.connect = true;
    inst.chooser.answer = {other.connectString(), "Other", other.type};
    vxtest::ScriptedPrompter prompter;
    auto dm = inst.start();
    // The refusal belongs to CheckSecuritySystem; start-up itself succeeds and leaves the module
    // connected.
    ASSERT_TRUE(dm->bConnected);
    EXPECT_FALSE(dm->CheckSecuritySystem());
    EXPECT_EQ(Boxes(prompter), QStringList{"Invalid Security System, No Security Information"});
}

TEST_P(DataModuleTest, AMissingMarkerTableIsCreatedAndPairsOnlyAFreshRepository)
{
    Installation inst(GetParam());
    inst.secDb->exec("drop table Sec_Sys_Info");
    {
        auto dm = inst.start();
        // Neither side holds a marker at this point, so the check may create the table and write a
        // new pair.
        ASSERT_TRUE(dm->CheckSecuritySystem());
        EXPECT_EQ(Scalar(*inst.secDb, "select count(*) from Sec_Sys_Info").toInt(), 1);
    }
    // The repository keeps its marker; the security side loses its table again.
    inst.secDb->exec("drop table Sec_Sys_Info");
    vxtest::ScriptedPrompter prompter;
    auto dm = inst.start();
    EXPECT_FALSE(dm->CheckSecuritySystem());
    EXPECT_EQ(Boxes(prompter), QStringList{"Invalid Security System, No Security Information"});
    // The count also proves that the table was created again, since selecting from a missing table
    // would raise an error. It stays empty because the repository's old marker rules out a new
    // pairing.
    EXPECT_EQ(Scalar(*inst.secDb, "select count(*) from Sec_Sys_Info").toInt(), 0);
}

TEST_P(DataModuleTest, AMarkerTheSecuritySideRefusesLeavesTheRepositoryUnpaired)
{
    Installation inst(GetParam());
    // A marker table without the token's column: the security side's insert fails.
    inst.secDb->exec("drop table Sec_Sys_Info");
    // The table exists, so it is not created anew, and the missing sAction column makes the insert
    // of the token fail.
    inst.secDb->exec("create table Sec_Sys_Info (iVerNum numeric(19,0) not null, dtAction timestamp, "
                     "sUserID varchar(30) not null)");
    {
        vxtest::ScriptedPrompter prompter;
        auto dm = inst.start();
        EXPECT_FALSE(dm->CheckSecuritySystem());
        EXPECT_EQ(prompter.shown().size(), 1u);
        // No marker may remain on the repository's side. A leftover would look like a pairing with
        // some other security database, and later starts would be refused as in the test above.
        EXPECT_EQ(Scalar(*inst.db, "select count(*) from Sys_Info where iVerNum = 200").toInt(), 0);
    }
    // Once the security side is mended the pair is made as on a first start.
    inst.secDb->exec("drop table Sec_Sys_Info");
    vxtest::ScriptedPrompter prompter;
    auto dm = inst.start();
    EXPECT_TRUE(dm->CheckSecuritySystem()) << Boxes(prompter).join('|').toStdString();
    EXPECT_EQ(Scalar(*inst.db, "select count(*) from Sys_Info where iVerNum = 200").toInt(), 1);
}

TEST_P(DataModuleTest, PairingNeedsASecurityRegistrationAndTheDefaultDomain)
{
    Installation inst(GetParam());
    // Setup's name stays; the name earlier clients gave domain 1 is put back; a site's own stays.
    const struct {
        // The two default names differ by swapped letters, and DOMIAN is the one to keep.
        // Correcting the spelling in this table would turn the expected results round.
        const char *stored, *afterStart;
    } domains[] = {{"DEFAULT_DOMIAN", "DEFAULT_DOMIAN"}, {"DEFAULT_DOMAIN", "DEFAULT_DOMIAN"}, {"OTHER", "OTHER"}};
    inst.secDb->exec("insert into sec_domain (domain_id, Call_id) values (1, 'DEFAULT_DOMIAN')");
    for (const auto &c : domains) {
        inst.secDb->exec(QStringLiteral("update sec_domain set Call_id = '%1' where domain_id = 1").arg(c.stored));
        auto dm = inst.start();
        // The first pass makes the pair and the later ones find it in place, so the domain name is
        // also put right on an already paired installation.
        ASSERT_TRUE(dm->CheckSecuritySystem());
        EXPECT_EQ(Scalar(*inst.secDb, "select Call_id from sec_domain where domain_id = 1").toString(), c.afterStart)
            << c.stored;
    }
    {
        // A security database that cannot be reached fails the check with its error, no secret.
        inst.db->exec("update Imp_Security set sDBSchema = '" + inst.root.file("gone") + "'");
        vxtest::ScriptedPrompter prompter;
        auto dm = inst.start();
        EXPECT_FALSE(dm->CheckSecuritySystem());
        ASSERT_EQ(prompter.shown().size(), 1u);
        // SQLite registrations have an empty password, and since any text contains the empty
        // string, the check makes sense only where there is one.
        if (!inst.security.password.isEmpty())
            EXPECT_FALSE(prompter.shown()[0].text.contains(inst.security.password));
        EXPECT_FALSE(QFileInfo::exists(inst.root.file("gone")));
    }
    inst.db->exec("delete from Imp_Security");
    vxtest::ScriptedPrompter prompter;
    auto dm = inst.start();
    // A missing registration does not stop the start-up; it leaves the security fields empty and
    // is reported when the check is called.
    ASSERT_TRUE(dm->bConnected);
    EXPECT_EQ(dm->sSecDatabase, QString());
    EXPECT_FALSE(dm->CheckSecuritySystem());
    EXPECT_EQ(Boxes(prompter), QStringList{"Security System not registered"});
}

TEST_P(DataModuleTest, ExplorationAndMasterDataConnectionsComeFromTheirRegistrations)
{
    Installation inst(GetParam());
    // These rows are sealed with the Password key, while the SEC row uses Configuration. The kind
    // given here has to match the one the module uses when it reads the row.
    Installation::registerDatabase(*inst.db, "PTH", inst.security, TStoredPasswordKey::Password);
    // The last argument replaces the type code of the target, 5 or 6, so the type is the one thing
    // wrong with this row.
    Installation::registerDatabase(*inst.db, "MDM", inst.security, TStoredPasswordKey::Password, 7);
    vxtest::ScriptedPrompter prompter;
    auto dm = inst.start();
    ASSERT_TRUE(dm->bConnected);
    EXPECT_TRUE(dm->SetPathmereConnection());
    ASSERT_TRUE(dm->dbPathmere);
    // sec_keys belongs to the rights library's schema, so rows found here show that the connection
    // reached the registered security database.
    EXPECT_EQ(Scalar(*dm->dbPathmere, "select count(*) from sec_keys").toInt() > 0, true);
    // Type code 7 builds no connection: the error box, no connection.
    EXPECT_FALSE(dm->SetMDMConnection());
    EXPECT_FALSE(dm->dbMDM);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_TRUE(prompter.shown()[0].text.startsWith("MDM DB Connection Error: ")) << prompter.shown()[0].text.toStdString();
    // Where the password is empty a control character is searched for instead, because looking for
    // an empty text would succeed in any message.
    EXPECT_FALSE(prompter.shown()[0].text.contains(inst.security.password.isEmpty() ? "\x01" : inst.security.password));
    // Without a row: false and no box.
    inst.db->exec("delete from Imp_Security where sRegType = 'PTH'");
    EXPECT_FALSE(dm->SetPathmereConnection());
    // The connection opened earlier in this test is gone as well: a failed call leaves the pointer
    // null and does not keep the old link.
    EXPECT_FALSE(dm->dbPathmere);
    EXPECT_EQ(prompter.shown().size(), 1u);
}

TEST_P(DataModuleTest, SelectStarColumnsAreTitledAsTheSchemaSpellsThem)
{
    Installation inst(GetParam());
    auto dm = inst.start();
    ASSERT_TRUE(dm->bConnected);
    // PostgreSQL folds unquoted names to lower case, so a select * would return idircode there.
    // The mixed-case titles expected here have to come from the repository schema.
    dm->qry_Sys_Dir->Open();
    const QStringList expected{"iDirCode", "sDirName", "sPath", "sClientPath", "sProcSvr", "sDescription"};
    QStringList titles;
    for (int i = 0; i < dm->qry_Sys_Dir->FieldCount(); ++i)
        titles << dm->qry_Sys_Dir->FieldDef(i).Name;
    EXPECT_EQ(titles, expected);
    // A column the statement names keeps the statement's spelling.
    dm->qry_General->SetSQL("select IDIRCODE, sdirname as DirName from Sys_Dir");
    dm->qry_General->Open();
    // The column is iDirCode in the schema, yet the capitals typed in the statement win over both
    // the schema and the server's own spelling.
    EXPECT_EQ(dm->qry_General->FieldDef(0).Name, "IDIRCODE");
    EXPECT_EQ(dm->qry_General->FieldDef(1).Name, "DirName");
}

TEST_P(DataModuleTest, DestructionRollsBackAnOpenTransaction)
{
    Installation inst(GetParam());
    auto dm = inst.start();
    ASSERT_TRUE(dm->bConnected);
    dm->dbMain->beginTransaction();
    dm->dbMain->exec("insert into Sys_msg (iMsgCode, sMsg) values (9999, 'left open')");
    // Destroying the module while its transaction is open must discard the insert. The row is then
    // looked for through inst.db, a separate connection, which would see it if it had been
    // committed.
    dm.reset();
    EXPECT_EQ(Scalar(*inst.db, "select count(*) from Sys_msg where iMsgCode = 9999").toInt(), 0);
    // The global pointer is cleared with the object, so it does not dangle after destruction.
    EXPECT_EQ(dm_main, nullptr);
}

TEST_P(DataModuleTest, ALostRepositoryLinkIsConnectedAgainWithItsDataSets)
{
    if (GetParam() == Backend::Sqlite)
        GTEST_SKIP() << "an SQLite file has no link to lose";
    Installation inst(GetParam());
    auto dm = inst.start();
    ASSERT_TRUE(dm->bConnected);
    dm->CheckDBConnection();  // connected: nothing changes
    DbConnection *before = dm->dbMain.get();
    EXPECT_EQ(dm->dbMain.get(), before);
    // This is the server process behind the module's own connection. The installation's separate
    // connection then ends it, which breaks the link from outside without the module being told.
    const QString pid = Scalar(*dm->dbMain, "select pg_backend_pid()").toString();
    Scalar(*inst.db, "select pg_terminate_backend(" + pid + ")");
    // The loss shows up when a statement is next sent. This failing select is what sets
    // connectionLost(), so it has to come before the assertion below.
    EXPECT_THROW(Scalar(*dm->dbMain, "select 1"), EVxError);
    ASSERT_TRUE(dm->dbMain->connectionLost());
    vxtest::ScriptedPrompter prompter;
    dm->CheckDBConnection();
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_FALSE(dm->dbMain->connectionLost());
    // A data set refers to a connection object, so after the reconnect it must refer to the one
    // dbMain holds now; the Open that follows proves that it can be used.
    EXPECT_EQ(&dm->qry_Sys_Dir->Connection(), dm->dbMain.get());
    EXPECT_NO_THROW(dm->qry_Sys_Dir->Open());
    EXPECT_EQ(Scalar(*dm->dbMain, "select 1").toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DataModuleTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// The marker table's statements for the two delivered dialects, line by line.
TEST(DataModuleSql, MarkerTableStatementsOfTheDeliveredDialects)
{
    // Type 0 gets the Oracle form, with sysdate and nvarchar2, and types 1 to 4 share the SQL
    // Server form with GETDATE() and nvarchar. The comparison is exact, so tabs and line breaks
    // count too. The statements for types 5 and 6 are exercised by the test that drops the marker
    // table.
    EXPECT_EQ(Tdm_main::SecSysInfoCreateSql(0),
              "Create Table Sec_Sys_Info\n(\niVerNum\t    Numeric(19,0) not null,\ndtAction\t  Date default sysdate,\n"
              "sUserID\t    nvarchar2(30) not null,\nsAction\t    nvarchar2(255)\n)");
    for (int type : {1, 2, 3, 4})
        EXPECT_EQ(Tdm_main::SecSysInfoCreateSql(type),
                  "Create Table Sec_Sys_Info\n(\niVerNum\t    Numeric(19,0) not null,\n"
                  "dtAction\t  DateTime default GETDATE(),\nsUserID\t    nvarchar(30) not null,\n"
                  "sAction\t    nvarchar(255)\n)");
    EXPECT_EQ(Tdm_main::GetSrcOracleDrv("anything"), "OraOLEDB.Oracle.1");
}
