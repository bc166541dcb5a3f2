// CREATE TABLE scripts of the source columns: the type translation by destination type, the
// script's layout, a script for an SQLite destination run by sqlite3, and the window session's
// script and log entries (SQLite and the PostgreSQL test server).
#include "SessionTestSetup.h"
#include "client/templates/ucCreateTableScripts.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace sessiontest;

namespace {

TEST(CreateTableScripts, TypesTranslateByDestinationType)
{
    const QVariant null;
    const struct {
        const char *target, *type;
        QVariant len, dec;
        const char *expected;
    } cases[] = {
        {"Oracle", "STRING", 0, null, " Varchar2(10) "},
        {"Microsoft Access", "STRING", 0, null, " Text(10) "},
        {"SQL Server", "STRING", 30, null, " Varchar(30) "},
        {"DB2", "STRING", 30, null, " Varchar(30) "},
        {"SQL Server WA", "STRING", 50, null, " Text(50) "},
        {"OLE DB", "STRING", 50, null, " Text(50) "},
        {"DB2", "INTEGER", 0, null, " DECIMAL(6) "},
        {"Oracle", "INTEGER", 0, null, " Numeric(6) "},
        {"Oracle", "AUTO_INC", 0, null, " Numeric(28) "},
        {"SQL Azure", "AUTO_INC", 0, null, " Numeric(28) "},
        {"DB2", "AUTO_INC", 9, null, " Numeric(9) "},
        {"Oracle", "FLOAT", 12, 2, " Numeric(12,2) "},
        {"DB2", "FLOAT", 12, 2, " DECIMAL(12,2) "},
        {"DB2", "CURRENCY", 12, 2, " Numeric(12,2) "},
        {"Oracle", "FLOAT", 12.0, 2.0, " Numeric(12,2) "},       // stored numbers read back as doubles
        {"Oracle", "FLOAT", "12.000", "2", " Numeric(12,2) "},  // or as decimal text
        {"Oracle", "FLOAT", 12, null, " Numeric(12,) "},        // NULL decimals give an empty text
        {"Oracle", "FLOAT", 0, 0, " Numeric(0,0) "},            // only three types replace a 0 length
        {"Oracle", "STRING", null, null, " Varchar2() "},
        {"Oracle", "DATE_TIME", 0, 0, " Date "},
        {"DB2", "TIME", 0, 0, " Date "},
        {"SQL Server Native", "DATE", 0, 0, " datetime "},
        {"ODBC", "DATE_TIME", 0, 0, " datetime "},
        {"Oracle", "MEMO", 0, 0, " CLOB "},
        {"SQL Server", "MEMO", 0, 0, " Text "},
        {"Oracle", "BLOB", 0, 0, " BLOB "},
        {"SQL Server", "BLOB", 0, 0, " varBinary(MAX) "},
        {"Oracle", "BYTES", 10, 0, ""},
        {"Oracle", "string", 10, 0, ""},        // type names compare exactly
        {"oracle", "STRING", 10, 0, " Text(10) "},  // so do destination types: the last column
    };
    for (const auto &c : cases)
        EXPECT_EQ(TransFldType(c.target, c.type, c.len, c.dec), QString::fromLatin1(c.expected))
            << c.target << " " << c.type;
}

class ScriptLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        db = DbConnection::openSqliteFile(dir.filePath("columns.db"));
        db->exec("create table Imp_Src_Fld (iFldPosInFile numeric(6,0), sFldName nvarchar(60), sFldType nvarchar(10), "
                 "iFldLen numeric(6,0), iDecimals numeric(2,0))");
    }
    void add(int position, const char *name, const char *type, int len, int dec)
    {
        SqlStatement q(*db);
        q.setSql("insert into Imp_Src_Fld values (:p, :n, :t, :l, :d)");
        q.setValue(u"p", position);
        q.setValue(u"n", QString::fromLatin1(name));
        q.setValue(u"t", QString::fromLatin1(type));
        q.setValue(u"l", len);
        q.setValue(u"d", dec);
        q.exec();
    }
    QStringList script(const QString &target)
    {
        TQueryDataSet ds(*db);
        ds.SetSQL("select * from Imp_Src_Fld order by iFldPosInFile");
        ds.Open();
        QStringList lines{"left over"};
        CreateTableScripts(lines, "ORDERS", ds, ";", target);
        return lines;
    }
    QTemporaryDir dir;
    std::unique_ptr<DbConnection> db;
};

TEST_F(ScriptLayoutTest, OneColumnGivesFiveLinesAndAnUnknownTypeOnlyItsName)
{
    add(1, "ID", "INTEGER", 0, 0);
    EXPECT_EQ(script("Oracle"), QStringList({"CREATE TABLE ORDERS", "(", "\tID\t\t Numeric(6) ", ");", ""}));
    add(2, "RAW", "BYTES", 16, 0);
    add(3, "NAME", "STRING", 40, 0);
    EXPECT_EQ(script("DB2"), QStringList({"CREATE TABLE ORDERS", "(", "\tID\t\t DECIMAL(6) , ", "\tRAW\t\t, ",
                                          "\tNAME\t\t Varchar(40) ", ");", ""}));
}

// The texts hold for every type, "OLE DB" strings to SQLite included: this script runs there.
TEST_F(ScriptLayoutTest, OleDbScriptRunsInSqlite)
{
    add(1, "ID", "INTEGER", 0, 0);
    add(2, "NAME", "STRING", 40, 0);
    add(3, "STAMP", "DATE_TIME", 0, 0);
    add(4, "RATE", "FLOAT", 12, 4);
    add(5, "NOTES", "MEMO", 0, 0);
    add(6, "PRICE", "CURRENCY", 10, 2);
    const QStringList lines = script("OLE DB");
    QProcess sqlite;
    sqlite.start("sqlite3", {dir.filePath("target.db")});
    ASSERT_TRUE(sqlite.waitForStarted());
    sqlite.write((lines.join("\n") + "\ninsert into ORDERS values (1, 'a', '2026-01-01', 1.5, 'n', 2.25);\n"
                                     "select count(*) from ORDERS;\npragma table_info(ORDERS);\n")
                     .toUtf8());
    sqlite.closeWriteChannel();
    ASSERT_TRUE(sqlite.waitForFinished());
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(sqlite.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith("1\n")) << out.toStdString();
    // sqlite3 shows a bare keyword type in capitals.
    for (const char *column : {"|ID|Numeric(6)|", "|NAME|Text(40)|", "|STAMP|datetime|", "|RATE|Numeric(12,4)|",
                               "|NOTES|TEXT|", "|PRICE|Numeric(10,2)|"})
        EXPECT_TRUE(out.contains(QLatin1String(column))) << column << "\n" << out.toStdString();
}

class CreateTableSessionTest : public SessionFixture {};

TEST_P(CreateTableSessionTest, ScriptOfTheCurrentSequenceAndTheLogEntries)
{
    SeedTemplate(repo(), {.status = QStringLiteral("Edit"), .sequences = 2});
    repo().exec("update Imp_Src_Fld set sFldType = 'STRING', iFldLen = 12, sFldName = 'CODE' where iFldCode = 11");
    repo().exec("update Imp_Src_Fld set sFldType = 'FLOAT', iFldLen = 8, iDecimals = 3, sFldName = 'QTY' "
                "where iFldCode = 12");
    repo().exec("update Imp_Dest set sDBType = 'Oracle' where iMainCode = 12");
    session = open(mytEdit);
    TCreateTableScripts scripts(*session);
    EXPECT_EQ(TCreateTableScripts::TableName("My Order Table"), "My_Order_Table");
    EXPECT_EQ(TCreateTableScripts::Caption("My_Table"), "Table \"My_Table\" DDL Scripts");
    EXPECT_EQ(scripts.CreateTableAsSource("New Orders"),
              "CREATE TABLE New_Orders\r\n(\r\n\tCODE\t\t Varchar2(12) , \r\n\tQTY\t\t Numeric(8,3) \r\n);\r\n\r\n");

    // A sequence without source columns: the error box and an empty script.
    session->Buffer().Connection().exec("delete from Imp_Src_Fld where iCfgCode = 501");
    session->OpenSequenceDetails();
    EXPECT_FALSE(scripts.HasSourceColumns());
    EXPECT_EQ(scripts.CreateTableAsSource("T"), QString());
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, "Source columns are not available, please add source query! ");

    scripts.AddCreateTableLog(true, "T1");
    scripts.AddCreateTableLog(false, "T2");
    TQueryDataSet log(repo());
    log.SetSQL("select sActionType from Sys_Temp_Act_Log where iMainCode = 12 and iVerNum = 2 "
               "and sActionType like 'Create table%' order by dtAction, sActionType desc");
    log.Open();
    EXPECT_EQ(column(log, "sActionType"),
              QStringList({"Create table in source DB", "Create table in destination DB"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, CreateTableSessionTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
