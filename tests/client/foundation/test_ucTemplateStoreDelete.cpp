// The template store's recycle bin, restore and final delete on the repository, its row deletes
// and moves on the edit buffer, the save question and the lock release; SQLite and PostgreSQL.
#include "TemplateStoreTestSetup.h"
#include "ScriptedPrompter.h"
#include "common/ucDBRoutines.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>

using namespace vx;
using namespace vx::client;
using namespace dmtest;
using namespace tstest;

namespace {

class TemplateDeleteTest : public StoreFixture {
protected:
    bool tableExists(const QString &table)
    {
        SqlStatement q(repo());
        return TableExists(q, table, repo().dbType());
    }
    QStringList templateLog()
    {
        QStringList out;
        TRowSet r = Rows(repo(), "select * from Sys_Temp_Act_Log");
        for (r.First(); !r.Eof(); r.Next())
            out << r.Text("sActionType") + " " + r.Text("iMainCode") + "/" + r.Text("iVerNum");
        return out;
    }
};

// Recycling version 3 of template 12, restoring it, deleting it for good; other versions stay.
TEST_P(TemplateDeleteTest, RecycleRestoreAndFinalDelete)
{
    for (qint64 ver : {2, 3}) {
        TemplateShape shape;
        shape.ver = ver;
        SeedTemplate(repo(), shape);
    }
    repo().exec("update Imp_Main set iNextiImpCode = 77, iNextVerNum = 1");
    repo().exec("create table QV_T12_V3 (n integer)");
    const auto keep = VersionCounts(repo(), 12, 2);
    Tuc_Config store(*dm, repo());

    store.Delete_Template(12, 3, true);
    TRowSet main = Rows(repo(), "select * from Imp_Main where iMainCode = 12 and iVerNum = 3");
    EXPECT_EQ(main.Integer("iDeleted"), 1);
    EXPECT_EQ(main.Integer("iNextiImpCode"), 0);
    EXPECT_EQ(main.Integer("iNextVerNum"), 0);
    EXPECT_EQ(VersionCounts(repo(), 12, 3)["IMP_MAIN_PRL"], 0);
    EXPECT_EQ(VersionCounts(repo(), 12, 3)["Imp_Cfg"], 2);  // the rows stay in the bin
    EXPECT_FALSE(tableExists("QV_T12_V3"));
    EXPECT_EQ(templateLog(), QStringList({"Move to recycle bin 12/3"}));

    store.Restore_Template(12, 3);
    main = Rows(repo(), "select * from Imp_Main where iMainCode = 12 and iVerNum = 3");
    EXPECT_EQ(main.Integer("iDeleted"), 0);
    EXPECT_EQ(main.Integer("iNextiImpCode"), 0);  // links are not brought back
    EXPECT_EQ(VersionCounts(repo(), 12, 3)["IMP_MAIN_PRL"], 0);
    EXPECT_TRUE(templateLog().contains("Restore 12/3"));

    // Final delete of a version without a run log table.
    store.Delete_Template(12, 3, false);
    for (const auto &[table, n] : VersionCounts(repo(), 12, 3))
        EXPECT_EQ(n, 0) << table.toStdString();
    EXPECT_EQ(VersionCounts(repo(), 12, 2), keep);
    EXPECT_TRUE(templateLog().contains("Delete 12/3"));
    EXPECT_FALSE(repo().inTransaction());

    // Final delete of a version with one: its rows and the table go.
    repo().exec("create table QV_T12_V2 (n integer)");
    store.Delete_Template(12, 2, false);
    auto left = VersionCounts(repo(), 12, 2);
    left.erase("IMP_MAIN_PRL");  // links are the recycle bin's to remove
    for (const auto &[table, n] : left)
        EXPECT_EQ(n, 0) << table.toStdString();
    EXPECT_FALSE(tableExists("QV_T12_V2"));
    EXPECT_TRUE(templateLog().contains("Delete 12/2"));
}

// A delete that fails midway leaves every row of the version as it was, its run log table and no
// open transaction; no log entry is written. The final delete fails at its last statement (the
// template row refuses to go), the recycle-bin delete after flagging the version (its parallel
// links refuse to go).
TEST_P(TemplateDeleteTest, FailedDeleteLeavesVersionWhole)
{
    struct Case {
        const char *name;
        bool recycleBin;
        QString failingTable;
    };
    const Case cases[] = {{"final", false, "Imp_Main"}, {"recycle bin", true, "IMP_MAIN_PRL"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &t : kVersionTables + QStringList{"IMP_MAIN_PRL", "Sys_Temp_Act_Log"})
            repo().exec("delete from " + t);
        SeedTemplate(repo());
        repo().exec("update Imp_Main set iNextiImpCode = 77, iNextVerNum = 1");
        if (!tableExists("QV_T12_V2"))
            repo().exec("create table QV_T12_V2 (n integer)");
        const auto before = VersionCounts(repo(), kCode, kVer);
        FailOn(repo(), "delete", c.failingTable);
        Tuc_Config store(*dm, repo());
        EXPECT_THROW(store.Delete_Template(kCode, kVer, c.recycleBin), std::exception);
        EXPECT_FALSE(repo().inTransaction());
        EXPECT_EQ(VersionCounts(repo(), kCode, kVer), before);
        TRowSet main = Rows(repo(), "select * from Imp_Main where iMainCode = 12 and iVerNum = 2");
        EXPECT_EQ(main.Integer("iDeleted"), 0);
        EXPECT_EQ(main.Integer("iNextiImpCode"), 77);
        EXPECT_TRUE(tableExists("QV_T12_V2"));
        EXPECT_TRUE(templateLog().isEmpty());
        const QString trigger = "vx_fail_" + c.failingTable.toLower();
        repo().exec(repo().dbType() == 6 ? "drop trigger " + trigger : "drop trigger " + trigger + " on " + c.failingTable);
    }
}

// Row deletes in the edit buffer, each with what hangs below it as far as its codes name it.
TEST_P(TemplateDeleteTest, RowDeletes)
{
    struct Case {
        const char *name;
        std::function<void(Tuc_Config &)> run;
        // Rows left in the buffer: sequences, source columns, tables, destination columns, rules.
        std::array<int, 5> left;
    };
    constexpr qint64 all = Tuc_Config::kAllCodes;
    // The template: 2 sequences, 4 source columns, 3 tables, 6 destination columns, 4 rules.
    const Case cases[] = {
        {"every sequence row only", [](Tuc_Config &s) { s.Delete_DBConfiguration(kCode, kVer, all); }, {0, 4, 3, 6, 4}},
        {"one sequence with its rows", [](Tuc_Config &s) { s.Delete_DBConfiguration(kCode, kVer, kCfg1); },
         {1, 2, 1, 2, 2}},
        {"one table with columns and rules", [](Tuc_Config &s) { s.Delete_DBDestTabl(kCode, kVer, kCfg1, 31); },
         {2, 4, 2, 4, 3}},
        {"every table row only", [](Tuc_Config &s) { s.Delete_DBDestTabl(kCode, kVer, all, all); }, {2, 4, 0, 6, 4}},
        {"a source column with its rule", [](Tuc_Config &s) { s.Delete_DBSrcFld(kCode, kVer, kCfg1, 11); },
         {2, 3, 3, 6, 3}},
        {"a destination column with its rule", [](Tuc_Config &s) { s.Delete_DBDestFld(kCode, kVer, kCfg1, 31, 311); },
         {2, 4, 3, 5, 3}},
        {"the rules of a sequence", [](Tuc_Config &s) { s.Delete_CfgRule(kVer, kCfg2); }, {2, 4, 3, 6, 2}},
        {"the rules of a column", [](Tuc_Config &s) { s.Delete_FldRule(kCode, kVer, all, 311); }, {2, 4, 3, 6, 3}},
    };
    TestEditor editor(*buffer, *buffer);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &t : kVersionTables + QStringList{"IMP_MAIN_PRL"})
            buffer->exec("delete from " + t);
        SeedTemplate(*buffer);
        Tuc_Config store(*dm, repo(), &editor);
        c.run(store);
        int i = 0;
        for (const char *t : {"Imp_Cfg", "Imp_Src_Fld", "Imp_Dest_Tbl", "Imp_Dest_Fld", "Imp_Rules"})
            EXPECT_EQ(CountRows(*buffer, t, "iMainCode = :c", kCode, 0), c.left[size_t(i++)]) << t;
    }
    // Connection rows and the XML list.
    Tuc_Config store(*dm, repo(), &editor);
    store.Delete_DBSource(kCode, kVer);
    store.Delete_DBDestination(kCode, kVer);
    store.Delete_XML_List(kCode, kVer);
    for (const char *t : {"Imp_Src", "Imp_Dest", "Xml_List"})
        EXPECT_EQ(CountRows(*buffer, t, "iMainCode = :c", kCode, 0), 0) << t;
    EXPECT_EQ(CountRows(*buffer, "Imp_Main", "iMainCode = :c", kCode, 0), 1);
    // Without an editor there is no buffer to delete rows in.
    Tuc_Config bare(*dm, repo());
    EXPECT_THROW(bare.Delete_DBSource(kCode, kVer), EVxError);
}

// A cloned sequence repeats its original's table and column codes: deleting the clone's table
// or column removes the clone's rules only.
TEST_P(TemplateDeleteTest, CloneTwinKeepsItsRules)
{
    SeedTemplate(*buffer);
    TestEditor editor(*buffer, *buffer);
    Tuc_Config store(*dm, repo(), &editor);
    store.iMainCode = kCode;
    store.iVerNum_Current = kVer;
    store.Open_tables(kCode, kVer);
    editor.qry_Imp_Cfg().First();
    store.copy_SingleConfiguration();
    const qint64 clone = Rows(*buffer, "select iCfgCode from Imp_Cfg where iCfgSeq = 3").Integer("iCfgCode");
    const auto rules = [&](qint64 cfg, qint64 fld) {
        return CountRows(*buffer, "Imp_Rules", QString("iCfgCode = %1 and iFldCode = %2").arg(cfg).arg(fld), 0, 0);
    };
    ASSERT_EQ(rules(clone, 311), 1);
    ASSERT_EQ(rules(clone, 11), 1);

    store.Delete_DBDestTabl(kCode, kVer, clone, 31);
    EXPECT_EQ(rules(clone, 311), 0);
    EXPECT_EQ(rules(kCfg1, 311), 1);
    EXPECT_EQ(CountRows(*buffer, "Imp_Dest_Fld", "iTblCode = 31 and iCfgCode = :c", kCfg1, 0), 2);
    EXPECT_EQ(CountRows(*buffer, "Imp_Dest_Fld", "iTblCode = 31 and iCfgCode = :c", clone, 0), 0);

    store.Delete_DBSrcFld(kCode, kVer, clone, 11);
    EXPECT_EQ(rules(clone, 11), 0);
    EXPECT_EQ(rules(kCfg1, 11), 1);

    // Deleting the whole clone leaves the original's rows as they were.
    store.Delete_DBConfiguration(kCode, kVer, clone);
    EXPECT_EQ(CountRows(*buffer, "Imp_Rules", "iCfgCode = :c", kCfg1, 0), 2);
    EXPECT_EQ(CountRows(*buffer, "Imp_Src_Fld", "iCfgCode = :c", kCfg1, 0), 2);
    EXPECT_EQ(CountRows(*buffer, "Imp_Rules", "iCfgCode = :c", clone, 0), 0);
}

// Moves in the sequence list: the first up and the last down change nothing (the cursor then
// ends past the last row: no row has the number asked for); the second up swaps it with the
// first; a moved row stays current.
TEST_P(TemplateDeleteTest, MoveSequences)
{
    TemplateShape shape;
    shape.sequences = 3;
    SeedTemplate(*buffer, shape);
    TestEditor editor(*buffer, *buffer);
    Tuc_Config store(*dm, repo(), &editor);
    store.Open_tables(kCode, kVer);
    TQueryDataSet &cfg = editor.qry_Imp_Cfg();
    const auto order = [&] {
        QStringList out;
        TRowSet r = Rows(*buffer, "select * from Imp_Cfg order by iCfgSeq");
        for (r.First(); !r.Eof(); r.Next())
            out << r.Text("iCfgSeq") + ":" + r.Text("iCfgCode");
        return out.join(' ');
    };
    struct Case {
        const char *name;
        int row;
        bool up;
        QString after;
        qint64 current;  // 0: past the last row
    };
    const Case cases[] = {
        {"first up", 0, true, "1:501 2:502 3:503", 0},
        {"second up", 1, true, "1:502 2:501 3:503", 502},
        {"last down", 2, false, "1:502 2:501 3:503", 0},
        {"first down", 0, false, "1:501 2:502 3:503", 502},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cfg.First();
        cfg.MoveTo(c.row);
        if (c.up)
            store.MoveRecUp(cfg, "iCfgSeq");
        else
            store.MoveRecDown(cfg, "iCfgSeq");
        EXPECT_EQ(order(), c.after);
        EXPECT_EQ(cfg.Eof() ? 0 : cfg.Integer("iCfgCode"), c.current);
    }
}

// The save question: message 4 with two buttons when the editor must close, three otherwise;
// the answer is returned. The lock release clears the flag and keeps the holder.
TEST_P(TemplateDeleteTest, SaveQuestionAndLockRelease)
{
    vxtest::ScriptedPrompter prompter;
    Tuc_Config store(*dm, repo());
    const QString text = dm->Get_Message(4);
    EXPECT_TRUE(text.contains("save the changes")) << text.toStdString();
    prompter.answerNextQuestion(mrNo);
    EXPECT_EQ(store.CloseWithoutSave(true), mrNo);
    prompter.answerNextQuestion(mrCancel);
    EXPECT_EQ(store.CloseWithoutSave(false), mrCancel);
    ASSERT_EQ(prompter.shown().size(), 2u);
    EXPECT_EQ(prompter.shown()[0].buttons.size(), 2);
    EXPECT_EQ(prompter.shown()[1].buttons.size(), 3);
    EXPECT_EQ(prompter.shown()[0].text, text);

    SeedTemplate(repo());
    store.UpdateLockedBy(kCode, kVer);
    TRowSet main = Rows(repo(), "select * from Imp_Main where iMainCode = 12 and iVerNum = 2");
    EXPECT_EQ(main.Integer("iLocked"), 0);
    EXPECT_EQ(main.Text("sLockedBy"), "HOLDER");
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateDeleteTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

} // namespace
