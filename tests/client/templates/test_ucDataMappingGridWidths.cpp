// The Data Mapping page's grid widths: what the sequence grid's name column and the destination
// tables grid's columns get from the grids' widths.
#include "client/templates/ucDataMappingGridWidths.h"

#include <gtest/gtest.h>

using namespace vx::client;

namespace {

TEST(DataMappingGridWidths, SequenceNameTakesWhatTheOtherColumnsLeave)
{
    EXPECT_EQ(TDataMappingGridWidths::SequenceDescription(1000, 586, false), 411);
    EXPECT_EQ(TDataMappingGridWidths::SequenceDescription(1000, 586, true), 389);
    // A grid narrower than its other columns keeps a usable column.
    EXPECT_EQ(TDataMappingGridWidths::SequenceDescription(500, 586, true), TDataMappingGridWidths::kMinimumWidth);
}

TEST(DataMappingGridWidths, DestinationTablesFitTheGrid)
{
    struct Case {
        bool file;
        int grid;
        bool open;
        int rows;
        bool fileNameShown;
        int fileName, rule;
    };
    // Left after 150 + 90 + 45: 515 of 800, 516 of 801.
    const Case cases[] = {
        {false, 800, false, 0, false, 0, 515}, {false, 800, true, 1, false, 0, 510},
        {false, 800, true, 2, false, 0, 492},  {true, 800, false, 0, true, 257, 257},
        {true, 801, true, 0, true, 258, 253},  {true, 801, true, 5, true, 258, 235},
        {true, 200, true, 5, true, 20, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.grid << " " << c.open << " " << c.rows);
        const TDestTableGridWidths w = TDataMappingGridWidths::DestinationTables(c.file, c.grid, 150, 90, 45, c.open, c.rows);
        EXPECT_EQ(w.fileNameShown, c.fileNameShown);
        EXPECT_EQ(w.fileName, c.fileName);
        EXPECT_EQ(w.processingRule, c.rule);
        // Whatever the row count, the columns fit the grid when it is wide enough for them.
        if (c.grid > 400)
            EXPECT_LE(150 + 90 + 45 + w.fileName + w.processingRule, c.grid);
    }
}

} // namespace
