// The recycle bin on SQLite and the PostgreSQL test server with the real rights library: a
// restore back in the main list with its two log entries, a deletion for good of every row,
// shortcut and run log table with its log entries, a version that never ran, "Delete All" on
// its own connection with the second deletion made to fail, the right DEL_RCYL_BIN, a template
// open for editing, and a version above the user's class level.
#include "MainListAdapter.h"
#include "MaintenanceFixture.h"
#include "client/common/ucSecurity.h"
#include "common/ucDBRoutines.h"
#include "client/repository/ucRecycleBin.h"
#include "client/shell/ucUserRights.h"

using namespace vx;
using namespace vx::client;
using namespace maintest;

namespace {

// Fixture in which every test gets its own rights object, main list adapter and recycle bin over
// the same data module and state. A test fills the bin with binned(), opens it with Show(), moves
// to a row with selectBin() and queues the answer before it calls an action, because the question
// is asked while the action runs.
class RecycleBinTest : public MaintenanceFixture {
protected:
    void SetUp() override
    {
        // Has to come first: the lines below dereference security, list and dm.
        MaintenanceFixture::SetUp();
        rights = std::make_unique<TUserRights>(state, *security);
        main = std::make_unique<MainListAdapter>(*list);
        bin = std::make_unique<TRecycleBin>(*dm, state, *rights, main.get());
    }
    // A deleted version with a connection, two sequences, a shortcut and, when it ran, its run
    // log table.
    void binned(int code, bool ran = false)
    {
        addTemplate(code, 1, QString("T%1").arg(code));
        // iDeleted = 1 is what puts a version into the bin; tests set it back to 0 to play a
        // restore by someone else.
        exec(QString("update Imp_Main set iDeleted = 1 where iMainCode = %1").arg(code));
        addConnection(code, "Imp_Src", "Oracle", "", "u", "p", "db");
        // Sequence codes are built from the template code so that versions never share one:
        // template 4 gets 41 and 42, template 5 gets 51 and 52.
        addSequence(code, code * 10 + 1, 1, "select 1");
        addSequence(code, code * 10 + 2, 2, "select 2");
        addShortcut(1, code, 1);
        if (ran)
            exec(QString("create table QV_T%1_V1 (n integer)").arg(code));
    }
    QList<int> binCodes()
    {
        QList<int> out;
        TQueryDataSet &l = bin->List();
        // Fetches everything first, so that RecordCount() covers the whole list and not just the
        // rows read so far.
        l.FetchAll();
        for (int r = 0; r < l.RecordCount(); ++r)
            out << int(l.RowValue(r, l.FieldIndex("iMainCode")).toDouble());
        return out;
    }
    // Leaves the list's cursor on the wanted row, which is the row Restore() and Delete() then act
    // on.
    void selectBin(int code)
    {
        TQueryDataSet &l = bin->List();
        for (l.First(); !l.Eof(); l.Next())
            if (l.Integer("iMainCode") == code)
                return;
        // FAIL() returns from this helper only, which must therefore be void; the calling test
        // records the failure and runs on.
        FAIL() << "not in the bin: " << code;
    }
    bool tableExists(const QString &name)
    {
        SqlStatement q(*dm->dbMain);
        return TableExists(q, name, dm->dbMain->dbType());
    }
    // Members are destroyed in reverse order, so the bin goes before the adapter and the rights it
    // was given.
    std::unique_ptr<TUserRights> rights;
    std::unique_ptr<MainListAdapter> main;
    std::unique_ptr<TRecycleBin> bin;
};

} // namespace

TEST_P(RecycleBinTest, RestoreBringsTheVersionBackIntoTheMainListAndLogsBothEntries)
{
    shelltest::InsertFolderRow(*dm->dbMain, 1, "Finance", 0, 1);
    binned(1);
    binned(2);
    addTemplate(3, 1, "live");
    bin->Show();
    EXPECT_EQ(binCodes(), QList<int>({1, 2}));
    // Takes the second row, so a Restore() that always used the first one would be caught.
    selectBin(2);
    prompter.answerNextQuestion(mrYes);
    bin->Restore();
    EXPECT_EQ(prompter.shownTexts().value(0), "Template ID 2, version number 1 will be restored, are you sure?");
    EXPECT_EQ(binCodes(), QList<int>({1}));
    EXPECT_TRUE(names().contains("T2")) << "the main list was reopened";
    EXPECT_EQ(templateLog(2), QStringList({"Restore", "Restore from recycle bin"}));
    EXPECT_TRUE(bin->bRefresh);
    bin->Close();
    // Close() hands bRefresh on to the main list; the failed restore further down leaves the flag
    // false and causes no refresh.
    EXPECT_EQ(main->refreshes, QList<bool>({true}));

    // "No" leaves it in the bin and writes nothing.
    prompter.answerNextQuestion(mrNo);
    bin->Restore();
    EXPECT_EQ(binCodes(), QList<int>({1}));
    EXPECT_TRUE(templateLog(1).isEmpty());
}

TEST_P(RecycleBinTest, DeleteRemovesRowsShortcutsAndRunLogTableAndLogsBothEntries)
{
    shelltest::InsertFolderRow(*dm->dbMain, 1, "Finance", 0, 1);
    struct Case {
        int code;
        bool ran;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.ran ? "a version that ran" : "a version that never ran");
        binned(c.code, c.ran);
        // Checks the starting state, as the check after the deletion would prove nothing if the
        // table had never been made.
        EXPECT_EQ(tableExists(QString("QV_T%1_V1").arg(c.code)), c.ran);
        bin->Show();
        selectBin(c.code);
        prompter.answerNextQuestion(mrYes);
        bin->Delete();
        EXPECT_FALSE(binCodes().contains(c.code));
        for (const char *t : {"Imp_Main", "Imp_Src", "Imp_Cfg", "Sys_Temp_Grps_Det"})
            EXPECT_EQ(count(QString("%1 where iMainCode = %2").arg(t).arg(c.code)), 0) << t;
        EXPECT_FALSE(tableExists(QString("QV_T%1_V1").arg(c.code)));
        EXPECT_EQ(templateLog(c.code), QStringList({"Delete", "Delete from recycle bin"}));
        // Only %1 is a place marker for arg(); the leading % stays as the LIKE wildcard. Code 2
        // gives '%[2:1]', which finds "Template Name: T2 [2:1]".
        EXPECT_EQ(text(QString("select sAction from Sys_Act_Log where sAction like '%[%1:1]'").arg(c.code)),
                  QString("Template Name: T%1 [%1:1]").arg(c.code));
    }
    EXPECT_EQ(prompter.shownTexts().value(0), "Template ID 1, version number 1 will be deleted, are you sure?");
}

TEST_P(RecycleBinTest, DeleteAllStopsAtTheFirstFailureOnItsOwnConnection)
{
    for (int code : {4, 5, 6})
        binned(code);
    // The failure hits the middle one of three, which separates the outcomes: 4 is deleted, 5 is
    // rolled back and 6 is never tried.
    failOn("delete", "Imp_Main", 5);
    bin->Show();
    prompter.answerNextQuestion(mrYes);
    std::unique_ptr<DbConnection> worker = dm->dbMain->openSibling();
    int runs = 0;
    // The caller decides how the work runs and on which connection. Here it runs at once on the
    // sibling connection, and one call covers all versions.
    bin->DeleteAll([&](const std::function<void(DbConnection &)> &work) {
        ++runs;
        work(*worker);
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(prompter.shownTexts().value(0), "All templates will be permanently deleted , are you sure ?");
    EXPECT_EQ(binCodes(), QList<int>({5, 6}));
    EXPECT_EQ(count("Imp_Cfg where iMainCode = 5"), 2) << "the failed deletion was rolled back";
    // This entry outlives the rollback, while the "Delete" entry of a successful deletion is
    // absent.
    EXPECT_EQ(templateLog(5), QStringList({"Delete from recycle bin"}));
    EXPECT_EQ(count("Sys_Act_Log where sAction = 'Template Name: T5 [5:1]'"), 1);
    EXPECT_TRUE(templateLog(6).isEmpty());
    EXPECT_TRUE(bin->HasRows());
}

// Another user restored the version after this bin was listed: the live template keeps its
// rows, shortcut and run log table, and the person learns that the row has gone.
TEST_P(RecycleBinTest, ARowRestoredMeanwhileIsNotDeleted)
{
    shelltest::InsertFolderRow(*dm->dbMain, 1, "Finance", 0, 1);
    binned(8, true);
    binned(9);
    bin->Show();
    selectBin(8);
    // Changes the row behind the open list, which still shows version 8 when Delete() is called.
    exec("update Imp_Main set iDeleted = 0 where iMainCode = 8");
    prompter.answerNextQuestion(mrYes);
    bin->Delete();
    const QString gone = "Template ID 8, version number 1 is no longer in the recycle bin";
    EXPECT_EQ(prompter.shownTexts().last(), gone);
    for (const char *t : {"Imp_Main", "Imp_Src", "Sys_Temp_Grps_Det"})
        EXPECT_EQ(count(QString("%1 where iMainCode = 8").arg(t)), 1) << t;
    EXPECT_EQ(count("Imp_Cfg where iMainCode = 8"), 2);
    EXPECT_TRUE(tableExists("QV_T8_V1"));
    // contains() on a string list compares whole entries, so a "Delete from recycle bin" entry
    // would not trip this check.
    EXPECT_FALSE(templateLog(8).contains("Delete"));
    EXPECT_EQ(binCodes(), QList<int>({9}));
    EXPECT_FALSE(dm->dbMain->inTransaction());

    // "Delete All" stops at such a row with the same message; the versions before it are gone.
    binned(10);
    bin->Show();
    exec("update Imp_Main set iDeleted = 0 where iMainCode = 10");
    prompter.answerNextQuestion(mrYes);
    bin->DeleteAll();
    EXPECT_EQ(prompter.shownTexts().last(), "Template ID 10, version number 1 is no longer in the recycle bin");
    EXPECT_EQ(count("Imp_Main where iMainCode = 9"), 0);
    EXPECT_EQ(count("Imp_Cfg where iMainCode = 10"), 2);
    EXPECT_EQ(count("Imp_Main where iMainCode = 10 and iDeleted = 0"), 1);
}

TEST_P(RecycleBinTest, AFailedRestoreIsRolledBackSilentlyAndStillLogged)
{
    binned(7);
    failOn("update", "Imp_Main", 7);
    bin->Show();
    prompter.answerNextQuestion(mrYes);
    EXPECT_NO_THROW(bin->Restore());
    EXPECT_EQ(prompter.shownTexts().size(), 1) << "the question only, no message";
    EXPECT_EQ(binCodes(), QList<int>({7}));
    EXPECT_FALSE(dm->dbMain->inTransaction());
    // As with a failed deletion, only the entry for the attempt remains; "Restore" appears only
    // after success.
    EXPECT_EQ(templateLog(7), QStringList({"Restore from recycle bin"}));
    EXPECT_FALSE(bin->bRefresh);
    bin->Close();
    EXPECT_TRUE(main->refreshes.isEmpty());
}

TEST_P(RecycleBinTest, RefusalsRightEditModeAndClassLevel)
{
    binned(1);
    binned(2);
    exec("update Imp_Main set iclass_level = 999 where iMainCode = 2");
    bin->Show();
    EXPECT_EQ(binCodes(), QList<int>({1})) << "a version above the user's class level is not listed";

    state.ASecFunctions[frDeleteRecycleBin] = false;
    bin->Delete();
    bin->DeleteAll();
    // Exactly two texts: both calls are refused before any question is asked, so no answer had to
    // be queued.
    EXPECT_EQ(prompter.shownTexts(), QStringList({security->get_message(3), security->get_message(3)}));
    EXPECT_EQ(binCodes(), QList<int>({1}));

    dm->bEditTransaction = true;
    prompter.answerNextQuestion(mrYes);
    bin->Restore();
    // The edit check comes after the question, hence the queued "yes" and the refusal as the last
    // text.
    EXPECT_EQ(prompter.shownTexts().last(), dm->Get_Message(70));
    EXPECT_EQ(binCodes(), QList<int>({1}));
    dm->bEditTransaction = false;

    // frDeleteRecycleBin is still off here, so this restore succeeds without it.
    prompter.answerNextQuestion(mrYes);
    bin->Restore();
    EXPECT_TRUE(bin->List().IsEmpty()) << "restoring needs no right";
}

INSTANTIATE_TEST_SUITE_P(Backends, RecycleBinTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
