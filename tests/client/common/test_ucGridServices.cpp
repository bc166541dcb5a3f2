// The grid services' rules: sorting by a title, fitting widths, the searchable columns, column
// search over a dataset, arrow-head and print geometry.
#include "GridTestData.h"
#include "ScriptedPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/ucGridServices.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <numbers>

using namespace vx::client;
using vxtest::Backend;

namespace {

std::vector<TGridColumnInfo> ThreeColumns()
{
    // Each entry gives field name, title, width and visibility, in that order.
    return {{"iMainCode", "ID", 64, true}, {"sName", "Name", 200, true}, {"sDescription", "Description", 80, true}};
}

QStringList Titles(const std::vector<TGridColumnInfo> &columns)
{
    QStringList out;
    for (const auto &c : columns)
        out << c.Title;
    return out;
}

} // namespace

TEST(GridServices, SortingByATitleTogglesTheOrderAndMovesTheMarker)
{
    // Shared by all the steps on purpose: each one starts with the titles the step before left, so
    // a marker that was not removed would show up in the next comparison.
    auto columns = ThreeColumns();
    struct Step {
        const char *field;
        const char *orderBefore;
        const char *query;
        const char *orderAfter;
        int column;
        QStringList titles;
    };
    // The order flips on each call even when the column changes: sDescription after a DESC sort
    // starts with ASC. The prefix in "A.sName" stays in the query but is ignored when the column
    // is looked up. A field without a column still gives a query, with column 0 and no marker in
    // any title.
    const Step steps[] = {
        {"A.sName", "", "select * from Imp_Main A order by A.sName ASC", "ASC", 1,
         {"ID", "Name  \u25B2", "Description"}},
        {"A.sName", "ASC", "select * from Imp_Main A order by A.sName DESC", "DESC", 1,
         {"ID", "Name  \u25BC", "Description"}},
        {"sDescription", "DESC", "select * from Imp_Main A order by sDescription ASC", "ASC", 2,
         {"ID", "Name", "Description  \u25B2"}},
        {"sNowhere", "ASC", "select * from Imp_Main A order by sNowhere DESC", "DESC", 0,
         {"ID", "Name", "Description"}},
    };
    for (const Step &s : steps) {
        QString order = s.orderBefore;
        // Starts at -1 so that the 0 expected for an unknown field shows the call really set it.
        int column = -1;
        EXPECT_EQ(SortQueryByColumn("select * from Imp_Main A", s.field, order, columns, column), s.query);
        EXPECT_EQ(order, s.orderAfter);
        EXPECT_EQ(column, s.column);
        EXPECT_EQ(Titles(columns), s.titles);
    }
}

TEST(GridServices, FittingWidthsEvensOutColumnsAndFillsTheGrid)
{
    struct Case {
        std::vector<int> widths;
        std::vector<bool> visible;
        int grid, width;
        std::vector<int> expected;
    };
    // In the second case the first column takes 120 and the second the remaining 500 - 120 = 380,
    // while the hidden one keeps its 80. In the third the columns need 150 in a grid of 120, and
    // both keep their widths instead of being set to 120.
    const Case cases[] = {
        {{64, 200, 80}, {true, true, true}, 500, 120, {120, 120, 300}},
        {{64, 200, 80}, {true, true, false}, 500, 120, {120, 380, 80}},  // the last visible one fills
        {{100, 50}, {true, true}, 120, 120, {100, 50}},                  // narrower grid: no fill
        {{64}, {false}, 500, 120, {64}},
    };
    for (const Case &c : cases) {
        std::vector<TGridColumnInfo> columns;
        for (size_t i = 0; i < c.widths.size(); ++i)
            columns.push_back({"f", "Title", c.widths[i], c.visible[i]});
        FitColumnWidths(columns, c.grid, c.width);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(columns[i].Width, c.expected[i]) << i;
    }
}

TEST(GridServices, SearchableColumnsSkipHiddenNarrowAndOneLetterColumns)
{
    // Only a and e qualify: b has a one-letter title, c is hidden and d is just 5 wide.
    std::vector<TGridColumnInfo> columns = {{"a", "ID  \u25B2", 64, true},
                                            {"b", "X", 100, true},
                                            {"c", "Hidden", 100, false},
                                            {"d", "Narrow", 5, true},
                                            {"e", "Name", 200, true}};
    int total = 0;
    const auto found = SearchableColumns(columns, total);
    // Stops the test here on a wrong count, as the next lines index into the result.
    ASSERT_EQ(found.size(), 2u);
    // The sort marker and the blanks before it are cut from the title.
    EXPECT_EQ(found[0].Title, "ID");
    // Column is the position in the full list, not in the filtered one, so it can address the grid
    // directly.
    EXPECT_EQ(found[1].Column, 4);
    // The total is a fixed 185 plus the widths of the columns found; skipped columns add nothing.
    EXPECT_EQ(total, 185 + 64 + 200);
}

TEST(GridServices, ArrowHeadBasePointsAndPrintFit)
{
    constexpr double pi = std::numbers::pi;
    struct Arrow {
        QPoint tip;
        double length, angle;
        QPoint b, c;
    };
    // The base points lie the given length behind the tip, at 30 degrees to either side of the
    // angle. For angle 0 and length 12 that is 12 * cos 30 = 10.4 back and 12 * sin 30 = 6
    // sideways, so from (100, 50) it rounds to (90, 44) and (90, 56). As y grows downwards, pi / 2
    // points down.
    const Arrow arrows[] = {
        {{100, 50}, 12, 0, {90, 44}, {90, 56}},          // the schedule chart's heads
        {{100, 50}, 12, pi / 2, {106, 40}, {94, 40}},     // pointing down
        {{0, 0}, 10, 11 * pi / 6, {-10, 0}, {-5, 9}},     // b passes 2*pi and wraps
    };
    for (const Arrow &a : arrows) {
        const auto points = ArrowHeadBasePoints(a.tip, a.length, a.angle);
        EXPECT_EQ(points[0], a.b);
        EXPECT_EQ(points[1], a.c);
    }
    struct Fit {
        QSize picture, page, printed;
    };
    // Page height is tried first: 400 x 300 at height 2000 would be 2667 wide, so width 1000 rules
    // and gives 750. 400 x 800 at height 1000 is 500 wide and fits. A picture without width gives
    // an empty size.
    const Fit fits[] = {
        {{400, 300}, {1000, 2000}, {1000, 750}},  // page-high would be too wide: page-wide
        {{400, 800}, {1000, 1000}, {500, 1000}},  // page-high
        {{0, 10}, {1000, 1000}, {0, 0}},
    };
    for (const Fit &f : fits)
        EXPECT_EQ(FitPictureToPage(f.picture, f.page), f.printed);
}

TEST(GridServices, TextRules)
{
    EXPECT_EQ(PaddedHint("  Search "), " \r   Search   \r");
    // Takes everything after the first quote and drops further quotes of both kinds, so the
    // closing full stop stays in the result.
    EXPECT_EQ(QuotedTextOf("Invalid column name 'sNme\"x'."), "sNmex.");
    EXPECT_EQ(QuotedTextOf("no quote"), "");
    EXPECT_EQ(NumericDisplayFormat(vx::ftBCD), "0.######");
    EXPECT_EQ(NumericDisplayFormat(vx::ftCurrency), "0.00");
    EXPECT_EQ(NumericDisplayFormat(vx::ftLargeint), "0");
    // A type that is not numeric gets no format at all.
    EXPECT_EQ(NumericDisplayFormat(vx::ftWideString), "");
    struct Image {
        const char *type;
        int size, image;
    };
    // Different type names may share an image: NUMERIC and SMALL_INT both give 11.
    const Image images[] = {{"NUMERIC", 0, 11}, {"FLOAT", 8, 12}, {"NCLOB", 0, 13}, {"DATE", 0, 14},
                            {"ORA_BLOB", 0, 15}, {"SMALL_INT", 0, 11}, {"CURRENCY", 0, 16}, {"STRING", 0, 10}};
    for (const Image &i : images)
        EXPECT_EQ(FieldTypeImageIndex(i.type, i.size), i.image) << i.type;
}

class ColumnSearchTest : public vxtest::TemplatesTest {
protected:
    void SetUp() override
    {
        TemplatesTest::SetUp();
        ds = std::make_unique<TQueryDataSet>(*conn);
        // Name is column 1 here, the index search() passes on.
        ds->SetSQL("select iMainCode as ID, sName as Name from Imp_Main order by iMainCode");
        ds->Open();
    }
    // Searches the Name column; returns the ID it stands on and what it reported.
    QString search(const QString &text, bool whole, QStringList &told)
    {
        // Messages are appended, so a test must clear the list before it checks the next search by
        // itself.
        SearchDataSetColumn(*ds, 1, text, whole, [&](const QString &m) { told << m; });
        return ds->Text("ID");
    }
    std::unique_ptr<TQueryDataSet> ds;
};

TEST_P(ColumnSearchTest, SearchGoesOnAfterTheCurrentRecordAndWrapsAtTheEnd)
{
    QStringList told;
    // Rows: 1 Customers, 2 Orders, 3 Products, 4 Suppliers, 5 Abc stock.
    EXPECT_EQ(search(" s ", false, told), "2");       // trimmed, any case; row 1 is skipped
    // Goes on from row 2, where the last search stopped; searches share the dataset's position.
    EXPECT_EQ(search("s", false, told), "3");
    EXPECT_EQ(search("ORDERS", true, told), "1");    // behind: the end is reached
    // One message in total: the two searches that found a row reported nothing.
    EXPECT_EQ(told, QStringList{"Finished searching."});
    told.clear();
    EXPECT_EQ(search("customers", true, told), "1");  // the current record itself is not found again
    EXPECT_EQ(told, QStringList{"Finished searching."});
    // Row 5, the only name containing "abc". Being the current record it is not looked at, so the
    // search runs off the end.
    ds->MoveTo(4);
    told.clear();
    EXPECT_EQ(search("abc", false, told), "1");       // on the last match: wraps to the first record
    EXPECT_EQ(told.size(), 1);
}

TEST_P(ColumnSearchTest, AnEmptyDataSetIsLeftAloneAndNothingIsShown)
{
    ds->SetSQL("select iMainCode as ID, sName as Name from Imp_Main where iMainCode < 0");
    ds->Open();
    QStringList told;
    // No records is not the same as no match: the result is false, but the end message is left
    // out.
    EXPECT_FALSE(SearchDataSetColumn(*ds, 1, "a", false, [&](const QString &m) { told << m; }));
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(ds->Eof());
}

TEST_P(ColumnSearchTest, FieldValueBoxShowsTheCurrentValueOnlyWhenThereAreRecords)
{
    vxtest::ScriptedPrompter prompter;
    // One answer is scripted, for the one box expected below.
    prompter.closeNextMessage(vx::client::TMessageBoxClose::Button);
    ds->MoveTo(2);
    ShowFieldValueBox(ds.get(), "Name", "Template");
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, "Products");
    EXPECT_EQ(prompter.shown()[0].caption, "Template");
    ds->SetSQL("select sName as Name from Imp_Main where iMainCode < 0");
    ds->Open();
    ShowFieldValueBox(ds.get(), "Name", "Template");
    ShowFieldValueBox(nullptr, "Name", "Template");
    // Still the one box from before: neither the empty dataset nor the null pointer opened
    // another.
    EXPECT_EQ(prompter.shown().size(), 1u);
}

// Without this the TEST_P cases above would have no parameter to run with; each now runs once per
// database.
INSTANTIATE_TEST_SUITE_P(Backends, ColumnSearchTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
