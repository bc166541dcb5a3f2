// The data grid's column layout: saved from one grid and loaded into a fresh one over the same
// query, as the next run of a window would.
#include "GridTestData.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/widgets/MyDBGridColumns.h"

#include <QHeaderView>
#include <QTest>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// Saves the column layout of one grid and applies it to other grids over the same data set.
// TMyDBGridColumns wraps a grid and carries order, titles, widths, visibility and sort state to a
// string list or to the settings, and back. The fixture points the configuration folder at a
// temporary one, so saved settings stay within the test. Column numbers passed to the grid are
// logical and survive a move, while onScreen reads the visual order.
struct GridLayoutsDBGrid : testing::Test {
    // Must stay ahead of config, which takes its path; members are destroyed in reverse, so config
    // goes before the folder does.
    vxtest::TempDir home;
    vxtest::ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    vxtest::OpenTemplates templates;

    std::unique_ptr<TMyDBGrid> newGrid()
    {
        // The grid gets a bare pointer to the fixture's data set, which outlives the grids because
        // they are locals of the test body.
        auto grid = std::make_unique<TMyDBGrid>();
        grid->SetDataSet(templates.ds.get());
        grid->resize(520, 200);
        return grid;
    }
    // The field names of the visible columns from left to right.
    static QStringList onScreen(const TMyDBGrid &grid)
    {
        QStringList names;
        const QHeaderView &h = *grid.horizontalHeader();
        for (int visual = 0; visual < h.count(); ++visual)
            if (!grid.isColumnHidden(h.logicalIndex(visual)))
                names << grid.ColumnFieldName(h.logicalIndex(visual));
        return names;
    }
};

} // namespace

TEST_F(GridLayoutsDBGrid, ALayoutSavedFromOneGridIsRestoredInTheNext)
{
    auto grid = newGrid();
    // moveSection takes visual positions, the calls below logical ones: after the move, column 0
    // is still ID and column 2 still Name.
    grid->horizontalHeader()->moveSection(2, 0); // Name first
    grid->setColumnHidden(3, true);             // Description hidden
    grid->setColumnWidth(0, 55);
    grid->setColumnWidth(2, 140);
    grid->SetColumnTitle(0, "Code");
    grid->SetColumnTitle(1, "Version" + kSortDownMarker);

    QStringList text;
    TMyDBGridColumns(*grid).SaveToStrings(text);
    // Sections follow the logical order, and Index holds the visual place: Name 0, ID 1, Version
    // 2. The sort marker leaves the caption and becomes SortOrder=2. The hidden column is written
    // with width 0, and Version's width is read from the grid because the test never sets it.
    const QStringList expected{"[Columns]", "ID", "Version", "Name", "Description", "",
                               "[Column:ID]", "Index=1", "Caption=Code", "Color=536870911", "SortOrder=0", "Visible=1", "Width=55", "",
                               "[Column:Version]", "Index=2", "Caption=Version", "Color=536870911", "SortOrder=2", "Visible=1",
                               "Width=" + QString::number(grid->columnWidth(1)), "",
                               "[Column:Name]", "Index=0", "Caption=Name", "Color=536870911", "SortOrder=0", "Visible=1", "Width=140", "",
                               "[Column:Description]", "Index=3", "Caption=Description", "Color=536870911", "SortOrder=0", "Visible=0", "Width=0", ""};
    EXPECT_EQ(text, expected);
    TMyDBGridColumns(*grid).SaveToRegistry("Verantix\\Client\\dbgrdSource");

    // Both sources must give the same result, so one set of checks serves the two.
    for (const bool fromSettings : {false, true}) {
        auto next = newGrid();
        next->SetColumnTitle(1, "Version" + kSortUpMarker); // the present query's sort stays shown
        TMyDBGridColumns columns(*next);
        if (fromSettings)
            columns.LoadFromRegistry("Verantix\\Client\\dbgrdSource", loUpdate);
        else
            columns.LoadFromStrings(text, loUpdate);
        EXPECT_EQ(onScreen(*next), QStringList({"Name", "ID", "Version"})) << fromSettings;
        EXPECT_TRUE(next->isColumnHidden(3));
        EXPECT_EQ(next->columnWidth(0), 55);
        EXPECT_EQ(next->columnWidth(2), 140);
        EXPECT_EQ(next->ColumnTitle(0), "Code");
        EXPECT_EQ(next->ColumnTitle(1), "Version" + kSortUpMarker);
        if (fromSettings) {
            next->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(next.get()));
            vxtest::SaveGrab(next.get(), "dbgrid_restored");
        }
    }
}

TEST_F(GridLayoutsDBGrid, TheGridKeepsItsFieldsWhateverTheOption)
{
    // The layout names two of the grid's columns, in another order and letter case, and one
    // column the query does not have.
    const QStringList text{"[Columns]", "name", "Missing", "id", "",
                           "[Column:name]", "Index=0", "Caption=Template", "Visible=1", "Width=120", "",
                           "[Column:Missing]", "Index=1", "Caption=Gone", "Visible=1", "Width=30", "",
                           "[Column:id]", "Index=1", "Caption=Code", "Visible=1", "Width=50", ""};
    // "Missing" is skipped although it shares Index 1 with "id". Version and Description, which
    // the layout does not name, follow the named columns for the first two options.
    struct Case {
        TKColumnsLoadOptions options;
        QStringList shown;
    } cases[] = {
        {loUpdate, {"Name", "ID", "Version", "Description"}},
        {loAddUpdate, {"Name", "ID", "Version", "Description"}},
        {loRenew, {"Name", "ID"}}, // starting afresh hides the columns the layout does not show
    };
    for (const Case &c : cases) {
        auto grid = newGrid();
        TMyDBGridColumns(*grid).LoadFromStrings(text, c.options);
        // Still four columns: "Missing" adds none, and loRenew hides columns without removing
        // them.
        EXPECT_EQ(grid->model()->columnCount(), 4) << c.options;
        EXPECT_EQ(onScreen(*grid), c.shown) << c.options;
        // Logical column 2 is Name, matched by the lower-case "name" in the layout; column 0 is ID
        // and takes the width 50 from "id".
        EXPECT_EQ(grid->ColumnTitle(2), "Template");
        EXPECT_EQ(grid->columnWidth(0), 50);
    }
}
