// The source query's settings on real databases: the row limit on SQLite and PostgreSQL,
// decimals read as double and the query time-out on PostgreSQL.
#include "DataModuleTestSetup.h"
#include "client/templates/ucSourceQuerySettings.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using vxtest::Backend;

namespace {

class SourceQueryTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // The database object has to exist before open() can be called on it. GetParam() picks the
        // backend, so each test runs once on SQLite and once on PostgreSQL.
        database = std::make_unique<dmtest::TestDatabase>(GetParam(), "src", dir.path());
        db = database->open();
        db->exec("create table ORDERS (ID integer, AMOUNT numeric(12,2))");
        // Row i holds i and i.25, so the amounts run from 1.25 to 5.25 and a test can work out the
        // expected amount from the row's position.
        for (int i = 1; i <= 5; ++i)
            db->exec(QString("insert into ORDERS values (%1, %1.25)").arg(i));
    }
    void TearDown() override
    {
        // The connection is released before the database it was opened from. The members are
        // declared as dir, database, db, so their own destruction follows the same order.
        db.reset();
        database.reset();
    }
    vxtest::TempDir dir;
    std::unique_ptr<dmtest::TestDatabase> database;
    std::unique_ptr<DbConnection> db;
};

TEST_P(SourceQueryTest, RowLimitDecimalsAndTimeOut)
{
    const QString sql = "select ID, AMOUNT from ORDERS order by ID";
    struct Case {
        qint64 maxRec;
        int rows;
    };
    // 0 stands for no limit and gives all 5 rows, 2 cuts the result short, and 9 lies above the
    // row count and must change nothing.
    for (const Case &c : {Case{0, 5}, Case{2, 2}, Case{9, 5}}) {
        TSourceQuerySettings settings;
        settings.iClientMaxRec = c.maxRec;
        settings.iQryTmOt = 3;
        SqlStatement q(*db);
        q.setSql(TSourceQuery::QueryText(db->dialect(), sql, settings));
        TSourceQuery::SetSrcQuery(q, settings);
        q.exec();
        int rows = 0;
        while (q.next()) {
            // Counted before the comparison, so the first row expects 1 + 0.25 = 1.25.
            ++rows;
            EXPECT_EQ(q.value(1).typeId(), QMetaType::Double);
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), rows + 0.25);
        }
        EXPECT_EQ(rows, c.rows) << c.maxRec;
    }
    // The time-out is read back by a second statement on the same connection, so it has to outlast
    // the source query. PostgreSQL prints the 3 seconds with their unit.
    if (GetParam() == Backend::Postgres) {
        SqlStatement show(*db);
        show.setSql("show statement_timeout");
        show.exec();
        ASSERT_TRUE(show.next());
        EXPECT_EQ(show.value(0).toString(), "3s");
    }
}

TEST_P(SourceQueryTest, RowLimitKeepsTheStatementAsTyped)
{
    // Statements as people type them: a closing ";" or a comment on the last line.
    const QString texts[] = {
        "select ID from ORDERS order by ID;",
        "select ID from ORDERS order by ID ; \n",
        "select ID from ORDERS\norder by ID -- every order",
    };
    TSourceQuerySettings settings;
    settings.iClientMaxRec = 3;
    for (const QString &sql : texts) {
        SCOPED_TRACE(sql.toStdString());
        SqlStatement q(*db);
        q.setSql(TSourceQuery::QueryText(db->dialect(), sql, settings));
        TSourceQuery::SetSrcQuery(q, settings);
        ASSERT_NO_THROW(q.exec());
        int rows = 0;
        while (q.next())
            EXPECT_EQ(q.value(0).toInt(), ++rows);
        // A limit added straight behind the third text would fall inside its "--" comment, and all
        // 5 rows would come back instead of 3.
        EXPECT_EQ(rows, 3);
    }
}

TEST(SourceQuerySettings, ReadFromTheSourceRowAndThePage)
{
    TRowSet row;
    row.SetColumns({"sExecuteOptions", "iClientMaxRec", "iQryTmOt", "iCacheSize"});
    row.AppendRow({"AsyncFetch", 100, QVariant(), 50});
    const TSourceQuerySettings s = TSourceQuerySettings::FromRow(row, "Server", "ReadOnly", "MarshalAll");
    EXPECT_EQ(s.sCursorLocation, "Server");
    // Neither the row nor the arguments give a cursor type, so this is the value FromRow supplies
    // by itself.
    EXPECT_EQ(s.sCursorType, "Keyset");
    EXPECT_EQ(s.sLockType, "ReadOnly");
    EXPECT_EQ(s.sMarshalMethod, "MarshalAll");
    EXPECT_EQ(s.sExecuteOptions, "AsyncFetch");
    EXPECT_EQ(s.iClientMaxRec, 100);
    // The row holds a null time-out, which must come out as 0.
    EXPECT_EQ(s.iQryTmOt, 0);
    EXPECT_EQ(s.iCacheSize, 50);
}

INSTANTIATE_TEST_SUITE_P(Backends, SourceQueryTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
