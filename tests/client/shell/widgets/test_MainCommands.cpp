// The main window's commands through the command strip, on a client installation with the real
// rights library (SQLite and the PostgreSQL test server): every command opens the window class it
// names with its caption and hand-over values, the editors minimised and restored around it, under
// its right (CanRun's "Access Denied!", or the library's message 3 for a re-bound command); a
// window that fails or is missing is reported; the external template repository commands.
#include "../TemplateCommandsFixture.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/fcbase.h"
#include "client/shell/widgets/CommandStrip.h"
#include "client/shell/widgets/MainCommands.h"
#include "client/foundation/ucRegisteredRepositories.h"
#include "client/repository/ucRepositoryFile.h"
#include "client/foundation/widgets/fcQVRegesteredRep.h"
#include "client/foundation/widgets/fcPleaseWait.h"

#include <QFrame>
#include <QMetaObject>
#include <algorithm>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <stdexcept>

using namespace vx::client;
using shelltest::TestEditor;
using vxtest::Backend;

namespace {

// What the last window showed when it appeared.
struct Seen {
    // Counts showEvent calls since the last reset, so 1 means exactly one window appeared and 0
    // means none did. A test that triggers several commands resets the whole struct in between.
    int shows = 0;
    QString className;
    QString caption;
    QVariantMap properties;
    QWidget *caller = nullptr;
    int editorMinimized = -1;  // the open editor's minimise count at that moment
};

// A window standing in for the one of its class: it notes what it was given and closes itself.
class ProbeWindow : public Tfc_base {
public:
    // Seen is held by reference and must outlive the window; the fixture owns it. The minimise
    // count comes as a callback so that it is read when the window appears, not when it is built.
    ProbeWindow(QString className, Seen &seen, std::function<int()> minimized)
        : className_(std::move(className)), seen_(seen), minimized_(std::move(minimized))
    {
    }

protected:
    // Takes the snapshot at the moment of showing, because caption, hand-over values and caller
    // must be in place by then. Anything set on the window later goes unnoticed, and the tests
    // would report it as not handed over.
    void showEvent(QShowEvent *event) override
    {
        Tfc_base::showEvent(event);
        ++seen_.shows;
        seen_.className = className_;
        seen_.caption = windowTitle();
        seen_.properties.clear();
        // Dynamic properties are those set by name without being declared in the class, so the map
        // holds the hand-over values and nothing a declared Q_PROPERTY would add.
        for (const QByteArray &name : dynamicPropertyNames())
            seen_.properties.insert(QString::fromUtf8(name), property(name.constData()));
        seen_.caller = OCaller;
        seen_.editorMinimized = minimized_();
        // Queued, so the dialog closes from the event loop after showEvent has returned. Accepting
        // directly would hide the window while it is still being shown.
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    }

private:
    QString className_;
    Seen &seen_;
    std::function<int()> minimized_;
};

// Each name is registered with a probe that reports that same name, so Seen::className tells which
// class a command asked for. Tfc_SysLog and Tfc_System_log are separate windows. A command that
// opens a further class needs its name here before the command table can cover it.
const QStringList kWindowClasses = {
    "Tfc_Groups",      "Tfc_Dictionary", "Tfc_PattrnGrps",  "Tfc_SysErrorSet", "TfcUserSequences",
    "Tfc_Dir",         "Tfc_SysMsg",     "Tfc_TemplateLog", "Tfc_SysLog",      "Tfc_DeletedTemplates",
    "Tfc_SchJobJnl",   "Tfc_Servers",    "Tfc_SysParams",   "Tfc_BulkLoaders", "Tfc_Countries",
    "Tfc_Localities",  "Tfc_Streets",    "Tfc_PathmereReg", "Tfc_About",       "Tfc_ChangeTemplatePWD",
    "Tfc_ZivImp",      "Tfc_JobQue",     "Tfc_JobJnl",      "Tfc_System_log"};

class MainCommandsTest : public shelltest::TemplateCommandsFixture {
protected:
    // The base SetUp comes first because the rights, the strip and the editor below are built from
    // the state, security, data module and editor list it prepares.
    void SetUp() override
    {
        TemplateCommandsFixture::SetUp();
        rights = std::make_unique<TUserRights>(state, *security);
        // Every right starts out granted; a test that wants a refusal clears the single entry it
        // is about.
        state.ASecFunctions.fill(true);
        state.sApplicationName = "Verantix";
        for (const QString &name : kWindowClasses)
            registry.registerWindow(name, [this, name](const TShellContext &, QWidget *) {
                // The name is captured by copy because the factory outlives the loop. The editor
                // is looked up when the window shows, since it is opened further down in SetUp; -1
                // stands for no editor yet.
                return new ProbeWindow(name, seen, [this] { return editor ? editor->minimizes : -1; });
            });
        makeStrip();
        state.Open_type = mytEdit;
        editor = static_cast<TestEditor *>(editors->Open(true, false, 1, 1, 0));
        // Commands restore the last active editor once more after restoring all of them, so the
        // one open editor has to be marked as such for the restore counts in the table to hold.
        editors->SetLastactiveConfigForm(editor->tag());
    }

    // A strip and its commands as the main window makes them.
    void makeStrip()
    {
        // The commands hold on to the strip they were given, so they go before the strip is
        // replaced. The other way round they would briefly refer to a destroyed strip.
        commands.reset();
        strip = std::make_unique<TCommandStrip>(state);
        TShellContext &shared = context();
        shared.state = &state;
        shared.dm = dm.get();
        shared.editors = editors.get();
        shared.rights = rights.get();
        shared.mainWindow = &mainWindow;
        shared.setNotice = [this](const QString &text) { notices << text; };
        commands = std::make_unique<TMainCommands>(*strip, shared, registry);
        // Stands in for the file dialog. It reads chosenFile at the time of the call, an empty
        // name meaning cancelled, and records the filter, so the length of filters is also the
        // number of times a file was asked for.
        commands->hooks.openFileName = [this](const QString &, const QString &filter) {
            filters << filter;
            return chosenFile;
        };
        commands->BindAll();
    }

    TShellContext &context() { return context_; }

    QWidget mainWindow;
    TShellContext context_;
    // Outlives makeStrip, so a window that a test registers anew or removes stays that way when
    // the strip is rebuilt.
    TWindowRegistry registry;
    Seen seen;
    std::unique_ptr<TUserRights> rights;
    std::unique_ptr<TCommandStrip> strip;
    // Declared after the strip, the rights and the registry, so it is destroyed before them. Keep
    // that order when adding members.
    std::unique_ptr<TMainCommands> commands;
    // Borrowed from the editor list; the fixture does not delete it. Its minimise, restore and
    // show counters keep growing through a test, so the tests compare differences.
    TestEditor *editor = nullptr;
    // The texts of the boxes shown since the given count.
    QStringList textsSince(size_t from) const
    {
        // Takes prompter.shown().size() from before an action. With 2 boxes noted and 3 shown now,
        // the result is the third text alone; with nothing new it is an empty list.
        QStringList out;
        for (size_t i = from; i < prompter.shown().size(); ++i)
            out << prompter.shown()[i].text;
        return out;
    }

    QStringList notices, filters;
    QString chosenFile;
};

// Replaces whatever the path held. ASSERT_TRUE leaves just this helper when opening fails: the
// test is marked failed, but the caller carries on.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// How a denied right takes effect. CanRun is checked when the command is triggered; Rebound needs
// SetSecurity to rewire the command on the strip first; None means the table tests no refusal for
// that command.
enum class Guard { None, CanRun, Rebound };

struct CommandCase {
    const char *command;  // the strip's command name
    Guard guard;
    // Index into state.ASecFunctions. It is -1 for Guard::None, whose rows must therefore not
    // reach the denial step.
    int right;
    const char *className;
    const char *caption;
    // Compared as a whole map, so a value handed over in excess fails the case just as a missing
    // one does.
    QVariantMap handOver;
    bool withCaller;
    bool minimized;  // editors minimised while the window shows
    int restores;    // editor restores afterwards (restore all, then the last active one)
};

const QList<CommandCase> &commandCases()
{
    // A button and a menu item for the same window are separate rows because they can differ: User
    // Sequences is under right 9 as a button and 7 as a menu item, and Template Log has a right in
    // the menu alone. Captions are compared to the letter, including the leading space some of
    // them carry.
    static const QList<CommandCase> cases = {
        {"button:Business Groups", Guard::Rebound, 9, "Tfc_Groups", "Business Groups", {}, false, true, 1},
        {"menu:Business Groups...", Guard::Rebound, 9, "Tfc_Groups", "Business Groups", {}, false, true, 1},
        {"button:Translation Tables", Guard::Rebound, 8, "Tfc_Dictionary", "Translation Tables", {}, false, true, 1},
        {"menu:Translation Tables...", Guard::Rebound, 8, "Tfc_Dictionary", "Translation Tables", {}, false, true, 1},
        {"button:Regular Expressions", Guard::Rebound, 9, "Tfc_PattrnGrps", " Regular Expressions", {}, false, true, 1},
        {"button:Validation Rules", Guard::Rebound, 5, "Tfc_SysErrorSet", "Validation Rule Sets", {}, false, true, 1},
        {"menu:Validation Rules...", Guard::Rebound, 5, "Tfc_SysErrorSet", "Validation Rule Sets", {}, false, true, 1},
        {"button:User Sequences", Guard::Rebound, 9, "TfcUserSequences", "User Sequences", {}, false, false, 0},
        {"menu:User Sequence...", Guard::Rebound, 7, "TfcUserSequences", "User Sequences", {}, false, false, 0},
        {"button:File Folders", Guard::Rebound, 6, "Tfc_Dir", "File Folders", {}, false, true, 1},
        {"menu:Data Folders...", Guard::Rebound, 6, "Tfc_Dir", "File Folders", {}, false, true, 1},
        {"menu:System Messages...", Guard::Rebound, 10, "Tfc_SysMsg", "System Messages", {}, false, true, 1},
        {"button:Template Log", Guard::None, -1, "Tfc_TemplateLog", "Template Log", {}, true, false, 2},
        {"menu:Template Log...", Guard::Rebound, 12, "Tfc_TemplateLog", "Template Log", {}, true, false, 2},
        {"button:System Log", Guard::Rebound, 13, "Tfc_SysLog", "System Log", {}, true, true, 1},
        {"button:Recycle Bin", Guard::None, -1, "Tfc_DeletedTemplates", "Template Recycle Bin", {}, true, false, 1},
        {"menu:Recycle Bin...", Guard::None, -1, "Tfc_DeletedTemplates", "Template Recycle Bin", {}, true, false, 1},
        {"button:Immediate Jobs/Queue", Guard::CanRun, 1, "Tfc_JobQue", "Job Queue", {}, false, true, 2},
        {"menu:Queue...", Guard::CanRun, 1, "Tfc_JobQue", "Job Queue", {}, false, true, 2},
        {"button:Immediate Jobs/History", Guard::CanRun, 1, "Tfc_JobJnl", "Job History", {}, false, true, 2},
        {"menu:History...", Guard::CanRun, 1, "Tfc_JobJnl", "Job History", {}, false, true, 2},
        {"button:Job Log", Guard::CanRun, 11, "Tfc_System_log", "Processing Log", {}, false, false, 1},
        {"menu:Processing Log...", Guard::CanRun, 11, "Tfc_System_log", "Processing Log", {}, false, false, 1},
        {"button:Scheduled Jobs/History", Guard::Rebound, 4, "Tfc_SchJobJnl", "Scheduled Job History", {}, false, false,
         2},
        {"menu:Schedule History...", Guard::CanRun, 1, "Tfc_SchJobJnl", "Scheduled Job History", {}, false, false, 2},
        {"button:Servers", Guard::Rebound, 7, "Tfc_Servers", "Processing Servers", {}, false, true, 1},
        {"menu:Processing Servers...", Guard::Rebound, 7, "Tfc_Servers", "Processing Servers", {}, false, true, 1},
        {"button:Upgrade Folder", Guard::CanRun, 0, "Tfc_SysParams", "Software Upgrade Folder", {}, false, false, 1},
        {"menu:Software Update Folder...", Guard::CanRun, 0, "Tfc_SysParams", "Software Upgrade Folder", {}, false,
         false, 1},
        {"menu:Bulk Loader Registration...", Guard::Rebound, 7, "Tfc_BulkLoaders", "Bulk Loaders", {}, false, false, 0},
        {"button:Countries", Guard::Rebound, 9, "Tfc_Countries", "ISO Country List", {}, false, true, 1},
        {"menu:ISO Countries ...", Guard::None, -1, "Tfc_Countries", "ISO Country List", {}, false, true, 1},
        {"button:Localities", Guard::Rebound, 9, "Tfc_Localities", "Localities",
         {{"sCountryCode", "AU"}, {"sCountryName", "AUSTRALIA"}}, false, true, 1},
        {"button:Streets", Guard::Rebound, 9, "Tfc_Streets", "State Streets", {{"sState", ""}, {"sCountryCode", ""}},
         false, true, 1},
        {"button:Database", Guard::CanRun, 0, "Tfc_PathmereReg", "Security Database Registration",
         {{"sSYSType", "SEC"}, {"sDBTypeCaption", " Security Database Type "}, {"bDeleteRegistration", false}}, false,
         true, 1},
        {"menu:Security Database Registration...", Guard::CanRun, 0, "Tfc_PathmereReg",
         "Security Database Registration",
         {{"sSYSType", "SEC"}, {"sDBTypeCaption", " Security Database Type "}, {"bDeleteRegistration", false}}, false,
         true, 1},
        {"menu:Pathmere Database Registration...", Guard::CanRun, 0, "Tfc_PathmereReg",
         " Pathmere Database Registration", {{"sSYSType", "PTH"}}, false, true, 1},
        {"menu:Corvane Database Registration...", Guard::CanRun, 0, "Tfc_PathmereReg",
         " Corvane Database Registration", {{"sSYSType", "MDM"}}, false, true, 1},
        {"tree:Bulk Change Database Names...", Guard::None, -1, "Tfc_ChangeTemplatePWD", "Bulk Change Database Names",
         {{"bChangeDatabase", true}}, false, false, 0},
        {"tree:Bulk Change Database Passwords...", Guard::None, -1, "Tfc_ChangeTemplatePWD",
         "Bulk Change Database Passwords", {{"bChangePWD", true}}, false, false, 0},
        {"tree:Bulk Change Database User Names...", Guard::None, -1, "Tfc_ChangeTemplatePWD",
         "Bulk Change Database User Names", {{"bChangeDBUserName", true}}, false, false, 0},
        {"tree:Bulk Change Database Server Names...", Guard::None, -1, "Tfc_ChangeTemplatePWD",
         "Bulk Change Database Server", {{"bChangeDatabaseServer", true}}, false, false, 0},
        {"tree:Bulk Replace Server-Side DB Scripts...", Guard::None, -1, "Tfc_ChangeTemplatePWD",
         "Bulk Replace Server-Side DB Scripts", {{"bTextReplace", true}}, false, false, 0},
    };
    return cases;
}

} // namespace

// Runs each command twice where a right applies: first with all rights granted, checking the
// window and the editors, then with its own right cleared, checking that a single box appears
// instead.
TEST_P(MainCommandsTest, EveryCommandOpensItsWindowUnderItsRight)
{
    const QString message3 = security->get_message(3);
    // An empty message would make the later comparison pass for a blank box, so the library must
    // really supply a text.
    ASSERT_FALSE(message3.isEmpty());
    for (const CommandCase &c : commandCases()) {
        SCOPED_TRACE(c.command);
        seen = {};
        const size_t boxes = prompter.shown().size();
        // Both counters run on from one command to the next, so each case starts from its own
        // baseline.
        const int minimizesBefore = editor->minimizes, restoresBefore = editor->restores;
        strip->trigger(c.command);
        // Stops the test if no window came up, since the other fields of Seen would then hold just
        // their defaults.
        ASSERT_EQ(seen.shows, 1);
        EXPECT_EQ(seen.className, c.className);
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_EQ(seen.properties, c.handOver);
        EXPECT_EQ(seen.caller, c.withCaller ? &mainWindow : nullptr);
        // Read while the window was open. From a count of 4, a command that minimises the editors
        // shows 5 here and one that leaves them alone shows 4.
        EXPECT_EQ(seen.editorMinimized, minimizesBefore + (c.minimized ? 1 : 0));
        // Job Queue expects 2: one from restoring all editors and one from restoring the last
        // active one. User Sequences expects 0, as it leaves the editors untouched.
        EXPECT_EQ(editor->restores - restoresBefore, c.restores);
        EXPECT_EQ(textsSince(boxes), QStringList());

        // Must come before the right is used: these rows carry -1, which is no valid index.
        if (c.guard == Guard::None)
            continue;
        // The right denied: nothing opens and the person is told why.
        state.ASecFunctions[c.right] = false;
        // Clearing the flag alone does not reach a re-bound command; SetSecurity has to run after
        // it to put the refusal on the strip. A CanRun command looks at the flag when it is
        // triggered.
        if (c.guard == Guard::Rebound)
            rights->SetSecurity(strip->rebinder());
        seen = {};
        strip->trigger(c.command);
        EXPECT_EQ(seen.shows, 0);
        // Still counted from before the first, allowed run. That run is expected to show no box,
        // so the list must hold the refusal alone.
        EXPECT_EQ(textsSince(boxes), QStringList{c.guard == Guard::CanRun ? "Access Denied!" : message3});
        state.ASecFunctions.fill(true);
        // A re-bound command keeps its refusal even when the right is granted again, so the next
        // case gets a fresh strip.
        makeStrip();
    }
}

TEST_P(MainCommandsTest, AboutHandsOverTheDatabaseTypeAndProductName)
{
    strip->trigger("menu:&About ...");
    ASSERT_EQ(seen.shows, 1);
    EXPECT_EQ(seen.className, "Tfc_About");
    EXPECT_EQ(seen.properties.value("sDatabaseType").toString(),
              GetParam() == Backend::Sqlite ? "SQLite" : "PostgreSQL");
    // The about box reads the product name under the main window's field name.
    EXPECT_EQ(seen.properties.value("sApplicationName").toString(), "Verantix");
    // Types 3 and 4 leave the box's own text.
    EXPECT_EQ(AboutDatabaseTypeText(0), "Oracle");
    // Types 1 and 2 have separate texts, so they must not be folded into one case.
    EXPECT_EQ(AboutDatabaseTypeText(1), "SQL Server");
    EXPECT_EQ(AboutDatabaseTypeText(2), "SQL Server Native");
    EXPECT_EQ(AboutDatabaseTypeText(3), "");
    EXPECT_EQ(AboutDatabaseTypeText(4), "");
}

// Covers two kinds of trouble: a factory that throws while the window is being made, and a class
// the registry does not know. Both must end in one box and no window.
TEST_P(MainCommandsTest, WindowsThatFailOrAreMissingAreReported)
{
    // The return type is spelled out because the body only throws; it would otherwise be deduced
    // as void and not fit a factory.
    const auto failing = [](const TShellContext &, QWidget *) -> QWidget * {
        throw vx::EVxError("cannot read Sys_Grp_Hdr");
    };
    // Registering a name again takes the place of the probe from SetUp.
    registry.registerWindow("Tfc_Groups", failing);
    registry.registerWindow("Tfc_SysErrorSet", failing);
    registry.unregisterWindow("Tfc_Servers");
    struct Case {
        const char *command;
        QString shown;
    } cases[] = {
        {"button:Business Groups", "Access Denied!"},  // listed: any failure reads "Access Denied!"
        {"button:Validation Rules", "cannot read Sys_Grp_Hdr"},
        {"button:Servers", WindowNotAvailableText("Tfc_Servers")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const size_t boxes = prompter.shown().size();
        const int restoresBefore = editor->restores;
        strip->trigger(c.command);
        EXPECT_EQ(textsSince(boxes), QStringList{c.shown});
        EXPECT_EQ(seen.shows, 0);
        // The editors come back after a failed window, not after a missing one (never minimised).
        EXPECT_EQ(editor->restores - restoresBefore, c.shown.startsWith("The window") ? 0 : 1);
    }
    // The loop compares the box with this same function, so it would not notice a text that leaves
    // out the class. This line pins that down.
    EXPECT_TRUE(WindowNotAvailableText("Tfc_Servers").contains("Tfc_Servers"));
}

TEST_P(MainCommandsTest, ImportOpensTheImportWindowForTheChosenFile)
{
    // The file is not created. The command just passes the path on and the probe does not open it,
    // so the name alone matters here.
    chosenFile = inst.root.path() + "/Old Templates.DAT";
    int refreshed = 0;
    commands->hooks.refreshTemplateCommands = [&] { ++refreshed; };
    strip->trigger("menu:&Import...");
    ASSERT_EQ(seen.shows, 1);
    EXPECT_EQ(refreshed, 1);  // the list's commands are re-evaluated after the import window
    EXPECT_EQ(seen.className, "Tfc_ZivImp");
    EXPECT_EQ(seen.caption, "External Repository:  " + chosenFile);
    EXPECT_EQ(seen.properties.value("sDBFilePath").toString(), chosenFile);
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters.front().startsWith("Verantix external repository ("));
    // Several spellings are listed because name filters can be case-sensitive, depending on the
    // platform; the chosen file above ends in .DAT.
    for (const char *pattern : {"*.dat", "*.Dat", "*.DAT", "*.dAt"})
        EXPECT_TRUE(filters.front().contains(pattern)) << pattern;

    // Cancelling the dialog opens nothing; without the right nothing is asked.
    seen = {};
    chosenFile.clear();
    strip->trigger("button:Import");
    EXPECT_EQ(seen.shows, 0);
    state.ASecFunctions[frImportTemp] = false;
    strip->trigger("button:Import");
    // Two questions in all: the import and the cancelled one. The refused trigger adds none, which
    // shows that the right is checked before the file dialog.
    EXPECT_EQ(filters.size(), 2);
    EXPECT_EQ(errorTexts(), QStringList{"Access Denied!"});
}

// The target exists and the replace question is answered with No: the command must stop there,
// with the old contents in place and no success message.
TEST_P(MainCommandsTest, ExtRepositoryKeepsTheOldFileWhenReplacingIsRefused)
{
    const QString file = inst.root.path() + "/QV_External_Template_Repository.dat";
    writeFile(file, "old repository");
    commands->hooks.saveFileName = [&](const QString &, const QString &filter, const QString &suffix,
                                       const QString &name) {
        EXPECT_EQ(filter, "External Template Repository (*.dat)");
        EXPECT_EQ(suffix, "dat");
        EXPECT_EQ(name, "QV_External_Template_Repository");
        return file;
    };
    // The answer is laid ready beforehand, because the question is put and answered inside
    // trigger.
    prompter.answerNextQuestion(mrNo);
    strip->trigger("button:Ext Repository");
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown().front().text, dm->Get_Message(13, file));
    // The line above uses the same message lookup for both sides; this one makes sure the file
    // name really ends up in the text.
    EXPECT_TRUE(prompter.shown().front().text.contains(file));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old repository");
    // No half-made *.new file may be left beside the kept one.
    EXPECT_EQ(QDir(inst.root.path()).entryList({"*.new"}, QDir::Files), QStringList());
}

// Runs every TEST_P of this fixture once per backend, including those defined further down, since
// the combinations are worked out when the test program starts.
INSTANTIATE_TEST_SUITE_P(Backends, MainCommandsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

TEST_P(MainCommandsTest, EnvironmentsShowsTheRepositoriesForMaintenance)
{
    CreateRepositoriesFile(QDir(dm->sPath).filePath(kRepositoriesFileName));
    bool shown = false;
    // Has to be set up before the trigger: the command blocks in the modal window until this
    // callback closes it.
    vxtest::AnswerNextModal([&](QWidget *w) {
        auto *list = qobject_cast<Tfc_QVRegesteredRep *>(w);
        // This is the real repository list, not a probe. A failure here leaves just the lambda, so
        // shown stays false and the check after the trigger fails too.
        ASSERT_NE(list, nullptr);
        shown = true;
        EXPECT_TRUE(list->pbtnNew->isVisible());
        EXPECT_TRUE(list->pbtnEdit->isVisible());
        EXPECT_TRUE(list->pbtnDelete->isVisible());
        // Opened for maintenance, the list offers new, edit and delete but no connecting.
        EXPECT_FALSE(list->btnConnect->isVisible());
        vxtest::SaveGrab(list, "environments_maintenance");
        list->pbtnClose->click();
    });
    strip->trigger("button:Environments");
    // Without this check the test would pass when no window opened, as the callback and its
    // expectations would not have run.
    EXPECT_TRUE(shown);

    const size_t boxes = prompter.shown().size();
    state.ASecFunctions[frServers] = false;
    strip->trigger("menu:Verantix Repositories...");
    EXPECT_EQ(textsSince(boxes), QStringList{"Access Denied!"});
}

TEST_P(MainCommandsTest, ScheduleHistoryPausesTheScheduleRefreshWhileOpen)
{
    for (const bool scheduleShown : {true, false}) {
        SCOPED_TRACE(scheduleShown);
        QList<bool> refresh;
        // Both hooks capture variables of this turn of the loop by reference, so they are set anew
        // in each turn.
        commands->hooks.scheduleViewShown = [&] { return scheduleShown; };
        commands->hooks.setScheduleRefresh = [&](bool on) { refresh << on; };
        strip->trigger("button:Scheduled Jobs/History");
        // Refreshing is switched off in both cases but switched on again only if the schedule view
        // is showing: {false, true} against {false}.
        EXPECT_EQ(refresh, scheduleShown ? QList<bool>({false, true}) : QList<bool>({false}));
    }
}

// Each help command must answer with exactly one box that names the help file in quotes.
TEST_P(MainCommandsTest, HelpSaysThereIsNoViewer)
{
    for (const char *command : {"menu:&Contents", "menu:&How to Use Help", "menu:&Search for Help On ..."}) {
        const size_t boxes = prompter.shown().size();
        strip->trigger(command);
        ASSERT_EQ(textsSince(boxes).size(), 1) << command;
        EXPECT_TRUE(textsSince(boxes).front().contains("\"Verantix.chm\"")) << command;
    }
}

TEST_P(MainCommandsTest, BulkExportWritesEveryListedTemplateAndCountsThem)
{
    QList<TListedTemplate> listed;
    // Five templates, codes 1 to 5 and all version 1, are both stored and listed, so the count in
    // the final box and the codes in the file can be checked against the same numbers.
    for (int code = 1; code <= 5; ++code) {
        addTemplate(code, 1, QStringLiteral("template %1").arg(code));
        listed << TListedTemplate{double(code), 1};
    }
    // The fixture's editor holds template 1, version 1: it is shown, not announced.
    commands->hooks.listedTemplates = [&] { return listed; };
    chosenFile = inst.root.path() + "/bulk.DAT";
    CreateRepositoryFile(chosenFile);
    QList<bool> enabledWhileExporting, waitFormEnabled;
    // Samples the main window and the wait form at every notice, which is how the test sees the
    // state in the middle of an export that runs inside a single trigger call.
    context().setNotice = [&](const QString &text) {
        notices << text;
        enabledWhileExporting << mainWindow.isEnabled();
        // The wait form belongs to the disabled main window, yet is drawn live, not greyed.
        if (fc_PleaseWait && fc_PleaseWait->isVisible()) {
            waitFormEnabled << fc_PleaseWait->isEnabled();
            if (text.startsWith("Exporting template [ 3"))
                vxtest::SaveGrab(fc_PleaseWait, "bulk_export_wait");
        }
    };
    // Built again so that the commands take up the changed notice function. The new object starts
    // without the earlier hooks, so they are set again before BindAll connects it to the same
    // strip.
    commands.reset();
    commands = std::make_unique<TMainCommands>(*strip, context(), registry);
    commands->hooks.listedTemplates = [&] { return listed; };
    commands->hooks.openFileName = [&](const QString &, const QString &filter) {
        filters << filter;
        return chosenFile;
    };
    commands->BindAll();

    const size_t boxes = prompter.shown().size();
    const int shows = editor->shows;
    strip->trigger("button:Export");
    EXPECT_EQ(textsSince(boxes), QStringList{" [5] Templates exported successfully"});
    EXPECT_EQ(state.iProcessCount, 5);
    EXPECT_FALSE(state.bBulkExport);
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(editor->shows, shows + 1);
    // Six notices: a blank one at the start, templates 2 to 5, and a blank one at the end.
    // Template 1 is missing because it is open in the editor, which is shown instead.
    EXPECT_EQ(notices, QStringList({"", "Exporting template [ 2 : 1 ] ...", "Exporting template [ 3 : 1 ] ...",
                                    "Exporting template [ 4 : 1 ] ...", "Exporting template [ 5 : 1 ] ...", ""}));
    // Leaves out the first and last samples, which belong to the blank notices around the export.
    // Of the six samples the middle four must find the main window disabled.
    EXPECT_TRUE(std::all_of(enabledWhileExporting.begin() + 1, enabledWhileExporting.end() - 1,
                            [](bool enabled) { return !enabled; }));
    // all_of is true for an empty list, so the check below proves something only if the wait form
    // was seen at least once.
    EXPECT_FALSE(waitFormEnabled.isEmpty());
    EXPECT_TRUE(std::all_of(waitFormEnabled.begin(), waitFormEnabled.end(), [](bool enabled) { return enabled; }));
    // Opens whatever chosenFile names at the time of the call, so it has to be used before
    // chosenFile moves on to the file that is no repository.
    const auto codesInFile = [&] {
        TRepositoryFile file(chosenFile);
        vx::SqlStatement q(file.db());
        q.setSql("select iMainCode from Imp_Main order by iMainCode");
        q.exec();
        QList<int> codes;
        while (q.next())
            codes << q.value(0).toInt();
        return codes;
    };
    EXPECT_EQ(codesInFile(), QList<int>({1, 2, 3, 4, 5}));

    // The same list into the same file again: the versions it holds are passed over in silence,
    // every row still counts.
    const size_t again = prompter.shown().size();
    strip->trigger("button:Export");
    EXPECT_EQ(textsSince(again), QStringList{" [5] Templates exported successfully"});
    // Had the second run stored the versions again, the codes would read 1, 1, 2, 2 and so on.
    EXPECT_EQ(codesInFile(), QList<int>({1, 2, 3, 4, 5}));

    // A file that is no repository ends the export with its error, shown; the window comes back.
    chosenFile = inst.root.path() + "/notes.dat";
    writeFile(chosenFile, "not a repository");
    const size_t before = prompter.shown().size();
    strip->trigger("menu:Export...");
    ASSERT_EQ(textsSince(before).size(), 1);
    // The failure must show as an error, not as a finished export of zero templates.
    EXPECT_NE(textsSince(before).front(), " [0] Templates exported successfully");
    EXPECT_EQ(prompter.shown().back().image, vx::client::TBoxImage::Error);
    // The clean-up has to happen on the error path too: window enabled, export flag cleared and
    // notice blank, or the program would stay locked after a bad file.
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(state.bBulkExport);
    EXPECT_EQ(notices.back(), "");

    // Without the right nothing is asked.
    state.ASecFunctions[frExportTemp] = false;
    const int asked = filters.size();
    strip->trigger("button:Export");
    // An unchanged count means that the refusal came before any file dialog.
    EXPECT_EQ(filters.size(), asked);
    EXPECT_EQ(prompter.shown().back().text, "Access Denied!");
}

// The counterpart of the refused case: with Yes the old file gives way to a new repository, and
// the boxes come in the order question, then success.
TEST_P(MainCommandsTest, ExtRepositoryReplacesTheFileWhenAllowed)
{
    const QString file = inst.root.path() + "/QV_External_Template_Repository.dat";
    writeFile(file, "old repository");
    commands->hooks.saveFileName = [&](const QString &, const QString &, const QString &, const QString &) {
        return file;
    };
    prompter.answerNextQuestion(mrYes);
    const size_t boxes = prompter.shown().size();
    const int restores = editor->restores;
    strip->trigger("menu:Create External Template Repository");
    EXPECT_EQ(textsSince(boxes),
              QStringList({dm->Get_Message(13, file), "External template repository was generated successfully"}));
    EXPECT_EQ(editor->restores, restores + 1);  // the last active editor is shown again
    // The old contents were plain text, so opening the file as a repository shows that it was
    // really replaced.
    EXPECT_NO_THROW(TRepositoryFile{file});
    EXPECT_EQ(QDir(inst.root.path()).entryList({"*.new"}, QDir::Files), QStringList());
    // The command stays usable: a second file is made without any question.
    const QString second = inst.root.path() + "/second.dat";
    commands->hooks.saveFileName = [&](const QString &, const QString &, const QString &, const QString &) {
        return second;
    };
    // No answer is prepared this time: the second path does not exist yet, so there is nothing to
    // ask about replacing.
    strip->trigger("button:Ext Repository");
    EXPECT_NO_THROW(TRepositoryFile{second});
    EXPECT_EQ(prompter.shown().back().text, "External template repository was generated successfully");
}
