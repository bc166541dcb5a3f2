// The reference-list windows drawn off screen over a client installation on SQLite: for each
// master/detail window New, Save, a duplicate refused, search, a folder import and the deletes;
// the import window loading a file into the current table; the address windows' lists, import
// and delete. Pictures go to <build>/test-output/refdata_windows.
#include "RefDataFixture.h"
#include "ScriptedPrompter.h"
#include "WidgetTestSupport.h"
#include "client/common/ucQueryDataSet.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/common/widgets/fcFindRecord.h"
#include "client/refdata/ucAddressLists.h"
#include "client/refdata/ucMasterDetailStore.h"
#include "client/refdata/widgets/RefdataWindows.h"
#include "client/refdata/widgets/fcAddressLists.h"
#include "client/refdata/widgets/fcImportCSV.h"
#include "client/refdata/widgets/fcRefListDialog.h"
#include "client/refdata/widgets/fcRefLists.h"
#include "client/repository/widgets/GridSearchBar.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

using namespace vx::client;
using namespace reftest;

namespace {

// Drives the reference-list and address windows through their own button handlers and checks the
// result in captions, messages and database rows. Each test seeds its tables with SQL and opens
// its window by class name from the window registry. Replies are queued before the click that
// needs them, in the shared prompter for questions and messages and in a modal handler for
// dialogs, since the click returns only after the dialog has closed. Tests that script replies
// mostly end by checking that none is left over.
class RefdataWindowsTest : public RefDataFixture {
protected:
    // Runs before each test, so the window classes are registered with the one shared registry
    // again each time.
    void SetUp() override
    {
        RefDataFixture::SetUp();
        // The context borrows the raw pointer and the fixture keeps ownership, so this has to
        // follow the base SetUp.
        context.dm = dm.get();
        RegisterRefdataWindows(TWindowRegistry::instance());
    }
    // Opens a window the way the shell does, by class name and hand-over values, and waits until
    // it is on screen, so that visibility checks and pictures see a laid-out window. The cast
    // gives null when the registry returns another class than W. The function returns a value,
    // which rules out the ASSERT macros here.
    template <class W>
    std::unique_ptr<W> open(const QString &className, const QVariantMap &handOver = {})
    {
        std::unique_ptr<W> w(qobject_cast<W *>(TWindowRegistry::instance().create(className, context, handOver)));
        EXPECT_TRUE(w);
        // The unique_ptr owns the window. Were it also to delete itself on close, the tests'
        // close() would leave the pointer to delete it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Fills the next dialog's boxes, saves its picture and presses the button.
    void answerDialog(const QVariantMap &texts, const QString &picture, const QString &button = "btnSave")
    {
        // The handler runs later, inside the click that opens the dialog, when this function has
        // long returned. It therefore copies the map and the strings instead of referring to them.
        vxtest::AnswerNextModal([=, this](QWidget *w) {
            auto *dialog = qobject_cast<Tfc_RefListDialog *>(w);
            ASSERT_TRUE(dialog);
            // QVariantMap iterates in key order, not in the order written by the caller: with
            // "sName" and "sDesc" given, "sDesc" is typed first.
            for (auto it = texts.begin(); it != texts.end(); ++it) {
                QLineEdit *edit = dialog->Edit(it.key());
                ASSERT_TRUE(edit) << it.key().toStdString();
                edit->clear();
                // Typed key by key, so the text passes through the box's own key handling, which
                // setText would skip.
                QTest::keyClicks(edit, it.value().toString());
            }
            vxtest::SaveGrab(dialog, picture);
            dialog->findChild<QPushButton *>(button)->click();
            // An accepted save has closed the dialog by now. Still being visible means the entry
            // was refused, as with the second "Big Data", and the dialog must be ended here or the
            // click that opened it would not return.
            if (dialog->isVisible()) {
                // Refused: the typed values stay; leave without saving.
                prompter.answerNextQuestion(mrNo);
                dialog->reject();
            }
        });
    }

    // Loads a file in the next import window, after checking what its opener handed over.
    void answerImport(const QString &file, const QString &caption, const QString &format)
    {
        // Copies the three strings for the same reason as answerDialog. An ASSERT that fails in
        // here leaves only the handler, not the test that queued it.
        vxtest::AnswerNextModal([=](QWidget *w) {
            auto *import = qobject_cast<Tfc_ImportCSV *>(w);
            ASSERT_TRUE(import);
            EXPECT_EQ(import->windowTitle(), caption);
            // The format line lists the columns the file must have, so it shows that the opener
            // handed over the right kind of list.
            EXPECT_EQ(import->edtFilrFormat->text(), format);
            import->edFileName->setText(file);
            // The window caption doubles as the name of the picture.
            vxtest::SaveGrab(import, caption);
            import->btnImportClick();
            // A successful import closes the window by itself. If it did not, the failure is
            // recorded and the window rejected, so that the test goes on instead of hanging in the
            // modal loop.
            EXPECT_FALSE(import->isVisible());
            if (import->isVisible())
                import->reject();
        });
    }

    // Answers questions and messages from a queue and keeps the texts shown, in order, for the
    // tests to compare.
    vxtest::ScriptedPrompter prompter;
    // Handed to each window that open() creates. Tests change it before opening a window to alter
    // the surroundings.
    TShellContext context;
};

// Takes the three list windows through one scenario. The number of lists in the caption goes 0, 1
// after New, still 1 after the refused duplicate, 2 after the folder import and 1 after the
// delete.
TEST_P(RefdataWindowsTest, MasterDetailWindows)
{
    // The value and partner fields name the two boxes of the item dialog, which differ from window
    // to window.
    struct Family {
        const char *className, *value, *partner;
    } families[] = {{"Tfc_Dictionary", "sSrcValue", "sDestValue"},
                    {"Tfc_Groups", "sValue", "sDesc"},
                    {"Tfc_PattrnGrps", "sPattrnValue", "sReplaceValue"}};
    const QString folder = files.path() + "/lists";
    QDir().mkpath(folder);
    // The first line is the heading and is not stored, so this file yields two items. All three
    // windows import the same folder, each into its own tables.
    files.write("lists/Imported List.csv", "A,B\nk1,v1\nk2,v2\n");
    for (const Family &f : families) {
        const QString name = f.className;
        auto w = open<Tfc_RefLists>(name);
        EXPECT_EQ(w->grpHeaders->title(), w->Store().Spec().hdrCaption + " ( 0 ) ");
        // With no list there is nothing to import into, so the button starts disabled.
        EXPECT_FALSE(w->btnImport->isEnabled());
        // Queued first, because btnNewClick opens the dialog and comes back only when it is
        // closed.
        answerDialog({{"sName", "Big Data"}, {"sDesc", "first"}}, name + "_header");
        w->btnNewClick();
        EXPECT_EQ(w->grpHeaders->title(), w->Store().Spec().hdrCaption + " ( 1 ) ");
        // The typed space is stored as an underscore. Typing "Big Data" again therefore collides
        // with "Big_Data", which is what the next step relies on.
        EXPECT_EQ(w->Store().Headers().Text("sName"), "Big_Data");
        // The same name again is refused with "Duplicate entry".
        prompter.closeNextMessage(TMessageBoxClose::Button);
        answerDialog({{"sName", "Big Data"}}, name + "_duplicate");
        w->btnNewClick();
        EXPECT_TRUE(prompter.shownTexts().contains(dm->Get_Message(59)));
        // The refused entry must not stay behind as an extra row in the list.
        EXPECT_EQ(w->grpHeaders->title(), w->Store().Spec().hdrCaption + " ( 1 ) ");

        // Puts the cursor back on "Big_Data" after the refused insert, so that the new item goes
        // into that list.
        w->Store().Headers().First();
        answerDialog({{f.value, "K1"}, {f.partner, "V1"}}, name + "_item");
        w->btnDetNewClick();
        EXPECT_EQ(w->grpItems->title(), w->Store().Spec().itemsCaption + " ( 1 ) ");
        EXPECT_TRUE(w->btnExport->isEnabled());

        // The folder import adds a list named after the file; the search finds it.
        w->btnImportFolderClick(folder, "Merge");
        EXPECT_EQ(w->grpHeaders->title(), w->Store().Spec().hdrCaption + " ( 2 ) ");
        w->searchHeaders->edcboFieldSearch->setText("IMPORTED");
        // The search moves the current list, and the items grid follows it: the caption checked
        // below counts the two rows of the imported file, not the single item of "Big_Data".
        w->searchHeaders->Search();
        EXPECT_EQ(w->Store().Headers().Text("sName"), "IMPORTED LIST");  // named after the file as it is
        EXPECT_EQ(w->grpItems->title(), w->Store().Spec().itemsCaption + " ( 2 ) ");
        vxtest::SaveGrab(w.get(), name);

        // Delete All, then the list itself.
        prompter.answerNextQuestion(mrYes);
        // Works on the list the search made current, so it empties the imported one. "Big_Data"
        // and its item are not touched.
        w->btnDetDeleteAllClick();
        EXPECT_EQ(w->grpItems->title(), w->Store().Spec().itemsCaption + " ( 0 ) ");
        prompter.answerNextQuestion(mrYes);
        w->btnDeleteClick();
        // Only "Big_Data" is left, which shows that the delete took the current list and no other.
        EXPECT_EQ(w->grpHeaders->title(), w->Store().Spec().hdrCaption + " ( 1 ) ");
        w->close();
    }
    // Every scripted answer was used. One left over would mean that a window did not ask what it
    // was expected to ask.
    EXPECT_TRUE(prompter.scriptDone());
}

// Opens the import window directly, without a list window in front of it, first with a file that
// does not exist and then with a good one.
TEST_P(RefdataWindowsTest, ImportWindowLoadsTheFileIntoTheTable)
{
    exec("insert into Sys_Dic_Hdr (iDicCode, iRegionCode, sName) values (5, 1, 'CODES')");
    const QString file = files.write("items.csv", "From,To\nK1,a\nK2,b\n");
    // The hand-over names the kind of list and the code of the target list, 5, which matches the
    // row inserted above.
    auto w = open<Tfc_ImportCSV>("Tfc_ImportCSV", {{"sListKind", "TransItems"}, {"dListCode", 5.0}});
    EXPECT_EQ(w->edtFilrFormat->text(), "From, To");
    EXPECT_FALSE(w->btnImport->isEnabled());
    // No such file was written. The import must report it and leave the window open, so that
    // another name can be entered.
    w->edFileName->setText(files.file("missing.csv"));
    vxtest::SaveGrab(w.get(), "Tfc_ImportCSV");
    prompter.closeNextMessage(TMessageBoxClose::Button);
    w->btnImportClick();
    EXPECT_TRUE(prompter.shownTexts().last().contains("Is already opened exclusively"));
    EXPECT_TRUE(w->isVisible());
    w->edFileName->setText(file);
    w->btnImportClick();
    EXPECT_FALSE(w->isVisible());
    // The heading "From,To" is not among the stored values, only the two data lines are.
    EXPECT_EQ(rows("select sSrcValue from Sys_Dic_Det where iDicCode = 5 order by 1"), (QStringList{"K1", "K2"}));
    // The action log holds the bare file name, without the folder it was loaded from.
    EXPECT_EQ(one("select sActionType || ': ' || sAction from Sys_Act_Log"),
              "Import Translation Tables: File Name: items.csv");
    EXPECT_TRUE(flags().contains(TReferenceList::TransTables));
}

// One class, Tfc_AddressLists, serves all three address windows, and the registered name decides
// which one it becomes. Each table gets a single row, so each count label must read 1.
TEST_P(RefdataWindowsTest, AddressWindows)
{
    exec("insert into Sys_ISO_Country (sCountryCode, sName) values ('AU', 'AUSTRALIA')");
    exec("insert into Sys_State (sCountryCode, State) values ('AU', 'NSW')");
    exec("insert into Sys_Street (sCountryCode, State, Locality, Street, sStreet_Type) "
         "values ('AU', 'NSW', 'SYDNEY', 'GEORGE', 'ST')");
    exec("insert into Sys_Localities (sCountryCode, Pcode, Locality, State, Category) "
         "values ('AU', '2000', 'SYDNEY', 'NSW', 'Delivery Area')");
    auto countries = open<Tfc_AddressLists>("Tfc_Countries");
    EXPECT_EQ(countries->lblCntryCount->text(), "Country Count: 1");
    vxtest::SaveGrab(countries.get(), "Tfc_Countries");
    countries->close();

    auto localities = open<Tfc_AddressLists>("Tfc_Localities", {{"sCountryCode", "AU"}});
    EXPECT_EQ(localities->lblRecCount->text(), "Locality Count: 1");
    localities->searchBar->edcboFieldSearch->setText("SYD");
    localities->searchBar->Search();
    vxtest::SaveGrab(localities.get(), "Tfc_Localities");
    localities->close();

    // Both values are handed over empty, yet the window comes up on the only country and its only
    // state: the caption below reads "NSW" and the street is counted.
    auto streets = open<Tfc_AddressLists>("Tfc_Streets", {{"sCountryCode", ""}, {"sState", ""}});
    EXPECT_EQ(streets->lblStateCount->text(), "State Count: 1");
    EXPECT_EQ(streets->lblRecCount->text(), "Street Count: 1");
    EXPECT_EQ(streets->grpStreets->title(), " Streets in NSW  ");
    EXPECT_TRUE(streets->btnImport->isEnabled());
    vxtest::SaveGrab(streets.get(), "Tfc_Streets");
    prompter.answerNextQuestion(mrYes);
    streets->btnPurgeClick();
    // After the purge the label reads "Record Count" where it read "Street Count" on opening, so
    // the wording is part of the check.
    EXPECT_EQ(streets->lblRecCount->text(), "Record Count: 0");
    // The purge clears streets only, and the locality of the same state stays.
    EXPECT_EQ(one("select count(*) from Sys_Localities"), "1");
    EXPECT_TRUE(flags().contains(TReferenceList::ParseAddress));
    streets->close();
}

// "Import List" of each list window hands the current list to the import window; a template open
// for editing refuses it for translation tables and pattern tables, not for business groups.
TEST_P(RefdataWindowsTest, ImportListFromTheListWindows)
{
    // The codes 5, 6 and 7 come back in the "stored" queries of the cases below and have to be
    // kept in step with them.
    exec("insert into Sys_Dic_Hdr (iDicCode, iRegionCode, sName) values (5, 1, 'CODES')");
    exec("insert into Sys_Grp_Hdr (iGrpHdrCode, iRegionCode, sName) values (6, 1, 'NUMS')");
    exec("insert into Sys_Pattrn_Grp (iPattrnCode, iRegionCode, sName) values (7, 1, 'PATS')");
    // Holds what the import window must show (caption, format), the file to load, the query that
    // reads the values back and the kind of list that must be reported as changed.
    struct Case {
        const char *className, *caption, *format, *csv, *stored;
        bool refusedInEdit;
        TReferenceList list;
    } cases[] = {
        {"Tfc_Dictionary", "Import Translation Table Items", "From, To", "From,To\nK1,a\nK2,b\n",
         "select sSrcValue from Sys_Dic_Det where iDicCode = 5 order by 1", true, TReferenceList::TransTables},
        {"Tfc_Groups", "Import Business Group Items", "Item, Description", "Item,Description\nK1,a\nK2,b\n",
         "select sValue from Sys_Grp_Det where iGrpHdrCode = 6 order by 1", false, TReferenceList::BusGroups},
        {"Tfc_PattrnGrps", "Import Pattern Group Items",
         "Sequence #, Pattern, Replace Value, Case Sensitive, Break, Description, Input Test Value, Expected Test "
         "Result, Test Result",
         "S,P,R,C,B,D,I,E,T\n1,K1,x,,0,,,,\n2,K2,y,,0,,,,\n",
         "select sPattrnValue from Sys_Pattrn_Det where iPattrnCode = 7 order by 1", true,
         TReferenceList::PatternGroups},
    };
    // Each case ends with K1 and K2 in its own table. The pattern file has nine columns, so a line
    // such as "1,K1,x,,0,,,," carries its empty fields as bare commas.
    for (const Case &c : cases) {
        const QString file = files.write(QString(c.className) + ".csv", c.csv);
        auto w = open<Tfc_RefLists>(c.className);
        // A list exists this time, so the button is enabled, unlike in the empty windows of
        // MasterDetailWindows.
        ASSERT_TRUE(w->btnImport->isEnabled()) << c.className;
        // Puts the data module in the state of a template open for editing.
        dm->bEditTransaction = true;
        if (c.refusedInEdit) {
            // Covers the refusal first: message 70 is shown and no row arrives. The answer for the
            // import window is queued only afterwards, because a refused click opens none.
            prompter.closeNextMessage(TMessageBoxClose::Button);
            w->btnImportClick();
            EXPECT_EQ(prompter.shownTexts().last(), dm->Get_Message(70)) << c.className;
            EXPECT_EQ(rows(c.stored), QStringList()) << c.className;
        }
        answerImport(file, c.caption, c.format);
        // Only the refusing kinds leave the edit state here. For business groups it stays on
        // through the click below, which proves that their import is allowed meanwhile.
        if (c.refusedInEdit) {
            dm->bEditTransaction = false;
            flags();
        }
        w->btnImportClick();
        // Cleared for business groups as well, so that the next case opens its window outside the
        // edit state.
        dm->bEditTransaction = false;
        EXPECT_EQ(rows(c.stored), (QStringList{"K1", "K2"})) << c.className;
        // The caption counts the new items without the window being opened again, so the import
        // has refreshed the grid.
        EXPECT_EQ(w->grpItems->title(), w->Store().Spec().itemsCaption + " ( 2 ) ") << c.className;
        EXPECT_TRUE(w->btnExport->isEnabled()) << c.className;
        EXPECT_TRUE(flags().contains(c.list)) << c.className;
        vxtest::SaveGrab(w.get(), QString(c.className) + "_imported");
        w->close();
    }
    EXPECT_TRUE(prompter.scriptDone());
}

// "Export" writes one ".CSV" file per list and counts them; "Export List" asks before it replaces
// a file.
TEST_P(RefdataWindowsTest, ExportAndExportList)
{
    // T1 gets one item and T2 none, to show that an empty list is exported and counted too.
    exec("insert into Sys_Dic_Hdr (iDicCode, iRegionCode, sName) values (1, 1, 'T1')");
    exec("insert into Sys_Dic_Hdr (iDicCode, iRegionCode, sName) values (2, 1, 'T2')");
    exec("insert into Sys_Dic_Det (iDicCode, sSrcValue, sDestValue) values (1, 'k', 'v')");
    auto w = open<Tfc_RefLists>("Tfc_Dictionary");
    const QString out = files.path() + "/out";
    QDir().mkpath(out);
    // The folder is passed in directly, which spares the test a folder dialog.
    w->BitBtn1Click(out);
    EXPECT_EQ(prompter.shownTexts().last(), "Total exported files: 2");
    // QDir sorts by name by default, so the order of the two files is fixed.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"T1.CSV", "T2.CSV"}));

    // The target has to exist beforehand, or there would be nothing to ask about.
    const QString list = files.write("list.csv", "old");
    w->Store().Headers().First();
    // The later check for "k" and "v" holds only for T1, so the test stops if another list is
    // current.
    ASSERT_EQ(w->Store().Headers().Text("sName"), "T1");
    prompter.answerNextQuestion(mrNo);
    w->btnExportClick(list);
    EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(13, list));
    QFile kept(list);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // "No" must leave the old content as it was.
    EXPECT_EQ(kept.readAll(), "old");
    // Closed so that the export can rewrite the file and the same QFile object can be opened
    // again, which fails while it is still open.
    kept.close();
    prompter.answerNextQuestion(mrYes);
    w->btnExportClick(list);
    EXPECT_EQ(prompter.shownTexts().last(), "Exported successfully!");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray written = kept.readAll();
    // The file starts with the UTF-8 byte order mark, then the quoted headings. In the literal,
    // the escaped quote ends the last hex escape. A hex digit in its place, such as the F of
    // "From", would be read as part of it.
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF\"From\",\"To\"")) << written.constData();
    EXPECT_TRUE(written.contains("\"k\",\"v\"")) << written.constData();
    EXPECT_TRUE(prompter.scriptDone());
}

// The address windows' "Import": localities of "AU" without any country, then the streets of the
// state the localities gave; refused while a template is open for editing.
TEST_P(RefdataWindowsTest, AddressImports)
{
    // The country table is still empty here, and the window works from the handed-over "AU" alone.
    auto localities = open<Tfc_AddressLists>("Tfc_Localities", {{"sCountryCode", "AU"}});
    dm->bEditTransaction = true;
    prompter.closeNextMessage(TMessageBoxClose::Button);
    localities->btnImportClick();
    EXPECT_EQ(prompter.shownTexts().last(), dm->Get_Message(70));
    dm->bEditTransaction = false;
    answerImport(files.write("loc.csv", "P,L,S,C\n2000,sydney,new south wales,nsw\n"), "Import Localities List",
                 "Postcode, Locality_Name, State_Name, State_Code");
    // The result is dropped on purpose: the call stands here so that the reading further down
    // concerns the import.
    flags();
    localities->btnImportClick();
    EXPECT_EQ(localities->lblRecCount->text(), "Locality Count: 1");
    // The file's values are stored in upper case, the state name goes to Comments and the state
    // code to State. The country is not in the file and comes from the window.
    EXPECT_EQ(rows("select sCountryCode, Pcode, Locality, Comments, State from Sys_Localities"),
              QStringList{"AU|2000|SYDNEY|NEW SOUTH WALES|NSW"});
    // Read once into a variable, so that both checks look at the same reading.
    const auto told = flags();
    EXPECT_TRUE(told.contains(TReferenceList::ParseAddress));
    EXPECT_TRUE(told.contains(TReferenceList::PatternGroups));
    localities->close();

    // The streets window needs a country to start from. Its state, NSW, has come from the
    // localities import above, so the two halves of this test cannot change places.
    exec("insert into Sys_ISO_Country (sCountryCode, sName) values ('AU', 'AUSTRALIA')");
    auto streets = open<Tfc_AddressLists>("Tfc_Streets", {{"sCountryCode", ""}, {"sState", ""}});
    ASSERT_TRUE(streets->btnImport->isEnabled());
    answerImport(files.write("streets.csv", "N,L,T\ngeorge,sydney,st\n"), "Import Street List",
                 "Street Name, Locality, Street Type");
    streets->btnImportClick();
    EXPECT_EQ(streets->lblRecCount->text(), "Record Count: 1");
    // The file gives only name, locality and type. "AU" and "NSW" are taken from the window's
    // current country and state.
    EXPECT_EQ(rows("select sCountryCode, State, Street, Locality, sStreet_Type from Sys_Street"),
              QStringList{"AU|NSW|GEORGE|SYDNEY|ST"});
    vxtest::SaveGrab(streets.get(), "Tfc_Streets_imported");
    streets->close();
    EXPECT_TRUE(prompter.scriptDone());
}

// A missing "To" in the item dialog: message 11 names it, the focus goes to it and the typed
// source value stays.
TEST_P(RefdataWindowsTest, ItemDialogFocusesTheBoxToFill)
{
    exec("insert into Sys_Dic_Hdr (iDicCode, iRegionCode, sName) values (5, 1, 'CODES')");
    auto w = open<Tfc_RefLists>("Tfc_Dictionary");
    vxtest::AnswerNextModal([this](QWidget *widget) {
        auto *dialog = qobject_cast<Tfc_RefListDialog *>(widget);
        ASSERT_TRUE(dialog);
        // Only the source value is typed, which leaves "To" empty for the check that btnAddClick
        // runs.
        QTest::keyClicks(dialog->Edit("sSrcValue"), "x");
        prompter.closeNextMessage(TMessageBoxClose::Button);
        dialog->btnAddClick();
        EXPECT_EQ(prompter.shownTexts().last(), dm->Get_Message(11, "To"));
        EXPECT_EQ(dialog->focusWidget(), dialog->Edit("sDestValue"));
        EXPECT_EQ(dialog->Edit("sSrcValue")->text(), "x");
        vxtest::SaveGrab(dialog, "Tfc_DicDet_missing_to");
        // The dialog still holds unsaved text, so leaving it asks a question, and "No" discards
        // the entry.
        prompter.answerNextQuestion(mrNo);
        dialog->reject();
    });
    // Opens the item dialog and thereby runs the handler above. The row count is read once the
    // dialog is gone.
    w->btnDetNewClick();
    EXPECT_EQ(rows("select count(*) from Sys_Dic_Det"), QStringList{"0"});
    EXPECT_TRUE(prompter.scriptDone());
}

// The Delete key on a grid acts as that grid's Delete button, and only while it is enabled.
TEST_P(RefdataWindowsTest, DeleteKeyOnTheGrids)
{
    exec("insert into Sys_Grp_Hdr (iGrpHdrCode, iRegionCode, sName) values (6, 1, 'NUMS')");
    exec("insert into Sys_Grp_Det (iGrpHdrCode, sValue) values (6, 'K1')");
    exec("insert into Sys_Pattrn_Grp (iPattrnCode, iRegionCode, sName) values (7, 1, 'PATS')");
    exec("insert into Sys_Pattrn_Det (iSeqNo, iPattrnCode, sPattrnValue) values (1, 7, 'a')");
    auto groups = open<Tfc_RefLists>("Tfc_Groups");
    prompter.answerNextQuestion(mrYes);
    // The key goes to the items grid, so the item is deleted and not the list. The question has to
    // name the item, K1.
    QTest::keyClick(groups->dbgItems, Qt::Key_Delete);
    EXPECT_EQ(prompter.shown().back().text, dm->Get_Message(14, "Business Group Item: K1"));
    EXPECT_EQ(rows("select count(*) from Sys_Grp_Det"), QStringList{"0"});
    groups->close();
    // A pattern table that still has patterns cannot be deleted: the key asks nothing.
    auto patterns = open<Tfc_RefLists>("Tfc_PattrnGrps");
    // A precondition of the next step: with the button enabled, the key would ask a question for
    // which no answer is queued.
    ASSERT_FALSE(patterns->btnDelete->isEnabled());
    QTest::keyClick(patterns->dbgHeaders, Qt::Key_Delete);
    EXPECT_EQ(rows("select count(*) from Sys_Pattrn_Grp"), QStringList{"1"});
    patterns->close();
    EXPECT_TRUE(prompter.scriptDone());
}

// "Find..." on the items grid of translation tables and business groups opens the find dialog over
// the item values; "Find Next", enabled once "Find..." has run, goes on to the next match.
// Pattern tables have no such menu.
TEST_P(RefdataWindowsTest, FindAndFindNextOnTheItems)
{
    exec("insert into Sys_Dic_Hdr (iDicCode, iRegionCode, sName) values (5, 1, 'CODES')");
    exec("insert into Sys_Grp_Hdr (iGrpHdrCode, iRegionCode, sName) values (6, 1, 'NUMS')");
    // A search for "x" matches the first and the last value and has to step over "B". The capital
    // X also shows that case does not matter.
    for (const char *value : {"AX", "B", "CX"}) {
        exec(QString("insert into Sys_Dic_Det (iDicCode, sSrcValue, sDestValue) values (5, '%1', 'v')").arg(value));
        exec(QString("insert into Sys_Grp_Det (iGrpHdrCode, sValue) values (6, '%1')").arg(value));
    }
    struct Case {
        const char *className, *label;
    } cases[] = {{"Tfc_Dictionary", "Translation Item (From)"}, {"Tfc_Groups", "Business Group Item"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.className);
        auto w = open<Tfc_RefLists>(c.className);
        ASSERT_TRUE(w->pumItems);
        QStringList entries;
        for (QAction *a : w->pumItems->actions())
            entries << a->text();
        EXPECT_EQ(entries, (QStringList{"Find...", "Find Next"}));
        // There is no search to repeat before the find dialog has been opened once.
        EXPECT_FALSE(w->mnuHdrFindNext->isEnabled());
        const QString field = w->Store().Spec().valueField;
        // The dialog is modal, yet trigger() returns while it is open, so the test can drive it in
        // a straight line without a modal handler.
        w->FindRecord1->trigger();
        Tfc_FindRecord *find = w->FindDialog();
        ASSERT_TRUE(find);
        EXPECT_TRUE(find->isVisible());
        EXPECT_TRUE(find->isModal());
        EXPECT_EQ(find->lblFldName->text(), c.label);
        EXPECT_TRUE(w->mnuHdrFindNext->isEnabled());
        find->Searchtext->setText("x");
        find->btnFind->click();
        EXPECT_EQ(w->Store().Items().Text(field), "AX");
        vxtest::SaveGrab(find, QString(c.className) + "_find");
        // "Find Next" has to go on with the same text after the dialog is closed.
        find->close();
        w->mnuHdrFindNext->trigger();
        EXPECT_EQ(w->Store().Items().Text(field), "CX");
        w->mnuHdrFindNext->trigger();
        EXPECT_EQ(w->Store().Items().Text(field), "AX");  // past the last match it starts again
        vxtest::SaveGrab(w.get(), QString(c.className) + "_found");
        w->close();
    }
    auto patterns = open<Tfc_RefLists>("Tfc_PattrnGrps");
    // The menu pointer itself is null for pattern tables, so code that uses it has to check first.
    EXPECT_FALSE(patterns->pumItems);
    patterns->close();
}

// Each search bar of the reference windows offers its grid's columns in the grid's order,
// starting on the first one shown, and its column chooser is wide enough for the longest title;
// every grid's title row is high enough for its titles.
TEST_P(RefdataWindowsTest, SearchBarsAndTitlesFollowTheirGrids)
{
    exec("insert into Sys_ISO_Country (sCountryCode, sName) values ('AU', 'AUSTRALIA')");
    exec("insert into Sys_State (sCountryCode, State) values ('AU', 'NSW')");
    exec("insert into Sys_Pattrn_Grp (iPattrnCode, iRegionCode, sName) values (7, 1, 'PATS')");
    // Trimmed, because only the wording and the order of the entries are compared here, not blanks
    // around them.
    const auto entries = [](TGridSearchBar *bar) {
        QStringList out;
        for (int i = 0; i < bar->cboFieldSearch->count(); ++i)
            out << bar->cboFieldSearch->itemText(i).trimmed();
        return out;
    };
    // Measures with a second combo box that has the same font and entries and sizes itself to its
    // contents. Its size hint is the width the longest title needs.
    const auto wideEnough = [](TGridSearchBar *bar) {
        QComboBox probe;
        probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        probe.setFont(bar->cboFieldSearch->font());
        for (int i = 0; i < bar->cboFieldSearch->count(); ++i)
            probe.addItem(bar->cboFieldSearch->itemText(i));
        return bar->cboFieldSearch->width() >= probe.sizeHint().width();
    };
    // The title row has to hold one line of the title font plus 4 pixels.
    const auto titlesFit = [](QWidget *w) {
        for (TMyDBGrid *grid : w->findChildren<TMyDBGrid *>())
            EXPECT_GE(grid->horizontalHeader()->height(), QFontMetrics(grid->TitleFont()).height() + 4)
                << grid->objectName().toStdString();
    };
    struct Case {
        const char *className;
        QStringList columns;
    } cases[] = {
        {"Tfc_Countries", {"Country Name", "Country Code"}},
        {"Tfc_Localities", {"Locality", "Post code", "State"}},
        {"Tfc_Streets", {"Street Name", "Locality", "Street Type"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.className);
        auto w = open<Tfc_AddressLists>(c.className, {{"sCountryCode", "AU"}});
        EXPECT_EQ(entries(w->searchBar), c.columns);
        EXPECT_EQ(w->searchBar->cboFieldSearch->currentIndex(), 0);
        EXPECT_TRUE(wideEnough(w->searchBar));
        // The pointer is null in a window without a list of states, so this part runs only where
        // that bar exists.
        if (w->searchStates) {
            EXPECT_EQ(entries(w->searchStates), QStringList{"State"});
            EXPECT_TRUE(wideEnough(w->searchStates));
        }
        titlesFit(w.get());
        // Every address grid shows all its columns side by side.
        for (TMyDBGrid *grid : w->findChildren<TMyDBGrid *>())
            EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << grid->objectName().toStdString();
        w->close();
    }
    auto patterns = open<Tfc_RefLists>("Tfc_PattrnGrps");
    // value() gives an empty string for an index past the end, so a missing column fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(entries(patterns->searchItems).value(0), "Sequence #");
    EXPECT_EQ(entries(patterns->searchItems).value(7), "Expected Test Result");
    for (TGridSearchBar *bar : {patterns->searchHeaders, patterns->searchItems})
        EXPECT_TRUE(wideEnough(bar));
    titlesFit(patterns.get());
    vxtest::SaveGrab(patterns.get(), "Tfc_PattrnGrps_search");
    patterns->close();
}

// The master/detail windows open with the items half at half the window's height plus 50, every
// button of both halves shown whole, and the columns of translation tables and business groups
// filling their grids (18 pixels left for a scroll bar); a resize fits them again.
TEST_P(RefdataWindowsTest, ListWindowsOpenWithRoomForRowsAndButtons)
{
    // Adds up the widths of the visible columns only, since hidden ones take no room in the grid.
    const auto shown = [](TMyDBGrid *grid) {
        int sum = 0;
        for (const TGridColumnInfo &c : grid->Columns())
            if (c.Visible)
                sum += c.Width;
        return sum;
    };
    for (const char *className : {"Tfc_Dictionary", "Tfc_Groups", "Tfc_PattrnGrps"}) {
        SCOPED_TRACE(className);
        auto w = open<Tfc_RefLists>(className);
        // For a window 600 high the lower half should be 600 / 2 + 50 = 350, give or take 5
        // pixels.
        EXPECT_NEAR(w->Splitter1->sizes().value(1), w->height() / 2 + 50, 5);
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->isVisible()) {
                EXPECT_GE(b->height(), b->minimumSizeHint().height()) << b->text().toStdString();
                // The button's corner is converted to window coordinates first, because its own
                // position is relative to its parent.
                EXPECT_TRUE(w->rect().contains(QRect(b->mapTo(w.get(), QPoint(0, 0)), b->size())))
                    << b->text().toStdString();
            }
        EXPECT_GE(w->dbgItems->viewport()->height(), 5 * w->dbgItems->DefaultRowHeight());
        // Pattern tables are left out, as the rule that columns fill the grid holds only for the
        // other two. The loop takes the size the window opened with, then a larger one.
        if (QString(className) != "Tfc_PattrnGrps")
            for (const QSize size : {w->size(), QSize(1300, 700)}) {
                w->resize(size);
                // Lets the pending resize and layout events run before widths are read.
                QTest::qWait(0);
                for (TMyDBGrid *grid : {w->dbgHeaders, w->dbgItems}) {
                    // The columns share what the row header leaves free. With 600 usable pixels
                    // their sum must lie between 580 and 582, which is 18 kept free and 2 of
                    // slack.
                    const int usable = grid->width() - grid->verticalHeader()->width();
                    EXPECT_LE(shown(grid), usable - 18) << grid->objectName().toStdString();
                    EXPECT_GE(shown(grid), usable - 20) << grid->objectName().toStdString();
                }
            }
        w->close();
    }
}

// The address windows are placed against the main window whenever they show; "Localities" first
// takes the main window's height less 200.
TEST_P(RefdataWindowsTest, AddressWindowsArePlacedAgainstTheMainWindow)
{
    // Declared before the windows, so that it is destroyed after them, as the context holds only a
    // plain pointer to it.
    QWidget main;
    main.resize(1200, 900);
    context.mainWindow = &main;
    auto localities = open<Tfc_AddressLists>("Tfc_Localities", {{"sCountryCode", "AU"}});
    // The main window's 900 less 200.
    EXPECT_EQ(localities->height(), 700);
    localities->close();
    QList<QWidget *> placed;
    // Stands in for the shell's placing function and only records which windows ask for it, so the
    // test checks that the call is made and not where a window ends up.
    context.setFormPositionNoWidthChange = [&placed](QWidget *form) { placed << form; };
    for (const char *className : {"Tfc_Countries", "Tfc_Localities", "Tfc_Streets"}) {
        auto w = open<Tfc_AddressLists>(className);
        EXPECT_TRUE(placed.contains(w.get())) << className;
        w->close();
    }
}

// A TEST_P body runs only through an instantiation like this one. Here that is once per test, on
// SQLite.
INSTANTIATE_TEST_SUITE_P(Backends, RefdataWindowsTest, testing::Values(Backend::Sqlite), vxtest::BackendName);

} // namespace
