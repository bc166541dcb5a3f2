// The SQL and script editor's text work: checksum and changed text, SQL parameters, the
// incremental condition, INSERT INTO, the script terminator, and saving into the sequence row.
#include "DbTestBackends.h"
#include "ScriptedPrompter.h"
#include "client/common/ucQueryDataSet.h"
#include "client/mapping/ucMappingEngine.h"
#include "client/mapping/ucMemoEditSave.h"
#include "client/mapping/ucTextCRC32.h"
#include "common/vxSqlStatement.h"

#include <gtest/gtest.h>

using namespace vx::client;

// The first three tests call the text helpers directly; the MemoEditSaving tests then run
// TMemoEditSave on a row of a real SQLite table. There the row's WriteRow callback sends an UPDATE
// and Stored reads the table back, so the expectations rest on what reached the database and not
// on the dataset's buffer. Each save test calls Shown first to set the text that later edits are
// compared with. The callbacks TestSql and ValidateScript stand for the SQL test and the script
// check, and count how often a save asks for them.
TEST(MemoEditText, ChecksumAndChangedText)
{
    EXPECT_EQ(TextCRC32("abc"), 0x352441C2u);
    EXPECT_EQ(TextCRC32(""), 0u);
    // 0xCBF43926 is the well-known check value of the standard CRC-32 for these nine digits, so a
    // change of polynomial, start value or final inversion fails here.
    EXPECT_EQ(TextCRC32("123456789"), 0xCBF43926u);
    // Blind to the high byte: A (U+0041) and Ł (U+0141) give one checksum ...
    EXPECT_EQ(TextCRC32("xA"), TextCRC32(u"x\u0141"_qs));
    // ... yet the edit counts as a change.
    TMemoEditText text;
    // Shown sets the text that Changed compares with, so the same text again is no change.
    text.Shown("xA");
    EXPECT_FALSE(text.Changed("xA"));
    EXPECT_TRUE(text.Changed(u"x\u0141"_qs));
    EXPECT_TRUE(text.Changed("xB"));
}

TEST(MemoEditText, SectionParameters)
{
    TSectionParams p;
    // A name that begins with B_ and holds H_ further on belongs to the source SQL alone.
    p.Load("H_", "B_X_H_1,H_P2,F_P3", "INTEGER,DATE,STRING");
    // Names and types pair up by position: H_P2 is the second name and takes the second type,
    // DATE. The section's prefix is cut off in the list.
    EXPECT_EQ(p.lstSectionNamesTypes(), QStringList{"P2=DATE"});
    // A second Load replaces the first section's list: P2 is gone afterwards. Only the leading B_
    // is cut, so B_X_H_1 becomes X_H_1 and keeps its inner H_.
    p.Load("B_", "B_X_H_1,H_P2,F_P3", "INTEGER,DATE,STRING");
    EXPECT_EQ(p.lstSectionNamesTypes(), QStringList{"X_H_1=INTEGER"});

    const QString sql = "select * from T where A = :p1 and B = @_JOBID and C = :X_H_1";
    // The order of the cases matters, as all of them work on the same p: P1 is AlreadyListed only
    // because the case before it added it.
    const struct {
        const char *name, *type;
        TSectionParams::TAddResult result;
    } adds[] = {
        {"  ", "INTEGER", TSectionParams::BlankName},
        {"P9", "INTEGER", TSectionParams::NotInText},
        {"P1", "", TSectionParams::InvalidType},
        {" P1 ", "INTEGER", TSectionParams::Added},  // case of the text does not matter
        {"P1", "STRING", TSectionParams::AlreadyListed},
        {"@_JOBID", "", TSectionParams::Added},       // always STRING
        {"@_NONE", "", TSectionParams::NotInText},
    };
    for (const auto &a : adds)
        EXPECT_EQ(p.Add(a.name, a.type, sql), a.result) << a.name;
    EXPECT_TRUE(p.bParamChanged());
    // Only the three accepted names are in the list. P1 was given with blanks around it and is
    // stored trimmed; @_JOBID was given no type and got STRING.
    EXPECT_EQ(p.lstSectionNamesTypes(), (QStringList{"X_H_1=INTEGER", "P1=INTEGER", "@_JOBID=STRING"}));
    EXPECT_EQ(TSectionParams::AddResultText(TSectionParams::NotInText), "Parameter does not exist");
    EXPECT_EQ(TSectionParams::AddResultText(TSectionParams::InvalidType), "Invalid parameter type ");

    QString names, types;
    // StoredLists puts the prefix back and writes the loaded section first, then the entries of
    // the other sections as Load found them. Both lists must keep the same order, since a type is
    // found only by its position.
    p.StoredLists(names, types);
    EXPECT_EQ(names, "B_X_H_1,B_P1,B_@_JOBID,H_P2,F_P3");
    EXPECT_EQ(types, "INTEGER,INTEGER,STRING,DATE,STRING");

    EXPECT_TRUE(p.MissingParameter(sql).isEmpty());
    // This text lacks @_JOBID, one of the three listed parameters, and its name is the answer; an
    // empty answer means that the text holds them all.
    EXPECT_EQ(p.MissingParameter("select * from T where A = :P1 and C = :X_H_1"), "@_JOBID");
    // The index counts from 0, so 2 removes @_JOBID. Index 5 is past the end: it gives false and
    // leaves the list as it is.
    EXPECT_TRUE(p.Delete(2));
    EXPECT_FALSE(p.Delete(5));
    EXPECT_EQ(p.lstSectionNamesTypes(), (QStringList{"X_H_1=INTEGER", "P1=INTEGER"}));
}

TEST(MemoEditText, IncrementalConditionInsertIntoTerminatorRunCounts)
{
    // Without a WHERE the condition opens one; with a WHERE, as in the next case, it is joined by
    // AND.
    EXPECT_EQ(AddIncrementalCondition("select * from T", "ID"),
              "select * from T\r\n WHERE (ID > :_INC_FLD_VAL)\r\n Order By ID");
    EXPECT_EQ(AddIncrementalCondition("select * from T where A=1", "ID"),
              "select * from T where A=1\r\n AND (ID > :_INC_FLD_VAL)\r\n Order By ID");
    // A text that already holds :_INC_FLD_VAL comes back unchanged, so applying the function twice
    // does not add the condition twice.
    EXPECT_EQ(AddIncrementalCondition("select * from T where ID > :_INC_FLD_VAL", "ID"),
              "select * from T where ID > :_INC_FLD_VAL");

    QStringList columns;
    // 25 names at ten a line give two full lines and a last one of five, which covers the line
    // break and the end without a trailing comma.
    for (int i = 1; i <= 25; ++i)
        columns << QString("C%1").arg(i);
    const QString text = GenerateInsertIntoText("DEST", columns, "select * from SRC");
    EXPECT_EQ(text, "INSERT INTO DEST\r\n(\r\n  C1, C2, C3, C4, C5, C6, C7, C8, C9, C10,\r\n"
                    "  C11, C12, C13, C14, C15, C16, C17, C18, C19, C20,\r\n  C21, C22, C23, C24, C25\r\n)\r\n"
                    "(\r\nselect * from SRC\r\n)\r\n");

    // The columns go in by their position in the source, whatever order the list has.
    QList<TSourceColumnValue> listed;
    for (int i = 25; i >= 1; --i)
        listed.append({QString("C%1").arg(i), "STRING", "", "", false, i});
    // Late shares position 25 with C25 and stands after it in the list. It must come out after it
    // too, so the sort has to keep the list order of equal positions.
    listed.append({"Late", "STRING", "", "", false, 25});
    EXPECT_EQ(GenerateInsertIntoText("DEST", ColumnNamesByPosition(listed), "select * from SRC"),
              "INSERT INTO DEST\r\n(\r\n  C1, C2, C3, C4, C5, C6, C7, C8, C9, C10,\r\n"
              "  C11, C12, C13, C14, C15, C16, C17, C18, C19, C20,\r\n  C21, C22, C23, C24, C25, Late\r\n)\r\n"
              "(\r\nselect * from SRC\r\n)\r\n");

    EXPECT_EQ(ScriptTerminatorError("SetVar(\"a\",1);"),
              u"Scripts terminator \u201C End. \u201D is missing, please add \u201C End. \u201D at the end"_qs);
    // The terminator is found whatever its case: "end." is as good as "End.". An empty script
    // needs none.
    EXPECT_TRUE(ScriptTerminatorError("SetVar(\"a\",1);\nend.").isEmpty());
    EXPECT_TRUE(ScriptTerminatorError("").isEmpty());

    // Each count leads to the next, and 100000 leads back to 1. Six steps go once round the five
    // values and show that the round begins again.
    QString count = "1";
    QStringList seen;
    for (int i = 0; i < 6; ++i)
        seen << (count = NextRunCount(count));
    EXPECT_EQ(seen, (QStringList{"1000", "10000", "50000", "100000", "1", "1000"}));
}

namespace {

// A sequence row on a real database, written back by a plain UPDATE as the edit buffer would.
class MemoEditSaving : public testing::Test {
protected:
    vxtest::DbBackend backend{vxtest::Backend::Sqlite};
    // Members are destroyed in reverse order, so row, which is built on *db, goes before the
    // connection, and the connection before the backend that opened it.
    std::unique_ptr<vx::DbConnection> db = backend.open();
    std::unique_ptr<TQueryDataSet> row;
    vxtest::ScriptedPrompter prompter;

    void SetUp() override
    {
        db->exec("create table Imp_Cfg (iCfgCode int, sSrcSqlQry text, sAftLdRecScpts text, "
                 "sParamListName varchar(512), sParamListType varchar(512))");
        // H_X belongs to another section than the source SQL; the tests use it to see that a save
        // keeps foreign parameters.
        db->exec("insert into Imp_Cfg values (1, 'select A from T', '', 'H_X', 'DATE')");
        row = std::make_unique<TQueryDataSet>(*db);
        row->SetSQL("select * from Imp_Cfg where iCfgCode = 1");
        // The key values passed in are not used, because the UPDATE names row 1 itself. All four
        // columns are written each time, so a column the save left alone goes back with the value
        // the dataset holds.
        row->WriteRow = [this](TQueryDataSet &ds, const QVariantList &) {
            vx::SqlStatement s(*db);
            s.setSql("update Imp_Cfg set sSrcSqlQry = :q, sAftLdRecScpts = :a, sParamListName = :n, "
                     "sParamListType = :t where iCfgCode = 1");
            s.setValue(u"q", ds.Value("sSrcSqlQry"));
            s.setValue(u"a", ds.Value("sAftLdRecScpts"));
            s.setValue(u"n", ds.Value("sParamListName"));
            s.setValue(u"t", ds.Value("sParamListType"));
            s.exec();
        };
        row->Open();
    }
    // Reads with a query of its own, past the dataset. It needs no condition, since the table has
    // a single row.
    QString Stored(const QString &column)
    {
        QSqlQuery q(db->database());
        EXPECT_TRUE(q.exec("select " + column + " from Imp_Cfg"));
        EXPECT_TRUE(q.next());
        return q.value(0).toString();
    }
};

} // namespace

TEST_F(MemoEditSaving, AHighByteEditIsSavedAndChangedSqlIsTestedFirst)
{
    TMemoEditSave save(*row, "SSRCSQLQRY", kSourceSqlPrefix, true);
    QStringList tested;
    QString testError;
    // testError is captured by reference, so the test turns failure on and off by setting it; an
    // empty text means that the SQL passed.
    save.TestSql = [&](const QString &prefix, const QString &text) {
        tested << prefix + text;
        return testError;
    };
    save.Shown("select A from T");
    QString sError;
    // Unchanged: stored without a test.
    EXPECT_TRUE(save.SaveButton("select A from T", sError));
    EXPECT_TRUE(tested.isEmpty());

    // A failing test stores nothing.
    testError = "no such column: 'B'";
    EXPECT_FALSE(save.SaveButton("select B from T", sError));
    EXPECT_EQ(sError, testError);
    EXPECT_EQ(Stored("sSrcSqlQry"), "select A from T");

    // "A" to "Ł": same checksum, still saved after its test.
    testError.clear();
    const QString edited = u"select \u0141 from T"_qs;
    EXPECT_TRUE(save.SaveButton(edited, sError));
    // The two tests are the refused text with B and this one; the unchanged save added none.
    EXPECT_EQ(tested.size(), 2);
    EXPECT_EQ(Stored("sSrcSqlQry"), edited);
    // The other section's parameter is kept.
    EXPECT_EQ(Stored("sParamListName"), "H_X");

    // A changed text holding the incremental value is stored without a test.
    EXPECT_TRUE(save.SaveButton("select A from T where ID > :_INC_FLD_VAL", sError));
    EXPECT_EQ(tested.size(), 2);
}

TEST_F(MemoEditSaving, ParametersAreCheckedAndStoredWithTheText)
{
    TMemoEditSave save(*row, "SSRCSQLQRY", kSourceSqlPrefix, true);
    save.Shown("select A from T");
    const QString sql = "select A from T where A = :p1";
    // The parameter is only in the save object's list so far; the Save below writes it together
    // with the text.
    ASSERT_EQ(save.Params().Add("P1", "INTEGER", sql), TSectionParams::Added);
    EXPECT_TRUE(save.Save(sql, true));
    // The own section comes first with its B_ prefix and H_X is kept behind it. The types follow
    // in the same order, so INTEGER stays with P1.
    EXPECT_EQ(Stored("sParamListName"), "B_P1,H_X");
    EXPECT_EQ(Stored("sParamListType"), "INTEGER,DATE");

    // The parameter left the text: nothing more is stored.
    prompter.closeNextMessage(TMessageBoxClose::Button);
    EXPECT_FALSE(save.Save("select A from T", true));
    EXPECT_EQ(prompter.shownTexts(), QStringList{"Parameter does not exist"});
}

TEST_F(MemoEditSaving, AScriptThatFailsItsCheckIsNotClosed)
{
    TMemoEditSave save(*row, "SAFTLDRECSCPTS", QString(), true);
    QStringList checked;
    bool passes = false;
    // passes is captured by reference too, so the same callback refuses the first script and
    // accepts the second.
    save.ValidateScript = [&](const QString &script) {
        checked << script;
        return passes;
    };
    save.Shown("");
    EXPECT_FALSE(save.Save("SetVar(\"a\",1);", true));
    passes = true;
    EXPECT_TRUE(save.Save("SetVar(\"a\",1);\nEnd.", true));
    // One check for each closing save. The first script went to the callback although it has no
    // "End.", so Save leaves that decision to ValidateScript.
    EXPECT_EQ(checked.size(), 2);
    EXPECT_EQ(Stored("sAftLdRecScpts"), "SetVar(\"a\",1);\nEnd.");
    // Saving without closing does not check the script.
    EXPECT_TRUE(save.Save("End.", false));
    EXPECT_EQ(checked.size(), 2);
}
