// The validation rule sets catalogue on SQLite and the PostgreSQL test server: the set dialog's
// checks, names with blanks and their duplicates, sets that templates use (live or binned), the
// template rules that use a message (listed, delete refused), the message dialog, and the
// messages' CSV import and export.
#include "RefDataFixture.h"
#include "client/common/ucQueryDataSet.h"
#include "client/refdata/ucRuleSets.h"

#include <QFile>

using namespace vx::client;
using namespace reftest;

namespace {

// Exercises the rule set catalogue through TRuleSets, with rows planted by SQL and results read
// back the same way. The helpers insert sets, messages, templates and rules directly, so a test
// can build a situation without going through the dialogs. The store's calls act on the current
// row, so a test first opens the catalogue and moves the cursor to the set, and then to the
// message, it means. Deletes and the import are also checked in the action log.
class RuleSetsTest : public RefDataFixture {
protected:
    void SetUp() override
    {
        RefDataFixture::SetUp();
        // Both tables are emptied because several tests compare or count their whole contents.
        // Messages go before the sets they belong to.
        exec("delete from Sys_Errors");
        exec("delete from Sys_ErrorsSet");
    }
    void set(int code, const QString &name)
    {
        exec(QString("insert into Sys_ErrorsSet (iErrorSetCode, sErrorSet, iMaxErrors) values (%1, '%2', 10)")
                 .arg(code)
                 .arg(name));
    }
    // The text is pasted into the statement, so a single quote in it would end the literal early.
    void message(int set, int number, const QString &text)
    {
        exec(QString("insert into Sys_Errors (iErrorSetCode, iErrorNum, sErrorMsg) values (%1, %2, '%3')")
                 .arg(set)
                 .arg(number)
                 .arg(text));
    }
    // A deleted value of 1 puts the template in the bin. The version is fixed at 1 and the name is
    // built from the code, so code 10 gives "T10".
    void templateUsing(int mainCode, int set, int deleted)
    {
        exec(QString("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, ideleted) "
                     "values (%1, 1, 'T%1', 'TESTER', %2, %3)")
                 .arg(mainCode)
                 .arg(set)
                 .arg(deleted));
    }
    // Type 0 is listed as a source link and type 1 as a destination link. The version is fixed at
    // 1, which is why links read like "[100:1]".
    void rule(int code, int mainCode, int errorNum, int ruleType)
    {
        exec(QString("insert into Imp_Rules (iRuleCode, iCfgCode, iFldCode, iMainCode, iVerNum, iErrorNum, iRuleType) "
                     "values (%1, 1, 1, %2, 1, %3, %4)")
                 .arg(code)
                 .arg(mainCode)
                 .arg(errorNum)
                 .arg(ruleType));
    }
    // Reopens the catalogue, so rows inserted by SQL are seen, and leaves the named set current. A
    // failed ASSERT returns only from this helper; the calling test is marked failed but runs on.
    void at(TRuleSets &sets, const QString &name)
    {
        sets.Open();
        ASSERT_TRUE(LocateText(sets.Sets(), "sErrorSet", name)) << name.toStdString();
    }
    // Stops with the cursor on the first match, which is the row later calls work on. Without a
    // match the cursor is left at the end.
    static bool LocateText(TQueryDataSet &ds, const QString &field, const QString &value)
    {
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.Text(field) == value)
                return true;
        return false;
    }
};

// The cases run in order and build on each other: "Big Set" is stored as "Big_Set", so typing
// "Big_Set" next is a duplicate, message 59. A limit of 0 is accepted, -1 gives message 46, and a
// blank limit gives 11 with the field named.
TEST_P(RuleSetsTest, SetDialogChecksLimitAndName)
{
    struct Case {
        const char *name, *limit;
        int msg;
        const char *param;
        const char *stored;  // sErrorSet|iMaxErrors
    } cases[] = {
        {"Big Set", "0", 0, "", "Big_Set|0"},
        {"Big_Set", "5", 59, "", nullptr},
        {"Limits", "-1", 46, "[Max Logged Messages]", nullptr},
        {"   ", "5", 11, "[Business Rules Set]", nullptr},
        {"Limits", " ", 11, "[Max Logged Messages]", nullptr},
        {"Limits", "2000", 0, "", "Limits|2000"},
    };
    TRuleSets sets(*dm);
    sets.Open();
    for (const Case &c : cases) {
        sets.NewSet();
        EXPECT_EQ(sets.Sets().Text("iMaxErrors"), "2000");
        const TRefOutcome out = sets.SaveSet(c.name, c.limit);
        EXPECT_EQ(out.iMsg, c.msg) << c.name << " " << c.limit;
        EXPECT_EQ(out.sParam, c.param);
        // A refused set stays open for correction; an accepted one is no longer pending.
        EXPECT_EQ(sets.SetPending(), c.msg != 0);
        if (c.stored)
            EXPECT_EQ(one(QString("select sErrorSet, iMaxErrors from Sys_ErrorsSet where sErrorSet = '%1'")
                              .arg(QString(c.stored).section('|', 0, 0))),
                      c.stored);
        sets.CancelSet();
    }
    // Only "Big_Set" and "Limits" were stored, and each must have received a code of its own.
    EXPECT_EQ(one("select count(distinct iErrorSetCode) from Sys_ErrorsSet"), "2");
    dm->bEditTransaction = true;
    sets.NewSet();
    EXPECT_EQ(sets.SaveSet("Other", "1").iMsg, 70);
    sets.CancelSet();
    dm->bEditTransaction = false;
}

TEST_P(RuleSetsTest, SetsInUseAreKeptBinnedUseIsNot)
{
    set(1, "Live");
    set(2, "Binned");
    set(3, "WithMessages");
    message(3, 31, "m");
    templateUsing(10, 1, 0);
    templateUsing(11, 2, 1);
    TRuleSets sets(*dm);
    at(sets, "Live");
    // Two separate conditions guard the delete. CanDeleteSet turns false when the set holds
    // messages, which "Live" does not; CheckSetDeletable looks for templates and refuses this set
    // with message 16.
    EXPECT_TRUE(sets.CanDeleteSet());
    EXPECT_EQ(sets.CheckSetDeletable().iMsg, 16);
    at(sets, "WithMessages");
    EXPECT_FALSE(sets.CanDeleteSet());
    at(sets, "Binned");
    // Its only template is in the bin, and that use does not block the delete.
    EXPECT_TRUE(sets.CheckSetDeletable().Done());
    EXPECT_EQ(sets.DeleteSetQuestion(), dm->Get_Message(14, "Validation Rule Set"));
    sets.DeleteSet();
    EXPECT_EQ(rows("select sErrorSet from Sys_ErrorsSet order by sErrorSet"), (QStringList{"Live", "WithMessages"}));
    EXPECT_EQ(one("select sActionType, sAction from Sys_Act_Log where sActionType = 'Delete Validation Rule Set'"),
              "Delete Validation Rule Set|Binned");
}

TEST_P(RuleSetsTest, LinkedMessagesAreListedAndKept)
{
    set(1, "S");
    message(1, 500, "linked");
    message(1, 501, "free");
    for (int i = 0; i < 30; ++i)
        rule(i + 1, 100 + i, 500, 0);
    // One rule of the other type, so both lists have something to show for message 500.
    rule(99, 7, 500, 1);
    TRuleSets sets(*dm);
    at(sets, "S");
    ASSERT_TRUE(LocateText(sets.Messages(), "iErrorNum", "500"));
    EXPECT_TRUE(sets.CheckRuleLinks());
    QString first, second;
    // A line of the list holds 25 links: [100:1] to [124:1] fill the first, and the remaining
    // five, [125:1] to [129:1], follow on a second one indented by 21 blanks.
    for (int i = 0; i < 25; ++i)
        first += QString("[%1:1]").arg(100 + i);
    for (int i = 25; i < 30; ++i)
        second += QString("[%1:1]").arg(100 + i);
    EXPECT_EQ(sets.sScrLinks, "Source :        " + first + "\n" + QString(21, ' ') + second + "\n");
    EXPECT_EQ(sets.sDestLinks, "Destination : [7:1]\n");
    EXPECT_EQ(sets.LinksText(), "Validation Rule \" 500 \"  Links To : \n\n" + sets.sScrLinks + sets.sDestLinks);
    EXPECT_EQ(sets.EditQuestion(), sets.LinksText() + "\nDo you want to continue ?");

    ASSERT_TRUE(LocateText(sets.Messages(), "iErrorNum", "501"));
    EXPECT_FALSE(sets.CheckRuleLinks());
    // The lists from message 500 must be gone, or the question for 501 would show another
    // message's links.
    EXPECT_TRUE(sets.sScrLinks.isEmpty() && sets.sDestLinks.isEmpty());
    EXPECT_EQ(sets.DeleteMessageQuestion(), dm->Get_Message(14, "Validation Rule \" 501 \""));
    sets.DeleteMessage();
    EXPECT_EQ(rows("select iErrorNum from Sys_Errors"), QStringList{"500"});
    EXPECT_EQ(one("select sAction from Sys_Act_Log where sActionType = 'Delete Validation Rule'"), "501");
}

TEST_P(RuleSetsTest, MessageDialogAndCsvRoundTrip)
{
    set(1, "S");
    set(2, "Other");
    TRuleSets sets(*dm);
    at(sets, "S");
    sets.NewMessage();
    // Blanks alone count as no text, and the outcome names the empty field.
    EXPECT_EQ(sets.SaveMessage("  ", false).sParam, "Rule Message");
    EXPECT_TRUE(sets.SaveMessage("Value \"%s\" is missing", true).Done());
    EXPECT_TRUE(sets.MessagePending());  // Add leaves the next message open
    sets.FinishPendingMessage();         // closing with an empty text drops it
    EXPECT_FALSE(sets.MessagePending());
    // Exactly one row: neither the refused blank text nor the dropped pending message was stored.
    EXPECT_EQ(rows("select iErrorSetCode, sErrorMsg from Sys_Errors"), QStringList{"1|Value \"%s\" is missing"});

    // A header and three lines: three new messages with three new numbers, one without text.
    const QString file = write("rules.csv", "Rule Message,Note\nfirst,a\n,b\n\"third, quoted\",c\n");
    EXPECT_TRUE(sets.ImportMessages(file).Done());
    EXPECT_EQ(sets.iImported, 3);
    // Only the first column is taken and "Note" is ignored. The new numbers follow the file's line
    // order, and the line without text is kept as an empty message, although the dialog refuses
    // one.
    EXPECT_EQ(rows("select sErrorMsg from Sys_Errors where iErrorSetCode = 1 order by iErrorNum"),
              (QStringList{"Value \"%s\" is missing", "first", "", "third, quoted"}));
    // One message typed and three imported make four, each with a different number.
    EXPECT_EQ(one("select count(distinct iErrorNum) from Sys_Errors"), "4");
    EXPECT_EQ(one("select sAction from Sys_Act_Log where sActionType = 'Import Validation Rules'"),
              "File Name: [rules.csv]");

    // The export writes the one column; it reads back into another set.
    const QString exported = files.path() + "/S.csv";
    ASSERT_TRUE(sets.ExportMessages(exported));
    QFile f(exported);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file begins with a UTF-8 byte order mark, every value is quoted, quotes inside a value
    // are doubled, and lines end in CR LF.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QString::fromUtf8("\xEF\xBB\xBF") + "\"Rule Message\"\r\n\"Value \"\"%s\"\" is missing\"\r\n\"first\"\r\n"
                  "\"\"\r\n\"third, quoted\"\r\n");
    at(sets, "Other");
    EXPECT_TRUE(sets.ImportMessages(exported).Done());
    // The message without text comes back too: a line holding only "" is a record, not a blank line.
    EXPECT_EQ(rows("select sErrorMsg from Sys_Errors where iErrorSetCode = 2 order by iErrorNum"),
              (QStringList{"Value \"%s\" is missing", "first", "", "third, quoted"}));
    // A file that does not exist gives the same text as one that cannot be opened, with the bare
    // file name and no folder.
    EXPECT_EQ(sets.ImportMessages(files.path() + "/none.csv").sText,
              "\"[none.csv]\" Is already opened exclusively by another user, or you need permission to view the file ");
}

INSTANTIATE_TEST_SUITE_P(Backends, RuleSetsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
