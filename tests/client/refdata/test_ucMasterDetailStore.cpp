// The master/detail commands of translation tables, business groups and pattern tables on SQLite
// and the PostgreSQL test server: the names each family stores or refuses, duplicates recognised
// by the database's unique-violation code, the pattern tables' refusal of an expression the
// library cannot compile, their chain test, the deletes, and the rule editor told each time.
#include "RefDataFixture.h"
#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucMasterDetailStore.h"
#include "client/refdata/ucPatternStore.h"

using namespace vx::client;
using namespace reftest;

namespace {

// Drives the master/detail stores as a window would: reopen, start a header or item, set its
// fields on the dataset, save, then compare the returned outcome with what SQL reads straight from
// the tables. One generic store serves three families through a spec that names the tables, fields
// and captions, so most cases are tables of inputs run per family letter. A refused save leaves
// its row pending, and the tests cancel it before going on. Pattern tables get a test of their own
// because they also compile expressions and run them in order.
class MasterDetailStoreTest : public RefDataFixture {};

const TMasterDetailSpec &SpecOf(char family)
{
    // Any letter other than T or G falls through to the pattern tables, so a mistyped family is
    // not reported.
    return family == 'T' ? TranslationTablesSpec() : family == 'G' ? BusinessGroupsSpec() : PatternTablesSpec();
}

// Blanks inside a name become underscores and "$" is accepted, while "." and "-" give message 81.
// The families differ on a name of blanks only: business groups turn three blanks into "___" and
// store it, the other two refuse it with message 11. An empty name is refused for business groups
// too.
TEST_P(MasterDetailStoreTest, HeaderNamesStoredOrRefused)
{
    struct Case {
        char family;
        const char *typed;
        const char *stored;  // null: refused with the message
        int msg;
    } cases[] = {
        {'T', "Big Data", "Big_Data", 0}, {'G', "Big Data", "Big_Data", 0}, {'P', "Big Data", "Big_Data", 0},
        {'T', "a.b", nullptr, 81},        {'G', "a-b", nullptr, 81},        {'P', "a-b", nullptr, 81},
        {'T', "$x_", "$x_", 0},           {'G', "$x_", "$x_", 0},
        {'G', "   ", "___", 0},           {'T', "   ", nullptr, 11},       {'P', "   ", nullptr, 11},
        {'T', "", nullptr, 11},           {'G', "", nullptr, 11},
    };
    for (const Case &c : cases) {
        // A new store for each case, so no pending row or cursor carries over from the case
        // before.
        TMasterDetailStore store(*dm, SpecOf(c.family));
        store.Reopen();
        store.NewHeader();
        store.Headers().SetFieldValue(store.Headers().FieldIndex("sName"), QString::fromUtf8(c.typed));
        const TRefOutcome out = store.SaveHeader();
        const QString where = QString(QLatin1Char(c.family)) + " '" + c.typed + "'";
        EXPECT_EQ(out.iMsg, c.msg) << where.toStdString();
        if (c.stored) {
            // The query looks for the converted name, so a name stored as typed, blank included,
            // would not be found.
            EXPECT_EQ(one("select sName from " + store.Spec().hdrTable + " where sName = '" + c.stored + "'"),
                      c.stored)
                << where.toStdString();
            // Empties the family's header table, so each case starts without rows left by an
            // accepted one.
            exec("delete from " + store.Spec().hdrTable);
        } else {
            // A refused header is still being edited, which lets the user correct the name; here
            // it has to be cancelled explicitly.
            EXPECT_NE(store.Headers().State(), TDataSetState::Browse) << where.toStdString();
            store.CancelHeader();
        }
    }
    EXPECT_TRUE(flags().contains(TReferenceList::BusGroups));
}

TEST_P(MasterDetailStoreTest, DuplicatesGiveMessage59AndKeepTheRowInEdit)
{
    for (char family : {'T', 'G', 'P'}) {
        TMasterDetailStore store(*dm, SpecOf(family));
        store.Reopen();
        // The first pass stores the name, the second meets it in the table and must come back with
        // message 59.
        for (int i = 0; i < 2; ++i) {
            store.NewHeader();
            store.Headers().SetFieldValue(store.Headers().FieldIndex("sName"), "SAME");
            const TRefOutcome out = store.SaveHeader();
            EXPECT_EQ(out.iMsg, i == 0 ? 0 : 59) << family;
        }
        EXPECT_EQ(store.Headers().State(), TDataSetState::Insert) << family;
        store.CancelHeader();
        // Reading again after the cancel makes the stored "SAME" the current header, which the
        // items below need as their owner.
        store.Reopen();
        const bool patterns = family == 'P';
        for (int i = 0; i < 2; ++i) {
            store.NewItem();
            TQueryDataSet &d = store.Items();
            d.SetFieldValue(d.FieldIndex(store.Spec().valueField), "K1");
            // The partner differs (V0, then V1) while the value stays K1, so the clash comes from
            // the value alone.
            d.SetFieldValue(d.FieldIndex(store.Spec().partnerField), QString("V%1").arg(i));
            if (patterns)
                d.SetFieldValue(d.FieldIndex("iCaseSensitive"), 0);
            EXPECT_EQ(store.SaveItem(false).iMsg, i == 0 ? 0 : 59) << family;
        }
        store.CancelItem();
        // Two items were tried and one was stored, so the caption counts 1.
        EXPECT_EQ(store.ItemsCaption(), store.Spec().itemsCaption + " ( 1 ) ") << family;
    }
}

TEST_P(MasterDetailStoreTest, ItemChecksAddAndDeletes)
{
    TMasterDetailStore dic(*dm, TranslationTablesSpec());
    dic.Reopen();
    dic.NewHeader();
    dic.Headers().SetFieldValue(dic.Headers().FieldIndex("sName"), "CODES");
    ASSERT_TRUE(dic.SaveHeader().Done());
    // The result is dropped: this reads off what the header's save reported, before the changes
    // counted further down.
    flags();
    dic.NewItem();
    TQueryDataSet &d = dic.Items();
    d.SetFieldValue(d.FieldIndex("sSrcValue"), "%NULL%");
    // Only the source value is filled, so the check for an empty field names the other one, "To",
    // in its parameter.
    const TRefOutcome missingTo = dic.SaveItem(true);
    EXPECT_EQ(missingTo.iMsg, 11);
    EXPECT_EQ(missingTo.sParam, "To");
    EXPECT_EQ(d.Text("sSrcValue"), "%NULL%");  // the typed value stays
    d.SetFieldValue(d.FieldIndex("sDestValue"), "x");
    ASSERT_TRUE(dic.SaveItem(true).Done());
    EXPECT_EQ(d.State(), TDataSetState::Insert);  // Add leaves a fresh item for the next pair
    // No NewItem call is needed here: the pair goes into the item that the previous save opened.
    d.SetFieldValue(d.FieldIndex("sSrcValue"), "b");
    d.SetFieldValue(d.FieldIndex("sDestValue"), "y");
    ASSERT_TRUE(dic.SaveItem(false).Done());
    EXPECT_EQ(rows("select sSrcValue, sDestValue from Sys_Dic_Det order by sSrcValue"),
              (QStringList{"%NULL%|x", "b|y"}));
    EXPECT_EQ(dic.DeleteItemQuestion(), dm->Get_Message(14, "Translation item"));
    dic.DeleteItem();
    EXPECT_EQ(rows("select count(*) from Sys_Dic_Det"), QStringList{"1"});
    // One item is still there at this point, so the delete has to take the header's items along
    // with it.
    dic.DeleteHeader();
    EXPECT_EQ(rows("select count(*) from Sys_Dic_Det"), QStringList{"0"});
    EXPECT_EQ(rows("select count(*) from Sys_Dic_Hdr"), QStringList{"0"});
    EXPECT_EQ(dic.ItemsCaption(), " Translation Items ( 0 ) ");  // no header left
    // Every change told the rule editor to reload the translation tables.
    const auto told = flags();
    // Four changes were made since the earlier flags() call: two items saved, one item deleted,
    // and the header deleted.
    EXPECT_GE(told.size(), 4);
    EXPECT_EQ(told.count(TReferenceList::TransTables), told.size());

    // A template open for editing refuses every save.
    dm->bEditTransaction = true;
    dic.NewHeader();
    dic.Headers().SetFieldValue(dic.Headers().FieldIndex("sName"), "X");
    EXPECT_EQ(dic.SaveHeader().iMsg, 70);
    dic.CancelHeader();
    // Reset, because while this flag is set saves are refused with message 70.
    dm->bEditTransaction = false;
}

TEST_P(MasterDetailStoreTest, PatternTablesRefuseBadExpressionsAndRunTheirChain)
{
    TPatternStore store(*dm);
    store.Reopen();
    store.NewHeader();
    store.Headers().SetFieldValue(store.Headers().FieldIndex("sName"), "chain");
    ASSERT_TRUE(store.SaveHeader().Done());
    struct Pattern {
        const char *pattern, *replace;
        // Goes into iTerminate: 1 ends the chain once this pattern has matched.
        int brk;
        bool accepted;
    } patterns[] = {{"a", "b", 1, true}, {"(unclosed", "x", 0, false}, {"b", "c", 0, true}};
    for (const Pattern &p : patterns) {
        store.NewItem();
        TQueryDataSet &d = store.Items();
        d.SetFieldValue(d.FieldIndex("sPattrnValue"), p.pattern);
        d.SetFieldValue(d.FieldIndex("sReplaceValue"), p.replace);
        d.SetFieldValue(d.FieldIndex("iTerminate"), p.brk);
        d.SetFieldValue(d.FieldIndex("iCaseSensitive"), 0);
        const TRefOutcome out = store.SaveItem(false);
        EXPECT_EQ(out.Done(), p.accepted) << p.pattern;
        if (!p.accepted) {
            // The user sees the library's own compile error, passed on as text rather than as a
            // numbered message.
            EXPECT_EQ(out.sText, vx::client::PatternCompileError(p.pattern, 0));
            EXPECT_FALSE(out.sText.isEmpty());
            store.CancelItem();
        }
    }
    // The refused expression uses up no sequence number, so "b" gets 2 and not 3.
    EXPECT_EQ(rows("select iSeqNo, sPattrnValue from Sys_Pattrn_Det order by iSeqNo"),
              (QStringList{"1|a", "2|b"}));
    store.ReopenItems();
    EXPECT_FALSE(store.CanDeleteHeader());  // a table with patterns is emptied first
    // "xa" becomes "xb" and stops there, because the first pattern terminates; otherwise the
    // second would make it "xc". "xb" does not match the first pattern, so the second turns it
    // into "xc". "q" matches neither and comes out unchanged.
    struct Chain {
        const char *input, *output;
    } chains[] = {{"xa", "xb"}, {"xb", "xc"}, {"q", "q"}};
    TQueryDataSet &h = store.Headers();
    for (const Chain &c : chains) {
        // The test values live in the header row only while it is being edited; the Cancel at the
        // end of the pass discards them.
        h.Edit();
        h.SetFieldValue(h.FieldIndex("sInputVal"), c.input);
        h.SetFieldValue(h.FieldIndex("sZivValue"), QString(c.output).toUpper());
        h.SetFieldValue(h.FieldIndex("iCaseSensitive"), 0);
        EXPECT_TRUE(store.TestTable()) << c.input;  // upper-cased comparison passes
        EXPECT_EQ(h.Text("sOutputValue"), c.output) << c.input;
        // With case respected, the expected "XB" no longer equals the output "xb", so the same
        // chain now fails.
        h.SetFieldValue(h.FieldIndex("iCaseSensitive"), 1);
        EXPECT_FALSE(store.TestTable()) << c.input;
        h.Cancel();
        // The server's loaders give a rule the same chain.
        EXPECT_EQ(rule(QString("Regexp_ReplaceTbl(\"chain\", \"%1\", _FALSE)").arg(c.input)), c.output);
    }
    store.ReopenItems();
    store.MoveDown();
    // The moved row was "a", now behind "b". The order matters because the chain runs by sequence
    // number.
    EXPECT_EQ(rows("select sPattrnValue from Sys_Pattrn_Det order by iSeqNo"), (QStringList{"b", "a"}));
    store.DeleteAllItems();
    EXPECT_TRUE(store.CanDeleteHeader());
    store.DeleteHeader();
    EXPECT_EQ(rows("select count(*) from Sys_Pattrn_Grp"), QStringList{"0"});
}

TEST_P(MasterDetailStoreTest, ItemsCaptionWithoutAHeaderCountsNone)
{
    struct Case {
        char family;
        const char *caption;
    } cases[] = {{'T', " Translation Items ( 0 ) "}, {'G', " Group Items  ( 0 ) "}, {'P', " Patterns ( 0 ) "}};
    for (const Case &c : cases) {
        TMasterDetailStore store(*dm, SpecOf(c.family));
        store.Reopen();
        // The captions are only meaningful without a header, so a leftover row stops the test
        // here.
        ASSERT_FALSE(store.HasHeader());
        EXPECT_EQ(store.ItemsCaption(), c.caption) << c.family;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MasterDetailStoreTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
