// CREATE TABLE scripts of the source columns: the type translation by destination type, the
// script's layout, a script for an SQLite destination run by sqlite3, and the window session's
// script and log entries (SQLite and the PostgreSQL test server).
#include "SessionTestSetup.h"
#include "client/templates/ucCreateTableScripts.h"
#include "client/templates/ucSourceColumnsGenerator.h"
#include "common/vxDbError.h"
#include "common/vxSqlDestinationDialect.h"
#include "platform/vxError.h"

#include <sqlite3.h>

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

// A destination whose real database is PostgreSQL or SQLite takes that database's own types;
// the kinds the suite does not run keep the table's column.
TEST(CreateTableScripts, TheDestinationsOwnDatabaseGivesItsTypes)
{
    const QVariant null;
    const struct {
        int dialect;
        const char *type;
        QVariant len, dec;
        const char *expected;
    } cases[] = {
        {5, "STRING", 20, 0, " VARCHAR(20) "},
        {6, "STRING", 0, 0, " VARCHAR(10) "},
        {5, "STRING", null, null, " Text "},
        {5, "INTEGER", 10, 0, " bigint "},
        {6, "INTEGER", 19, 0, " bigint "},
        {5, "INTEGER", 0, 0, " Numeric(6) "},
        {5, "INTEGER", 25, 0, " Numeric(25) "},
        {5, "AUTO_INC", 0, 0, " Numeric(28) "},
        // Without decimals a FLOAT may hold whole numbers beyond a double's digits.
        {5, "FLOAT", 15, 0, " Numeric "},
        {6, "FLOAT", 0, 0, " Numeric "},
        {5, "FLOAT", 19, 0, " Numeric "},
        {6, "FLOAT", 25, 0, " Numeric "},
        {5, "FLOAT", null, null, " Numeric "},
        {5, "FLOAT", 12, 2, " Numeric(12,2) "},
        {5, "CURRENCY", 0, 0, " Numeric "},
        {6, "CURRENCY", 10, 2, " Numeric(10,2) "},
        {5, "DATE_TIME", 0, 0, " timestamp "},
        {5, "DATE", 0, 0, " date "},
        {5, "TIME", 0, 0, " time "},
        {6, "DATE", 0, 0, " datetime "},
        {6, "TIME", 0, 0, " datetime "},
        {5, "MEMO", 0, 0, " Text "},
        {5, "BLOB", 0, 0, " bytea "},
        {6, "BLOB", 0, 0, " blob "},
        {5, "BYTES", 10, 0, ""},
        {1, "BLOB", 0, 0, " varBinary(MAX) "},
        {0, "FLOAT", 15, 0, " Numeric(15,0) "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TransFldType("OLE DB", c.type, c.len, c.dec, &SqlDialect::forType(c.dialect)),
                  QString::fromLatin1(c.expected))
            << c.dialect << " " << c.type;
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

class CreateTableSessionTest : public SessionFixture {
protected:
    // The template's destination: "OLE DB" reaching the test's own database.
    void OpenWithOwnDestination()
    {
        SeedTemplate(repo(), {.status = QStringLiteral("Edit"), .sequences = 1});
        const QString destString = GetParam() == Backend::Postgres
                                       ? "Provider=QPSQL;" + inst->repo.connectString()
                                       : "Provider=QSQLITE;Data Source=" + inst->repo.name;
        repo().exec("update Imp_Dest set sDBType = 'OLE DB', sDBConnStr = '" + destString + "' where iMainCode = 12");
        session = open(mytEdit);
    }
    // The sequence's columns generated from the source query, as the Source Columns window does.
    void GenerateColumns(const QString &sourceSql)
    {
        TQueryDataSet source(repo());
        source.SetSQL(sourceSql);
        source.Open();
        qint64 code = 900;
        TSourceColumnsGenerator::Write(session->Buffer().Connection(), {501, kCode, kVer},
                                       TSourceColumnsGenerator::FromResult(source, "OLE DB", "dd/mm/yyyy", "hh:nn:ss"),
                                       true, [&] { return ++code; });
        source.Close();
        session->OpenSequenceDetails();
    }
    // The script for the typed table name, run on the destination; returns its text.
    QString RunScript(const QString &typedName)
    {
        QString script = TCreateTableScripts(*session).Lines(typedName).join('\n').trimmed();
        script.chop(1);  // the terminator
        repo().exec(script);
        return script;
    }
};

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

// A source holding every column kind, its columns generated as the Source Columns window does,
// and the script for an "OLE DB" destination reaching the same database: it runs there, and
// every value comes back as it went in (64-bit integers, a float's fraction, a blob included).
TEST_P(CreateTableSessionTest, TheScriptForTheDestinationsOwnDatabaseRunsAndKeepsEveryValue)
{
    const bool pg = GetParam() == Backend::Postgres;
    OpenWithOwnDestination();
    repo().exec(QString("create table SRC_ALL (TXT varchar(20), NOTE text, QTY integer, AMOUNT numeric(12,2), "
                        "BIG bigint, RATIO %1, BORN date, SEEN %2, AT_TIME time, PHOTO %3)")
                    .arg(pg ? "double precision" : "double", pg ? "timestamp" : "datetime", pg ? "bytea" : "blob"));
    GenerateColumns("select * from SRC_ALL");
    TCreateTableScripts scripts(*session);
    const QString script = RunScript("ALL KINDS");

    const QByteArray blob("\x00\x01\xfe\xff binary", 11);
    const QDate born(2024, 2, 29);
    const QDateTime seen(born, QTime(13, 50, 40));
    SqlStatement insert(repo());
    insert.setSql("insert into ALL_KINDS (TXT, NOTE, QTY, AMOUNT, BIG, RATIO, BORN, SEEN, AT_TIME, PHOTO) values "
                  "(:TXT, :NOTE, :QTY, :AMOUNT, :BIG, :RATIO, :BORN, :SEEN, :AT_TIME, :PHOTO)");
    insert.setValue(u"TXT", QString("twenty characters..."));
    insert.setValue(u"NOTE", QString(300, 'm'));
    insert.setValue(u"QTY", 42);
    insert.setValue(u"AMOUNT", 1234.56);
    insert.setValue(u"BIG", qint64(12345678901));
    insert.setValue(u"RATIO", 1.5);
    insert.setValue(u"BORN", born);
    insert.setValue(u"SEEN", seen);
    // A TIME column takes what the processing server writes there: a time of day alone.
    insert.setValue(u"AT_TIME", seen.time());
    insert.setValue(u"PHOTO", blob);
    insert.exec();
    SqlStatement back(repo());
    back.setSql("select * from ALL_KINDS");
    back.exec();
    ASSERT_TRUE(back.next()) << script.toStdString();
    EXPECT_EQ(back.value(QStringLiteral("TXT")).toString(), "twenty characters...");
    EXPECT_EQ(back.value(QStringLiteral("NOTE")).toString(), QString(300, 'm'));
    EXPECT_EQ(back.value(QStringLiteral("QTY")).toLongLong(), 42);
    EXPECT_DOUBLE_EQ(back.value(QStringLiteral("AMOUNT")).toDouble(), 1234.56);
    EXPECT_EQ(back.value(QStringLiteral("BIG")).toLongLong(), 12345678901) << script.toStdString();
    EXPECT_DOUBLE_EQ(back.value(QStringLiteral("RATIO")).toDouble(), 1.5) << script.toStdString();
    EXPECT_EQ(back.value(QStringLiteral("BORN")).toDate(), born);
    EXPECT_EQ(back.value(QStringLiteral("SEEN")).toDateTime(), seen);
    EXPECT_EQ(back.value(QStringLiteral("AT_TIME")).toTime(), seen.time()) << script.toStdString();
    EXPECT_EQ(back.value(QStringLiteral("PHOTO")).toByteArray(), blob);

    // A name the server's unquoted statements cannot use is refused, named, before anything runs.
    for (const QString name : {"Customer Id", "order", "9LIVES", "SELECT"}) {
        SCOPED_TRACE(name.toStdString());
        put(session->qry_Imp_Src_Fld(), "sFldName", name);
        try {
            scripts.Lines("REFUSED");
            ADD_FAILURE() << "no refusal";
        } catch (const EVxError &e) {
            EXPECT_TRUE(e.message().contains("\"" + name + "\"")) << e.what();
        }
        const size_t before = prompter.shown().size();
        EXPECT_EQ(scripts.CreateTableAsSource("REFUSED"), QString());
        ASSERT_EQ(prompter.shown().size(), before + 1);
        EXPECT_TRUE(prompter.shownTexts().last().contains("\"" + name + "\"")) << prompter.shownTexts().last().toStdString();
    }
}

// A table or column name the destination's database reserves, or that is no plain name, is
// refused, named, before the script runs; what the database takes runs and reads back the value.
TEST_P(CreateTableSessionTest, ReservedNamesAreRefusedByNameBeforeTheScriptRuns)
{
    const bool pg = GetParam() == Backend::Postgres;
    const struct {
        const char *name;
        bool table;
        bool refusedPg, refusedSqlite;
    } cases[] = {
        {"ORDER", false, true, true},
        {"Order", false, true, true},
        {"current_date", false, true, true},  // SQLite reads it as today's date
        {"Current_Time", false, true, true},
        {"CURRENT_TIMESTAMP", false, true, true},
        {"ctid", false, true, false},  // PostgreSQL's system columns
        {"XMIN", false, true, false},
        {"xmax", false, true, false},
        {"cmin", false, true, false},
        {"Cmax", false, true, false},
        {"tableoid", false, true, false},
        {"desc", false, true, false},
        {"user", false, true, false},
        {"my-col", false, true, true},
        {"order", true, true, true},
        {"Order", true, true, true},
        {"select", true, true, true},
        {"my-table", true, true, true},
        {"2020_SALES", true, true, true},
        {"User", true, true, false},
        {"if", true, false, true},
        {"ctid", true, false, false},  // a system column's name is no table's
        {"current_date", true, true, false},
        {"NEW.ORDER", true, true, true},
        {"sqlite_copy", true, false, true},  // SQLite keeps "sqlite_" names for itself
        {"SQLite_Stat", true, false, true},
        {"sqlite_col", false, false, false},
        {"A..B", true, true, true},
    };
    OpenWithOwnDestination();
    GenerateColumns("select 1 as C");
    TCreateTableScripts scripts(*session);
    int run = 0;
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(name.toStdString() + (c.table ? " table" : " column"));
        const QString table = c.table ? name : "RW_" + QString::number(++run);
        const QString column = c.table ? QStringLiteral("C") : name;
        put(session->qry_Imp_Src_Fld(), "sFldName", column);
        if (pg ? c.refusedPg : c.refusedSqlite) {
            try {
                scripts.Lines(table);
                ADD_FAILURE() << "no refusal";
            } catch (const EVxError &e) {
                EXPECT_TRUE(e.message().contains("\"" + name + "\"")) << e.what();
            }
            const size_t before = prompter.shown().size();
            EXPECT_EQ(scripts.CreateTableAsSource(table), QString());
            ASSERT_EQ(prompter.shown().size(), before + 1);
            EXPECT_TRUE(prompter.shownTexts().last().contains("\"" + name + "\""))
                << prompter.shownTexts().last().toStdString();
            continue;
        }
        const QString script = RunScript(table);
        repo().exec("insert into " + table + " (" + column + ") values (2)");
        EXPECT_EQ(stored("select " + column + " from " + table + " where " + column + " = 2"), "2")
            << script.toStdString();
    }
}

// Result columns named as words a destination reserves are generated with "_" behind, whichever
// the destination: the script runs and its table takes the source's rows under those names.
TEST_P(CreateTableSessionTest, GeneratedNamesStepAsideFromReservedWords)
{
    OpenWithOwnDestination();
    const QString sourceSql = "select 1 as \"desc\", 2 as \"Order\", 3 as \"user\", 4 as \"group\", "
                              "5 as \"current_date\", 6 as \"ctid\", 7 as \"xmin\", 8 as \"CURRENT_TIMESTAMP\", "
                              "9 as \"select\", 10 as \"id\"";
    GenerateColumns(sourceSql);
    EXPECT_EQ(column(session->qry_Imp_Src_Fld(), "SFLDNAME"),
              QStringList({"DESC_", "ORDER_", "USER_", "GROUP_", "CURRENT_DATE_", "CTID_", "XMIN_",
                           "CURRENT_TIMESTAMP_", "SELECT_", "ID"}));
    try {
        const QString script = RunScript("RESERVED COPY");
        repo().exec("insert into RESERVED_COPY " + sourceSql);
        const TRowSet back = Rows(repo(), "select DESC_, ORDER_, USER_, GROUP_, CURRENT_DATE_, CTID_, XMIN_, "
                                          "CURRENT_TIMESTAMP_, SELECT_, ID from RESERVED_COPY");
        ASSERT_EQ(back.RecordCount(), 1) << script.toStdString();
        QStringList values;
        for (int c = 0; c < back.FieldNames().size(); ++c)
            values << TRowSet::VariantText(back.RowValue(0, c));
        EXPECT_EQ(values.join('|'), "1|2|3|4|5|6|7|8|9|10") << script.toStdString();
    } catch (const EVxError &e) {
        ADD_FAILURE() << e.what();
    }
}

// Whole numbers of more digits than a double holds, from exact numeric columns with and without a
// precision, and a double's fraction and range: the script's table takes the source's rows by
// insert ... select and gives back every digit.
TEST_P(CreateTableSessionTest, TheScriptsNumbersKeepEveryDigitOfTheSource)
{
    const bool pg = GetParam() == Backend::Postgres;
    OpenWithOwnDestination();
    repo().exec(QString("create table SRC_NUM (ID integer, N19 numeric(19,0), N25 numeric(25,0), NPLAIN numeric, "
                        "DBL %1)")
                    .arg(pg ? "double precision" : "REAL"));
    // SQLite keeps at most a 64-bit integer exactly in any column: its source holds what it can.
    repo().exec(QString("insert into SRC_NUM values (1, 4111111111111111111, %1, 12345678901234567.25, 3.5), "
                        "(2, -999999999999999999, 25, -7, 1e300), (3, 9007199254740993, 1, 0.1, -2.5e-300)")
                    .arg(pg ? "1234567890123456789012345" : "9223372036854775807"));
    GenerateColumns("select * from SRC_NUM");
    const QString script = RunScript("NUM COPY");
    repo().exec("insert into NUM_COPY select * from SRC_NUM");

    const auto texts = [&](const QString &table) {
        const QString sql = "select cast(ID as text), cast(N19 as text), cast(N25 as text), cast(NPLAIN as text) "
                            "from " + table + " order by ID";
        QStringList rows;
        SqlStatement q(repo());
        q.setSql(sql);
        q.exec();
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}
                        .join('|');
        return rows;
    };
    const QStringList source = texts("SRC_NUM");
    ASSERT_EQ(source.size(), 3);
    EXPECT_TRUE(source[0].startsWith("1|4111111111111111111|")) << source[0].toStdString();
    EXPECT_EQ(texts("NUM_COPY"), source) << script.toStdString();
    const auto doubles = [&](const QString &table) {
        QList<double> values;
        SqlStatement q(repo());
        q.setSql("select DBL from " + table + " order by ID");
        q.exec();
        while (q.next())
            values << q.value(0).toString().toDouble();
        return values;
    };
    EXPECT_EQ(doubles("NUM_COPY"), (QList<double>{3.5, 1e300, -2.5e-300})) << script.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, CreateTableSessionTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// The reserved words of a destination are the names its parser refuses as a column or table name
// in the statements the server builds, or reads as something else than the column (SQLite's
// CURRENT_DATE is today's date), asked of the real database for every key word it has and for
// the names of its system columns.
class ReservedWordsTest : public testing::TestWithParam<Backend> {};

TEST_P(ReservedWordsTest, TheDialectsListIsWhatTheDatabaseRefuses)
{
    vxtest::DbBackend backend(GetParam());
    auto db = backend.open();
    QStringList keywords;
    if (GetParam() == Backend::Postgres) {
        SqlStatement q(*db);
        q.setSql("select upper(word) from pg_get_keywords()");
        q.exec();
        while (q.next())
            keywords << q.value(0).toString();
        keywords << "CTID" << "XMIN" << "XMAX" << "CMIN" << "CMAX" << "TABLEOID" << "OID";
    } else {
        for (int i = 0; i < sqlite3_keyword_count(); ++i) {
            const char *name = nullptr;
            int size = 0;
            sqlite3_keyword_name(i, &name, &size);
            keywords << QString::fromLatin1(name, size);
        }
        keywords << "ROWID" << "OID" << "_ROWID_";
    }
    ASSERT_GT(keywords.size(), 100);
    // Whether every statement runs and the select gives back the stored value.
    const auto takes = [&](const QStringList &statements, const QString &select) {
        bool ok = true;
        for (const QString &sql : statements)
            ok = ok && db->tryGuarded([&] { db->exec(sql); });
        ok = ok && db->tryGuarded([&] {
            SqlStatement q(*db);
            q.setSql(select);
            q.exec();
            if (!q.next() || q.value(0).toString() != "2" || q.next())
                throw vx::EVxError("not the stored value");
        });
        return ok;
    };
    QStringList wrong;
    for (const QString &word : keywords) {
        const bool column =
            takes({"create table KW_T (" + word + " int)", "insert into KW_T (" + word + ") values (1)",
                   "update KW_T set " + word + " = 2 where " + word + " = 1"},
                  "select " + word + " from KW_T where " + word + " = 2");
        db->tryGuarded([&] { db->exec("drop table KW_T"); });
        if (column == IsReservedColumnWord(db->dialect(), word))
            wrong << word + (column ? " accepted" : " refused") + " as a column";
        const bool table = takes({"create table " + word + " (A int)", "insert into " + word + " (A) values (1)",
                                  "update " + word + " set A = 2 where A = 1"},
                                 "select A from " + word + " where A = 2");
        db->tryGuarded([&] { db->exec("drop table " + word); });
        if (table == IsReservedTableWord(db->dialect(), word))
            wrong << word + (table ? " accepted" : " refused") + " as a table";
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, ReservedWordsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
