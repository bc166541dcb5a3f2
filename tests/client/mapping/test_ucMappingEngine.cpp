// The rule editor's engine: the item limit of its reference lists, loading only what a rule
// names, and the sequence's source columns as variables.
#include "MappingTestSetup.h"
#include "client/mapping/ucMappingEngine.h"
#include "expr/ucUniCodeExpression.h"

#include <gtest/gtest.h>

using namespace vx::client;
using namespace maptest;

namespace {

// Adds a short way to evaluate a rule and get only its result text; an exception from the engine
// passes through to the test.
class MappingEngineTest : public MappingFixture {
protected:
    QString eval(TMappingEngine &engine, const QString &rule) { return engine.Evaluate(rule).sResult; }
};

TEST_P(MappingEngineTest, ListsLoadOneItemMoreThanTheLimitWhenARuleNamesThem)
{
    DbConnection &db = repo();
    db.beginTransaction();
    Insert(db, "Sys_Dic_Hdr", {{"iDicCode", 1}, {"sName", "Codes"}});
    Insert(db, "Sys_Grp_Hdr", {{"iGrpHdrCode", 1}, {"sName", "NUMS"}});
    // Writes 150 entries to each list, well above the limit of 100 set below, with keys padded to
    // three digits: K001 to K150.
    for (int i = 1; i <= 150; ++i) {
        Insert(db, "Sys_Dic_Det", {{"iDicCode", 1}, {"sSrcValue", QString("K%1").arg(i, 3, 10, QChar('0'))},
                                   {"sDestValue", QString("V%1").arg(i)}});
        Insert(db, "Sys_Grp_Det", {{"iGrpHdrCode", 1}, {"sValue", QString("N%1").arg(i, 3, 10, QChar('0'))}});
    }
    db.commit();

    TMappingEngine engine(db, "EDITOR");
    engine.iMaxItemsToLoad = 100;
    // This rule names neither a translation table nor a group, so both loads are skipped.
    engine.LoadLists("Upper(x)");
    EXPECT_FALSE(engine.bLoadedTransTable);
    EXPECT_FALSE(engine.bLoadedBusGroups);
    engine.LoadLists("trans(\"Codes\", \"K001\") || GroupItemCount(\"NUMS\")");
    EXPECT_TRUE(engine.bLoadedTransTable);
    EXPECT_TRUE(engine.bLoadedBusGroups);
    EXPECT_EQ(engine.lstTranTbls, QStringList{"Codes"});
    // The limit is 100 and one more is loaded, so 101 of the 150 are present.
    EXPECT_EQ(engine.Expression().Groups().Items("NUMS")->size(), 101);
    int translated = 0;
    // A key that was not loaded translates to an empty text, so counting the non-empty results
    // counts the loaded entries.
    for (int i = 1; i <= 150; ++i)
        translated += eval(engine, QString("trans(\"Codes\", \"K%1\")").arg(i, 3, 10, QChar('0'))).isEmpty() ? 0 : 1;
    EXPECT_EQ(translated, 101);
}

TEST_P(MappingEngineTest, SourceColumnsInTheServersOrder)
{
    DbConnection &db = repo();
    // The virtual column is coded (and placed) before the real column it reads.
    InsertSourceColumn(db, 1, 1, 10, 1, "Shout", "STRING", "", 1, "Upper(CustName)", true);
    InsertSourceColumn(db, 1, 1, 10, 2, "CustName", "STRING", "acme", 2);
    InsertSourceColumn(db, 1, 1, 10, 3, "Qty", "INTEGER", "12", 3);
    InsertSourceColumn(db, 1, 1, 20, 4, "Other", "STRING", "other sequence", 1);

    const auto columns = ReadSourceColumns(db, 1, 1, 10);
    ASSERT_EQ(columns.size(), 3u);
    // The virtual column moves behind the real ones so that CustName has its value before
    // Upper(CustName) needs it.
    EXPECT_EQ(columns.back().sFldName, "Shout");
    // Each column carries its position (the INSERT INTO's order).
    EXPECT_EQ(columns.front().iFldPosInFile, 2);
    EXPECT_EQ(columns.back().iFldPosInFile, 1);

    TMappingEngine engine(db, "EDITOR");
    // The second argument is a script whose assignments become variables as well: with Qty at 12,
    // Twice gives 24.
    engine.LoadSourceVariables(columns, "Twice := Qty * 2 END.");
    EXPECT_EQ(eval(engine, "Shout"), "ACME");
    EXPECT_EQ(eval(engine, "Upper(CustName)"), "ACME");
    EXPECT_EQ(eval(engine, "Twice"), "24");
    // Other belongs to sequence 20, while the columns were read for 10, so the name is unknown to
    // the engine.
    EXPECT_THROW(eval(engine, "Other"), std::exception);
}

TEST(MappingEngineText, TimedRunText)
{
    // The time is in milliseconds: 3723004 = 3600000 + 120000 + 3000 + 4, which is 1 hour, 2
    // minutes, 3 seconds and 4 milliseconds.
    EXPECT_EQ(TimedRunText(100000, 3723004), "Validation Count: 100000\r\n\r\nExecution time: 01:02:03.004");
}

INSTANTIATE_TEST_SUITE_P(Backends, MappingEngineTest,
                         ::testing::Values(vxtest::Backend::Sqlite, vxtest::Backend::Postgres), vxtest::BackendName);

} // namespace
