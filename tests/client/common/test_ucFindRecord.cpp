// Finding records by a contained text, and the values a chosen row gives, on both databases.
#include "GridTestData.h"
#include "client/common/ucFindRecord.h"
#include "client/common/ucQueryDataSet.h"

#include <gtest/gtest.h>

using namespace vx::client;
using vxtest::Backend;

TEST(FindRecord, MatchIsACaseInsensitiveContainsAndAnEmptyFieldNeverMatches)
{
    struct Case {
        const char *field, *search;
        bool match;
    };
    // A plain contains would accept an empty search in an empty field; here the empty field
    // decides first. The last pair needs case folding beyond ASCII.
    const Case cases[] = {{"xABCy", "abc", true}, {"", "abc", false}, {"", "", false}, {"abc", "abcd", false},
                          {"ÄBC", "äb", true}};
    for (const Case &c : cases)
        EXPECT_EQ(RecordTextMatches(QString::fromUtf8(c.field), QString::fromUtf8(c.search)), c.match) << c.field;
}

class FindRecordTest : public vxtest::TemplatesTest {
protected:
    void SetUp() override
    {
        // The base opens the connection and creates the table, so it must run before the dataset
        // is built on *conn.
        TemplatesTest::SetUp();
        ds = std::make_unique<TQueryDataSet>(*conn);
        ds->SetSQL(vxtest::kTemplatesSql + " order by iMainCode");
        ds->Open();
    }
    // Declared in the derived class, so it is destroyed before the base's connection that it
    // refers to.
    std::unique_ptr<TQueryDataSet> ds;
};

TEST_P(FindRecordTest, FindFirstAndFindNextWrapAndStayPutWithoutAMatch)
{
    // Descriptions: 1 "Loads customers", 2 null, 3 "Cleans xABCy products", 4 "", 5 "Stock levels".
    EXPECT_TRUE(FindFirstRecord(*ds, "Description", "abc"));
    // Row 5 has "Abc" in its name, but only the description is searched, so row 3 is the match.
    EXPECT_EQ(ds->Text("ID"), "3");
    EXPECT_TRUE(FindNextRecord(*ds, "Description", "s"));
    EXPECT_EQ(ds->Text("ID"), "5");
    EXPECT_TRUE(FindNextRecord(*ds, "Description", "s"));  // past the last match: from the top
    EXPECT_EQ(ds->Text("ID"), "1");

    // MoveTo counts from 0, so 3 is the row with ID 4. A failed search must leave the dataset
    // there, not on the first or last row.
    ds->MoveTo(3);
    EXPECT_FALSE(FindFirstRecord(*ds, "Description", "nowhere"));
    EXPECT_EQ(ds->Text("ID"), "4");
    EXPECT_FALSE(FindNextRecord(*ds, "Description", "nowhere"));
    EXPECT_EQ(ds->Text("ID"), "4");

    EXPECT_FALSE(FindFirstRecord(*ds, "NoSuchField", "a"));  // a field the dataset lacks
    ds->Close();
    // A closed dataset gives false too, even for a field it had.
    EXPECT_FALSE(FindFirstRecord(*ds, "Description", "a"));
}

TEST_P(FindRecordTest, TheChosenRowGivesItsFirstThreeValuesAsText)
{
    ds->MoveTo(1);
    const auto values = SelectedRowValues(*ds);
    EXPECT_EQ(values[0], "2");
    EXPECT_EQ(values[1], "1");
    EXPECT_EQ(values[2], "Orders");
    // With a single column in the query, the values that have no column come back as empty text.
    ds->SetSQL("select sName from Imp_Main where iMainCode = 5");
    ds->Open();
    const auto one = SelectedRowValues(*ds);
    EXPECT_EQ(one[0], "Abc stock");
    EXPECT_EQ(one[1], "");
}

INSTANTIATE_TEST_SUITE_P(Backends, FindRecordTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
