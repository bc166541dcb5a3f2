// The print engine reading a live data grid over an SQLite table: printable columns, alignments,
// cell texts, rich text in a text column, the current row kept by a snapshot, and key blocks.
#include "DbTestBackends.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/ucPrintItems.h"
#include "client/foundation/widgets/MyDBGridPrintSource.h"
#include "common/vxSqlStatement.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// Fills a SQLite table with three steps, shows it in a live grid and has the print engine read
// that grid twice, first whole and then in blocks of rows with the same group. The dataset's
// current row is the state both prints share: the whole print has to put it back, while a block
// print moves it on and so drives the loop that calls it.
TEST(MyDBGridPrintSource, SnapshotsAndBlocksOfALiveGrid)
{
    vxtest::DbBackend backend(vxtest::Backend::Sqlite);
    auto conn = backend.open();
    conn->exec("create table Steps (iCode integer, sGroup varchar(10), sName varchar(30), sNote text)");
    struct Row {
        int code;
        const char *group, *name, *note;
    };
    const Row rows[] = {{1, "A", "Load", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Read\\par rows\\par}"},
                        {2, "A", "Check, twice", "plain"},
                        {3, "B", "Write", ""}};
    vx::SqlStatement q(*conn);
    q.setSql("insert into Steps values (:c, :g, :n, :t)");
    for (const Row &r : rows) {
        q.setValue(u"c", r.code);
        q.setValue(u"g", QString(r.group));
        q.setValue(u"n", QString(r.name));
        q.setValue(u"t", QString(r.note));
        q.exec();
    }
    TQueryDataSet ds(*conn);
    ds.SetSQL("select iCode as Code, sGroup as GroupName, sName as Name, sNote as Note from Steps order by iCode");
    ds.Open();
    TMyDBGrid grid;
    grid.SetDataSet(&ds);
    grid.SetColumnAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    grid.SetColumnAlignment(2, Qt::AlignHCenter);
    grid.resize(500, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    vxtest::SaveGrab(&grid, "grid");
    // The middle row is made current, so a print that left the dataset on its first or last row
    // fails the RecNo check below.
    ds.MoveTo(1);

    TMyDBGridPrintSource source(grid);
    const std::vector<TPrintGridColumn> columns = source.Columns();
    ASSERT_EQ(columns.size(), 4u);
    // Alignment codes follow from the calls above: right gives 1, centred gives 2, and the
    // untouched column gives 0 for left.
    EXPECT_EQ(columns[0].Alignment, 1);
    EXPECT_EQ(columns[1].Alignment, 0);
    EXPECT_EQ(columns[2].Alignment, 2);
    EXPECT_TRUE(columns[3].IsBlob);
    EXPECT_FALSE(columns[2].IsBlob);
    EXPECT_GT(columns[0].StandardTextWidth, 100);

    TPrintEngine engine;
    engine.PrintDBGrid(source, "Steps");
    const auto &all = static_cast<TPrintDBGrid &>(*engine.Items.back());
    ASSERT_EQ(all.FColumns.size(), 4u);
    EXPECT_EQ(all.FColumns[0].FGridWidth, 250);
    EXPECT_EQ(all.FColumns[0].FCells, QStringList({"1", "2", "3"}));
    // The paragraph break inside the rich text becomes a single space, and the break at its end
    // leaves nothing behind.
    EXPECT_EQ(all.FColumns[3].FCells, QStringList({"Read rows", "plain", ""}));
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_FALSE(ds.ControlsDisabled());

    ds.First();
    QList<QStringList> blocks;
    // The loop ends only because each block leaves the dataset behind its last row: rows 1 and 2
    // form group A, row 3 forms group B, then Eof holds.
    while (!ds.Eof()) {
        engine.PrintDBGridBlock(source, "Group", "GroupName");
        // The group column is not among a block's columns, so index 1 is Name here, whereas it is
        // GroupName in the whole print.
        blocks << static_cast<TPrintDBGrid &>(*engine.Items.back()).FColumns[1].FCells;
    }
    EXPECT_EQ(blocks, QList<QStringList>({{"Load", "Check, twice"}, {"Write"}}));
    EXPECT_FALSE(ds.ControlsDisabled());
}

} // namespace
