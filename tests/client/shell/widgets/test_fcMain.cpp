// The main window drawn off screen: windows placed in proportion to it; closing it asks every
// open template editor from the last to the first and stays open when one refuses; a repository
// connection the server ended is reconnected when a folder's templates are listed again (on the
// PostgreSQL test server), while any other failure ends the program; the help buttons.
#include "ScriptedPrompter.h"
#include "ShellTestInstallation.h"
#include "WidgetTestSupport.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/shell/widgets/WindowRegistry.h"
#include "client/shell/widgets/fcMain.h"
#include "client/shell/ucTemplateEditors.h"
#include "client/shell/ucUserRights.h"
#include "common/vxSqlStatement.h"
#include "platform/vxDesktop.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

// A template editor window that records being asked to close and may refuse (its user cancelled
// the save question).
class WindowEditor : public QWidget, public TTemplateEditor {
public:
    // Both arguments are kept as references, so the editor list and the asked list must outlive
    // the editor.
    WindowEditor(TTemplateEditors &editors, QStringList &asked) : editors_(editors), asked_(asked) {}

    bool refuse = false;

    void setTemplateKey(double iMainCode, double iVerNum) override
    {
        code_ = iMainCode;
        ver_ = iVerNum;
    }
    double iMainCode() const override { return code_; }
    double iVerNum() const override { return ver_; }
    void setTag(int tag) override { tag_ = tag; }
    int tag() const override { return tag_; }
    void setSubmitNext(bool) override {}
    void setTargetNode(double) override {}
    TMyOpenType openType() const override { return mytView; }
    QString caption() const override { return QStringLiteral("Template %1 : %2").arg(code_).arg(ver_); }
    void SetTemplateList(const QString &) override {}
    void show() override { QWidget::show(); }
    void restoreAndShow() override { QWidget::showNormal(); }
    void minimize() override { QWidget::showMinimized(); }

protected:
    // Records the caption before deciding, so a refusal is counted as asked too. An ignored event
    // makes close() return false and leaves the editor in the list; an accepted one takes it out
    // of the list first. The widget itself is not deleted here.
    void closeEvent(QCloseEvent *event) override
    {
        asked_ << caption();
        if (refuse) {
            event->ignore();
            return;
        }
        editors_.Remove(this);
        event->accept();
    }

private:
    TTemplateEditors &editors_;
    QStringList &asked_;
    double code_ = 0, ver_ = 0;
    int tag_ = -1;
};

// A main window on show whose template editors are WindowEditor windows.
struct MainWithWindowEditors {
    // The order of these members matters: main holds on to state and registry and is declared
    // last, so it is destroyed before them.
    TMainState state;
    TWindowRegistry registry;
    QStringList asked;
    // A QPointer turns null when its widget is deleted, so a test may delete the editors itself
    // and the destructor then deletes nothing twice.
    QList<QPointer<WindowEditor>> made;
    Tfc_main main{state, registry};

    MainWithWindowEditors()
    {
        // The factory ignores the parent it is given, so each editor is a window of its own and
        // belongs to this struct.
        registry.registerWindow("Tfc_Config", [this](const TShellContext &context, QWidget *) {
            made << new WindowEditor(*context.editors, asked);
            return made.back().data();
        });
        main.resize(1200, 700);
        main.show();
    }
    // The body runs before the members are destroyed, so the editors go while main and the asked
    // list they refer to still exist.
    ~MainWithWindowEditors() { qDeleteAll(made); }
};

// The data module of the installation with the administrator logged on and the rights loaded,
// as the start-up leaves them (the rights client kept in the state).
std::unique_ptr<Tdm_main> loggedOn(ShellInstallation &inst, TMainState &state)
{
    // The steps build on each other: the data module is started first, the rights client logs on,
    // its user ID is written to the state, and LoadSecurity then reads the rights with both.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    auto dm = inst.startDataModule(state);
    EXPECT_TRUE(dm->bConnected);
    state.OSecurity = inst.rightsClient();
    EXPECT_EQ(state.OSecurity->rtlogin("ADMIN", kAdminPassword, kDomain), 0);
    state.OSecurity->get_userid(state.sUserID);
    EXPECT_TRUE(TUserRights(state, *state.OSecurity).LoadSecurity(*dm));
    return dm;
}

// Counts by walking the dataset, which leaves the cursor past the last row. A caller that wants to
// read a field afterwards must call First() again.
int rowCount(TQueryDataSet &ds)
{
    int rows = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        ++rows;
    return rows;
}

// PostgreSQL gives each session its own server process, so a changed number shows that a new
// connection was made. Works on that backend alone; an empty string means no row came back.
QString backendPid(DbConnection &db)
{
    SqlStatement q(db);
    q.setSql("select pg_backend_pid() as pid");
    q.exec();
    return q.next() ? q.value("pid").toString() : QString();
}

} // namespace

TEST(MainWindow, PlacesAWindowInProportionToItself)
{
    TMainState state;
    TWindowRegistry registry;
    Tfc_main main(state, registry);
    EXPECT_EQ(main.windowTitle(), "Verantix");
    main.setGeometry(0, 0, 1600, 900);
    main.show();
    QWidget child;
    // A factor of 4 leaves three quarters of the width: 1600 * 3 / 4 = 1200, and the 400 left over
    // is split into 200 on each side. Positions are compared relative to main.geometry(), so they
    // hold wherever the window was really placed.
    main.SetFormPosition(&child, 4);
    EXPECT_EQ(child.width(), 1200);
    EXPECT_EQ(child.x(), main.geometry().x() + 200);
    const TMainFrame frame = main.Frame();
    EXPECT_EQ(child.y(), main.geometry().y() + frame.commandStripHeight + 32);
    EXPECT_EQ(child.height(), 900 - frame.commandStripHeight - frame.bottomBarHeight - 60);

    // Against a caller: its width share, its top, its height - 5.
    QWidget caller;
    caller.setGeometry(100, 40, 1000, 600);
    // With factor 5 the width is 1000 * 4 / 5 = 800, and x is 100 + (1000 - 800) / 2 = 200. The
    // top stays at the caller's 40 and the height is 600 - 5 = 595.
    main.SetFormPosition(&child, 5, false, &caller);
    EXPECT_EQ(child.geometry(), QRect(200, 40, 800, 595));
    // Changes the width and centres with the old one: (1600 - 800) / 2 = 400, where centring a
    // width of 500 would give 550.
    main.SetFormPositionWidthChange(&child, 500);
    EXPECT_EQ(child.width(), 500);
    EXPECT_EQ(child.x(), main.geometry().x() + 400);  // centred for the old width of 800
}

TEST(MainWindow, ClosingAsksEveryEditorLastFirstAndARefusalKeepsItOpen)
{
    MainWithWindowEditors shown;
    // The names are references to the members of shown, not copies, so changes made by the main
    // window are seen through them.
    auto &[state, registry, asked, made, main] = shown;
    ASSERT_TRUE(main.editors().Open(true, false, 10, 1, 0));
    ASSERT_TRUE(main.editors().Open(true, false, 20, 2, 0));
    ASSERT_EQ(made.size(), 2);
    // The Window menu and the open-templates drop-down list both, the newest selected.
    ASSERT_EQ(main.mnuWindow->actions().size(), 2);
    EXPECT_EQ(main.mnuWindow->actions()[1]->text(), "Template 20 : 2");
    EXPECT_EQ(main.cmbTemplates->count(), 2);
    // The two lists run in opposite directions: the newest editor is last in the Window menu but
    // at index 0 in the drop-down.
    EXPECT_EQ(main.cmbTemplates->currentIndex(), 0);
    vxtest::SaveGrab(&main, "main_window_two_editors");

    // The refusing editor is the newest one, which is asked first, so the older editor must not
    // appear in the asked list at all.
    made[1]->refuse = true;
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(asked, QStringList{"Template 20 : 2"});  // the first is not asked once the last refused
    EXPECT_EQ(state.lstList.size(), 2);
    // A refused close has to leave both flags down, or the program would go on as if it were
    // closing.
    EXPECT_FALSE(state.bMustClose);
    EXPECT_FALSE(state.bClose);

    made[1]->refuse = false;
    // Cleared because the second attempt starts over and asks the last editor again.
    asked.clear();
    EXPECT_TRUE(main.close());
    EXPECT_EQ(asked, (QStringList{"Template 20 : 2", "Template 10 : 1"}));
    EXPECT_TRUE(state.lstList.isEmpty());
    EXPECT_TRUE(state.bClose);
    EXPECT_TRUE(main.mnuWindow->actions().isEmpty());
    EXPECT_EQ(main.cmbTemplates->count(), 0);
    // Closing took the editors out of the list but did not delete them. The pointers become null
    // here, so the destructor of the struct finds nothing left to delete.
    qDeleteAll(made);
}

TEST(MainWindow, HelpButtonsOpenTheGuidesOfTheProgramFolder)
{
    ShellInstallation inst(Backend::Sqlite);
    TMainState state;
    vxtest::ScriptedPrompter prompter;
    auto dm = inst.startDataModule(state);
    ASSERT_TRUE(dm->bConnected);
    TWindowRegistry registry;
    Tfc_main main(state, registry);
    main.SetDataModule(*dm);
    main.show();
    QStringList opened;
    // Replaces the desktop opener with one that notes the target, so no viewer starts. The
    // previous opener is put back before the list captured by reference goes out of scope.
    const auto previous = platform::SetDesktopOpener([&opened](const QString &target) { opened << target; });
    // Just the user guide is created. The security guide stays missing, so its button must give a
    // message and open nothing.
    vxtest::writeFile(inst.programDir + "/Verantix User Guide.pdf", "%PDF-1.4");
    main.btnUserGuide->click();
    main.btnSecurityGuide->click();
    platform::SetDesktopOpener(previous);
    EXPECT_EQ(opened, QStringList{inst.programDir + "/Verantix User Guide.pdf"});
    ASSERT_EQ(prompter.shown().size(), 1u);
    // Compares the end of the text because the folder in front of the file name differs from one
    // installation to the next.
    EXPECT_TRUE(prompter.shown()[0].text.endsWith("Quorvale ZRB Security Guide.pdf\" \r\nDoes not exist"));
}

TEST(MainWindow, ALostConnectionIsReconnectedWhenAFolderIsListed)
{
    ShellInstallation inst(Backend::Postgres);
    TMainState state;
    vxtest::ScriptedPrompter prompter;
    auto dm = loggedOn(inst, state);
    // Written before the connection is cut, so the listing after the reconnect has exactly one row
    // to find.
    dm->dbMain->exec("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, iLocked) "
                     "values (7, 1, 'Listed', 'ADMIN', 0, 'Edit', 0)");
    TWindowRegistry registry;
    Tfc_main main(state, registry);
    main.SetDataModule(*dm);
    int exits = 0;
    // Counts the exits instead of ending the process, so a failed reconnect shows up as a wrong
    // count and the test run goes on.
    main.exitProgram = [&exits] { ++exits; };
    main.resize(1200, 700);
    main.show();

    const QString mainPid = backendPid(*dm->dbMain);
    // Only the main session is ended below. The number of the second session is noted as well,
    // because the reconnect is expected to renew both connections together.
    const QString sequencesPid = backendPid(*dm->dbSequences);
    ASSERT_FALSE(mainPid.isEmpty());
    // Sent through the repository's own access and not through dbMain, whose session is the one
    // being ended.
    inst.execOn(inst.repo, "select pg_terminate_backend(" + mainPid + ")");

    main.ShowFolderTemplates(std::nullopt);
    EXPECT_EQ(exits, 0);
    // The text after << is evaluated only when the check fails, and then the list has a first
    // element, so the index is valid.
    EXPECT_TRUE(prompter.shown().empty()) << prompter.shown()[0].text.toStdString();
    EXPECT_NE(backendPid(*dm->dbMain), mainPid);
    EXPECT_NE(backendPid(*dm->dbSequences), sequencesPid);
    // The listing ran again on the new connection, and the standing datasets are open.
    EXPECT_NE(dm->qry_Imp_Main->State(), TDataSetState::Inactive);
    EXPECT_EQ(rowCount(*dm->qry_Imp_Main), 1);
    EXPECT_NE(dm->tb_Sys_Errors->State(), TDataSetState::Inactive);
    main.close();
    // The counter is declared after main and so is destroyed before it. Dropping the callback
    // keeps main from holding a reference to a variable that is gone.
    main.exitProgram = nullptr;
}

TEST(MainWindow, AFailureThatIsNoLostConnectionEndsTheProgram)
{
    ShellInstallation inst(Backend::Sqlite);
    TMainState state;
    vxtest::ScriptedPrompter prompter;
    auto dm = loggedOn(inst, state);
    TWindowRegistry registry;
    Tfc_main main(state, registry);
    main.SetDataModule(*dm);
    int exits = 0;
    main.exitProgram = [&exits] { ++exits; };
    main.show();
    // Shows that the same call succeeds first, so the later exit can be put down to the renamed
    // table.
    main.ShowFolderTemplates(std::nullopt);  // the listing works before the table goes
    ASSERT_NE(dm->qry_Imp_Main->State(), TDataSetState::Inactive);
    ASSERT_EQ(exits, 0);
    // Kept for comparing addresses and never dereferenced, since a reconnect could have freed the
    // object.
    const DbConnection *before = dm->dbMain.get();
    // Makes the listing's query fail while the connection stays up, which is the case that must
    // not be taken for a lost connection.
    inst.execOn(inst.repo, "alter table Sys_Temp_Grps rename to Sys_Temp_Grps_Away");

    main.ShowFolderTemplates(std::nullopt);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(dm->dbMain.get(), before);  // not reconnected
    EXPECT_TRUE(prompter.shown().empty());
    main.close();
}

#include "FolderTestRows.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/shell/widgets/FolderTreePane.h"
#include "client/shell/widgets/SchedulePane.h"
#include "client/shell/widgets/TemplateListPane.h"

#include <QMenuBar>
#include <QTreeWidget>

// The panes work together in the main window: a folder chosen in the tree lists its templates
// (the root all of them), and the "Queue" button of the scheduled jobs toggles the schedule view
// with its refresh timer.
TEST(MainWindow, TheFolderTreeListsAFoldersTemplatesAndQueueTogglesTheScheduleView)
{
    ShellInstallation inst(Backend::Sqlite);
    TMainState state;
    vxtest::ScriptedPrompter prompter;
    auto dm = loggedOn(inst, state);
    for (int code : {7, 8})
        dm->dbMain->exec(QString("insert into Imp_Main (iMainCode, iVerNum, sName, sCreatedBy, iErrorSetCode, sStatus, "
                                 "iLocked) values (%1, 1, 'Template %1', 'ADMIN', 0, 'Edit', 0)")
                             .arg(code));
    InsertFolderRow(*dm->dbMain, 5, "Finance", 0, 1);
    // Puts template 8 into folder 5 and leaves 7 outside, so the root lists two rows and "Finance"
    // one.
    dm->dbMain->exec("insert into Sys_Temp_Grps_Det (iTempGrpCode, iMainCode, iVerNum) values (5, 8, 1)");
    TWindowRegistry registry;
    Tfc_main main(state, registry);
    main.SetDataModule(*dm);
    main.resize(1200, 700);
    main.show();
    QCoreApplication::processEvents();
    ASSERT_NE(main.folderTreePane(), nullptr);
    ASSERT_NE(main.schedulePane(), nullptr);
    TQueryDataSet *all = &main.templateListPane()->List().CurrentDataSet();
    EXPECT_EQ(rowCount(*all), 2);

    QTreeWidget *tree = main.folderTreePane()->Tree();
    // The first top-level item is the root, and the folder inserted above is its first child.
    QTreeWidgetItem *finance = tree->topLevelItem(0)->child(0);
    ASSERT_NE(finance, nullptr);
    EXPECT_EQ(finance->text(0), "Finance");
    // Making the item current from code sends the same change signal as a selection by the user,
    // which is what starts the listing.
    tree->setCurrentItem(finance);
    QCoreApplication::processEvents();
    // Asked for again instead of reusing the pointer from before, as the list may show another
    // dataset once a folder is chosen.
    TQueryDataSet &folder = main.templateListPane()->List().CurrentDataSet();
    ASSERT_EQ(rowCount(folder), 1);
    // Counting the rows left the cursor at the end, so it has to go back before the field is read.
    folder.First();
    EXPECT_EQ(folder.Number("iMainCode"), 8);
    vxtest::SaveGrab(&main, "main_window_folder");

    // The same command switches both ways: this call shows the schedule and starts its timer, and
    // the second one below goes back to the templates and stops it.
    main.commandStrip()->trigger("button:Scheduled Jobs/Queue");
    EXPECT_FALSE(main.IsTemplateView());
    EXPECT_TRUE(main.schedulePane()->isVisible());
    EXPECT_FALSE(main.folderTreePane()->isVisible());
    EXPECT_TRUE(main.schedulePane()->RefreshTimer().isActive());
    // Lets the layout settle; before that the pane could still report its old position.
    QCoreApplication::processEvents();
    // The schedule view takes the whole width the folder panel left.
    EXPECT_LE(main.schedulePane()->mapTo(&main, QPoint(0, 0)).x(), 10);
    vxtest::SaveGrab(&main, "main_window_schedule");
    main.commandStrip()->trigger("button:Scheduled Jobs/Queue");
    EXPECT_TRUE(main.IsTemplateView());
    EXPECT_FALSE(main.schedulePane()->RefreshTimer().isActive());
    EXPECT_TRUE(prompter.shown().empty()) << prompter.shown()[0].text.toStdString();
    main.close();
}

TEST(MainWindow, FirstShowingPutsTheWindowMenuAtItsPositionAndChecksTheRepositoriesFile)
{
    // Without the registered-repositories file "Environments" has nothing to list.
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "repositories file present" : "repositories file missing");
        // Each round gets a fresh installation and main window, because the file is looked for at
        // the first showing.
        ShellInstallation inst(Backend::Sqlite);
        TMainState state;
        vxtest::ScriptedPrompter prompter;
        auto dm = loggedOn(inst, state);
        // The file must be there before show(). It is empty, so its presence alone is enough to
        // enable the button.
        if (withFile)
            vxtest::writeFile(QDir(dm->sPath).filePath("VerantixRepositories.dbx"), "");
        TWindowRegistry registry;
        Tfc_main main(state, registry);
        main.SetDataModule(*dm);
        main.resize(1200, 700);
        main.show();
        ASSERT_NE(main.commandStrip(), nullptr);
        EXPECT_EQ(main.commandStrip()->button("button:Environments")->isEnabled(), withFile);

        const QList<QAction *> bar = main.menuBar()->actions();
        // Stops the test before the list is indexed with the position, which would be out of range
        // on a shorter bar.
        ASSERT_GT(bar.size(), state.iWindowMnuPos);
        // The position counts from zero, so the Window menu is the fifth entry, with Help still
        // last.
        EXPECT_EQ(state.iWindowMnuPos, 4);
        EXPECT_EQ(bar[state.iWindowMnuPos]->menu(), main.mnuWindow);
        EXPECT_EQ(bar.back()->text(), "&Help");
        if (withFile) {
            QCoreApplication::processEvents();  // the bar's labels got their texts while showing
            vxtest::SaveGrab(&main, "main_window_first_showing");
        }
        main.close();
    }
}

TEST(MainWindow, NewInstanceStartsACopyAndRestartEndsThisOneOnlyWhenItCloses)
{
    MainWithWindowEditors shown;
    auto &[state, registry, asked, made, main] = shown;
    QStringList started;
    int exits = 0;
    // Notes the program and reports success. Without this replacement a click would start a real
    // second copy of the test program.
    main.startProgram = [&started](const QString &program, const QStringList &) {
        started << program;
        return true;
    };
    main.exitProgram = [&exits] { ++exits; };
    const QString program = QCoreApplication::applicationFilePath();

    // The picture starts another copy and leaves this window alone, while the two labels clicked
    // later also close this one.
    QTest::mouseClick(main.imgNewInstance, Qt::LeftButton);
    EXPECT_EQ(started, QStringList{program});
    EXPECT_TRUE(main.isVisible());

    // An editor its user keeps open: no second copy, this one stays as it was.
    ASSERT_TRUE(main.editors().Open(true, false, 10, 1, 0));
    // The refusal must be found out before anything is started, otherwise two copies would run
    // side by side.
    made.back()->refuse = true;
    started.clear();
    QTest::mouseClick(main.lblRepository, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{"Template 10 : 1"});
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(state.bMustClose);
    EXPECT_FALSE(state.bClose);

    made.back()->refuse = false;
    // Another label takes the same road as lblRepository. The editor now agrees, so the window
    // closes, one copy is started and the exit is called once.
    QTest::mouseClick(main.lblConnectedTo, Qt::LeftButton);
    EXPECT_EQ(started, QStringList{program});
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(state.lstList.isEmpty());
}

TEST(MainWindow, TheBottomBarKeepsItsLabelsTogetherWithAndWithoutANotice)
{
    TMainState state;
    TWindowRegistry registry;
    Tfc_main main(state, registry);
    main.resize(1200, 700);
    main.show();
    main.lblRepository->setText(" Default Repository   ");
    // Covers the bar with an empty notice and with a text, since the notice label must not change
    // how the others share the room.
    for (const QString &notice : {QString(), QStringLiteral("New update have been installed")}) {
        SCOPED_TRACE(notice.toStdString());
        main.SetNotice(notice);
        QCoreApplication::processEvents();
        // The picture and the labels before the notice take no more room than they show; the
        // user label ends the bar.
        for (QLabel *label : {main.imgNewInstance, main.lblConnectedTo, main.lblRepository})
            EXPECT_LE(label->width(), label->sizeHint().width() + 2) << label->objectName().toStdString();
        // The right edge of the user label may lie at most 12 pixels inside the panel, which shows
        // that the spare room went elsewhere in the bar.
        EXPECT_GE(main.lblUserID->geometry().right(), main.pnlBottom->width() - 12);
        vxtest::SaveGrab(&main, notice.isEmpty() ? "main_window_bar_without_notice" : "main_window_bar_with_notice");
    }
}

// Without the template window in the program, New tells the person so and opens nothing.
TEST(MainWindow, NewWithoutTheTemplateWindowSaysItIsNotAvailable)
{
    ShellInstallation inst(Backend::Sqlite);
    TMainState state;
    vxtest::ScriptedPrompter prompter;
    auto dm = loggedOn(inst, state);
    // Nothing is registered, so the lookup of the template window's class must fail.
    TWindowRegistry registry;
    Tfc_main main(state, registry);
    main.SetDataModule(*dm);
    main.show();
    QCoreApplication::processEvents();
    main.templateListPane()->NewTemplate();
    ASSERT_FALSE(prompter.shown().empty());
    // Looks at the last message, the one New has just caused.
    EXPECT_EQ(prompter.shown().back().text, WindowNotAvailableText("Tfc_Config"));
    // The failed attempt must leave no entry behind, as closing the main window goes through this
    // list.
    EXPECT_TRUE(state.lstList.isEmpty());
    main.close();
}
