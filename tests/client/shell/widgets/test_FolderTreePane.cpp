// The folder tree pane off screen on a client installation (SQLite): folders sorted without
// regard to case in 22-pixel rows, the search box's prompt, a right click that selects before the
// menu pops up, clicks that switch the template list and a failed list that goes to the
// reconnection, synthesized drops of template rows, in-place renames, the refresh behind the wait
// form, the Delete key and the folder search. Pictures go to <build>/test-output/client_folder_tree.
#include "FolderTestRows.h"
#include "TemplateCommandsFixture.h"
#include "WidgetTestSupport.h"

#include "client/shell/ucTemplateDrag.h"
#include "client/shell/widgets/FolderTreePane.h"
#include "platform/vxError.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// Runs a folder tree pane against a small repository and records what it asks of its surroundings.
// SetUp seeds four folders, hooks the pane's listing requests and its reconnection callback, and
// then fills the tree. Selecting a node adds an entry to listed, and a listing made to fail adds
// one to reconnections. The tests act through mouse, key, focus and drop events or item texts,
// then compare the tree, those records, the prompter's messages and the database rows. Nodes are
// looked up by text each time, because a reload replaces them.
class FolderTreePaneTest : public TemplateCommandsFixture {
protected:
    void SetUp() override
    {
        // The base fixture must be set up first: the data module and the editors handed to the
        // context below come from it.
        TemplateCommandsFixture::SetUp();
        folderRow(1, "beta", 0, 1);
        folderRow(2, "Alpha", 0, 1);
        folderRow(3, "gamma", 0, 1);
        // The arguments are code, name, parent code and level, so delta (4) sits at level 2 under
        // beta (1), while the other three hang from the root with parent 0.
        folderRow(4, "delta", 1, 2);
        context.state = &state;
        context.dm = dm.get();
        context.editors = editors.get();
        // The answer is read when the callback runs, so a test can change reconnectAnswer between
        // two failures.
        context.reconnectToDatabase = [this](const QString &text) {
            reconnections << text;
            return reconnectAnswer;
        };
        pane = std::make_unique<TFolderTreePane>(context);
        // The request is recorded as -1 before the error is thrown, so a failed listing still
        // shows up in listed. Both hooks are in place before PopulateFromDB, which makes the first
        // listing itself.
        QObject::connect(pane.get(), &TFolderTreePane::ShowAllTemplates, [this] {
            listed << -1;
            if (failListing)
                throw EVxError("The database connection is closed");
        });
        QObject::connect(pane.get(), &TFolderTreePane::ShowFolderTemplates, [this](double code) { listed << code; });
        pane->resize(280, 380);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        pane->PopulateFromDB();
    }

    void folderRow(int code, const QString &name, int parent, int level)
    {
        InsertFolderRow(*dm->dbMain, code, name, parent, level);
    }
    // Searches all levels for the exact text and returns null when there is none, which the tests
    // use to prove that a node has gone.
    QTreeWidgetItem *item(const QString &text) const
    {
        const auto found = pane->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Gives the direct children in display order. An unknown parent yields an empty list instead
    // of a crash.
    QStringList childTexts(const QString &parent) const
    {
        QStringList out;
        QTreeWidgetItem *p = item(parent);
        for (int i = 0; p && i < p->childCount(); ++i)
            out << p->child(i)->text(0);
        return out;
    }
    // The point is in viewport coordinates, which is why mouse and drop events are sent to the
    // viewport and not to the tree itself.
    QPoint centre(QTreeWidgetItem *it) const { return pane->Tree()->visualItemRect(it).center(); }
    // Plays a complete drag onto a node, or onto the empty space near the bottom edge when target
    // is null. It takes ownership of data, which can be deleted at the end because sendEvent
    // returns after the event has been handled.
    void drop(QTreeWidgetItem *target, QMimeData *data)
    {
        const QPoint at = target ? centre(target) : QPoint(5, pane->Tree()->viewport()->height() - 5);
        // A drop goes to the widget the drag entered.
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane->Tree()->viewport(), &enter);
        QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane->Tree()->viewport(), &event);
        delete data;
    }
    // Counts the shortcuts of all folders together, so one that landed in the wrong folder would
    // be noticed too.
    int shortcuts() { return int(row("select count(*) as n from Sys_Temp_Grps_Det").Integer("n")); }

    TShellContext context;
    std::unique_ptr<TFolderTreePane> pane;
    // One entry for each listing request, in order: the folder's code, or -1 for all templates.
    QList<double> listed;
    QStringList reconnections;
    bool reconnectAnswer = true;
    bool failListing = false;
};

} // namespace

TEST_P(FolderTreePaneTest, ShowsFoldersSortedWithoutRegardToCaseUnderTheRootAndThePrompt)
{
    QTreeWidget *tree = pane->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "All Templates");
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    // Order of codes would give beta, Alpha, gamma, so this shows that the names are sorted.
    EXPECT_EQ(childTexts("All Templates"), QStringList({"Alpha", "beta", "gamma"}));
    EXPECT_EQ(childTexts("beta"), QStringList({"delta"}));
    EXPECT_EQ(tree->visualItemRect(item("Alpha")).height(), 22);
    // Filling the tree must ask for the template list once, not once per folder added.
    EXPECT_EQ(listed, QList<double>({-1}));

    QLineEdit *search = pane->SearchBox();
    EXPECT_EQ(search->text(), "Search for a folder");
    EXPECT_TRUE(search->styleSheet().contains("silver"));
    vxtest::SaveGrab(pane.get(), "folder_tree");
    // The prompt is the box's real text, so gaining focus has to remove it and losing focus with
    // the box empty has to put it back. The events are sent directly, so the test does not depend
    // on which window is active.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(search, &in);
    EXPECT_EQ(search->text(), "");
    EXPECT_TRUE(search->styleSheet().contains("white"));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(search, &out);
    EXPECT_EQ(search->text(), "Search for a folder");
}

TEST_P(FolderTreePaneTest, RightClickSelectsTheNodeThenPopsUpTheFolderMenu)
{
    QList<QAction *> bulk;
    for (const char *text : {"Bulk Change Database Passwords...", "Bulk Change Database Names...",
                             "Bulk Change Database User Names...", "Bulk Change Database Server Names...",
                             "Bulk Replace Server-Side DB Scripts..."})
        bulk << new QAction(text, pane.get());
    // The menu must take these actions in the order given here, between Delete Folder and Refresh.
    pane->setBulkChangeActions(bulk);

    QTest::mouseClick(pane->Tree()->viewport(), Qt::RightButton, {}, centre(item("gamma")));
    EXPECT_EQ(pane->Tree()->currentItem(), item("gamma"));
    // The right click also switches the template list, to gamma's code 3, before the menu appears.
    EXPECT_EQ(listed.last(), 3);
    QMenu *menu = pane->FolderMenu();
    // The wait allows for a menu that pops up after the click has returned.
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, QStringList({"New Folder...", "Delete Folder", "Bulk Change Database Passwords...",
                                  "Bulk Change Database Names...", "Bulk Change Database User Names...",
                                  "Bulk Change Database Server Names...", "Bulk Replace Server-Side DB Scripts...",
                                  "Refresh", "Expand", "Collapse"}));
    vxtest::SaveGrab(menu, "folder_menu");
    menu->close();
}

TEST_P(FolderTreePaneTest, AFailedListGoesToTheReconnectionWhichMayEndTheProgram)
{
    int ended = 0;
    // The handler counts instead of ending the program. It refers to a local variable, so it has
    // to be removed again before the test returns.
    SetConnectionLostHandler([&] { ++ended; });
    // The root is current after filling, and choosing it again would change nothing. Going to beta
    // first makes the next step a real change of selection.
    pane->Tree()->setCurrentItem(item("beta"));
    failListing = true;
    pane->Tree()->setCurrentItem(item("All Templates"));
    EXPECT_EQ(reconnections, QStringList({"The database connection is closed"}));
    EXPECT_EQ(ended, 0);
    reconnectAnswer = false;
    pane->Tree()->setCurrentItem(item("beta"));
    pane->Tree()->setCurrentItem(item("All Templates"));
    EXPECT_EQ(reconnections.size(), 2);
    EXPECT_EQ(ended, 1);
    SetConnectionLostHandler({});
    // Traced: -1 from filling, 1 for beta, -1 failing, 1 for beta, -1 failing. The first failure
    // ends in a successful reconnection and still adds no second -1, so the list is not requested
    // again by itself.
    EXPECT_EQ(listed, QList<double>({-1, 1, -1, 1, -1}));
}

TEST_P(FolderTreePaneTest, DroppedTemplateRowsBecomeShortcutsOnce)
{
    addTemplate(12, 3, "Load customers", "Ready");
    drop(item("gamma"), EncodeTemplateRowDrag({12, 3, "Ready"}));
    EXPECT_EQ(shortcuts(), 1);
    EXPECT_TRUE(prompter.shown().empty());
    // The same template on the same folder is refused with a message, and the count stays at 1.
    drop(item("gamma"), EncodeTemplateRowDrag({12, 3, "Ready"}));
    EXPECT_EQ(shortcuts(), 1);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, "A template shortcut with the same name already exists");
    // The root and the empty space are no folders, and plain text is no template row even when it
    // reads like one. These three drops must pass silently, without a shortcut or a second
    // message.
    drop(item("All Templates"), EncodeTemplateRowDrag({12, 3, "Ready"}));
    drop(nullptr, EncodeTemplateRowDrag({12, 3, "Ready"}));
    auto *text = new QMimeData;
    text->setText("(12:3) Load customers");
    drop(item("beta"), text);
    EXPECT_EQ(shortcuts(), 1);
    EXPECT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(row("select iTempGrpCode from Sys_Temp_Grps_Det").Integer("iTempGrpCode"), 3);
}

TEST_P(FolderTreePaneTest, RenamesInPlaceAndReloadsAfterARefusedName)
{
    // Setting the text raises the same item change as finishing an in-place edit.
    item("gamma")->setText(0, "Gamma ray");
    // The node carries the new name at once, so it is really the database row that is waited for.
    QTRY_VERIFY(item("Gamma ray") && item("Gamma ray")->text(0) == "Gamma ray" &&
                row("select sTempGrpName from Sys_Temp_Grps where iTempGrpCode = 3").Text("sTempGrpName") ==
                    "Gamma ray");
    item("Alpha")->setText(0, "al-pha");
    QTRY_VERIFY(item("Alpha") != nullptr);  // the tree reloaded from the repository
    // The hyphen makes the name invalid. The reload must drop the refused text from the tree, and
    // the row must still read Alpha.
    EXPECT_EQ(item("al-pha"), nullptr);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, "Business Folder Name has invalid characters: -");
    EXPECT_EQ(row("select sTempGrpName from Sys_Temp_Grps where iTempGrpCode = 2").Text("sTempGrpName"), "Alpha");
}

TEST_P(FolderTreePaneTest, AReloadAfterARefusedNameThatFailsIsShown)
{
    // Without the table the reload cannot read the folders, so two messages are due in this order:
    // the refused name, then the database error naming the table.
    exec("drop table Sys_Temp_Grps");
    item("Alpha")->setText(0, "al-pha");
    QTRY_COMPARE(prompter.shown().size(), 2u);
    EXPECT_EQ(prompter.shown()[0].text, "Business Folder Name has invalid characters: -");
    EXPECT_TRUE(prompter.shown()[1].text.contains("Sys_Temp_Grps", Qt::CaseInsensitive))
        << prompter.shown()[1].text.toStdString();
}

TEST_P(FolderTreePaneTest, RefreshReadsBehindTheWaitFormAndKeysAndSearchDriveTheCommands)
{
    // The row is written behind the pane's back, so it can appear in the tree only through the
    // refresh.
    folderRow(9, "added elsewhere", 0, 1);
    pane->RefreshFolderTree();
    // A case-sensitive sort would put Alpha ahead of "added elsewhere", so this order proves that
    // case is ignored.
    EXPECT_EQ(childTexts("All Templates"), QStringList({"added elsewhere", "Alpha", "beta", "gamma"}));
    EXPECT_TRUE(pane->Tree()->isVisible());

    pane->Tree()->setCurrentItem(item("added elsewhere"));
    prompter.answerNextQuestion(mrYes);
    // The command hangs on the release of the key, so no press is needed. The queued Yes confirms
    // the deletion, which must reach both the tree and the table.
    QTest::keyRelease(pane->Tree(), Qt::Key_Delete);
    EXPECT_EQ(item("added elsewhere"), nullptr);
    EXPECT_EQ(row("select count(*) as n from Sys_Temp_Grps where iTempGrpCode = 9").Integer("n"), 0);

    // Focus clears the prompt first, as it would for a user about to type.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(pane->SearchBox(), &in);
    // "ELT" matches inside "delta", so the search takes part of a name and ignores case.
    pane->SearchBox()->setText("ELT");
    QTest::mouseClick(pane->FindButton(), Qt::LeftButton);
    EXPECT_EQ(pane->Tree()->currentItem(), item("delta"));
    EXPECT_EQ(listed.last(), 4);
    vxtest::SaveGrab(pane.get(), "folder_tree_found");
    // A second search for the same text finds nothing further and returns the selection to the
    // root.
    QTest::mouseClick(pane->FindButton(), Qt::LeftButton);
    EXPECT_EQ(pane->Tree()->currentItem(), item("All Templates"));
}

// The suite is parameterized by backend and runs here on SQLite; BackendName supplies the readable
// suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Backends, FolderTreePaneTest, testing::Values(Backend::Sqlite), vxtest::BackendName);
