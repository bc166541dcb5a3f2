// The template maintenance windows drawn off screen over a client installation (SQLite, the
// real rights library): each window's main action with its questions answered, the bulk change
// behind the wait form, the recycle bin's buttons, the logs' sorting, export (read back by
// Python's csv module) and purge, and a double click in the shortcuts window that selects the
// folder and the template in the main window's real tree and list. Pictures go to
// <build>/test-output/repomaint_windows.
#include "MainListAdapter.h"
#include "MaintenanceFixture.h"
#include "WidgetTestSupport.h"
#include "client/common/ucSecurity.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/repository/ucRecycleBin.h"
#include "client/repository/widgets/MainWindowPanes.h"
#include "client/repository/widgets/RepositoryWindows.h"
#include "client/repository/widgets/fcActionLogs.h"
#include "client/repository/widgets/fcChangeTemplatePWD.h"
#include "client/repository/widgets/fcDeletedTemplates.h"
#include "client/repository/widgets/fcTemplateShortCuts.h"
#include "client/shell/ucMainCommands.h"
#include "client/shell/ucUserRights.h"
#include "client/shell/widgets/FolderTreePane.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace vx;
using namespace vx::client;
using namespace maintest;

namespace {

class RepositoryWindowsTest : public MaintenanceFixture {
protected:
    // The order matters. The rights object is built from *security before security is moved into
    // the state, because after the move there is nothing left here to dereference. The context
    // takes raw pointers, so the objects it names must exist by then, and the fixture and the
    // state keep owning them.
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        rights = std::make_unique<TUserRights>(state, *security);
        state.OSecurity = std::move(security);
        context.state = &state;
        context.dm = dm.get();
        context.editors = editors.get();
        context.rights = rights.get();
        main = std::make_unique<MainListAdapter>(*list);
    }
    // A fatal assertion needs a function returning void. When it fails it leaves this helper only,
    // and the calling test goes on.
    template <class W>
    void showWindow(W *w)
    {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    // Real key clicks rather than setText, so that the edit's handlers run for every character.
    // The text is added to what the edit already holds; nothing is cleared first.
    void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    // Walks the header in visual order and maps each position to its logical column, so the titles
    // come out as the user sees them, hidden columns left out. The sort arrow is part of a title.
    QStringList columnTitles(TMyDBGrid *grid)
    {
        QStringList out;
        QHeaderView *h = grid->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (!grid->isColumnHidden(logical))
                out << grid->ColumnTitle(logical);
        }
        return out;
    }
    // The field's index in the data set is used as the header's logical section, which holds only
    // while the grid has its columns in field order. The click goes to the header's viewport, 10
    // pixels in from the section's left edge, to hit the title and not the border between two
    // columns.
    void clickTitle(TMyDBGrid *grid, const QString &field)
    {
        const int logical = grid->DataSet()->FieldIndex(field);
        QHeaderView *header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(logical) + 10, header->height() / 2));
    }

    std::unique_ptr<TUserRights> rights;
    std::unique_ptr<MainListAdapter> main;
    TShellContext context;
};

} // namespace

TEST_P(RepositoryWindowsTest, RegistersTheWindowsTheMainWindowOpensByName)
{
    TWindowRegistry registry;
    RegisterRepositoryWindows(registry);
    for (const QString &name : {kBulkChangeClass, QString("Tfc_DeletedTemplates"), QString("Tfc_SysLog"),
                                QString("Tfc_TemplateLog"), QString("Tfc_TemplateShortCuts")})
        EXPECT_TRUE(registry.isRegistered(name)) << name.toStdString();
    // The second check goes through the command table: a command whose class name differs from the
    // registered one would fail here even though the names above are all registered.
    for (const QString &id : {"TemplateLog", "SystemLog", "RecycleBin"})
        EXPECT_TRUE(registry.isRegistered(MainCommand(id).className)) << id.toStdString();
}

// The three connections differ in type only: 1 and 2 are Oracle, 3 is ODBC. The expected count of
// 2 therefore shows that the type takes part in the match. User and database are typed as "SA" and
// "sales" against stored "sa" and "SALES", so their case must not matter.
TEST_P(RepositoryWindowsTest, BulkPasswordChangeRunsBehindTheWaitFormAndShowsTheCount)
{
    for (int code = 1; code <= 3; ++code) {
        addTemplate(code, 1, QString("T%1").arg(code));
        addConnection(code, "Imp_Src", code == 3 ? "ODBC" : "Oracle", "", "sa", "Secret1", "SALES");
    }
    list->Reopen();
    auto *w = new Tfc_ChangeTemplatePWD(context, nullptr, main.get());
    w->setProperty("bChangePWD", true);
    w->setWindowTitle("Bulk Change Database Passwords");
    // Becomes null when the window is destroyed, which lets the end of the test ask about the
    // window without touching freed memory.
    QPointer<Tfc_ChangeTemplatePWD> guard(w);
    showWindow(w);
    EXPECT_TRUE(w->edNewSrcPassword->isVisible());
    EXPECT_FALSE(w->cmbNewDatabase->isVisible());
    EXPECT_FALSE(w->pnlReplaceText->isVisible());
    EXPECT_FALSE(w->btnOK->isEnabled());
    typeInto(w->edtSrcUserName, "SA");
    typeInto(w->edSrcPassword, "Secret1");
    typeInto(w->cmbSrcDatabase, "sales");
    // The old user, password and database are not enough: OK stays disabled until the new password
    // is typed as well.
    EXPECT_FALSE(w->btnOK->isEnabled());
    typeInto(w->edNewSrcPassword, "N3w-pw");
    EXPECT_TRUE(w->btnOK->isEnabled());
    vxtest::SaveGrab(w, "bulk_change_passwords");
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    // The whole list is compared, so this also proves that the run asks no question before it
    // starts.
    EXPECT_EQ(prompter.shownTexts(), QStringList({"Number of changed passwords: 2"}));
    EXPECT_EQ(w->iChangeCount, 2);
    EXPECT_EQ(count("Sys_Act_Log where sActionType = 'Bulk Change Password'"), 2);
    // The SQL Server kinds show the server.
    w->dbcmboSrcDBType->setCurrentText("SQL Server");
    EXPECT_TRUE(w->dbeSrcDBServer->isVisible());
    EXPECT_EQ(w->lblSrcDBServer->text(), "DB Server");
    EXPECT_FALSE(w->btnOK->isEnabled());
    vxtest::SaveGrab(w, "bulk_change_passwords_sql_server");
    w->close();
    // Deletion on close may be deferred to the event queue, so the queue is run before the guard
    // is looked at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(guard.isNull()) << "the window frees itself";
}

// The search ignores case, "old_t" finding OLD_T, while the replacement goes in exactly as typed
// and the rest of the script is kept. OK needs no connection fields in this mode.
TEST_P(RepositoryWindowsTest, BulkTextReplaceShowsOnlyItsPanel)
{
    addTemplate(1, 1, "Loader");
    addSequence(1, 11, 1, "truncate table OLD_T");
    list->Reopen();
    auto *w = new Tfc_ChangeTemplatePWD(context, nullptr, main.get());
    w->setProperty("bTextReplace", true);
    w->setWindowTitle("Bulk Replace Server-Side DB Scripts");
    showWindow(w);
    EXPECT_TRUE(w->pnlReplaceText->isVisible());
    EXPECT_FALSE(w->rdDB->isVisible());
    EXPECT_FALSE(w->edtSrcUserName->isVisible());
    typeInto(w->edtCrrentText, "old_t");
    typeInto(w->edtReplaceWith, "NEW_T");
    EXPECT_TRUE(w->btnOK->isEnabled());
    vxtest::SaveGrab(w, "bulk_replace_text");
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(prompter.shownTexts(), QStringList({"Number of text replace: 1"}));
    EXPECT_EQ(text("select sSqlHeader from Imp_Cfg where iCfgCode = 11"), "truncate table NEW_T");
    w->close();
}

TEST_P(RepositoryWindowsTest, RecycleBinRestoresAndDeletesAllBehindTheWaitForm)
{
    for (int code = 1; code <= 3; ++code) {
        addTemplate(code, 1, QString("Binned %1").arg(code));
        addSequence(code, code * 10, 1, "select 1");
    }
    // Puts all three templates in the bin at once; the flag is what makes a template a binned one.
    exec("update Imp_Main set iDeleted = 1");
    QList<int> placed;
    // Records the proportion asked for at each placing and leaves the window where it is.
    context.setFormPosition = [&placed](QWidget *, int proportion) { placed << proportion; };
    auto *w = new Tfc_DeletedTemplates(context, nullptr, main.get());
    showWindow(w);
    ASSERT_FALSE(placed.isEmpty());
    const qsizetype placedAtShow = placed.size();
    QEvent activate(QEvent::WindowActivate);
    // The activation is sent directly, so exactly one more placing is expected, whatever the
    // window system does off screen.
    QApplication::sendEvent(w, &activate);
    EXPECT_EQ(placed.size(), placedAtShow + 1) << "placed again at each activation";
    EXPECT_EQ(placed.last(), 4);
    EXPECT_EQ(w->dbgTemplates->model()->rowCount(), 3);
    EXPECT_EQ(columnTitles(w->dbgTemplates).mid(0, 3), QStringList({"Template ID", "Version #", "Template Name"}));
    for (QPushButton *b : {w->btRestore, w->btDelete, w->btnDeleteAll, w->btnExport})
        EXPECT_TRUE(b->isEnabled());
    vxtest::SaveGrab(w, "recycle_bin");

    // Makes "Binned 1" the current row, the one Restore acts on.
    w->Bin().List().First();
    prompter.answerNextQuestion(mrYes);
    QTest::mouseClick(w->btRestore, Qt::LeftButton);
    EXPECT_EQ(w->dbgTemplates->model()->rowCount(), 2);
    EXPECT_TRUE(names().contains("Binned 1"));

    prompter.answerNextQuestion(mrYes);
    QTest::mouseClick(w->btnDeleteAll, Qt::LeftButton);
    EXPECT_EQ(w->dbgTemplates->model()->rowCount(), 0);
    // The one row left is the restored template. The other two were deleted for good, and each
    // left an entry in both the template log and the system log.
    EXPECT_EQ(count("Imp_Main"), 1);
    EXPECT_EQ(count("Sys_Temp_Act_Log where sActionType = 'Delete from recycle bin'"), 2);
    EXPECT_EQ(count("Sys_Act_Log where sActionType = 'Delete from recycle bin'"), 2);
    for (QPushButton *b : {w->btRestore, w->btDelete, w->btnDeleteAll})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(w->btnExport->isEnabled()) << "an emptied list stays exportable";
    vxtest::SaveGrab(w, "recycle_bin_emptied");
    w->close();
    // The single entry covers the whole session: neither the restore nor the deletion asked for a
    // reload of its own.
    EXPECT_EQ(main->refreshes, QList<bool>({true})) << "the folders are reloaded when the bin closes";
}

TEST_P(RepositoryWindowsTest, SystemLogSortsExportsAndPurges)
{
    for (int i = 1; i <= 3; ++i)
        dm->InsertActionLog("Test", QString("entry, \"%1\"").arg(i));
    // Gives each entry its own user. In the text entry, "1" the digit is the ninth character,
    // after seven for the word, comma and space and one for the quote, so the users become USER1
    // to USER3. The comma and quotes also put the export's quoting to the test.
    exec("update Sys_Act_Log set sUserID = 'USER' || substr(sAction, 9, 1)");
    auto *w = new Tfc_SysLog(context);
    showWindow(w);
    EXPECT_EQ(w->windowTitle(), "System Log");
    EXPECT_EQ(columnTitles(w->grid), QStringList({"Action Date Time  \u25BC", "Action By", "Action", "Description"}));
    ASSERT_NE(w->searchBar, nullptr);
    vxtest::SaveGrab(w, "system_log");
    // The first click on a title sorts ascending, so USER1 is the first row; the second click
    // turns the order round and USER3 leads.
    clickTitle(w->grid, "sUserID");
    EXPECT_EQ(columnTitles(w->grid).value(1), "Action By  \u25B2");
    EXPECT_EQ(w->View().Query().Text("sUserID"), "USER1");
    clickTitle(w->grid, "sUserID");
    EXPECT_EQ(w->View().Query().Text("sUserID"), "USER3");
    vxtest::SaveGrab(w, "system_log_sorted");

    const QString file = vxtest::TestOutputDir() + "/system_log.csv";
    // A file left by an earlier run could otherwise pass for this export.
    QFile::remove(file);
    w->btnExportClick(file);
    QProcess py;
    py.start("/usr/bin/python3", {"-c", "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='cp1252')))\n"
                                        "print(len(rows));print(rows[0][1]);print(rows[1][3])",
                                  file});
    ASSERT_TRUE(py.waitForFinished(30000));
    // Four rows are the header and three entries. The header carries no sort arrow, and the first
    // entry is USER3's, as in the sorted grid. Taking three pieces drops the empty one after the
    // last line break.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).split('\n').mid(0, 3),
              QStringList({"4", "Action By", "entry, \"3\""}));

    prompter.answerNextQuestion(mrYes);
    QTest::mouseClick(w->btnPurge, Qt::LeftButton);
    // Zero also means that the purge leaves no entry about itself in this log.
    EXPECT_EQ(count("Sys_Act_Log"), 0);
    EXPECT_FALSE(w->btnPurge->isEnabled());
    EXPECT_FALSE(w->btnExport->isEnabled());
    w->close();
    // The query belongs to the data module and outlives the window, so closing must leave its
    // plain text with no sort order behind.
    EXPECT_EQ(dm->qry_Action_Log->SQL(), "select * from Sys_Act_Log");
}

TEST_P(RepositoryWindowsTest, TemplateLogOpensNewestFirstAndAnEmptyLogDisablesItsButtons)
{
    dm->InsertTemplateLog("Export", 7, 1);
    auto *w = new Tfc_TemplateLog(context);
    showWindow(w);
    EXPECT_EQ(w->windowTitle(), "Template Log");
    EXPECT_EQ(w->searchBar, nullptr);
    EXPECT_EQ(columnTitles(w->grid),
              QStringList({"Template ID", "Version #", "Action Date Time  \u25BC", "Action By", "Action"}));
    EXPECT_TRUE(w->btnPurge->isEnabled());
    vxtest::SaveGrab(w, "template_log");
    w->close();

    // The second window finds the log empty from the start, so the buttons must be set on opening
    // and not just after a purge.
    exec("delete from Sys_Temp_Act_Log");
    auto *empty = new Tfc_TemplateLog(context);
    showWindow(empty);
    EXPECT_FALSE(empty->btnPurge->isEnabled());
    EXPECT_FALSE(empty->btnExport->isEnabled());
    empty->close();
    EXPECT_EQ(dm->qry_Temp_Log->SQL(), "select * from Sys_Temp_Act_Log");
}

TEST_P(RepositoryWindowsTest, ShortcutDoubleClickSelectsFolderAndTemplateInTheMainWindow)
{
    shelltest::InsertFolderRow(*dm->dbMain, 1, "Finance", 0, 1);
    shelltest::InsertFolderRow(*dm->dbMain, 2, "Payroll", 1, 2);
    shelltest::InsertFolderRow(*dm->dbMain, 3, "Archive", 0, 1);
    for (int code = 1; code <= 3; ++code)
        addTemplate(code, 1, QString("T%1").arg(code));
    // All three templates share the Payroll folder, so finding T2 current later cannot come from
    // the list merely standing on its first row.
    for (int code = 1; code <= 3; ++code)
        addShortcut(2, code, 1);
    // A second folder for T2 gives the window two shortcuts to list.
    addShortcut(3, 2, 1);

    // The main window's real panes.
    TWindowRegistry registry;
    QWidget holder;
    holder.resize(1200, 500);
    auto *tree = new TFolderTreePane(context, &holder);
    auto *listPane = new TTemplateListPane(context, registry, &holder);
    tree->setGeometry(0, 0, 280, 500);
    listPane->setGeometry(280, 0, 920, 500);
    // The tree does not know the list: a folder selected in it reaches the list through these two
    // signals alone. They are connected before the tree is filled, so none sent while filling is
    // lost.
    QObject::connect(tree, &TFolderTreePane::ShowAllTemplates, listPane, [listPane] { listPane->ShowAll(); });
    QObject::connect(tree, &TFolderTreePane::ShowFolderTemplates, listPane,
                     [listPane](double code) { listPane->ShowFolder(code); });
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    tree->PopulateFromDB();
    TMainWindowPanes panes(tree, listPane);

    auto *w = new Tfc_TemplateShortCuts(context, nullptr, &panes);
    // Property names are case sensitive, so "imainCode" must keep this spelling. Both values are
    // passed as doubles.
    w->setProperty("imainCode", 2.0);
    w->setProperty("iVerNum", 1.0);
    w->setWindowTitle(" Template Name: T2 (2 : 1)");
    showWindow(w);
    EXPECT_EQ(w->windowTitle(), "Template Shortcuts");
    // The title given by the opener ends up in the label, and the window then takes its own fixed
    // title.
    EXPECT_EQ(w->lblTemplateName->text(), " Template Name: T2 (2 : 1)");
    QStringList items;
    for (int i = 0; i < w->lsBxShortcuts->count(); ++i)
        items << w->lsBxShortcuts->item(i)->text();
    // Sorted here so that the test does not depend on the order in which the window lists the
    // folders.
    items.sort();
    EXPECT_EQ(items, QStringList({"Archive", "Finance | Payroll"}));
    vxtest::SaveGrab(w, "template_shortcuts");

    for (int i = 0; i < w->lsBxShortcuts->count(); ++i) {
        QListWidgetItem *item = w->lsBxShortcuts->item(i);
        if (item->text() != "Finance | Payroll")
            continue;
        w->lsBxShortcuts->setCurrentItem(item);
        // The rectangle is in viewport coordinates, which is why the events below go to the
        // viewport and not to the list widget.
        const QRect r = w->lsBxShortcuts->visualItemRect(item);
        // The events of a double click as the window system delivers them.
        QWidget *viewport = w->lsBxShortcuts->viewport();
        const QPoint at = r.center();
        // The second press of a double click arrives as a double click event in place of a press.
        // The second value is the buttons still held after the event, hence none at a release.
        for (const auto &[type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                            std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
                                            std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
                                            std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, {});
            // Delivered at once, so the handler has finished before the checks below.
            QApplication::sendEvent(viewport, &event);
        }
    }
    ASSERT_NE(tree->Tree()->currentItem(), nullptr);
    EXPECT_EQ(tree->Tree()->currentItem()->text(0), "Payroll");
    TQueryDataSet &shown = listPane->List().CurrentDataSet();
    EXPECT_EQ(shown.Integer("iMainCode"), 2) << "the version's row is current in the folder's list";
    EXPECT_TRUE(w->isVisible()) << "the window stays open";
    vxtest::SaveGrab(&holder, "main_window_after_double_click");
    w->close();
}

// The tests run only through this instantiation: once each, on SQLite, with the backend's name
// added to the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, RepositoryWindowsTest, testing::Values(Backend::Sqlite), vxtest::BackendName);
