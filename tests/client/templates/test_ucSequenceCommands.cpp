// The Data Mapping page's sequence commands on the edit buffer of a session (SQLite and the
// PostgreSQL test server): delete, moves, clone, new, enable and disable with their log lines, and
// the sequence buttons the command rules give for a real sequence list.
#include "SessionTestSetup.h"
#include "client/templates/ucColumnMapping.h"
#include "client/templates/ucSequenceCommands.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace sessiontest;

namespace {

class SequenceCommandsTest : public SessionFixture {
protected:

    void openWith(int sequences, const QString &status = QStringLiteral("Edit"), TMyOpenType mode = mytEdit)
    {
        SeedTemplate(repo(), {.status = status, .sequences = sequences});
        session = open(mode);
        seq = std::make_unique<TSequenceCommands>(*session);
    }
    TQueryDataSet &cfg() { return session->qry_Imp_Cfg(); }
    // "number:name" of every sequence in grid order.
    QStringList order()
    {
        const QStringList numbers = column(cfg(), "iCfgSeq"), names = column(cfg(), "sDescription");
        QStringList out;
        for (int i = 0; i < numbers.size(); ++i)
            out << numbers[i] + ":" + names[i];
        return out;
    }
    int bufferRows(const QString &table, qint64 cfgCode)
    {
        return CountRows(session->EditBuffer(), table, "iCfgCode = " + QString::number(cfgCode), 0, 0);
    }
};

// Deleting the second of four: the others are numbered 1..3, the former third is current, the
// sequence's rows below it are gone; "No" leaves everything.
TEST_P(SequenceCommandsTest, DeleteClosesTheGap)
{
    openWith(4);
    cfg().MoveTo(1);
    prompter.answerNextQuestion(mrNo);
    EXPECT_FALSE(seq->Delete());
    EXPECT_EQ(order().size(), 4);

    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(seq->Delete());
    EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(14, "Configuration sequence"));
    EXPECT_EQ(order(), QStringList({"1:Sequence 1", "2:Sequence 3", "3:Sequence 4"}));
    EXPECT_EQ(cfg().RecNo(), 1);
    EXPECT_EQ(cfg().Text("sDescription"), "Sequence 3");
    // The lists below show the new current sequence.
    EXPECT_EQ(session->Mapping().iCurrentCFGCode, 503);
    EXPECT_EQ(session->qry_Imp_Src_Fld().Integer("iCfgCode"), 503);
    for (const char *table : {"Imp_Cfg", "Imp_Src_Fld", "Imp_Dest_Tbl", "Imp_Dest_Fld", "Imp_Rules"})
        EXPECT_EQ(bufferRows(table, 502), 0) << table;
    EXPECT_EQ(seq->iCountOfSeq, 3);

    // The last row deleted: the new last row is current.
    cfg().MoveTo(2);
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(seq->Delete());
    EXPECT_EQ(order(), QStringList({"1:Sequence 1", "2:Sequence 3"}));
    EXPECT_EQ(cfg().Text("sDescription"), "Sequence 3");

    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(seq->DeleteAll());
    EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(14, "All configuration sequences"));
    EXPECT_TRUE(order().isEmpty());
    EXPECT_EQ(CountRows(session->EditBuffer(), "Imp_Src_Fld", "1 = 1", 0, 0), 0);
    // Nothing reached the repository.
    EXPECT_EQ(CountRows(repo(), "Imp_Cfg", "iMainCode = 12", 0, 0), 4);
    EXPECT_TRUE(prompter.scriptDone());
}

// Moving the first of three to position 3 swaps it twice: it ends as number 3, the others keep
// their order; targets outside 1..3 and a non-number move nothing.
TEST_P(SequenceCommandsTest, MovesKeepNumbersDense)
{
    openWith(3);
    cfg().First();
    seq->MoveTo(3);
    EXPECT_EQ(order(), QStringList({"1:Sequence 2", "2:Sequence 3", "3:Sequence 1"}));
    EXPECT_EQ(cfg().Text("sDescription"), "Sequence 1");
    seq->MoveUp();
    EXPECT_EQ(order(), QStringList({"1:Sequence 2", "2:Sequence 1", "3:Sequence 3"}));
    EXPECT_EQ(cfg().RecNo(), 1);
    seq->MoveDown();
    seq->MoveDown();  // the last row stays
    EXPECT_EQ(order(), QStringList({"1:Sequence 2", "2:Sequence 3", "3:Sequence 1"}));

    const QStringList before = order();
    for (const int target : {0, 4, -1}) {
        SCOPED_TRACE(target);
        try {
            seq->MoveTo(target);
            ADD_FAILURE() << "moved";
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), "Invalid sequence number");
        }
        EXPECT_EQ(order(), before);
    }
    struct Asked {
        int result;
        const char *text;
        const char *error;  // empty: no error shown
    };
    for (const Asked &a : {Asked{mrOk, "abc", "'abc' is not a valid integer value"}, Asked{mrOk, "9", "Invalid sequence number"},
                           Asked{mrCancel, "1", ""}}) {
        SCOPED_TRACE(a.text);
        const size_t shown = prompter.shown().size();
        prompter.answerNextInput(a.result, a.text);
        seq->AskMoveTo();
        EXPECT_EQ(prompter.shown()[shown].caption.trimmed(), "Move Sequence");
        if (*a.error)
            EXPECT_EQ(prompter.shown().back().text, a.error);
        else
            EXPECT_EQ(prompter.shown().size(), shown + 1);
        EXPECT_EQ(order(), before);
    }
    EXPECT_TRUE(prompter.scriptDone());
}

// Clone: the last sequence, named "<name> ( Clone )", with the same source columns, tables, table
// columns and rules under new rule codes; a source column deleted in the clone keeps the
// original's rules.
TEST_P(SequenceCommandsTest, CloneCopiesTheSequenceWithItsRows)
{
    openWith(2);
    cfg().First();
    prompter.answerNextQuestion(mrYes);
    EXPECT_TRUE(seq->Clone());
    EXPECT_EQ(prompter.shown().back().text, "Clone Template: Sequence 1 ?");
    EXPECT_EQ(order(), QStringList({"1:Sequence 1", "2:Sequence 2", "3:Sequence 1 ( Clone )"}));
    EXPECT_EQ(cfg().RecNo(), 2);
    const qint64 clone = cfg().Integer("iCfgCode");
    EXPECT_EQ(session->Mapping().iCurrentCFGCode, double(clone));
    for (const char *table : {"Imp_Src_Fld", "Imp_Dest_Tbl", "Imp_Dest_Fld", "Imp_Rules"})
        EXPECT_EQ(bufferRows(table, clone), bufferRows(table, kCfg1)) << table;

    Tuc_Config &store = session->uc_Config();
    const int originalRules = bufferRows("Imp_Rules", kCfg1);
    store.Delete_DBSrcFld(kCode, kVer, clone, 11);
    EXPECT_EQ(bufferRows("Imp_Rules", kCfg1), originalRules);
    EXPECT_EQ(bufferRows("Imp_Rules", clone), originalRules - 1);
}

// New: the code drawn at once; a row the editor stores keeps the defaults and the next number, a
// row it leaves is gone (its code used up all the same).
TEST_P(SequenceCommandsTest, NewRowDefaultsAndCancel)
{
    openWith(2);
    TQueryDataSet &ds = cfg();
    bool store = true;
    int editorShown = 0;
    seq->ShowSequenceEditor = [&] {
        ++editorShown;
        EXPECT_TRUE(seq->bNewSeq);
        EXPECT_EQ(ds.State(), TDataSetState::Insert);
        if (store) {
            ds.SetFieldValue(ds.FieldIndex("sDescription"), "Fresh");
            ds.Post();
        }
    };
    const double before = dm->get_sequence("SEQ_ImpCfgCode");
    seq->New();
    EXPECT_FALSE(seq->bNewSeq);
    EXPECT_EQ(order(), QStringList({"1:Sequence 1", "2:Sequence 2", "3:Fresh"}));
    EXPECT_EQ(ds.Text("sDescription"), "Fresh");
    EXPECT_EQ(ds.Number("iCfgCode"), before + 1);
    for (const auto &[field, value] : std::initializer_list<std::pair<const char *, const char *>>{
             {"iMinCounter", "0"}, {"iMaxCounter", "100000"}, {"iTruncateAccTbl", "0"}, {"iCurrentCounter", "0"},
             {"iFileSkipRecs", "0"}, {"iNumberBase", "0"}, {"sSrcSqlQry", ""}})
        EXPECT_EQ(ds.Text(field), value) << field;
    store = false;
    seq->New();
    EXPECT_EQ(order().size(), 3);
    EXPECT_EQ(dm->get_sequence("SEQ_ImpCfgCode"), before + 3);
    EXPECT_EQ(editorShown, 2);
}

// Enable and disable from the menu write a log line while the template is viewed (each post is
// stored at once there); a click in the first column toggles without one.
TEST_P(SequenceCommandsTest, EnableDisableAndTheirLogLines)
{
    openWith(2, QStringLiteral("Ready"), mytView);
    const auto logLines = [&] {
        TRowSet rows = Rows(repo(), "select sActionType from Sys_Temp_Act_Log where iMainCode = 12");
        QStringList lines;
        for (rows.First(); !rows.Eof(); rows.Next())
            lines << rows.Text("sActionType");
        lines.sort();
        return lines;
    };
    cfg().MoveTo(1);
    seq->SetEnabled(false);
    EXPECT_EQ(stored("select iFileSkipRecs from Imp_Cfg where iCfgCode = 502"), "1");
    EXPECT_EQ(logLines(), QStringList({"Disable Sequence 2"}));
    seq->ToggleEnabled();
    EXPECT_EQ(stored("select iFileSkipRecs from Imp_Cfg where iCfgCode = 502"), "0");
    seq->ToggleEnabled();
    EXPECT_EQ(stored("select iFileSkipRecs from Imp_Cfg where iCfgCode = 502"), "1");
    EXPECT_EQ(logLines().size(), 1);
    seq->SetAllEnabled(true);
    EXPECT_EQ(stored("select count(*) from Imp_Cfg where iMainCode = 12 and iFileSkipRecs = 0"), "2");
    EXPECT_EQ(logLines(), QStringList({"Disable Sequence 2", "Enable All Sequence "}));
    EXPECT_EQ(cfg().RecNo(), 0);
}

// The sequence buttons for a real list of 0, 1 and 3 sequences through the one rule function.
TEST_P(SequenceCommandsTest, SequenceButtonsFollowTheList)
{
    struct Case {
        int sequences;
        int current;
        bool edit, moveUp, moveDown, moveTo, enableItems;
    };
    const Case cases[] = {
        {0, 0, false, false, false, false, false},
        {1, 0, true, false, false, false, true},
        {3, 1, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sequences);
        removeTemplate();
        openWith(c.sequences);
        cfg().MoveTo(c.current);
        TCommandRuleInput in;
        in.mode = mytEdit;
        in.sStatus = "Edit";
        seq->FillCommandInput(in);
        EXPECT_EQ(in.sequenceCount, c.sequences);
        const TCommandRuleState s = TTemplateCommandRules::Evaluate(in);
        for (const TCommandState *b : {&s.seqEdit, &s.seqClone, &s.seqDelete, &s.menuEdit, &s.menuClone, &s.menuDelete})
            EXPECT_EQ(b->enabled, c.edit);
        EXPECT_TRUE(s.seqNew.enabled);
        EXPECT_EQ(s.seqMoveUp.enabled, c.moveUp);
        EXPECT_EQ(s.seqMoveDown.enabled, c.moveDown);
        EXPECT_EQ(s.menuMoveUpDown.enabled, c.moveTo);
        EXPECT_EQ(s.menuEnableAll.visible && s.menuDisableAll.visible, c.enableItems);
        EXPECT_EQ(s.seqDeleteAllPanel.visible, c.sequences > 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SequenceCommandsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
