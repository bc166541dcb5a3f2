// The command strip: its tabs, groups and buttons (pictures of both tabs in
// <build>/test-output/client_commands_window), the names the rights re-bind, and the editor
// settings kept in the hidden menu's check marks through the main window's layout file.
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/ClientControls.h"
#include "client/foundation/widgets/WidgetComponentAccess.h"
#include "client/shell/ucMainCommands.h"
#include "client/shell/widgets/CommandStrip.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vx::client;

namespace {

QStringList groupsOf(QWidget *page)
{
    QStringList out;
    for (QGroupBox *group : page->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly)) {
        QStringList buttons;
        for (QToolButton *b : group->findChildren<QToolButton *>())
            buttons << b->text();
        out << group->title() + ": " + buttons.join(", ");
    }
    return out;
}

// A main window's layout file as the first layout store keeps it, for the strip inside `owner`.
void storeOrRestore(QWidget &owner, bool save)
{
    TSaveComps store(&owner, &TWidgetComponentAccess::Instance());
    store.SetIniFileName("MainCfg.cfg");
    store.SetSavedProperties({"Left", "Top", "Width", "Height", "Visible", "Checked", "Tag", "text"});
    store.SetComponentsList({"sgSchedule", "pnlTime", "vCalSplitter", "pnlCalendars", "SchCalendar", "pnlListView",
                             "mnuHighlightkeywords", "N75", "N100", "N125", "N150", "N200", "N250", "N300",
                             "chbxSortByName", "chkTemplateDEsc", "dbgrdSource", "chkShowEngVars"});
    if (save)
        store.SaveComponentsProps();
    else
        store.LoadComponentsProps();
}

QString checkedRadio(const TCommandStrip &strip)
{
    for (QRadioButton *item : strip.fontSizeItems)
        if (item->isChecked())
            return item->text();
    return QString();
}

} // namespace

TEST(CommandStrip, TabsCarryTheGroupsAndButtons)
{
    TMainState state;
    TCommandStrip strip(state);
    // As the main window's first showing leaves it (pictures show the chosen settings).
    strip.RestoreEditorSettings();
    strip.resize(1200, strip.sizeHint().height());
    EXPECT_LE(strip.minimumSizeHint().width(), 1200);
    strip.show();
    ASSERT_EQ(strip.tabs->count(), 2);
    EXPECT_EQ(strip.tabs->tabText(0), "  Home  ");
    EXPECT_EQ(strip.tabs->tabText(1), "  System  ");
    EXPECT_EQ(groupsOf(strip.pageHome),
              QStringList({"Processing Configuration: Business Groups, Translation Tables, Regular Expressions, "
                           "Validation Rules, User Sequences, File Folders",
                           "Template : Template Log, Ext Repository, Import, Export", "Immediate Jobs : Queue, History",
                           "Scheduled Jobs: Queue, History"}));
    EXPECT_EQ(groupsOf(strip.pageSystem),
              QStringList({"Security: System, Password, Database", "Product: Upgrade Folder", "Editor: ",
                           "Setup: Environments, Servers, DB Registration, Countries, Streets, Localities",
                           "General: System Log, Recycle Bin, Job Log"}));
    EXPECT_EQ(strip.radioEditorFontSize->title(), " Font Size %");
    EXPECT_EQ(strip.findChild<QGroupBox *>("radioEditorFontSize"), strip.radioEditorFontSize);
    EXPECT_EQ(strip.chbxLineBreak->text(), "Line Break ");
    QStringList radio;
    for (QRadioButton *item : strip.fontSizeItems)
        radio << item->text();
    EXPECT_EQ(radio, QStringList({"75", "100", "125", "150"}));
    vxtest::SaveGrab(&strip, "command_strip_home");
    strip.tabs->setCurrentIndex(1);
    EXPECT_EQ(strip.pages->currentWidget(), strip.pageSystem);
    vxtest::SaveGrab(&strip, "command_strip_system");

    // Every strip button and hidden menu item a denied right re-binds is a command of the strip
    // (the folder tree's, the schedule image's and the folder menu's items live elsewhere).
    const QStringList elsewhere = {"menu:Add ...", "menu:Remove", "menu:Address Parsing"};
    for (const auto &[position, names] : CommandsOfRights())
        for (const QString &name : names)
            if ((name.startsWith("button:") || name.startsWith("menu:")) && !elsewhere.contains(name))
                EXPECT_TRUE(strip.commandNames().contains(name)) << name.toStdString();
    // A re-bound command runs its new handler.
    int runs = 0;
    strip.rebinder()("button:Immediate Jobs/Queue", [&] { ++runs; });
    strip.button("button:Immediate Jobs/Queue")->click();
    EXPECT_EQ(runs, 1);

    // "DB Registration" pops its menu up just below itself.
    QMenu *menu = strip.pmDBRegistration;
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Pathmere Database Registration...", "Corvane Database Registration..."}));
    QToolButton *registration = strip.button("button:DB Registration");
    registration->click();
    ASSERT_TRUE(menu->isVisible());
    // (moved sideways only when the screen is too narrow for it)
    EXPECT_EQ(menu->y(), registration->mapToGlobal(QPoint(0, registration->height())).y());
    vxtest::SaveGrab(menu, "command_strip_db_registration");
    menu->hide();

    QStringList bulk;
    for (QAction *a : strip.bulkChangeActions())
        bulk << a->text();
    EXPECT_EQ(bulk, QStringList({"Bulk Change Database Names...", "Bulk Change Database Passwords...",
                                 "Bulk Change Database User Names...", "Bulk Change Database Server Names...",
                                 "Bulk Replace Server-Side DB Scripts..."}));
}

TEST(CommandStrip, EditorSettingsSurviveARestart)
{
    QTemporaryDir home;
    vxtest::ScopedEnv config{"XDG_CONFIG_HOME", home.path()};
    struct Step {
        const char *what;
        std::function<void(TCommandStrip &)> choose;  // null: nothing chosen this run
        QString zoom;
        int fontSize;
        QString radio;
        bool highlighting;
    } steps[] = {
        {"nothing stored yet", nullptr, "100", 20, "100", true},
        {"125 chosen in the radio group", [](TCommandStrip &s) { s.fontSizeItems[2]->click(); }, "125", 25, "125",
         true},
        {"restart after 125", nullptr, "125", 25, "125", true},
        {"\"Line Break \" unchecked", [](TCommandStrip &s) { s.chbxLineBreak->click(); }, "125", 25, "125", false},
        {"restart after unchecking", nullptr, "125", 25, "125", false},
        {"hidden item 150% chosen", [](TCommandStrip &s) { s.action("menu:150%")->trigger(); }, "150", 30, "150",
         false},
        {"hidden item 175% chosen", [](TCommandStrip &s) { s.action("menu:175%")->trigger(); }, "175", 35, "", false},
        // 175% is not among the marks the layout file keeps: a restart falls back to 100%.
        {"restart after 175%, \"Highlight Editor keywords\" chosen",
         [](TCommandStrip &s) { s.action("menu:Highlight Editor keywords")->trigger(); }, "100", 20, "100", true},
        {"restart after choosing the highlighting", nullptr, "100", 20, "100", true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        TMainState state;
        QWidget owner;
        auto *strip = new TCommandStrip(state, &owner);
        storeOrRestore(owner, false);
        strip->RestoreEditorSettings();
        if (step.choose)
            step.choose(*strip);
        EXPECT_EQ(state.sZoom, step.zoom);
        EXPECT_EQ(state.iFontSize, step.fontSize);
        EXPECT_EQ(checkedRadio(*strip), step.radio);
        EXPECT_EQ(state.bKeywordhighlighting, step.highlighting);
        EXPECT_EQ(strip->chbxLineBreak->isChecked(), step.highlighting);
        // Exactly one zoom mark is ticked: the chosen one.
        QStringList ticked;
        for (const QString &item : ZoomItems())
            if (strip->action("menu:" + item)->isChecked())
                ticked << item;
        EXPECT_EQ(ticked, QStringList{step.zoom + "%"});
        EXPECT_EQ(strip->action("menu:" + step.zoom + "%")->objectName(), "N" + step.zoom);
        storeOrRestore(owner, true);
    }
}
