// Window layouts kept between runs: a window is built, restored, shown, changed and closed, and
// built again as the next run of the program would.
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/foundation/ucSaveComp.h"
#include "client/foundation/widgets/WidgetComponentAccess.h"
#include "common/ucIniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

// A small main window with the kinds of children the client keeps: panels, a check box, a menu
// item, a data grid with its gradient colours, a label whose text is never kept.
struct MainWindow : QWidget {
    QFrame *pnlTime = new QFrame(this);
    QFrame *pnlCalendars = new QFrame(this);
    // Members are initialised in declaration order, so pnlCalendars has to stay above this line:
    // the check box takes it as its Qt parent, which is also what the stored Parent entry is
    // compared with later.
    QCheckBox *chbxSortByName = new QCheckBox("Sort by name", pnlCalendars);
    QAction *N75 = new QAction("75%", this);
    TMyDBGrid *dbgrdSource = new TMyDBGrid(this);
    QLabel *lblNote = new QLabel("Designed text", this);
    TSaveComps *SaveComps1 = new TSaveComps(this, &TWidgetComponentAccess::Instance());

    // Names and designed geometry are set first and Loaded comes last, so that stored values land
    // on top of the design. When the constructor returns the layout has been restored, and a test
    // can check it without showing the window.
    explicit MainWindow(const QString &iniFileName, bool active = true)
    {
        setObjectName("fc_main");
        resize(420, 260);
        pnlTime->setObjectName("pnlTime");
        pnlTime->setFrameShape(QFrame::Box);
        pnlTime->setGeometry(10, 10, 180, 90);
        pnlCalendars->setObjectName("pnlCalendars");
        pnlCalendars->setFrameShape(QFrame::Box);
        pnlCalendars->setGeometry(200, 10, 200, 90);
        chbxSortByName->setObjectName("chbxSortByName");
        chbxSortByName->setGeometry(10, 30, 150, 24);
        N75->setObjectName("N75");
        N75->setCheckable(true);
        dbgrdSource->setObjectName("dbgrdSource");
        dbgrdSource->setGeometry(10, 110, 390, 100);
        lblNote->setObjectName("lblNote");
        lblNote->setGeometry(10, 220, 390, 24);
        SaveComps1->setObjectName("SaveComps1");
        SaveComps1->SetIniFileName(iniFileName);
        // An inactive component still restores in this constructor; what it leaves out is the save
        // on closing.
        SaveComps1->SetActive(active);
        SaveComps1->SetSavedProperties({"Left", "Top", "Width", "Height", "Visible", "Checked", "Tag", "text",
                                        "BottomColor", "TopColor"});
        // PNLTIME and n75 differ in case from the object names and are still found; the file then
        // carries the objects' own spelling, pnlTime and N75. No child is called sgSchedule, so
        // that entry produces no section.
        SaveComps1->SetComponentsList({"PNLTIME", "pnlCalendars", "chbxSortByName", "n75", "dbgrdSource",
                                       "lblNote", "sgSchedule"});
        SaveComps1->Loaded();
    }
};

// GoogleTest builds this fixture anew for each test, so every test starts with an empty
// configuration folder. home must be declared before config and folder, which both take their path
// from it.
struct LayoutPersistence : testing::Test {
    vxtest::TempDir home;
    vxtest::ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    QString folder = home.path() + "/Quorvale/Verantix";

    // Shows the window as the program would and closes it, which saves its layout.
    static void showAndClose(MainWindow &w, const QString &picture = {})
    {
        w.show();
        // A failed ASSERT returns from this helper only: the window is then not closed here, while
        // the calling test carries on with its own checks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        if (!picture.isEmpty())
            vxtest::SaveGrab(&w, picture);
        w.close();
    }
    // A file that cannot be opened reads as an empty array, just like an empty file, so the tests
    // ask QFile::exists when the difference matters.
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// The inner block is the first run: its window is closed and destroyed before the file is examined
// and before a second window is built from it.
TEST_F(LayoutPersistence, AFirstRunOpensAsDesignedAndTheNextAsLeft)
{
    {
        MainWindow w("MainCfg.cfg");
        // Building a window writes nothing; the file first appears when the window closes.
        EXPECT_FALSE(QFile::exists(folder + "/MainCfg.cfg"));
        EXPECT_EQ(w.pnlTime->geometry(), QRect(10, 10, 180, 90));
        w.pnlTime->setGeometry(15, 12, 170, 80);
        w.chbxSortByName->setChecked(true);
        w.N75->setChecked(true);
        // QFrame has no property called Tag, so this creates a dynamic one, and it is kept and
        // restored like the declared ones.
        w.pnlTime->setProperty("Tag", 7);
        w.dbgrdSource->SetTopColor(QColor(0x11, 0x22, 0x33));
        w.lblNote->setText("Changed text");
        showAndClose(w, "main_first_run");
    }
    const QString file = folder + "/MainCfg.cfg";
    vx::Tuc_IniFile ini(file);
    // Sections stand in the order of the components list, not alphabetically.
    EXPECT_EQ(ini.ReadSections(), QStringList({"pnlTime", "pnlCalendars", "chbxSortByName", "N75", "dbgrdSource", "lblNote"}));
    // Colours are stored as one number with red in the lowest byte: 0x11, 0x22, 0x33 gives 17 + 34
    // * 256 + 51 * 65536 = 3351057. BottomColor was not touched by the test, so the grid's initial
    // colour is written as well; flags are stored as 1 or 0.
    struct Case { const char *section, *key, *value; } stored[] = {
        {"pnlTime", "Left", "15"}, {"pnlTime", "Top", "12"}, {"pnlTime", "Width", "170"}, {"pnlTime", "Height", "80"},
        {"pnlTime", "Visible", "1"}, {"pnlTime", "Tag", "7"}, {"pnlTime", "ClassName", "QFrame"},
        {"pnlTime", "Parent", "fc_main"}, {"chbxSortByName", "Checked", "1"}, {"chbxSortByName", "Parent", "pnlCalendars"},
        {"N75", "Checked", "1"}, {"N75", "Visible", "1"}, {"dbgrdSource", "TopColor", "3351057"},
        {"dbgrdSource", "BottomColor", "15985636"}, {"dbgrdSource", "ClassName", "vx::client::TMyDBGrid"},
    };
    for (const Case &c : stored)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "(none)"), c.value) << c.section << "." << c.key;
    // A menu item is no control: no geometry, no parent. Text is never kept.
    EXPECT_EQ(ini.ReadSection("N75"), QStringList({"Visible", "Checked", "Tag", "ClassName"}));
    // lblNote does have a section, with its geometry, but no text entry, although "text" is among
    // the saved properties.
    EXPECT_FALSE(read(file).contains("text"));

    MainWindow next("MainCfg.cfg");
    EXPECT_EQ(next.pnlTime->geometry(), QRect(15, 12, 170, 80));
    EXPECT_TRUE(next.chbxSortByName->isChecked());
    EXPECT_TRUE(next.N75->isChecked());
    EXPECT_EQ(next.pnlTime->property("Tag").toInt(), 7);
    EXPECT_EQ(next.dbgrdSource->TopColor(), QColor(0x11, 0x22, 0x33));
    // The first run changed this label to "Changed text"; the new window shows its designed text
    // because nothing was stored for it.
    EXPECT_EQ(next.lblNote->text(), "Designed text");
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    vxtest::SaveGrab(&next, "main_second_run");
}

// The first round (Left 11) creates the file, the second (22) keeps that content as MainCfg.bak,
// and the third (33) changes the file without touching the backup. After all three the backup must
// therefore still equal what was read when left was 11.
TEST_F(LayoutPersistence, TheSecondSaveKeepsTheFirstInTheBackupThenTheFileIsUpdatedInPlace)
{
    const QString file = folder + "/MainCfg.cfg", backup = folder + "/MainCfg.bak";
    const int lefts[] = {11, 22, 33};
    QByteArray first;
    for (int left : lefts) {
        MainWindow w("MainCfg.cfg");
        w.pnlTime->move(left, 10);
        showAndClose(w);
        if (left == 11)
            first = read(file);
        // A new Tuc_IniFile is opened in each round, so the value comes from the file as the
        // closed window left it.
        EXPECT_EQ(vx::Tuc_IniFile(file).ReadInteger("pnlTime", "Left", 0), left);
    }
    EXPECT_EQ(read(backup), first);
    // A section the window no longer lists survives the in-place updates.
    vx::Tuc_IniFile(file).WriteString("Removed", "Left", "5");
    // This window saves only the sections of its own children, so "Removed" stays as written, and
    // the backup is not renewed by this fourth save either.
    MainWindow w("MainCfg.cfg");
    showAndClose(w);
    EXPECT_EQ(vx::Tuc_IniFile(file).ReadString("Removed", "Left", ""), "5");
    EXPECT_EQ(read(backup), first);
}

TEST_F(LayoutPersistence, MinusNinetyNineIsSavedButNeverRestored)
{
    {
        MainWindow w("MainCfg.cfg");
        w.pnlTime->move(-99, 40);
        showAndClose(w);
    }
    EXPECT_EQ(vx::Tuc_IniFile(folder + "/MainCfg.cfg").ReadString("pnlTime", "Left", ""), "-99");
    MainWindow next("MainCfg.cfg");
    // The exception works value by value: Left keeps the designed 10, while Top, 40, is restored
    // from the same section.
    EXPECT_EQ(next.pnlTime->pos(), QPoint(10, 40));
}

// Whatever path is given, only its last part counts, with either kind of slash, and the file goes
// into the user's folder. Each case yields a different file name, so no case can restore what an
// earlier one saved.
TEST_F(LayoutPersistence, TheFileNameRule)
{
    vxtest::TempDir elsewhere;
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    struct Case { QString iniFileName, file; } cases[] = {
        {elsewhere.file("Other.cfg"), "Other.cfg"},      // a full path lands in the user's folder
        {"C:\\Program Files\\Client\\Win.cfg", "Win.cfg"},
        {"  Layout  ", "Layout.cfg"},                    // trimmed; no extension gets ".cfg"
        {"Two.parts.ini", "Two.parts.ini"},
        {"", program + ".cfg"},                          // the program's own name
    };
    for (const Case &c : cases) {
        {
            MainWindow w(c.iniFileName);
            EXPECT_EQ(w.SaveComps1->ResolveIniFileName(), folder + "/" + c.file) << c.iniFileName.toStdString();
            // Differs from the designed 10, 10, so finding it in the next window proves that the
            // same file was written and read.
            w.pnlTime->move(31, 32);
            showAndClose(w);
        }
        EXPECT_TRUE(QFile::exists(folder + "/" + c.file)) << c.iniFileName.toStdString();
        MainWindow next(c.iniFileName);
        EXPECT_EQ(next.pnlTime->pos(), QPoint(31, 32)) << c.iniFileName.toStdString();
    }
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(LayoutPersistence, SectionsNoListedChildTakesAreReportedWhenAsked)
{
    vxtest::writeFile(folder + "/MainCfg.cfg",
                      "[pnlTime]\nLeft=44\n[sgSchedule]\nLeft=1\nClassName=TMyStringGrid\nParent=pnlListView\n"
                      "[Gone]\nClassName=TPanel\nWidth=3\n[dbgrdSource@#$Columns]\nColumns@#$0=Code\n");
    struct Report { QString name, className, parent; QStringList props; };
    std::vector<Report> reports;
    {
        // Without a handler the sections are passed over.
        MainWindow quiet("MainCfg.cfg");
        EXPECT_EQ(quiet.pnlTime->x(), 44);
    }
    // MainWindow restores inside its constructor, too early for a handler to be attached. Here the
    // component sits on a bare widget, and the load is started by hand after the handler is set.
    QWidget owner;
    auto *save = new TSaveComps(&owner, &TWidgetComponentAccess::Instance());
    auto *panel = new QFrame(&owner);
    panel->setObjectName("pnlTime");
    save->SetIniFileName("MainCfg.cfg");
    save->SetComponentsList({"pnlTime", "sgSchedule"});
    save->OnNotExistComponentEvent = [&](QObject *sender, const QString &name, const QString &className,
                                         const QString &parent, const QStringList &props) {
        EXPECT_EQ(sender, save);
        reports.push_back({name, className, parent, props});
    };
    save->LoadComponentsProps();
    EXPECT_EQ(panel->x(), 44);
    // An ASSERT, because the lines below index the vector. pnlTime is not reported since a child
    // took it. The sorting ignores case: by character code "Gone" would come before "dbgrdSource".
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].name, "dbgrdSource@#$Columns"); // in sorted order
    EXPECT_EQ(reports[0].props, QStringList({"Columns@#$0=Code"}));
    EXPECT_EQ(reports[1].name, "Gone");
    EXPECT_EQ(reports[1].className, "TPanel");
    EXPECT_EQ(reports[1].props, QStringList({"ClassName=TPanel", "Width=3"}));
    EXPECT_EQ(reports[2].name, "sgSchedule"); // listed but not on the window
    EXPECT_EQ(reports[2].parent, "pnlListView");
}

TEST_F(LayoutPersistence, AnInactiveComponentRestoresButNeverSaves)
{
    vxtest::writeFile(folder + "/ColourCfg.cfg", "[dbgrdSource]\nTopColor=255\nBottomColor=16711680\n");
    MainWindow w("ColourCfg.cfg", false);
    // With red in the lowest byte, 255 is pure red and 16711680, which is 255 * 65536, is pure
    // blue.
    EXPECT_EQ(w.dbgrdSource->TopColor(), QColor(255, 0, 0));
    EXPECT_EQ(w.dbgrdSource->BottomColor(), QColor(0, 0, 255));
    w.dbgrdSource->SetTopColor(Qt::green);
    showAndClose(w);
    // Compared as a whole, so even an added section or a reordered key would show that something
    // had been saved.
    EXPECT_EQ(read(folder + "/ColourCfg.cfg"), "[dbgrdSource]\nTopColor=255\nBottomColor=16711680\n");
    EXPECT_FALSE(QFile::exists(folder + "/ColourCfg.bak"));
}

TEST_F(LayoutPersistence, VisibilityIsTheChildsOwnEvenUnderAHiddenPanel)
{
    {
        MainWindow w("MainCfg.cfg");
        w.pnlCalendars->hide();
        w.pnlTime->hide();
        showAndClose(w, "main_hidden_panels");
    }
    vx::Tuc_IniFile ini(folder + "/MainCfg.cfg");
    EXPECT_EQ(ini.ReadInteger("pnlCalendars", "Visible", -1), 0);
    EXPECT_EQ(ini.ReadInteger("chbxSortByName", "Visible", -1), 1); // hidden only through its panel
    MainWindow next("MainCfg.cfg");
    // The window has to be shown first, as isVisible is false for everything in a window that is
    // not on screen.
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    EXPECT_FALSE(next.pnlTime->isVisible());
    EXPECT_FALSE(next.pnlCalendars->isVisible());
    // isHidden reads the check box's own state; isVisible would be false here merely because its
    // panel is hidden.
    EXPECT_FALSE(next.chbxSortByName->isHidden());
}

TEST_F(LayoutPersistence, AFolderThatCannotBeWrittenLeavesTheLayoutUnsavedQuietly)
{
    // A plain file takes the place of the parent folder, so the layout folder cannot be created,
    // not even by root.
    vxtest::writeFile(home.path() + "/Quorvale", "not a folder");
    MainWindow w("MainCfg.cfg");
    w.pnlTime->move(50, 50);
    showAndClose(w);
    EXPECT_FALSE(QFile::exists(folder + "/MainCfg.cfg"));
    MainWindow next("MainCfg.cfg");
    EXPECT_EQ(next.pnlTime->pos(), QPoint(10, 10));
}

TEST_F(LayoutPersistence, AFileThatCannotBeReadIsNeitherRestoredNorReplaced)
{
    // A layout file the user cannot read (one run under another account left it so; here a
    // folder in its place, since the tests may run as root, whom no file mode stops).
    const QString file = folder + "/MainCfg.cfg";
    ASSERT_TRUE(QDir().mkpath(file));
    MainWindow w("MainCfg.cfg");
    EXPECT_EQ(w.pnlTime->geometry(), QRect(10, 10, 180, 90)) << "opens as designed, not at 0,0 with no size";
    // A missing Visible value taken as 0 would hide the children, so their visibility is checked
    // along with the geometry.
    EXPECT_FALSE(w.pnlTime->isHidden());
    EXPECT_FALSE(w.chbxSortByName->isHidden());
    w.pnlTime->move(50, 50);
    showAndClose(w, "main_unreadable_layout");
    EXPECT_TRUE(QFileInfo(file).isDir()) << "the file it could not read is still there";
    EXPECT_FALSE(QFileInfo::exists(folder + "/MainCfg.bak"));
}
