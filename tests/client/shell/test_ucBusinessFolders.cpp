// The business-folder tree on SQLite and PostgreSQL: loading (no folders, a lost parent, a folder
// too deep), adding and renaming with the name check, deleting a folder with nested sub-folders
// and their shortcuts, shortcuts by drop and by the editor's call, deleting a shortcut, the
// folder search, and a click while a next-template submission runs.
#include "FolderTestRows.h"
#include "TemplateCommandsFixture.h"

#include "client/shell/ucBusinessFolders.h"
#include "common/vxDbError.h"

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// The tree as one line: each node's text, its children in brackets.
QString Shape(const TFolderNode &node)
{
    // Works by recursion: a root R with the child a, which has the child b, gives "R[a[b]]". A
    // node without children has no brackets, so the brackets alone show the depth.
    QString out = node.Text();
    if (node.Children().empty())
        return out;
    QStringList children;
    for (const auto &child : node.Children())
        children << Shape(*child);
    return out + "[" + children.join(',') + "]";
}

class BusinessFoldersTest : public TemplateCommandsFixture {
protected:
    void SetUp() override
    {
        TemplateCommandsFixture::SetUp();
        // Must follow the base SetUp, which makes the data module taken here by reference.
        folders = std::make_unique<TBusinessFolders>(state, *dm);
    }

    void folderRow(int code, const QString &name, int parent, int level)
    {
        InsertFolderRow(*dm->dbMain, code, name, parent, level);
    }
    void shortcutRow(int folder, int code, int ver)
    {
        exec(QString("insert into Sys_Temp_Grps_Det (iTempGrpCode, iMainCode, iVerNum) values (%1, %2, %3)")
                 .arg(folder)
                 .arg(code)
                 .arg(ver));
    }
    // The result column is named n so that it can be read by name on both databases; without a
    // condition, 1=1 counts the whole table.
    int count(const QString &table, const QString &where = "1=1")
    {
        return int(row("select count(*) as n from " + table + " where " + where).Integer("n"));
    }
    QStringList actionLog()
    {
        QStringList out;
        // Entries with the same time are sorted by their text, which keeps the expected order
        // fixed when two actions fall into one clock tick.
        TRowSet rows = row("select sActionType, sAction from Sys_Act_Log order by dtAction, sAction");
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.Text("sActionType") + ": " + rows.Text("sAction");
        return out;
    }
    // Gives the first node with exactly this text in tree order, or null. Callers that dereference
    // the result need a name that is in the tree.
    TFolderNode *node(const QString &text)
    {
        for (TFolderNode *n : folders->tree.Nodes())
            if (n->Text() == text)
                return n;
        return nullptr;
    }

    std::unique_ptr<TBusinessFolders> folders;
};

} // namespace

TEST_P(BusinessFoldersTest, LoadsLevelByLevelUnderKnownParentsOrTheRoot)
{
    // With no folder rows the tree is still usable: it holds the root alone, and the root is
    // selected.
    folders->PopulateFromDB();
    EXPECT_EQ(Shape(folders->tree.Root()), "All Templates");
    EXPECT_EQ(folders->tree.Selected(), &folders->tree.Root());

    folderRow(1, "sales", 0, 1);
    folderRow(2, "Archive", 0, 1);
    folderRow(3, "east", 1, 2);
    folderRow(4, "Orphan", 99, 2);  // its parent row is missing
    // Each row hangs below the one before: level 3 gets code 103 under folder 3 (east), level 4
    // gets 104 under 103, and so on to 111 under 110.
    for (int level = 3; level <= 11; ++level)  // a chain down to level 11
        folderRow(100 + level, "L" + QString::number(level), level == 3 ? 3 : 100 + level - 1, level);
    folders->PopulateFromDB();
    const QString shape = Shape(folders->tree.Root());
    // Ten brackets close the line: one each for the root, sales and east, and seven for L3 to L9.
    // L10 is a leaf, as L11 is left out. Orphan stands directly under the root although its row
    // says level 2.
    EXPECT_EQ(shape, "All Templates[Archive,Orphan,sales[east[L3[L4[L5[L6[L7[L8[L9[L10" + QString(10, ']'));
    EXPECT_FALSE(shape.contains("L11"));
    // Loading leaves the row that is too deep in the table; it is only missing from the tree.
    EXPECT_EQ(count("Sys_Temp_Grps", "iNodeLevel = 11"), 1);
}

TEST_P(BusinessFoldersTest, AddsFoldersWithCheckedNames)
{
    struct Case {
        const char *name;
        int input;            // the input box's result
        const char *typed;
        const char *under;    // the selected node
        QString box;          // the error box ("" for none)
        int levelAfter;       // 0: nothing added
    };
    // The cases build on each other: the second selects the folder that the first one added, so
    // their order must stay.
    const Case cases[] = {
        {"blank allowed", mrOk, "Key Accounts", "All Templates", "", 1},
        {"below a folder", mrOk, "North", "Key Accounts", "", 2},
        {"hyphen refused", mrOk, "a-b", "All Templates", "Template Folder Name has invalid characters: -", 0},
        {"cancelled", mrCancel, "x", "All Templates", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folders->tree.Select(node(c.under));
        // A new prompter for each case starts with no recorded boxes, so the counts below belong
        // to this case alone.
        vxtest::ScriptedPrompter boxes;
        boxes.answerNextInput(c.input, c.typed);
        TFolderNode *added = folders->AddFolder();
        ASSERT_EQ(added != nullptr, c.levelAfter != 0);
        // The input box is recorded too: one box means that nothing was refused, two mean the
        // input box followed by the error.
        ASSERT_EQ(boxes.shown().size(), c.box.isEmpty() ? 1u : 2u);
        EXPECT_EQ(boxes.shown()[0].caption, " New Folder");
        EXPECT_EQ(boxes.shown()[0].text, "Folder Name");
        if (!c.box.isEmpty())
            EXPECT_EQ(boxes.shown()[1].text, c.box);
        if (added) {
            TRowSet r = row(QString("select * from Sys_Temp_Grps where iTempGrpCode = %1").arg(added->Code()));
            EXPECT_EQ(r.Text("sTempGrpName"), c.typed);
            EXPECT_EQ(r.Integer("iNodeLevel"), c.levelAfter);
            // The parent is the node selected before the call: the root gives level 1, and Key
            // Accounts, itself at level 1, gives level 2.
            EXPECT_EQ(r.Number("iParentCode"), node(c.under)->Code());
            EXPECT_EQ(folders->sAction, c.typed);
        }
    }
    // Only two of the four cases write a row and a log entry; the refused and the cancelled one
    // leave no trace in either.
    EXPECT_EQ(count("Sys_Temp_Grps"), 2);
    EXPECT_EQ(actionLog(), QStringList({"New Folder: Key Accounts", "New Folder: North"}));
    // The tree loaded again shows what was written.
    folders->PopulateFromDB();
    EXPECT_EQ(Shape(folders->tree.Root()), "All Templates[Key Accounts[North]]");
}

TEST_P(BusinessFoldersTest, RenamesAFolderUnlessTheNameHoldsSpecialCharacters)
{
    folderRow(1, "top", 0, 1);
    folderRow(2, "child", 1, 2);
    folders->PopulateFromDB();
    vxtest::ScriptedPrompter boxes;
    EXPECT_EQ(folders->RenameFolder(*node("child"), "Child with blanks"), TRenameResult::Renamed);
    // The node is looked up by its new text, which also shows that the first rename changed the
    // tree and not just the table.
    EXPECT_EQ(folders->RenameFolder(*node("Child with blanks"), "bad-name"), TRenameResult::Refused);
    // An empty name and the root are both left alone without a message, so the single box counted
    // below is the one for the hyphen.
    EXPECT_EQ(folders->RenameFolder(*node("top"), ""), TRenameResult::Unchanged);
    EXPECT_EQ(folders->RenameFolder(folders->tree.Root(), "root"), TRenameResult::Unchanged);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Business Folder Name has invalid characters: -");
    TRowSet r = row("select * from Sys_Temp_Grps where iTempGrpCode = 2");
    EXPECT_EQ(r.Text("sTempGrpName"), "Child with blanks");
    // Parent and level must come through a rename unchanged, or the folder would move when the
    // tree is next loaded.
    EXPECT_EQ(r.Integer("iParentCode"), 1);
    EXPECT_EQ(r.Integer("iNodeLevel"), 2);
}

TEST_P(BusinessFoldersTest, DeletesAFolderWithEveryFolderAndShortcutBelowIt)
{
    // 1 has sub-folders 2 and 3; 2, its first, has 4 which has 5. 6 stays.
    folderRow(1, "doomed", 0, 1);
    folderRow(2, "a", 1, 2);
    folderRow(3, "b", 1, 2);
    folderRow(4, "a1", 2, 3);
    folderRow(5, "a11", 4, 4);
    folderRow(6, "kept", 0, 1);
    addTemplate(10, 1, "t");
    // Every folder gets a shortcut to the same template, so the one row left at the end must be
    // that of folder 6 and not a match by template.
    for (int folder : {1, 2, 3, 4, 5, 6})
        shortcutRow(folder, 10, 1);
    folders->PopulateFromDB();

    vxtest::ScriptedPrompter boxes;
    // The root is refused with a message and no question, which is why no answer is scripted
    // before this call.
    folders->tree.Select(&folders->tree.Root());
    EXPECT_FALSE(folders->DeleteFolder());
    folders->tree.Select(node("doomed"));
    boxes.answerNextQuestion(mrNo);
    EXPECT_FALSE(folders->DeleteFolder());
    // "No" must leave all six folders, including those below the selected one.
    EXPECT_EQ(count("Sys_Temp_Grps"), 6);
    boxes.answerNextQuestion(mrYes);
    EXPECT_TRUE(folders->DeleteFolder());
    // Three boxes: the refusal for the root, the question answered "No" and the question answered
    // "Yes".
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].text, "The root folder cannot be deleted");
    EXPECT_EQ(boxes.shown()[1].text, "Folder \"doomed\" will be removed?");

    EXPECT_EQ(count("Sys_Temp_Grps"), 1);
    // Six shortcuts less the five in folders 1 to 5. Reaching folder 5 takes the whole way down 1,
    // 2, 4, 5, not just the direct children.
    EXPECT_EQ(count("Sys_Temp_Grps_Det"), 1);
    EXPECT_EQ(count("Sys_Temp_Grps_Det", "iTempGrpCode = 6"), 1);
    EXPECT_EQ(Shape(folders->tree.Root()), "All Templates[kept]");
    // The selected node is gone after the deletion, so the selection has to move to one that still
    // exists.
    EXPECT_EQ(folders->tree.Selected(), &folders->tree.Root());
    // One entry stands for the whole branch; the sub-folders get none of their own, and neither do
    // the two calls that deleted nothing.
    EXPECT_EQ(actionLog(), QStringList({"Delete Template Folder: doomed"}));
}

TEST_P(BusinessFoldersTest, ShortcutsByDropByTheEditorAndTheirDeletion)
{
    folderRow(1, "sales", 0, 1);
    addTemplate(12, 3, "Load customers", "Ready");
    folders->PopulateFromDB();
    TFolderNode *sales = node("sales");
    vxtest::ScriptedPrompter boxes;

    // A drop on no node or on the root is passed over without a box; only the repeated drop on
    // sales below shows one.
    EXPECT_EQ(folders->DropTemplate(nullptr, 12, 3), TDropResult::Ignored);
    EXPECT_EQ(folders->DropTemplate(&folders->tree.Root(), 12, 3), TDropResult::Ignored);
    EXPECT_EQ(folders->DropTemplate(sales, 12, 3), TDropResult::Added);
    EXPECT_EQ(folders->DropTemplate(sales, 12, 3), TDropResult::AlreadyInFolder);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "A template shortcut with the same name already exists");
    EXPECT_EQ(count("Sys_Temp_Grps_Det", "iTempGrpCode = 1 and iMainCode = 12 and iVerNum = 3"), 1);

    // The editor's call: the root or an unknown folder takes nothing; a second shortcut of the
    // version in one folder is refused by the key, and the error reaches the caller.
    EXPECT_FALSE(folders->AddTemplateToBusFolder(0, 12, 4, "v4", "Edit"));
    EXPECT_FALSE(folders->AddTemplateToBusFolder(77, 12, 4, "v4", "Edit"));
    // Only version 3 of template 12 has a row in Imp_Main, so this call takes the name and status
    // from its arguments and needs no stored version 4.
    EXPECT_TRUE(folders->AddTemplateToBusFolder(1, 12, 4, "v4", "Edit"));
    EXPECT_THROW(folders->AddTemplateToBusFolder(1, 12, 4, "v4", "Edit"), EDbError);
    // The two rows are 12:3 from the drop and 12:4 from the editor's call; the refused second
    // insert added none.
    EXPECT_EQ(count("Sys_Temp_Grps_Det"), 2);

    // Deleting the shortcut of a listed row: not with the root selected; "No" keeps it.
    folders->tree.Select(&folders->tree.Root());
    EXPECT_FALSE(folders->DeleteShortcut(1, 12, 3, "Load customers"));
    folders->tree.Select(sales);
    boxes.answerNextQuestion(mrNo);
    EXPECT_FALSE(folders->DeleteShortcut(1, 12, 3, "Load customers"));
    boxes.answerNextQuestion(mrYes);
    EXPECT_TRUE(folders->DeleteShortcut(1, 12, 3, "Load customers"));
    EXPECT_EQ(boxes.shown().back().text, "Delete Shortcut?");
    // The shortcut of 12:4 stays in the same folder, so the version counts when the row to delete
    // is chosen.
    EXPECT_EQ(count("Sys_Temp_Grps_Det"), 1);
    // The entry is put together from the folder's name, code and version as 12:3, and the
    // template's name. The calls that returned false wrote none.
    EXPECT_EQ(actionLog(), QStringList({"Delete Template shortcut: sales From : 12:3 Load customers"}));
    // Both scripted answers must have been used, so each of the last two calls did ask.
    EXPECT_TRUE(boxes.scriptDone());
}

TEST_P(BusinessFoldersTest, ClickListsTheSelectedFolderUnlessANextTemplateIsSubmitted)
{
    folderRow(5, "sales", 0, 1);
    folders->PopulateFromDB();
    folders->tree.Select(node("sales"));
    // Set beforehand to show that a click on a folder clears it.
    state.bSubmit = true;
    ASSERT_TRUE(folders->FolderClick());
    EXPECT_FALSE(folders->bRootTree);
    EXPECT_EQ(folders->iLastTempGrpCode, 5);
    EXPECT_EQ(folders->GetBusFolder(), 5);
    EXPECT_FALSE(state.bSubmit);

    // While this flag is set the click is turned down, and the last folder code stays 5 although
    // the root is now selected. Once it is cleared, the same click goes through and gives code 0.
    state.bSubmitNext = true;
    folders->tree.Select(&folders->tree.Root());
    EXPECT_FALSE(folders->FolderClick());
    EXPECT_EQ(folders->iLastTempGrpCode, 5);
    state.bSubmitNext = false;
    ASSERT_TRUE(folders->FolderClick());
    EXPECT_TRUE(folders->bRootTree);
    EXPECT_EQ(folders->iLastTempGrpCode, 0);
    EXPECT_EQ(folders->GetBusFolder(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, BusinessFoldersTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

TEST(FolderTree, SearchStepsThroughMatchesInTreeOrderThenBackToTheRoot)
{
    TFolderTree tree;
    TFolderNode *b = tree.AddFolder(tree.Root(), "beta", 2);
    tree.AddFolder(tree.Root(), "Alpha", 1);
    tree.AddFolder(*b, "Sales north", 3);
    tree.AddFolder(tree.Root(), "gamma SALES", 4);
    tree.AddFolder(tree.Root(), "Zeta", 5);
    tree.AddFolder(tree.Root(), "delta", 6);
    QStringList order;
    for (TFolderNode *n : tree.Nodes())
        order << n->Text();
    // Siblings are sorted without regard to case, whatever the order of adding: a plain character
    // order would put Zeta before beta. A folder's children follow it directly.
    EXPECT_EQ(order, QStringList({"All Templates", "Alpha", "beta", "Sales north", "delta", "gamma SALES", "Zeta"}));

    // Each call goes on behind the last match. After the second match nothing is left, so the
    // third call gives the root, and the fourth starts again from the top.
    const char *expected[] = {"Sales north", "gamma SALES", "All Templates", "Sales north"};
    for (const char *name : expected)
        EXPECT_EQ(tree.Search("sales")->Text(), name);
    // An empty text finds nothing and leaves the selection on the last match.
    EXPECT_EQ(tree.Search(""), nullptr);
    EXPECT_EQ(tree.Selected()->Text(), "Sales north");
    // A match on the last node is followed by the root, as any last match is.
    tree.iLastSearchItem = 0;
    EXPECT_EQ(tree.Search("zeta")->Text(), "Zeta");
    EXPECT_EQ(tree.Search("zeta")->Text(), "All Templates");
    EXPECT_EQ(tree.iLastSearchItem, 0);

    // Two folders whose names hold the text in different case, the second the last node.
    TFolderTree two;
    two.AddFolder(two.Root(), "Sales", 1);
    // Sorted before "Sales", though added after it, so the search meets this one first.
    two.AddFolder(two.Root(), "old SALES", 2);
    for (const char *name : {"old SALES", "Sales", "All Templates", "old SALES"})
        EXPECT_EQ(two.Search("sales")->Text(), name);
}
