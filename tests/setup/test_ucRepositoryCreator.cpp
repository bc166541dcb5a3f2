// Creating a repository on SQLite and on the PostgreSQL test server: the tables, the upgrade
// objects and the seed rows arrive, a second run is refused, and a failed run leaves nothing.
#include "DbTestBackends.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "setup/ucRepositoryCreator.h"
#include "setup/ucSchemaModel.h"
#include "setup/ucSchemaRenderer.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::setup;
using vxtest::Backend;

namespace {

class RepositoryCreatorTest : public testing::TestWithParam<Backend> {
protected:
    RepositoryCreatorTest() : backend_(GetParam()), db_(backend_.open()) {}

    QVariant scalar(const QString &sql)
    {
        SqlStatement q(*db_);
        q.setSql(sql);
        q.exec();
        EXPECT_TRUE(q.next()) << sql.toStdString();
        return q.value(0);
    }

    // Tables of the connection's own schema, from the catalogue.
    int tableCount()
    {
        if (GetParam() == Backend::Sqlite)
            return scalar("select count(*) from sqlite_master where type = 'table' and name not like 'sqlite_%'").toInt();
        return scalar("select count(*) from information_schema.tables where table_schema = current_schema()").toInt();
    }

    bool tableExists(const QString &table)
    {
        SqlStatement q(*db_);
        q.setSql(db_->dialect().tableExistsSql());
        q.setValue(u"TblName", db_->dialect().tableExistsName(table));
        q.exec();
        return q.next();
    }

    // Runs a statement that must fail; what is left of the connection must still work.
    bool fails(const QString &sql)
    {
        try {
            db_->exec(sql);
            return false;
        } catch (const EVxError &) {
            return true;
        }
    }

    vxtest::DbBackend backend_;
    std::unique_ptr<DbConnection> db_;
};

} // namespace

TEST_P(RepositoryCreatorTest, CreatesTheLatestRepositoryWithItsRows)
{
    TRepositoryCreator creator(*db_);
    EXPECT_FALSE(creator.repositoryExists());
    int calls = 0, lastDone = 0, total = 0;
    creator.create([&](int done, int all) {
        ++calls;
        lastDone = done;
        total = all;
    });
    EXPECT_TRUE(creator.repositoryExists());
    EXPECT_EQ(total, SchemaRenderer::statementsFor(db_->dialect()).size());
    EXPECT_EQ(calls, total);
    EXPECT_EQ(lastDone, total);

    // The 63 tables and the suspend/resume window table, nothing else.
    EXPECT_EQ(tableCount(), 64);
    for (const TableDef &t : RepositorySchema::instance().tables())
        EXPECT_TRUE(tableExists(t.name)) << t.name.toStdString();
    EXPECT_TRUE(tableExists("Sys_Jobs_Que_Mgt"));

    EXPECT_EQ(scalar("select count(*) from Sys_msg").toInt(), 86);
    EXPECT_EQ(scalar("select sMsg from Sys_msg where iMsgCode = 9").toString(),
              "Would you like to export the template to the local repository? ");
    EXPECT_EQ(scalar("select count(*) from Sequences").toInt(), 21);
    EXPECT_EQ(scalar("select sequence_id from sequences where SEQUENCE_NAME = 'SEQ_DirCode'").toInt(), 1000);
    EXPECT_EQ(scalar("select max(iVerNum) as iVerNum from Sys_Info").toInt(), 940);
    EXPECT_EQ(scalar("select SPARAM_VAL from SYS_PARAMS where SPARAM_NAME = 'System' and SPARAM_CAT = 'Upgrade'").toString(),
              "921");
    EXPECT_EQ(scalar("select iPollEvery from Sys_DBConfig").toInt(), 5);
    EXPECT_EQ(scalar("select sParamValue from SYS_ENG_CFG where sParamName = 'SEARCH_WORD_COUNT'").toString(), "6");
    EXPECT_FALSE(scalar("select dtAction from Sys_Info").isNull());

    // Declared defaults fill a row the programs write only partly.
    db_->exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode) values (1000, 1, 'T', 'u', 1)");
    EXPECT_EQ(scalar("select sWhatIf from Imp_Main").toString(), "No");
    EXPECT_EQ(scalar("select iclass_level from Imp_Main").toInt(), 20);
    EXPECT_EQ(scalar("select sRecord_Type from Imp_Main").toString(), "DPT");
    EXPECT_FALSE(scalar("select dtCreated from Imp_Main").isNull());

    // Keys and unique constraints hold.
    db_->exec("insert into Sys_Proc_Svr (iServerCode, sProcSvr) values (1, 'ALPHA')");
    EXPECT_TRUE(fails("insert into Sys_Proc_Svr (iServerCode, sProcSvr) values (2, 'ALPHA')"));
    db_->exec("insert into Sys_Dic_Det (iDicCode, sSrcValue, sDestValue) values (1, 'a', 'x')");
    EXPECT_TRUE(fails("insert into Sys_Dic_Det (iDicCode, sSrcValue, sDestValue) values (1, 'a', 'y')"));
    EXPECT_TRUE(fails("insert into Sys_Localities (sCountryCode, Pcode, Locality, State) values ('AU', '2000', 'X', 'NSW')"));

    // The street table in its upgraded form: the type is part of the key and required.
    db_->exec("insert into Sys_Street (sCountryCode, State, Locality, Street, sStreet_Type) values ('AU', 'NSW', 'X', 'Main', 'ST')");
    db_->exec("insert into Sys_Street (sCountryCode, State, Locality, Street, sStreet_Type, sStreet_Suffix) "
              "values ('AU', 'NSW', 'X', 'Main', 'RD', 'N')");
    EXPECT_TRUE(fails("insert into Sys_Street (sCountryCode, State, Locality, Street) values ('AU', 'NSW', 'X', 'High')"));
    db_->exec("insert into Sys_Jobs_Que_Mgt (iJobCode, incHours, iSuspend, iResume) values (7, 18, 1, 0)");

    // A sealed password (about 90 characters for a 30-character one) fits.
    const QString sealed = "vxs1:" + QString(195, 'A');
    SqlStatement ins(*db_);
    ins.setSql("insert into Imp_Src (iMainCode, iVerNum, sDBPassword) values (1000, 1, :pw)");
    ins.setValue(u"pw", sealed);
    ins.exec();
    EXPECT_EQ(scalar("select sDBPassword from Imp_Src").toString(), sealed);
}

TEST_P(RepositoryCreatorTest, SecondRunIsRefusedAndChangesNothing)
{
    TRepositoryCreator creator(*db_);
    creator.create();
    db_->exec("delete from Sys_msg where iMsgCode = 86");
    try {
        creator.create();
        FAIL() << "created twice";
    } catch (const EVxError &e) {
        EXPECT_EQ(e.message(), "Database objects already created !");
    }
    EXPECT_EQ(scalar("select count(*) from Sys_msg").toInt(), 85);
    EXPECT_EQ(tableCount(), 64);
}

TEST_P(RepositoryCreatorTest, FailedCreationLeavesNothingBehind)
{
    // A table in the way of a statement late in the script (after the broker table).
    db_->exec("create table Imp_BulkDB (x numeric(1))");
    TRepositoryCreator creator(*db_);
    EXPECT_FALSE(creator.repositoryExists());
    EXPECT_THROW(creator.create(), EVxError);
    EXPECT_FALSE(creator.repositoryExists());
    EXPECT_FALSE(tableExists("Sequences"));
    EXPECT_EQ(tableCount(), 1);

    // A failing seed row undoes the tables as well, and the connection is usable after it.
    db_->exec("drop table Imp_BulkDB");
    QStringList statements = SchemaRenderer::statementsFor(db_->dialect());
    statements << "insert into Sys_msg (iMsgCode, sMsg) values (1, 'twice')";
    EXPECT_THROW(creator.run(statements), EVxError);
    EXPECT_EQ(tableCount(), 0);
    creator.create();
    EXPECT_EQ(scalar("select count(*) from Sys_msg").toInt(), 86);
}

INSTANTIATE_TEST_SUITE_P(Backends, RepositoryCreatorTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
