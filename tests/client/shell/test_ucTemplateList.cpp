// The template list's rules on SQLite and PostgreSQL: sort (direction flip, prefix, replay after
// a restart, inside a folder), field search (substring, quote marks kept as text), refresh, the
// search-field chooser, command enabling, and the unlock item of the pop-up menu.
#include "TemplateCommandsFixture.h"

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

class TemplateListTest : public TemplateCommandsFixture {
protected:
    void SetUp() override
    {
        TemplateCommandsFixture::SetUp();
        addTemplate(1, 1, "abc one");
        addTemplate(2, 1, "beta");
        addTemplate(3, 1, "xabcx");
        addTemplate(4, 1, "it's quoted");
        list->Refresh();
    }
};

} // namespace

TEST_P(TemplateListTest, SortFlipsDirectionAndComesBackAfterARestart)
{
    const QStringList ascending{"abc one", "beta", "it's quoted", "xabcx"};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());

    EXPECT_FALSE(list->Sort(0, "sStatus"));  // the status picture is not sortable
    ASSERT_TRUE(list->Sort(2, "sName"));
    EXPECT_EQ(names(), ascending);
    EXPECT_EQ(list->sPreOrder, "ASC");
    EXPECT_FALSE(list->bSortByName);
    ASSERT_TRUE(list->Sort(2, "sName"));
    EXPECT_EQ(names(), descending);
    EXPECT_EQ(list->sPreOrder, "DESC");
    EXPECT_EQ(list->sPreFldName, "sName");
    EXPECT_TRUE(list->bSortByName);
    EXPECT_EQ(list->iSortColumnIndex, 2);

    // The stored check mark and column replay the last sort.
    TTemplateList restarted(state, *dm, *editors);
    restarted.RememberStatements();
    restarted.RestoreSort(list->bSortByName, list->iSortColumnIndex, "sName");
    EXPECT_EQ(restarted.sPreOrder, "DESC");
    EXPECT_EQ(names(), descending);
    TTemplateList fresh(state, *dm, *editors);
    fresh.RememberStatements();
    fresh.RestoreSort(false, -1, QString());
    EXPECT_EQ(fresh.sPreOrder, "DESC");  // the next click sorts ascending
    EXPECT_EQ(fresh.iSortColumnIndex, -1);

    // A field that is no plain column name is not written into the statement.
    EXPECT_FALSE(list->Sort(2, "sName; drop table Imp_Main"));
    struct Case {
        const char *field, *written;
    };
    for (const Case &c : {Case{"iMainCode", "A.iMainCode"}, Case{"IVERNUM", "A.IVERNUM"}, Case{"sStatus", "A.sStatus"},
                          Case{"sName", "sName"}, Case{"iclass_level", "iclass_level"}})
        EXPECT_EQ(TTemplateList::SortField(c.field), c.written) << c.field;
}

TEST_P(TemplateListTest, SortAndSearchInsideAFolderKeepTheFoldersTemplates)
{
    exec("insert into Sys_Temp_Grps_Det (iTempGrpCode, iMainCode, iVerNum) values (7, 1, 1)");
    exec("insert into Sys_Temp_Grps_Det (iTempGrpCode, iMainCode, iVerNum) values (7, 3, 1)");
    list->SelectFolder(7);
    list->Refresh();
    EXPECT_EQ(names().size(), 2);
    ASSERT_TRUE(list->Sort(3, "iMainCode"));
    ASSERT_TRUE(list->Sort(3, "iMainCode"));
    EXPECT_EQ(names(), (QStringList{"xabcx", "abc one"}));
    ASSERT_TRUE(list->Search("sName", "one", false));
    EXPECT_EQ(names(), QStringList{"abc one"});
    list->SelectFolder(std::nullopt);
    list->Refresh();
    EXPECT_EQ(names().size(), 4);
}

TEST_P(TemplateListTest, SearchIsASubstringMatchAndQuoteMarksStayText)
{
    struct Case {
        const char *text;
        QStringList found;
    };
    const Case cases[] = {
        {"abc", {"abc one", "xabcx"}},
        {"it's", {"it's quoted"}},
        {"'", {"it's quoted"}},
        {"x' or '1'='1", {}},
        {"' or 1=1 --", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(list->Search("sName", c.text, false));
        QStringList found = names();
        found.sort();
        EXPECT_EQ(found, c.found);
    }
    // The same through the search box; the refresh brings the whole list back, from the
    // remembered statement, and resets the box.
    list->searchBox.Fill({{"", "sStatus"}, {"Name", "sName"}});
    EXPECT_FALSE(list->SearchFromBox());  // the box shows its hint
    list->searchBox.Enter();
    list->searchBox.SetText("abc");
    ASSERT_TRUE(list->SearchFromBox());
    EXPECT_EQ(names().size(), 2);
    list->Refresh();
    EXPECT_TRUE(list->searchBox.ShowsHint());
    EXPECT_EQ(names().size(), 4);
    EXPECT_EQ(list->CurrentDataSet().SQL(), list->sSQL_Main);

    // No field, the hint still shown, or a field that is no plain name: nothing happens.
    EXPECT_FALSE(list->Search(QString(), "abc", false));
    EXPECT_FALSE(list->Search("sName", "Search Name", true));
    EXPECT_FALSE(list->Search("sName like '%' or 1", "abc", false));
    EXPECT_EQ(names().size(), 4);
}

TEST_P(TemplateListTest, SearchMatchesTheTextOfNumberColumns)
{
    struct Case {
        const char *field, *text;
        QStringList found;
    };
    const Case cases[] = {
        {"iMainCode", "2", {"beta"}},
        {"IVERNUM", "1", {"abc one", "beta", "it's quoted", "xabcx"}},
        {"iMainCode", "9", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        ASSERT_TRUE(list->Search(c.field, c.text, false));
        QStringList found = names();
        found.sort();
        EXPECT_EQ(found, c.found);
    }
}

TEST_P(TemplateListTest, ATransactionKeepsEditDisabledWhileViewersAreOpen)
{
    // An editor in view mode of another template is open; a transaction is left open.
    state.Open_type = mytView;
    editors->Open(true, false, 2, 1, 0);
    select(1, 1);
    dm->bEditTransaction = true;
    list->RefreshButtonsStatus();
    EXPECT_FALSE(list->commands.edit || list->commands.editButton || list->commands.newTemplate);
    EXPECT_TRUE(list->commands.view);
    dm->bEditTransaction = false;
    list->RefreshButtonsStatus();
    EXPECT_TRUE(list->commands.edit && list->commands.editButton && list->commands.newTemplate);
}

TEST_P(TemplateListTest, UnlockItemNamesAnotherUsersLockOnly)
{
    addTemplate(5, 1, "held", "Edit", "BOB");
    addTemplate(6, 1, "mine", "Edit", "ADMIN");
    list->Refresh();
    struct Case {
        int code;
        QString caption;
    };
    for (const Case &c : {Case{5, "Unlock Template (locked by \"BOB\" )"}, Case{6, ""}, Case{1, ""}}) {
        select(c.code, 1);
        EXPECT_EQ(list->UnlockTemplateCaption(), c.caption) << c.code;
    }
    select(5, 1);
    list->UnlockTemplate();
    TRowSet r = row("select iLocked, sLockedBy from Imp_Main where iMainCode = 5");
    EXPECT_EQ(r.Integer("iLocked"), 0);
    EXPECT_EQ(r.Text("sLockedBy"), "BOB");
    TRowSet log = row("select sActionType, sAction, sUserID from Sys_Act_Log where sActionType = 'Unlock Template'");
    ASSERT_EQ(log.RecordCount(), 1);
    EXPECT_EQ(log.Text("sAction"), "(5:1) was locked by BOB");
    EXPECT_EQ(list->UnlockTemplateCaption(), "");
}

TEST_P(TemplateListTest, CommandsFollowRowsTransactionAndOpenEditors)
{
    TTemplateCommandFlags all;
    all.edit = all.view = all.del = all.deleteShortcut = all.recycleBin = all.newTemplate = all.import = true;
    all.editButton = all.viewButton = all.newButton = all.deleteButton = true;

    list->RefreshButtonsStatus();
    EXPECT_EQ(list->commands, all);

    // A transaction (an editor in new or edit mode) leaves View only.
    dm->bEditTransaction = true;
    list->RefreshButtonsStatus();
    TTemplateCommandFlags viewOnly;
    viewOnly.view = viewOnly.viewButton = true;
    EXPECT_EQ(list->commands, viewOnly);
    dm->bEditTransaction = false;

    // With open editors, the selected row decides.
    select(1, 1);
    state.Open_type = mytView;
    editors->Open(true, false, 2, 1, 0);
    list->RefreshButtonsStatus();
    TTemplateCommandFlags noShortcut = all;
    noShortcut.deleteShortcut = false;  // the tree's root is selected
    EXPECT_EQ(list->commands, noShortcut);

    select(2, 1);  // the template open in the editor
    list->dbgTemplatesEnter();
    EXPECT_FALSE(list->commands.edit || list->commands.view || list->commands.del || list->commands.recycleBin ||
                 list->commands.deleteShortcut);

    state.Open_type = mytEdit;
    editors->Open(true, false, 3, 1, 0);
    select(4, 1);
    list->dbgTemplatesEnter();
    EXPECT_FALSE(list->commands.edit || list->commands.del || list->commands.recycleBin);
    EXPECT_TRUE(list->commands.view);

    list->SetEditNewButtons(false);
    EXPECT_FALSE(list->commands.newTemplate || list->commands.newButton || list->commands.viewButton);

    // An empty list disables everything that needs a row.
    exec("delete from Imp_Main");
    list->Refresh();
    list->RefreshButtonsStatus();
    EXPECT_FALSE(list->commands.edit || list->commands.view || list->commands.del);
    EXPECT_TRUE(list->commands.newTemplate);
}

TEST(TemplateListRules, SearchFieldChooserTakesNamedVisibleColumns)
{
    const QList<TListColumn> columns{
        {"", "sStatus"}, {"Code", "iMainCode"}, {" Ver ", "iVerNum"}, {"ID", "iID"},
        {"A.Name", "sName"}, {"Hidden", "sNotes", false}, {"  Description  ", "SDESCRIPTION"}};
    const QList<TSearchField> fields = TTemplateList::SearchFields(columns);
    QStringList titles;
    QList<int> indexes;
    for (const TSearchField &f : fields) {
        titles << f.title;
        indexes << f.column;
    }
    EXPECT_EQ(titles, (QStringList{"Code", "Ver", "Description"}));
    EXPECT_EQ(indexes, (QList<int>{1, 2, 6}));
    EXPECT_EQ(TTemplateList::SearchHint("Code"), "Search Code");

    // The box: hint while empty and left, cleared and focused by another field.
    TSearchBox box;
    box.Fill(columns);
    EXPECT_EQ(box.FieldIndex(), 0);
    EXPECT_EQ(box.Field()->fieldName, "iMainCode");
    EXPECT_TRUE(box.ShowsHint());
    EXPECT_EQ(box.Text(), "Search Code");
    box.Enter();
    EXPECT_EQ(box.Text(), "");
    box.Leave();
    EXPECT_EQ(box.Text(), "Search Code");
    box.Enter();
    box.SetText("12");
    box.Leave();
    EXPECT_EQ(box.Text(), "12");
    box.ChooseField(2);
    EXPECT_EQ(box.Text(), "");
    EXPECT_FALSE(box.ShowsHint());
    EXPECT_EQ(box.Field()->title, "Description");
    box.Reset();
    EXPECT_EQ(box.Text(), "Search Code");
    TSearchBox none;
    none.Fill({{"", "sStatus"}});
    EXPECT_EQ(none.Field(), nullptr);
    EXPECT_EQ(none.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateListTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);
