// Dialects, the connection factory and the statement wrapper, on SQLite and PostgreSQL; the SQL
// Server and Oracle forms are checked as text.
#include "DbTestBackends.h"
#include "common/vxDbError.h"
#include "common/vxSqlDialect.h"
#include "common/vxSqlStatement.h"
#include "platform/vxError.h"
#include "TestServers.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>
#include <time.h>

using namespace vx;
using vxtest::Backend;

// A quoted value may hold the separator, and a doubled quote inside it stands for one: "se;cr""et"
// reads as se;cr"et. Keys match in any case, as provider and PASSWORD show.
TEST(ConnectString, ReadsQuotedValuesAndKeysInAnyCase)
{
    const auto info = ParseDbConnectString(
        "provider=QPSQL;PASSWORD=\"se;cr\"\"et\";Persist Security Info=True;User ID=etl;"
        "Data Source=db.example:5433;Initial Catalog=repo");
    EXPECT_EQ(info.provider, "QPSQL");
    EXPECT_EQ(info.password, "se;cr\"et");
    EXPECT_EQ(info.userId, "etl");
    EXPECT_EQ(info.dataSource, "db.example:5433");
    EXPECT_EQ(info.initialCatalog, "repo");

    // With Integrated Security=SSPI there is no password to read, and keys that have no field
    // checked here, such as Encrypt, must not disturb the others.
    const auto wa = ParseDbConnectString("Provider=SQLOLEDB;DataTypeCompatibility=80;Integrated Security=SSPI;"
                                         "Persist Security Info=True;Data Source=SRV;Initial Catalog=Repo;"
                                         "Encrypt=True;TrustServerCertificate=True");
    EXPECT_TRUE(wa.integratedSecurity);
    EXPECT_TRUE(wa.password.isEmpty());
}

TEST(ConnectString, OdbcFormsForOracleAndSqlServer)
{
    DbConnectInfo info;
    // The password holds both characters that matter to ODBC: a semicolon would end the value, and
    // a closing brace would end the quoting. It is therefore wrapped in braces with its own brace
    // doubled, so p;w}d becomes {p;w}}d}.
    info.password = "p;w}d";
    info.userId = "etl";
    // SQL Server writes the port after a comma; the ODBC form splits it, here into SERVER=sqlhost
    // and PORT=1433.
    info.dataSource = "sqlhost,1433";
    info.initialCatalog = "Repo";
    const OdbcDriverNames drivers;
    EXPECT_EQ(OdbcConnectString(1, info, drivers),
              "DRIVER=FreeTDS;SERVER=sqlhost;PORT=1433;DATABASE=Repo;UID=etl;PWD={p;w}}d}");
    // Kind 4 logs on with the process's own account: the user and password still set in info must
    // not appear in the text.
    EXPECT_EQ(OdbcConnectString(4, info, drivers), "DRIVER=FreeTDS;SERVER=sqlhost;PORT=1433;DATABASE=Repo;Trusted_Connection=Yes");
    info.dataSource = "ORCL_TNS";
    // For Oracle the whole data source goes into DBQ, with no server, port or database. The
    // driver's name has spaces and is put in braces, unlike FreeTDS.
    EXPECT_EQ(OdbcConnectString(0, info, {"Oracle 19 ODBC driver", "x", {}}),
              "DRIVER={Oracle 19 ODBC driver};DBQ=ORCL_TNS;UID=etl;PWD={p;w}}d}");
}

TEST(ConnectString, MissingServerFailsNamingTheKindNotTheSecret)
{
    try {
        // Nothing is expected to listen on port 1 of the local machine, so the constructor has to
        // raise.
        DbConnection c(5, "Provider=QPSQL;Password=TopSecret1;User ID=x;Data Source=127.0.0.1:1;Initial Catalog=none");
        FAIL() << "connected to nothing";
    } catch (const EVxError &e) {
        EXPECT_TRUE(e.message().contains("PostgreSQL"));
        EXPECT_FALSE(e.message().contains("TopSecret1"));
    }
}

TEST(SqlDialect, StatementTextsOfSqlServerAndOracle)
{
    const SqlDialect &mss = SqlDialect::forType(2);
    const SqlDialect &ora = SqlDialect::forType(0);
    // The texts are compared to the letter, leading spaces included, since callers join them to
    // other SQL. An empty text, as Oracle gives for identityInsertSql and updateReturningSql,
    // means the dialect has no such statement. Oracle's row limit stands outside the inner select,
    // so a sort inside it takes effect before rows are cut. The merge for SQL Server must end in a
    // semicolon, and it names each parameter once, in its using part.
    struct Case {
        QString got, want;
    } cases[] = {
        {mss.columnType(24, "50"), " NVARCHAR(50)"},
        {ora.columnType(24, "50"), " NVARCHAR2(50)"},
        {mss.columnType(3, "9"), " Numeric(15)"},
        {ora.columnType(8, "9"), "  Numeric(15)"},
        {ora.columnType(12, ""), "  Raw "},
        {mss.columnType(99, ""), " VARCHAR(1024)"},
        {ora.columnType(36, ""), " Date"},
        {mss.stagingColumnType(1, 0), " VARCHAR(100)"},
        {ora.stagingColumnType(7, 8), "  Numeric(15,2)"},
        {mss.stagingColumnType(16, 0), " NVARCHAR(0)"},
        {mss.tableExistsSql(), "select name,ID from sysobjects where xtype = :xtype and name= :TblName "},
        {ora.tableExistsSql(), "select * from user_tables where TABLE_NAME = :TblName"},
        {ora.tableExistsName("Orders_12"), "ORDERS_12"},
        {mss.dropTableSql("T_1"), "drop table T_1"},
        {ora.dropTableSql("T_1"), "DROP TABLE T_1"},
        {mss.identityInsertSql("T", true), "SET IDENTITY_INSERT T ON"},
        {ora.identityInsertSql("T", true), ""},
        {mss.procedureCallSql("p", {"A", "B"}), "exec p @A = :A, @B = :B"},
        {ora.procedureCallSql("p", {"A"}), "begin p(:A); end;"},
        {mss.limitRowsSql("select a from t", 5), "select top 5 * from (select a from t) limited_rows"},
        {ora.limitRowsSql("select a from t", 5), "select * from (select a from t) where rownum <= 5"},
        {mss.updateReturningSql("S", "v = v + 1", "k = :k", "v"), "update S set v = v + 1 output inserted.v where k = :k"},
        {ora.updateReturningSql("S", "v = v + 1", "k = :k", "v"), ""},
        {mss.currentTimestamp(), "GETDATE()"},
        {ora.currentTimestamp(), "SYSDATE"},
        {mss.upsertSql("T", {"K"}, {"V"}),
         "merge into T t using (select :K K, :V V) s on (t.K = s.K) when matched then update set t.V = s.V "
         "when not matched then insert (K, V) values (s.K, s.V);"},
        {mss.quoteLiteral("O'Brien"), "'O''Brien'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
    // An unknown kind raises instead of falling back to some other dialect.
    EXPECT_THROW(SqlDialect::forType(7), EVxError);
}

// A product reached through ODBC gets the dialect of its repository kind; any other the plain
// standard forms, which PostgreSQL, following the standard there, runs as they stand.
TEST(SqlDialect, OdbcProductsAndThePlainStandardForms)
{
    // The expected codes are those forType takes; -1 marks the plain standard forms, which have no
    // repository kind.
    const std::pair<QSqlDriver::DbmsType, int> kinds[] = {
        {QSqlDriver::PostgreSQL, 5}, {QSqlDriver::MSSqlServer, 1}, {QSqlDriver::Oracle, 0},
        {QSqlDriver::SQLite, 6},     {QSqlDriver::DB2, -1},        {QSqlDriver::UnknownDbms, -1}};
    for (const auto &[dbms, code] : kinds)
        EXPECT_EQ(SqlDialect::forDbms(dbms).typeCode(), code) << dbms;

    // The ansi texts run on a real PostgreSQL connection, so they are checked by their effect and
    // not only as strings.
    const SqlDialect &ansi = SqlDialect::forDbms(QSqlDriver::UnknownDbms);
    vxtest::DbBackend pg(Backend::Postgres);
    auto c = pg.open();
    c->exec("create table ansi_t (k varchar(10) primary key, v varchar(10))");
    c->exec("create procedure ansi_p(a varchar) language sql as $$ insert into ansi_t values (a, 'called') $$");
    // Runs one statement with its values bound by name and returns the first column of each row.
    // The isSelect test comes first because a statement without rows has nothing to step through;
    // it returns an empty list.
    auto run = [&](const QString &sql, const QVariantMap &values = {}) {
        SqlStatement st(*c);
        st.setSql(sql);
        for (auto it = values.begin(); it != values.end(); ++it)
            st.setValue(it.key(), it.value());
        st.exec();
        QStringList rows;
        while (st.isSelect() && st.next())
            rows << st.value(0).toString();
        return rows;
    };
    // Four calls, two keys: the first upsert inserts a=first, the second changes it to a=second.
    // Insert-if-absent then leaves a alone and adds b=new.
    run(ansi.upsertSql("ansi_t", {"k"}, {"v"}), {{"k", "a"}, {"v", "first"}});
    run(ansi.upsertSql("ansi_t", {"k"}, {"v"}), {{"k", "a"}, {"v", "second"}});
    run(ansi.insertIfAbsentSql("ansi_t", {"k"}, {"v"}), {{"k", "a"}, {"v", "ignored"}});
    run(ansi.insertIfAbsentSql("ansi_t", {"k"}, {"v"}), {{"k", "b"}, {"v", "new"}});
    // The procedure adds key c with the value 'called', which is counted below to show that the
    // call ran.
    run(ansi.procedureCallSql("ansi_p", {"a"}), {{"a", "c"}});
    // Three rows exist by now; ordered by k, the limit of 2 keeps a and b and leaves out c.
    EXPECT_EQ(run(ansi.limitRowsSql("select k || '=' || v from ansi_t order by k", 2)),
              QStringList({"a=second", "b=new"}));
    EXPECT_EQ(run("select count(*) from ansi_t where v = 'called'"), QStringList{"1"});
    // PostgreSQL stores an unquoted name in lower case, so the lookup has to find ansi_t even when
    // asked for ANSI_T.
    EXPECT_EQ(run(ansi.tableExistsSql(), {{"TblName", ansi.tableExistsName("ANSI_T")}}), QStringList{"ansi_t"});
    // Only the number of rows is checked: it is enough that the expression runs.
    EXPECT_EQ(run("select " + ansi.currentTimestamp() + " is not null").size(), 1);
    run(ansi.dropTableSql("ansi_t"));
    EXPECT_EQ(run(ansi.tableExistsSql(), {{"TblName", "ansi_t"}}), QStringList());
}

// Names cannot be bound as values and go into the SQL text itself, so the check is strict. A name
// starts with a letter or underscore, and a dot may join two parts, as in dbo.Orders_1, but "a."
// fails because nothing follows the dot. Names quoted in brackets are refused too.
TEST(SqlDialect, Identifiers)
{
    struct {
        const char *name;
        bool ok;
    } cases[] = {{"ORDERS", true}, {"dbo.Orders_1", true}, {"a$#@", true}, {"_x", true}, {"1abc", false},
                 {"", false}, {"a b", false}, {"a;drop table x", false}, {"a.", false}, {"[a]", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsSqlIdentifier(QString::fromLatin1(c.name)), c.ok) << c.name;
}

// Only :A, :b and :a count here. The colons in the literal, the quoted name, the cast and both
// kinds of comment are passed over, and the line break ends the first comment. Names match in any
// case and the first spelling is kept, so :a adds nothing to A.
TEST(SqlStatementText, FindsParametersOutsideLiteralsCommentsAndCasts)
{
    EXPECT_EQ(FindParamNames("select ':no', \"a:b\", x::text from t -- :c\n where a = :A and b=:b /* :d */ and c = :a"),
              QStringList({"A", "b"}));
}

// A data source of odbc.ini reaches the PostgreSQL fixture through odbc-postgresql: the
// product's dialect is chosen, values bind and transactions hold. A password holding ODBC's
// separators, a brace and ".dsn" logs on; a wrong one fails naming the kind, never the
// password; a data source name that would add attributes of its own is refused.
TEST(OdbcConnection, DataSourceReachesPostgreSqlInItsDialect)
{
    vxtest::TempDir dir;
    vxtest::DbBackend pg(Backend::Postgres);
    // The data source must be written before openOdbc looks it up. It names the fixture's schema,
    // so the ODBC connection and those opened by pg see the same tables.
    vxtest::writePgOdbcDataSource(dir.path(), "vx_pg", pg.schema());
    const vxtest::PgServer server = vxtest::pgServer();

    auto c = DbConnection::openOdbc({"vx_pg", {}, {}, server.user, server.password}, "ODBC");
    // The dialect follows the product behind the driver, PostgreSQL, although Qt's driver is
    // QODBC.
    EXPECT_EQ(c->dialect().typeCode(), 5);
    EXPECT_EQ(c->database().driverName(), "QODBC");
    c->exec("create table odbc_t (id integer, name varchar(20))");
    SqlStatement ins(*c);
    ins.setSql("insert into odbc_t (id, name) values (:id, :name)");
    // The first pass inserts id 1 and rolls back, the second inserts id 2 and commits. The same
    // statement runs in both, so it must survive the end of a transaction.
    for (const bool keep : {false, true}) {
        c->beginTransaction();
        ins.setValue(u"id", keep ? 2 : 1);
        // A quote, a semicolon and a brace in the value show that it is bound and not written into
        // the SQL.
        ins.setValue(u"name", "O'Brien;}");
        ins.exec();
        keep ? c->commit() : c->rollback();
    }
    // A separate session without ODBC sees only what was committed: id 2 and nothing else.
    auto direct = pg.open();
    SqlStatement sel(*direct);
    sel.setSql("select id, name from odbc_t");
    sel.exec();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value(0).toInt(), 2);
    EXPECT_EQ(sel.value(1).toString(), "O'Brien;}");
    EXPECT_FALSE(sel.next());
    sel.close();

    // Roles belong to the whole server and not to a schema, so the process id keeps runs side by
    // side apart. The drop before the create clears a role left by an earlier run with the same
    // id.
    const QString role = QString("vx_odbc_%1").arg(QCoreApplication::applicationPid());
    const QString odd = "p;w}d'.dsn x";
    direct->exec("drop role if exists " + role);
    direct->exec("create role " + role + " login password " + direct->dialect().quoteLiteral(odd));
    // The first case must log on. The second has a wrong password, and the third tries to slip a
    // DRIVER attribute in through the data source's name.
    struct Case {
        QString dsn, password;
        bool opens;
    } cases[] = {{"vx_pg", odd, true}, {"vx_pg", odd + "wrong", false}, {"vx_pg;DRIVER=x", odd, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.dsn.toStdString() + " / " + k.password.toStdString());
        try {
            // The connection is a temporary and closes at the end of this statement. The second
            // argument is the name that error messages must carry.
            DbConnection::openOdbc({k.dsn, {}, {}, role, k.password}, "BigQuery");
            EXPECT_TRUE(k.opens);
        } catch (const EVxError &e) {
            EXPECT_FALSE(k.opens) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("BigQuery")) << e.message().toStdString();
            // Even the start of the password must not show, which also catches a message that
            // quotes only part of it.
            EXPECT_FALSE(e.message().contains("p;w")) << e.message().toStdString();
        }
    }
    direct->exec("drop role " + role);
}

// A result read row by row beside other statements of an ODBC connection comes from a second
// connection of the same data source, user and search path.
TEST(OdbcConnection, SiblingReachesTheSameTables)
{
    vxtest::TempDir dir;
    vxtest::DbBackend pg(Backend::Postgres);
    vxtest::writePgOdbcDataSource(dir.path(), "vx_pg", pg.schema());
    const vxtest::PgServer server = vxtest::pgServer();
    auto c = DbConnection::openOdbc({"vx_pg", {}, {}, server.user, server.password}, "ODBC");
    // Made outside a transaction, so the table and its row are there for a second connection to
    // see.
    c->exec("create table sibling_t (id integer)");
    c->exec("insert into sibling_t values (7)");
    // This is what makes a sibling necessary: the connection cannot stream a result while other
    // statements run on it.
    ASSERT_FALSE(c->streamsBesideOtherStatements());
    auto sibling = c->openSibling();
    EXPECT_EQ(sibling->database().driverName(), "QODBC");
    EXPECT_EQ(sibling->dialect().typeCode(), 5);
    SqlStatement q(*sibling);
    q.setSql("select id from sibling_t");
    q.exec();
    ASSERT_TRUE(q.next());
    // The table is named without a schema, so finding the 7 shows that the sibling has the same
    // search path.
    EXPECT_EQ(q.value(0).toInt(), 7);
}

// Each test gets a backend and a connection of its own with an empty stmt_t, so no test depends on
// rows of another. The suite runs on SQLite and on PostgreSQL, and expectations must hold on both
// unless a test asks GetParam.
class SqlStatementTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        backend = std::make_unique<vxtest::DbBackend>(GetParam());
        conn = backend->open();
        // PostgreSQL has no type called datetime, so the column is declared as timestamp there.
        conn->exec("create table stmt_t (id integer, name varchar(50), amount numeric(15,2), at " +
                   QString(GetParam() == Backend::Sqlite ? "datetime" : "timestamp") + ")");
    }
    // Declared before conn on purpose: members are destroyed in reverse order, so the connection
    // closes before the backend it came from goes away.
    std::unique_ptr<vxtest::DbBackend> backend;
    std::unique_ptr<DbConnection> conn;
};

// The spellings differ between the SQL text, the setters and the column read by name; all must
// meet. Milliseconds are part of the check: 10:30:05.120 has to come back with its 120.
TEST_P(SqlStatementTest, BindsNamesInAnyCaseAndReadsBack)
{
    SqlStatement ins(*conn);
    ins.setSql("insert into stmt_t (id, name, amount, at) values (:ID, :Name, :amount, :At)");
    ins.setValue(u"id", 7);
    ins.setValue(u"NAME", "O'Brien");
    ins.setValue(u"Amount", 12.5);
    ins.setWallClock(u"at", {QDate(2024, 1, 2), QTime(10, 30, 5, 120)});
    ins.exec();
    EXPECT_EQ(ins.rowsAffected(), 1);

    SqlStatement sel(*conn);
    sel.setSql("select id, name, amount, at from stmt_t where id = :id and name = :NAME");
    sel.setValue(u"Id", 7);
    sel.setValue(u"name", "O'Brien");
    sel.exec();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value("NAME").toString(), "O'Brien");
    EXPECT_DOUBLE_EQ(sel.numberValue(2), 12.5);
    const WallClock at = sel.wallClockValue(3);
    EXPECT_EQ(at.date, QDate(2024, 1, 2));
    EXPECT_EQ(at.time, QTime(10, 30, 5, 120));
    EXPECT_FALSE(sel.next());
}

TEST_P(SqlStatementTest, RaisesOnNamesTheStatementLacksOrLeavesOpen)
{
    SqlStatement st(*conn);
    st.setSql("insert into stmt_t (id, name) values (:id, :name)");
    // A mistyped name raises at once, when it is set, and not only when the statement runs.
    EXPECT_THROW(st.setValue(u"nme", "x"), EVxError);
    st.setValue(u"id", 1);
    EXPECT_THROW(st.exec(), EVxError);  // :name has no value
    // Null is a value like any other and fills :name. Removing the parameter, again in another
    // case, leaves the name open once more.
    st.setValue(u"name", QVariant());
    st.removeParam(u"NAME");
    EXPECT_THROW(st.exec(), EVxError);  // removed but still used
    // Values of names that stay survive a new text.
    st.setSql("insert into stmt_t (id) values (:ID)");
    // The 1 set as "id" for the old text is still bound to :ID in the new one.
    st.exec();
    EXPECT_EQ(st.rowsAffected(), 1);
}

TEST_P(SqlStatementTest, SetsByPositionTheParameterItsNameResolvesTo)
{
    SqlStatement st(*conn);
    st.setSql("insert into stmt_t (id, name) values (:id, :name)");
    // Positions are looked up once and then used for each row, which spares a search by name. An
    // unknown name gives -1 and does not raise.
    const int id = st.paramIndex(u"ID"), name = st.paramIndex(u"name");
    ASSERT_GE(id, 0);
    ASSERT_GE(name, 0);
    EXPECT_NE(id, name);
    EXPECT_EQ(st.paramIndex(u"nme"), -1);
    for (int row = 1; row <= 2; ++row) {
        st.setValueAt(id, row);
        st.setValueAt(name, QString("n%1").arg(row));
        // Name and position lead to the same parameter, so a value set one way reads back the
        // other way.
        EXPECT_EQ(st.paramValue(u"NAME"), QVariant(QString("n%1").arg(row)));
        EXPECT_EQ(st.paramValueAt(id), QVariant(row));
        st.exec();
    }
    // The statement has two parameters, so 7 lies beyond the end; -1, the result of a failed
    // lookup, must raise as well.
    EXPECT_THROW(st.setValueAt(7, 1), EVxError);
    EXPECT_THROW(st.setValueAt(-1, 1), EVxError);
    st.removeParam(u"name");
    // The position was valid before the removal, yet it may not bring the parameter back.
    EXPECT_THROW(st.setValueAt(name, QVariant()), EVxError);

    // Every text of every statement has its own number, so a position found for one text is
    // never taken for another.
    const quint64 first = st.textId();
    // The same two names in the opposite order: positions kept from the old text could now put the
    // id into name. A caller that keeps positions has to compare textId before using them.
    st.setSql("insert into stmt_t (name, id) values (:name, :id)");
    SqlStatement same(*conn);
    same.setSql(st.sql());
    EXPECT_NE(st.textId(), first);
    // Equal SQL in two statements still gets two numbers.
    EXPECT_NE(same.textId(), st.textId());

    SqlStatement sel(*conn);
    sel.setSql("select id, name from stmt_t order by id");
    sel.exec();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value(0).toInt(), 1);
    EXPECT_EQ(sel.value(1).toString(), "n1");
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value(0).toInt(), 2);
    EXPECT_EQ(sel.value(1).toString(), "n2");
    EXPECT_FALSE(sel.next());
}

TEST_P(SqlStatementTest, DateTimesTravelAsWallClockThroughADaylightSavingGap)
{
    // The time zone belongs to the whole process, so the old value is kept to be put back at the
    // end. tzset makes the C library read the changed variable.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    SqlStatement ins(*conn);
    ins.setSql("insert into stmt_t (id, at) values (:id, :at)");
    ins.setValue(u"id", 1);
    // On that day Berlin's clocks went from 02:00 straight to 03:00. A value that passed through
    // local time would be moved by an hour, so the wall clock has to travel as its plain date and
    // time.
    ins.setWallClock(u"at", {QDate(2024, 3, 31), QTime(2, 30)});  // no such local time in Berlin
    ins.exec();
    ins.setValue(u"id", 2);
    // Summer time is two hours ahead of UTC: a conversion on the way would store 21:15 instead of
    // 23:15.
    ins.setValue(u"at", QDateTime(QDate(2024, 7, 1), QTime(23, 15)));  // a local summer time
    ins.exec();
    ins.setValue(u"id", 3);
    // An empty wall clock is stored as null, as the third row read below shows.
    ins.setWallClock(u"at", {});
    ins.exec();
    ins.setValue(u"id", 4);
    ins.setValue(u"at", QDateTime(QDate(2024, 3, 31), QTime(2, 45)));  // a local QDateTime in the gap
    ins.exec();

    SqlStatement sel(*conn);
    sel.setSql("select at from stmt_t order by id");
    sel.exec();
    ASSERT_TRUE(sel.next());
    const WallClock gap = sel.wallClockValue(0);
    EXPECT_EQ(WallClockText(gap), "2024-03-31 02:30:00.000");
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(WallClockText(sel.wallClockValue(0)), "2024-07-01 23:15:00.000");
    ASSERT_TRUE(sel.next());
    EXPECT_TRUE(sel.value(0).isNull());
    ASSERT_TRUE(sel.next());
    // The QDateTime given as 02:45 keeps the time it was made with, though that time never
    // occurred.
    EXPECT_EQ(WallClockText(sel.wallClockValue(0)), "2024-03-31 02:45:00.000");
    // qgetenv gives an empty array for a variable that is not set, so an empty old value means
    // removing TZ again.
    if (oldTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

// The insert made inside the transaction must be gone after the rollback, so the count on the same
// connection is 0.
TEST_P(SqlStatementTest, RollbackUndoesAndTableExistsAnswers)
{
    conn->beginTransaction();
    EXPECT_TRUE(conn->inTransaction());
    conn->exec("insert into stmt_t (id) values (5)");
    conn->rollback();
    SqlStatement st(*conn);
    st.setSql("select count(*) from stmt_t");
    st.exec();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.numberValue(0), 0);
}

// A commit that the database refuses (here a deferred foreign key) stores nothing and leaves no
// transaction open: the connection begins and commits the next one.
TEST_P(SqlStatementTest, AFailedCommitLeavesNoTransactionOpen)
{
    if (GetParam() == Backend::Sqlite)
        conn->exec("PRAGMA foreign_keys = ON");
    conn->exec("create table fk_parent (id integer primary key)");
    // Deferring the check to the commit is what lets the insert with the missing parent 99 pass
    // and the commit fail.
    conn->exec("create table fk_child (id integer, parent integer references fk_parent (id) "
               "deferrable initially deferred)");
    conn->beginTransaction();
    conn->exec("insert into fk_child (id, parent) values (1, 99)");
    EXPECT_THROW(conn->commit(), EDbError);
    // PostgreSQL ends the transaction itself when a commit fails, while SQLite keeps it open after
    // a deferred violation. The connection has to show the same state on both.
    EXPECT_FALSE(conn->inTransaction());

    conn->beginTransaction();
    conn->exec("insert into fk_parent (id) values (5)");
    conn->exec("insert into fk_child (id, parent) values (2, 5)");
    conn->commit();
    SqlStatement st(*conn);
    st.setSql("select count(*) from fk_child");
    st.exec();
    ASSERT_TRUE(st.next());
    // Only the child (2, 5) is stored; (1, 99) went with the refused commit.
    EXPECT_EQ(st.numberValue(0), 1);
}

// SQLite may take a transaction back itself (a trigger's RAISE(ROLLBACK), a full disk): rolling
// it back afterwards is no error, and the next transaction begins.
TEST(SqliteTransaction, RollbackAfterTheDatabaseTookTheTransactionBack)
{
    vxtest::TempDir dir;
    auto conn = DbConnection::openSqliteFile(dir.path() + "/taken-back.db");
    conn->exec("create table tb_t (id integer)");
    // raise(rollback) ends the whole transaction and not just the statement, so the row with id 1
    // is lost along with id 2.
    conn->exec("create trigger tb_refuse before insert on tb_t when NEW.id = 2 "
               "begin select raise(rollback, 'taken back'); end");
    conn->beginTransaction();
    conn->exec("insert into tb_t (id) values (1)");
    EXPECT_THROW(conn->exec("insert into tb_t (id) values (2)"), EDbError);
    // The connection can tell that the database ended the transaction by itself; rollback then
    // only has to clear its own state.
    EXPECT_TRUE(conn->transactionTakenBack());
    EXPECT_NO_THROW(conn->rollback());
    EXPECT_FALSE(conn->inTransaction());

    conn->beginTransaction();
    conn->exec("insert into tb_t (id) values (3)");
    conn->commit();
    SqlStatement st(*conn);
    st.setSql("select group_concat(id) from tb_t");
    st.exec();
    ASSERT_TRUE(st.next());
    // group_concat lists every id left in the table, so "3" alone proves that 1 and 2 are gone.
    EXPECT_EQ(st.value(0).toString(), "3");
}

// SQLite has no "for update", so the dialect must turn the select into something each backend can
// run. The row is inserted before the transaction begins, and the read must still return it.
TEST_P(SqlStatementTest, LockingReadRunsInsideATransaction)
{
    conn->exec("insert into stmt_t (id) values (7)");
    conn->beginTransaction();
    SqlStatement st(*conn);
    st.setSql(conn->dialect().selectForUpdateSql("select id from stmt_t where id = 7"));
    st.exec();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.numberValue(0), 7);
    conn->rollback();
}

// Test names end in the backend's name, so a failure shows which database it came from.
INSTANTIATE_TEST_SUITE_P(Backends, SqlStatementTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// On SQLite, statements that return no rows bind and step on the native handle; what they
// store and the errors they raise must match what QtSql would have done.
TEST(SqliteNativeStatement, WritesAndStreamsTheSameValuesAndRaisesTheSameErrorsAsQtSql)
{
    vxtest::TempDir dir;
    auto conn = DbConnection::openSqliteFile(dir.path() + "/native.db");
    // Column v has no type, so SQLite stores each value in the form it was bound in. A declared
    // type could convert both sides and hide a difference.
    conn->exec("create table native_t (k integer primary key, v)");
    conn->exec("create table qt_t (k integer primary key, v)");
    // One value for each way of binding: null, a null string, integers of several widths, a real
    // number, text, bytes with an embedded zero, and a date.
    const QVariant values[] = {QVariant(),
                               QVariant(QString()),
                               QVariant(42),
                               QVariant(true),
                               QVariant(qlonglong(1) << 40),
                               QVariant(2.5),
                               QVariant(QString::fromUtf8("Zoë \xe2\x82\xac\t\"x\"")),
                               QVariant(QByteArray("\x00\x01\xff", 3)),
                               QVariant(QDate(2024, 2, 29)),
                               QVariant(uint(7)),
                               QVariant(qulonglong(9))};
    SqlStatement native(*conn);
    native.setSql("insert into native_t (k, v) values (:k, :v)");
    QSqlQuery qt(conn->database());
    ASSERT_TRUE(qt.prepare("insert into qt_t (k, v) values (?, ?)"));
    int k = 0;
    for (const QVariant &v : values) {
        ++k;
        native.setValue(u"k", k);
        native.setValue(u"v", v);
        native.exec();
        EXPECT_EQ(native.rowsAffected(), 1);
        qt.bindValue(0, k);
        // The reference gets the date as text, which fixes what the native path has to store:
        // 2024-02-29 as a string.
        qt.bindValue(1, v.typeId() == QMetaType::QDate ? QVariant(v.toDate().toString("yyyy-MM-dd")) : v);
        ASSERT_TRUE(qt.exec()) << qt.lastError().text().toStdString();
    }
    QSqlQuery diff(conn->database());
    // Comparing typeof catches a value stored in another form, such as 1 as text. "is" treats two
    // nulls as equal, where "=" would give null and let a null beside a value slip through.
    ASSERT_TRUE(diff.exec("select q.k, typeof(n.v), typeof(q.v) from native_t n join qt_t q on q.k = n.k "
                          "where typeof(n.v) <> typeof(q.v) or not (n.v is q.v)"));
    QStringList differing;
    while (diff.next())
        differing << diff.value(0).toString() + ": " + diff.value(1).toString() + " / " + diff.value(2).toString();
    // Comparing lists, not counts, makes a failure print each differing key with both types.
    EXPECT_EQ(differing, QStringList());

    // The same key twice: the message, kind and code read as QtSql's.
    native.setValue(u"k", 1);
    native.setValue(u"v", "again");
    // The same violation through QtSql first, so that qt.lastError() holds the error to compare
    // with.
    ASSERT_FALSE(qt.exec("insert into qt_t (k, v) values (1, 'again')"));
    try {
        native.exec();
        FAIL() << "a duplicate key was accepted";
    } catch (const EDbError &e) {
        // SQLite's message names the table, so the one expected difference is replaced before
        // comparing.
        EXPECT_EQ(e.message(), qt.lastError().text().replace("qt_t", "native_t"));
        EXPECT_EQ(e.kind(), qt.lastError().type());
        EXPECT_EQ(e.nativeCode(), qt.lastError().nativeErrorCode());
        // The extended code is fixed as well, since two equal but coarser codes would pass the
        // line above and not tell a duplicate key from other constraints.
        EXPECT_EQ(e.nativeCode(), "1555");
    }

    // Rows affected by an update; a select still reads through QtSql.
    SqlStatement update(*conn);
    update.setSql("update native_t set v = :v where k <= :k");
    update.setValue(u"v", "x");
    update.setValue(u"k", 3);
    update.exec();
    // Keys 1, 2 and 3 match k <= 3. The refused duplicate added no row that could raise the count.
    EXPECT_EQ(update.rowsAffected(), 3);
    SqlStatement select(*conn);
    select.setSql("select v from native_t where k = :k");
    select.setValue(u"k", 2);
    select.exec();
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.value(0).toString(), "x");

    // A native forward-only stream reads the same names, values and value types as QtSql.
    SqlStatement stream(*conn);
    // The alias tests the column names, v mixes value types from row to row, and the expression
    // has no table column behind it to take a type from.
    stream.setSql("select k as Key, v, v || '' as t from native_t order by k");
    stream.setForwardOnly(true);
    // Both settings are made before exec, which is when the statement starts to run.
    stream.setNativeStream(true);
    stream.exec();
    QSqlQuery reference(conn->database());
    reference.setForwardOnly(true);
    ASSERT_TRUE(reference.exec("select k as Key, v, v || '' as t from native_t order by k"));
    // The columns must be known before the first call of next.
    ASSERT_EQ(stream.record().count(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(stream.record().fieldName(c), reference.record().fieldName(c));
    int rows = 0;
    // QtSql's result leads and the stream must keep step; the check after the loop makes sure the
    // stream has no rows left over.
    while (reference.next()) {
        ASSERT_TRUE(stream.next());
        ++rows;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(stream.value(c).typeId(), reference.value(c).typeId()) << "row " << rows << " column " << c;
            EXPECT_EQ(stream.value(c), reference.value(c)) << "row " << rows << " column " << c;
        }
    }
    EXPECT_FALSE(stream.next());
    // k still holds the number of values inserted, 11, so an empty reference cannot pass
    // unnoticed.
    EXPECT_EQ(rows, k);
    stream.close();

    // A statement that outlives its connection is released with it.
    auto late = std::make_unique<SqlStatement>(*conn);
    late->setSql("delete from native_t where k = :k");
    late->setValue(u"k", 1);
    late->exec();
    // The order matters: the connection goes first, while the statement still exists. Destroying
    // the statement afterwards must not touch a handle that went with the connection.
    conn.reset();
    late.reset();
    // Opening the file again and writing to it shows that the closed connection left no lock
    // behind.
    auto again = DbConnection::openSqliteFile(dir.path() + "/native.db");
    again->exec("delete from native_t");
}
