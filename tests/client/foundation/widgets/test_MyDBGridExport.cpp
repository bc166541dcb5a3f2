// A live data grid exported through its adapter: hidden and blob columns left out, the columns
// in the order the user moved them to, the sort marker not written, and the grid given back.
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/widgets/MyDBGridExport.h"
#include "common/vxSqlStatement.h"

#include <DbTestBackends.h>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

TEST(MyDBGridExport, WritesTheVisibleColumnsInDisplayOrderWithoutBlobs)
{
    vxtest::DbBackend backend(vxtest::Backend::Sqlite);
    auto conn = backend.open();
    conn->exec("create table t_grid (id integer, name varchar(30), secret varchar(30), pic blob)");
    vx::SqlStatement ins(*conn);
    ins.setSql("insert into t_grid values (:id, :name, :secret, :pic)");
    for (int id : {1, 2}) {
        ins.setValue(u"id", id);
        ins.setValue(u"name", QString("row %1").arg(id));
        ins.setValue(u"secret", "hidden");
        ins.setValue(u"pic", QByteArray("\x89PNG", 4));
        ins.exec();
    }
    TQueryDataSet ds(*conn);
    ds.SetSQL("select id, name, secret, pic from t_grid order by id");
    ds.Open();
    TMyDBGrid grid;
    grid.SetDataSet(&ds);
    grid.SetColumnTitle(0, "ID" + kSortUpMarker);
    grid.SetColumnTitle(1, "Name");
    grid.SetColumnTitle(2, "Secret");
    grid.SetColumnTitle(3, "Picture");
    grid.setColumnHidden(2, true);
    grid.horizontalHeader()->moveSection(1, 0);  // Name shown first
    grid.resize(420, 160);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ds.Last();

    TMyDBGridExport source(grid);
    TExportToFile exporter(backend.tempFile("grid.csv"));
    ASSERT_TRUE(exporter.WriteToFileDirect(source, ",", "\""));
    QFile out(backend.tempFile("grid.csv"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "\"Name\",\"ID\"\r\n\"row 1\",\"1\"\r\n\"row 2\",\"2\"\r\n");
    EXPECT_EQ(exporter.iRecordCount, 2);
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(grid.isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    vxtest::SaveGrab(&grid, "exported_grid");
}

// Two columns of a join may share a name: each exported column carries the values its own grid
// column shows, in the order the user arranged them.
TEST(MyDBGridExport, ColumnsOfTheSameNameKeepTheirOwnValues)
{
    vxtest::DbBackend backend(vxtest::Backend::Sqlite);
    auto conn = backend.open();
    conn->exec("create table t_pair (id integer, name varchar(30))");
    conn->exec("insert into t_pair values (1, 'left'), (2, 'right')");
    TQueryDataSet ds(*conn);
    ds.SetSQL("select a.name, b.name from t_pair a, t_pair b where a.id = 1 and b.id = 2");
    ds.Open();
    TMyDBGrid grid;
    grid.SetDataSet(&ds);
    grid.SetColumnTitle(0, "First");
    grid.SetColumnTitle(1, "Second");
    TMyDBGridExport source(grid);
    struct Case {
        bool swapped;
        QByteArray expected;
    };
    const Case cases[] = {
        {false, "\"First\",\"Second\"\r\n\"left\",\"right\"\r\n"},
        {true, "\"Second\",\"First\"\r\n\"right\",\"left\"\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.swapped);
        if (c.swapped)
            grid.horizontalHeader()->moveSection(1, 0);
        TExportToFile exporter(backend.tempFile("pair.csv"));
        ASSERT_TRUE(exporter.WriteToFileDirect(source, ",", "\""));
        QFile out(backend.tempFile("pair.csv"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), c.expected);
    }
}
