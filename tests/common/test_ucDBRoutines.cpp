// Statement helpers over typed text values, on SQLite and PostgreSQL.
#include "DbTestBackends.h"
#include "common/ucDBRoutines.h"
#include "common/ucFieldTypes.h"
#include "platform/vxError.h"

#include <gtest/gtest.h>

using namespace vx;
using vxtest::Backend;

// Each test opens its own connection and creates dbr_t on it. The column at takes the type name
// that fits the backend, datetime for SQLite and timestamp for PostgreSQL.
class DBRoutinesTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        backend = std::make_unique<vxtest::DbBackend>(GetParam());
        conn = backend->open();
        conn->exec("create table dbr_t (id integer, name varchar(50), amount numeric(15,4), at " +
                   QString(GetParam() == Backend::Sqlite ? "datetime" : "timestamp") + ")");
    }
    int dbType() const { return backend->dbType(); }
    std::unique_ptr<vxtest::DbBackend> backend;
    // Members are destroyed in reverse order, so the connection goes before the backend that
    // opened it. Swapping the two would turn that round.
    std::unique_ptr<DbConnection> conn;
};

// One statement runs twice: first with text turned into the type named beside it, then with empty
// text, which becomes NULL for the date and the amount. The three calls after that raise for
// trailing characters and for a parameter the statement lacks.
TEST_P(DBRoutinesTest, TypedValuesFromTextAndNullForEmpty)
{
    SqlStatement q(*conn);
    q.setSql("insert into dbr_t (id, name, amount, at) values (:ID, :NAME, :AMOUNT, :AT)");
    SetQueryParamValue(q, "ID", "INTEGER", "42", "PostgreSQL", "dd/mm/yyyy", "hh:nn:ss");
    // Parameter names are looked up without regard to case: id finds :ID.
    EXPECT_EQ(q.paramDataType(u"id"), ftInteger);
    SetQueryParamValue(q, "NAME", "STRING", "O'Brien", "", "dd/mm/yyyy", "hh:nn:ss");
    SetQueryParamValue(q, "AMOUNT", "FLOAT", "12.25", "", "dd/mm/yyyy", "hh:nn:ss");
    SetQueryParamValue(q, "AT", "DATE_TIME", "02/01/2024 10:30:15", "", "dd/mm/yyyy", "hh:nn:ss");
    q.exec();
    SetQueryParamValue(q, "ID", "INTEGER", "43", "", "", "");
    SetQueryParamValue(q, "AT", "DATE", "", "", "dd/mm/yyyy", "hh:nn:ss");  // NULL, never 1899-12-30
    SetQueryParamValueFmt(q, "AMOUNT", "CURRENCY", "", "", "", "");
    q.exec();
    EXPECT_THROW(SetQueryParamValue(q, "ID", "INTEGER", "4x", "", "", ""), EConvertError);
    EXPECT_THROW(SetQueryParamValue(q, "AT", "DATE", "31/02/2024x", "", "dd/mm/yyyy", ""), EConvertError);
    EXPECT_THROW(SetQueryParamValue(q, "MISSING", "INTEGER", "1", "", "", ""), EVxError);

    SqlStatement sel(*conn);
    sel.setSql("select id, name, amount, at from dbr_t order by id");
    sel.exec();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value(1).toString(), "O'Brien");
    EXPECT_DOUBLE_EQ(sel.numberValue(2), 12.25);
    EXPECT_EQ(WallClockText(sel.wallClockValue(3)), "2024-01-02 10:30:15.000");
    ASSERT_TRUE(sel.next());
    EXPECT_TRUE(sel.value(2).isNull());
    EXPECT_TRUE(sel.value(3).isNull());
}

// With kind DB2 the value replaces its placeholder in the SQL text, so the test compares q.sql()
// and runs nothing. Names match in any case but only as a whole: id replaces :ID and leaves :IDX
// alone.
TEST_P(DBRoutinesTest, Db2ValuesAreWrittenIntoTheTextWithQuotesDoubled)
{
    SqlStatement q(*conn);
    q.setSql("select * from dbr_t where id = :ID and name = :Name and id <> :IDX");
    SetQueryParamValue(q, "id", "INTEGER", "42", "DB2", "", "");
    EXPECT_EQ(q.sql(), "select * from dbr_t where id = '42' and name = :Name and id <> :IDX");
    SetQueryParamValue(q, "NAME", "STRING", "O'Brien", "DB2", "", "");
    EXPECT_EQ(q.sql(), "select * from dbr_t where id = '42' and name = 'O''Brien' and id <> :IDX");
    // SetQueryParamValueFmt writes the number bare, 42, where SetQueryParamValue wrote '42'.
    SetQueryParamValueFmt(q, "IDX", "INTEGER", "42", "DB2", "", "");
    EXPECT_EQ(q.sql(), "select * from dbr_t where id = '42' and name = 'O''Brien' and id <> 42");
    q.setSql("select :N from dbr_t");
    // The number goes in without quotes, so text that is not a number must raise instead of
    // becoming part of the statement.
    EXPECT_THROW(SetQueryParamValueFmt(q, "N", "FLOAT", "1; drop table dbr_t", "DB2", "", ""), EConvertError);
    // The value is read day first, 5 June; the pattern yyyy-mm-dd shapes the literal that is
    // written.
    SetQueryParamValue(q, "N", "DATE", "05/06/2024", "DB2", "yyyy-mm-dd", "");
    EXPECT_EQ(q.sql(), "select '2024-06-05' from dbr_t");
}

// An @ name is filled in one of two ways. A plain number or identifier is written into the text,
// as it must be for a table name, which SQL cannot bind. Other text is bound under the name
// :vx_at_NAME.
TEST_P(DBRoutinesTest, AtNamesTakeNumbersAndIdentifiersAndBindTheRest)
{
    conn->exec("insert into dbr_t (id, name) values (1, 'a')");
    conn->exec("insert into dbr_t (id, name) values (2, 'b')");
    SqlStatement q(*conn);
    q.setSql("select count(*) from @TBL where id >= @MIN and name <> @NAME");
    SetQueryParamValue(q, "@tbl", "STRING", "dbr_t", "", "", "");
    // The shape of the value decides here, not the type: XYZ names no type used elsewhere, yet 2
    // is written as a number.
    SetQueryParamValue(q, "@MIN", "XYZ", "2", "", "", "");
    // Bound, the quotes are plain characters to compare with. Row 2 alone then meets both
    // conditions, which gives the count of 1.
    SetQueryParamValue(q, "@NAME", "STRING", "x' or '1'='1", "", "", "");
    EXPECT_EQ(q.sql(), "select count(*) from dbr_t where id >= 2 and name <> :vx_at_NAME");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.numberValue(0), 1);
}

TEST_P(DBRoutinesTest, PlaceholdersBecomeQuotedLiterals)
{
    SqlStatement q(*conn);
    q.setSql("select @_description as d, @_SYSDATETIME as t");
    // The text goes in as a quoted literal with inner quotes doubled, so it's becomes 'it''s' and
    // reads back as it's. The case of the placeholder does not matter.
    ReplaceQueryParamText(q, "@_SYSDATETIME", "2024-01-02 03:04:05");
    ReplaceQueryParamText(q, "@_DESCRIPTION", "it's");
    EXPECT_EQ(q.sql(), "select 'it''s' as d, '2024-01-02 03:04:05' as t");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "it's");
}

TEST_P(DBRoutinesTest, UnlistedParametersGoAndTheIncrementalOneStays)
{
    SqlStatement q(*conn);
    q.setSql("select * from dbr_t where id = :JOBID or id = :_INC_FLD_VAL or id = :OTHER");
    RemoveUnlistedParams(q, {"jobid"});
    EXPECT_EQ(q.paramNames(), QStringList({"JOBID", "_INC_FLD_VAL"}));
    // An empty list removes _INC_FLD_VAL as well, although a list that merely fails to name it
    // lets it stay.
    RemoveUnlistedParams(q, {});
    EXPECT_TRUE(q.paramNames().isEmpty());
}

TEST_P(DBRoutinesTest, TableExistsInAnyCaseAndKeepsAnOpenTransactionUsable)
{
    SqlStatement q(*conn);
    // PostgreSQL folds an unquoted name to lower case, so the table is stored as dbr_t and must
    // still be found as DBR_T.
    EXPECT_TRUE(TableExists(q, "DBR_T", dbType()));
    EXPECT_TRUE(TableExists(q, "dbr_t", dbType()));
    EXPECT_FALSE(TableExists(q, "dbr_none", dbType()));
    // With type code 9 the answer is false even though the table exists.
    EXPECT_FALSE(TableExists(q, "dbr_t", 9));
    // PostgreSQL refuses further statements in a transaction once one has failed. Looking for a
    // missing table must therefore not provoke a database error, or the insert below would fail.
    conn->beginTransaction();
    EXPECT_FALSE(TableExists(q, "dbr_none", dbType()));
    conn->exec("insert into dbr_t (id) values (9)");
    conn->commit();
}

TEST_P(DBRoutinesTest, StoredProcedureParametersByTypeName)
{
    SqlStatement p(*conn);
    // Names, types and values are parallel lists, and unequal counts are refused.
    EXPECT_THROW(ExecStoredProcWithParams(p, "dbr_p", {"A", "B", "C"}, {"INTEGER", "STRING"}, {"1", "x", "y"}),
                 EVxError);
    try {
        ExecStoredProcWithParams(p, "dbr_p", {"A", "B"}, {"INTEGER", "STRING"}, {"1"});
        FAIL();
    } catch (const EVxError &e) {
        EXPECT_EQ(e.message(), "Invalid stored procedure parameters Value count ");
    }
    if (GetParam() != Backend::Postgres)
        return;
    conn->exec("create procedure dbr_p(a integer, b varchar) language sql as $$ insert into dbr_t (id, name) values (a, b) $$");
    // The entry of unknown type creates no parameter; the procedure runs without it.
    ExecStoredProcWithParams(p, "dbr_p", {"A", "B", "C"}, {"INTEGER", "STRING", "BLOB"}, {"7", "it's", "zz"});
    SqlStatement sel(*conn);
    sel.setSql("select name from dbr_t where id = 7");
    sel.exec();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value(0).toString(), "it's");
}

// Empty date, time and date-time values are Null on every path (bound, written into a DB2
// statement, stored-procedure parameters); a non-empty value no pattern reads is an error,
// never 30 December 1899.
TEST_P(DBRoutinesTest, EmptyDatesAreNullAndUnreadableDatesRaiseOnEveryPath)
{
    using Setter = void (*)(SqlStatement &, const QString &, const QString &, const QString &, const QString &,
                            const QString &, const QString &);
    const struct {
        const char *what;
        Setter set;
    } setters[] = {{"SetQueryParamValue", SetQueryParamValue}, {"SetQueryParamValueFmt", SetQueryParamValueFmt}};
    // Blanks alone do not count as empty: three spaces raise, just as 0 and 00/00/0000 do.
    const QString unreadable[] = {"-", "0", "00/00/0000", "   "};
    // Two setters, three types and two kinds make 12 rows in one table; a new id for each lets the
    // select find its own row.
    int id = 0;
    for (const auto &s : setters)
        for (const char *type : {"DATE", "TIME", "DATE_TIME"})
            for (const char *kind : {"", "DB2"}) {
                SCOPED_TRACE(std::string(s.what) + " " + type + " " + kind);
                SqlStatement q(*conn);
                q.setSql("insert into dbr_t (id, at) values (:ID, :AT)");
                // A refused value must leave :AT in place, because the empty value is then set on
                // this same statement, even where DB2 writes into the text.
                for (const QString &v : unreadable)
                    EXPECT_THROW(s.set(q, "AT", type, v, kind, "dd/mm/yyyy", "hh:nn:ss"), EConvertError)
                        << v.toStdString();
                s.set(q, "AT", type, "", kind, "dd/mm/yyyy", "hh:nn:ss");
                q.setValue(u"ID", ++id);
                q.exec();
                SqlStatement sel(*conn);
                sel.setSql("select at from dbr_t where id = " + QString::number(id));
                sel.exec();
                ASSERT_TRUE(sel.next());
                EXPECT_TRUE(sel.value(0).isNull());
            }
    SqlStatement q(*conn);
    q.setSql("select :T from dbr_t");
    // Midnight has zero hours, minutes and seconds, and must not be taken for an empty value.
    SetQueryParamValue(q, "T", "TIME", "00:00:00", "DB2", "", "hh:nn:ss");
    EXPECT_EQ(q.sql(), "select '00:00:00' from dbr_t") << "midnight is a time";

    if (GetParam() != Backend::Postgres)
        return;  // SQLite has no stored procedures
    conn->exec("create procedure dbr_pd(a integer, d timestamp) language sql as $$ insert into dbr_t (id, at) "
               "values (a, d) $$");
    SqlStatement p(*conn);
    // These calls must raise before a row is written; otherwise the count of 3 at the end would be
    // higher.
    for (const QString &v : unreadable)
        EXPECT_THROW(ExecStoredProcWithParams(p, "dbr_pd", {"A", "D"}, {"INTEGER", "DATE"}, {"90", v}), EConvertError)
            << v.toStdString();
    for (const char *type : {"DATE", "TIME", "DATE_TIME"})
        ExecStoredProcWithParams(p, "dbr_pd", {"A", "D"}, {"INTEGER", type}, {"90", ""});
    // count(*) counts the three rows, one for each type; count(at) skips NULL and so must be 0.
    SqlStatement sel(*conn);
    sel.setSql("select count(*), count(at) from dbr_t where id = 90");
    sel.exec();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value(0).toInt(), 3);
    EXPECT_EQ(sel.value(1).toInt(), 0);
}

// Dates, times and date-times (midnight and 30 December 1899 among them) reach date, time and
// timestamp columns as the wall clock the text names, through both setters and the procedure.
TEST_P(DBRoutinesTest, DatesBindAsTheWallClockTheyNameThroughEverySetter)
{
    conn->exec("create table dbr_dt (id integer, d date, t time, ts timestamp)");
    const struct {
        const char *d, *t, *ts;
        // A date reads back at midnight, and a time alone on the day 1899-12-30. In the second
        // case all three values fall on that day at midnight, and must still arrive as real
        // values, not NULL.
        const char *wantD, *wantT, *wantTs;
    } cases[] = {
        {"05/06/2024", "10:30:15", "05/06/2024 10:30:15", "2024-06-05 00:00:00.000", "1899-12-30 10:30:15.000",
         "2024-06-05 10:30:15.000"},
        {"30/12/1899", "00:00:00", "30/12/1899 00:00:00", "1899-12-30 00:00:00.000", "1899-12-30 00:00:00.000",
         "1899-12-30 00:00:00.000"},
        {"29/02/2024", "23:59:59", "01/01/2000 00:00:00", "2024-02-29 00:00:00.000", "1899-12-30 23:59:59.000",
         "2000-01-01 00:00:00.000"},
    };
    using Setter = void (*)(SqlStatement &, const QString &, const QString &, const QString &, const QString &,
                            const QString &, const QString &);
    // A null setter stands for the procedure path, which takes its values as lists and so has
    // another signature.
    const struct {
        const char *what;
        Setter set;
    } setters[] = {{"SetQueryParamValue", SetQueryParamValue}, {"SetQueryParamValueFmt", SetQueryParamValueFmt},
                   {"ExecStoredProcWithParams", nullptr}};
    if (GetParam() == Backend::Postgres)
        conn->exec("create procedure dbr_pdt(a integer, d date, t time, ts timestamp) language sql as $$ "
                   "insert into dbr_dt (id, d, t, ts) values (a, d, t, ts) $$");
    int id = 0;
    for (const auto &s : setters) {
        if (!s.set && GetParam() != Backend::Postgres)
            continue;  // SQLite has no stored procedures
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(s.what) + " " + c.ts);
            ++id;
            if (s.set) {
                SqlStatement q(*conn);
                q.setSql("insert into dbr_dt (id, d, t, ts) values (:ID, :D, :T, :TS)");
                q.setValue(u"ID", id);
                s.set(q, "D", "DATE", c.d, "", "dd/mm/yyyy", "hh:nn:ss");
                s.set(q, "T", "TIME", c.t, "", "dd/mm/yyyy", "hh:nn:ss");
                s.set(q, "TS", "DATE_TIME", c.ts, "", "dd/mm/yyyy", "hh:nn:ss");
                q.exec();
            } else {
                SqlStatement p(*conn);
                // No patterns are passed here: the helper reads the same day-first text by itself.
                ExecStoredProcWithParams(p, "dbr_pdt", {"A", "D", "T", "TS"}, {"INTEGER", "DATE", "TIME", "DATE_TIME"},
                                         {QString::number(id), c.d, c.t, c.ts});
            }
            SqlStatement sel(*conn);
            sel.setSql("select d, t, ts from dbr_dt where id = " + QString::number(id));
            sel.exec();
            ASSERT_TRUE(sel.next());
            EXPECT_EQ(WallClockText(sel.wallClockValue(0)), c.wantD);
            EXPECT_EQ(WallClockText(sel.wallClockValue(1)), c.wantT);
            EXPECT_EQ(WallClockText(sel.wallClockValue(2)), c.wantTs);
        }
    }
}

// Without this line the TEST_P bodies would not run; it gives each of them one instance per
// backend.
INSTANTIATE_TEST_SUITE_P(Backends, DBRoutinesTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

TEST(DBRoutines, TypesAndOptionNames)
{
    // The size text goes into NVARCHAR but not into Numeric, where "9" still gives 15. The leading
    // blanks, one and two, are part of the result.
    EXPECT_EQ(GetColumnDDLType(24, 2, "50"), " NVARCHAR(50)");
    EXPECT_EQ(GetColumnDDLType(2, 0, "9"), "  Numeric(15)");
    // Names match in any case, and text that names no option falls back to a default: empty gives
    // ctKeyset, and Chaos below gives ilReadCommitted.
    EXPECT_EQ(StrToCursorType("keyset"), ctKeyset);
    EXPECT_EQ(StrToCursorType(""), ctKeyset);
    EXPECT_EQ(StrToCursorType("openforwardonly"), ctOpenForwardOnly);
    EXPECT_EQ(StrToIsolationLevel("SERIALIZABLE"), ilSerializable);
    EXPECT_EQ(StrToIsolationLevel("Chaos"), ilReadCommitted);
    EXPECT_EQ(StrToCursorLocation("server"), clUseServer);
    EXPECT_EQ(StrToLockType("readonly"), ltReadOnly);
    EXPECT_EQ(StrToMarshalOptions("MarshalModifiedOnly"), moMarshalModifiedOnly);
    // AsyncFetchNonBlocking brings eoAsyncFetch with it. Names parted by a blank add up, while the
    // pair joined by a comma yields eoAsyncFetch alone. Empty text gives 0.
    struct {
        const char *text;
        TExecuteOptions want;
    } exec[] = {{"AsyncFetchNonBlocking", eoAsyncFetch | eoAsyncFetchNonBlocking},
                {"AsyncExecute,AsyncFetch", eoAsyncFetch},
                {"asyncexecute", eoAsyncExecute},
                {"AsyncExecute AsyncFetchNonBlocking", eoAsyncExecute | eoAsyncFetch | eoAsyncFetchNonBlocking},
                {"", 0}};
    for (const auto &c : exec)
        EXPECT_EQ(StrToExecuteOptions(c.text), c.want) << c.text;
}
