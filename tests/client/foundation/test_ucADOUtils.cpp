// The metadata questions on SQLite and PostgreSQL, which read the driver's catalogue.
#include "client/foundation/ucADOUtils.h"

#include <DbTestBackends.h>
#include <TestSupport.h>

using namespace vx;
using namespace vx::client;
using vxtest::Backend;

namespace {

// Gives each case a table with one column of every kind asked about: id is the key, code is
// required with a unique index, and descr may be null and has a plain index. The view is there to
// be told apart from the table.
class Metadata : public testing::TestWithParam<Backend> {
protected:
    Metadata() : backend_(GetParam()), db_(backend_.open())
    {
        // The key is numeric, not INTEGER, so SQLite builds an index for it under a name of its
        // own and ignores the constraint's name. PostgreSQL names the index after the constraint.
        db_->exec("create table t_meta (id numeric(19,0) not null, code varchar(10) not null, descr varchar(50), "
                  "constraint pk_t_meta primary key (id))");
        db_->exec("create unique index ux_t_meta_code on t_meta (code)");
        db_->exec("create index ix_t_meta_descr on t_meta (descr)");
        db_->exec("create view v_meta as select id from t_meta");
    }
    // The key index's name as the database names it.
    QString keyName() const { return GetParam() == Backend::Sqlite ? "sqlite_autoindex_t_meta_1" : "pk_t_meta"; }

    // Must stay declared before db_, because members are initialised in this order and the
    // connection is opened from the backend. The connection is also closed first.
    vxtest::DbBackend backend_;
    std::unique_ptr<DbConnection> db_;
};

TEST_P(Metadata, TablesThenViewsListOnlyTheKindAskedFor)
{
    TADOUtils utils(*db_, "PostgreSQL");
    // The old entry shows that GetTables replaces the list's content and doesn't add to it.
    QStringList list{"left over"};
    utils.GetTables(list, ttTable);
    EXPECT_TRUE(list.contains("t_meta"));
    EXPECT_FALSE(list.contains("v_meta"));
    EXPECT_FALSE(list.contains("left over"));
    utils.GetTables(list, ttView);
    // The exact comparison also proves that the database's own system views aren't listed.
    EXPECT_EQ(list, QStringList{"v_meta"});
    utils.GetTables(list, ttTable | ttView);
    EXPECT_TRUE(list.contains("t_meta") && list.contains("v_meta"));
}

TEST_P(Metadata, RequiredColumnsAndIndexesByTheCatalogue)
{
    // Any type name but exactly "Oracle" and "SQL Azure" takes the catalogue's road.
    for (const char *type : {"PostgreSQL", "SQLite", "ORACLE", "sql azure"}) {
        SCOPED_TRACE(type);
        TADOUtils utils(*db_, type);
        EXPECT_TRUE(utils.IsFieldRequired("t_meta", "code"));
        EXPECT_TRUE(utils.IsFieldRequired("T_META", "CODE"));
        EXPECT_FALSE(utils.IsFieldRequired("t_meta", "descr"));
        EXPECT_FALSE(utils.IsFieldRequired("t_meta", "nothing"));

        // The key's name is added after "; " to what the caller already has. When no key is found
        // the list isn't touched, not even by a separator.
        QString list = "earlier";
        EXPECT_TRUE(utils.GetKeyFieldIndexName("t_meta", "ID", list));
        EXPECT_EQ(list, "earlier; " + keyName());
        list.clear();
        // A unique index on a required column doesn't make it a key.
        EXPECT_FALSE(utils.GetKeyFieldIndexName("t_meta", "code", list));
        EXPECT_EQ(list, "");

        struct Case {
            const char *column;
            bool found;
            const char *names;
            bool unique;
        };
        // The id column has only the key's index, and that name is passed in to be left out, so
        // the answer is false.
        for (const Case &c : {Case{"code", true, "ux_t_meta_code", true}, Case{"Descr", true, "ix_t_meta_descr", false},
                              Case{"id", false, "", false}}) {
            SCOPED_TRACE(c.column);
            QString names;
            // Both flags start as true, so finding false proves that the call wrote them, even
            // when no index was found.
            bool unique = true, clustered = true;
            EXPECT_EQ(utils.GetIndexFieldName("t_meta", c.column, keyName(), names, unique, clustered), c.found);
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(unique, c.unique);
            EXPECT_FALSE(clustered);
        }
    }
}

TEST_P(Metadata, MissingTableAnswersFalseAndLeavesTheListAlone)
{
    TADOUtils utils(*db_, "PostgreSQL");
    EXPECT_FALSE(utils.IsFieldRequired("no_such_table", "id"));
    QString list = "kept";
    bool unique = false, clustered = false;
    EXPECT_FALSE(utils.GetKeyFieldIndexName("no_such_table", "id", list));
    EXPECT_FALSE(utils.GetIndexFieldName("no_such_table", "id", QString(), list, unique, clustered));
    EXPECT_EQ(list, "kept");
    // A name is never statement text.
    const QString hostile = "t_meta\"); drop table t_meta; --";
    // The quote in this text would end a quoted name and let the rest run as a second statement.
    // The select below proves the table is still there.
    EXPECT_FALSE(utils.IsFieldRequired(hostile, "id"));
    EXPECT_FALSE(utils.GetIndexFieldName(hostile, "id", QString(), list, unique, clustered));
    EXPECT_TRUE(db_->tryGuarded([&] { db_->exec("select * from t_meta"); }));
}

// GoogleTest expands the parameters when it starts up, so the case defined below this line runs on
// both backends too.
INSTANTIATE_TEST_SUITE_P(Backends, Metadata, testing::Values(Backend::Sqlite, Backend::Postgres), vxtest::BackendName);

} // namespace

namespace {

TEST_P(Metadata, ATableListedUnderAMixedCaseNameIsAnswered)
{
    // A table another program created under a quoted name: the name GetTables lists is the name
    // the questions find.
    db_->exec("create table \"Orders Mixed\" (\"OrderNo\" numeric(19,0) not null, \"Note\" varchar(10), "
              "constraint \"PK_Orders\" primary key (\"OrderNo\"))");
    db_->exec("create index \"IX_Orders_Note\" on \"Orders Mixed\" (\"Note\")");
    TADOUtils utils(*db_, "PostgreSQL");
    QStringList tables;
    utils.GetTables(tables, ttTable);
    ASSERT_TRUE(tables.contains("Orders Mixed"));
    EXPECT_TRUE(utils.IsFieldRequired("Orders Mixed", "OrderNo"));
    EXPECT_FALSE(utils.IsFieldRequired("Orders Mixed", "Note"));
    QString key;
    // The key's name is fetched first and handed on as the index to leave out, which avoids a
    // fixed name that would differ between the backends.
    EXPECT_TRUE(utils.GetKeyFieldIndexName("Orders Mixed", "OrderNo", key));
    QString names;
    bool unique = false, clustered = false;
    EXPECT_TRUE(utils.GetIndexFieldName("Orders Mixed", "Note", key, names, unique, clustered));
    EXPECT_EQ(names, "IX_Orders_Note");
}

} // namespace
