// The user's rights against the real rights library on databases made by the repository set-up,
// on SQLite and PostgreSQL: the administrator's rights, a restricted user's classifications,
// caveats and denied commands, the numeric highest level, empty lists, an empty engine
// configuration and a load that fails.
#include "ShellTestInstallation.h"
#include "ScriptedPrompter.h"
#include "client/shell/ucUserRights.h"

#include <map>

using namespace vx;
using namespace vx::client;
using namespace shelltest;

namespace {

class UserRightsTest : public testing::TestWithParam<Backend> {
protected:
    UserRightsTest() : inst(GetParam()) {}

    // Logs the user on through the library (as the log-on window does) and loads the rights into
    // `into` (the fixture's state unless given) over the fixture's data module.
    bool load(const QString &user, const QString &password, TMainState *into = nullptr)
    {
        TMainState &target = into ? *into : state;
        security = inst.rightsClient();
        EXPECT_EQ(security->rtlogin(user, password, kDomain), 0);
        security->get_userid(target.sUserID);
        TUserRights rights(target, *security);
        TUserRightsView view;
        view.setLoadingProgress = [this](int p) { progress << p; };
        view.showAdministration = [this](bool admin) { adminShown << admin; };
        return rights.LoadSecurity(*dm, view);
    }

    // A user with VIEW up to level 10 and SUBMIT up to 9 (a class beside the installed ones), one
    // caveat and the one function right PROCESS; or, with bare, no record rights at all.
    void addClerk(bool bare)
    {
        auto admin = inst.rightsClient();
        ASSERT_EQ(admin->rtlogin("ADMIN", kAdminPassword, kDomain), 0);
        ASSERT_EQ(admin->add_agent("CLERK", "Clerk-Passw0rd!", "Clerk", 0), 1);
        ASSERT_EQ(admin->link_agent_domain("CLERK", kDomain), 1);
        ASSERT_EQ(admin->link_agent_system("CLERK", "OMNIVELA"), 1);
        if (bare)
            return;
        ASSERT_EQ(admin->add_record_class("OMNIVELA", 9, "Lowest"), 1);
        ASSERT_EQ(admin->add_user_record_map("OMNIVELA", "CLERK", "DPT", 10, "VIEW"), 1);
        ASSERT_EQ(admin->add_user_record_map("OMNIVELA", "CLERK", "DPT", 9, "SUBMIT"), 1);
        ASSERT_EQ(admin->add_user_fun_map("OMNIVELA", "CLERK", "PROCESS"), 1);
        inst.execOn(inst.sec, "insert into sec_user_caveat (agent_id, caveat_id) select a.agent_id, c.caveat_id "
                              "from sec_agent a, sec_record_caveat c where a.login_id = 'CLERK' "
                              "and c.description = 'Finance'");
    }

    QString caveatId(const QString &description)
    {
        auto db = inst.sec.open();
        SqlStatement q(*db);
        q.setSql("select caveat_id from sec_record_caveat where description = :d");
        q.setValue(u"d", description);
        q.exec();
        return q.next() ? q.value(0).toString() : QString();
    }

    // The data module of `state`, connected to the installation's repository.
    void startDataModule()
    {
        dm = inst.startDataModule(state);
        ASSERT_TRUE(dm->bConnected);
    }

    ShellInstallation inst;
    TMainState state;
    std::unique_ptr<Tdm_main> dm;
    std::unique_ptr<TSecurity> security;
    QList<int> progress;
    QList<bool> adminShown;
};

} // namespace

TEST_P(UserRightsTest, TheAdministratorHoldsTheSuitesRightsAndTheFiltersReachTheDataModule)
{
    inst.execOn(inst.repo, "delete from SYS_ENG_CFG");
    inst.execOn(inst.repo, "insert into SYS_ENG_CFG (sParamName, sParamValue) values ('COMMIT_EVERY', '500')");
    startDataModule();
    vxtest::ScriptedPrompter prompter;
    ASSERT_TRUE(load("ADMIN", kAdminPassword));
    EXPECT_TRUE(prompter.shown().empty());

    EXPECT_EQ(state.sUserID, "ADMIN");
    for (int p = 0; p < 32; ++p)
        EXPECT_EQ(state.ASecFunctions[p], p < 20) << p;
    EXPECT_FALSE(state.bNimbrixAdmin);
    EXPECT_EQ(progress, (QList<int>{2, 6, 9, 12, 15, 18, 21, 25, 28, 31, 35, 38, 41, 44, 47, 51, 55, 59, 63, 65, 67,
                                    72, 75, 78, 82, 85, 88, 91, 92, 94}));
    EXPECT_EQ(adminShown, QList<bool>{true});
    EXPECT_EQ(state.sClassLevel, "(0,10,20,30,40)");
    EXPECT_EQ(state.sMaxClassViewLevel, "40");
    EXPECT_EQ(state.sMaxClassSubmitLevel, "40");
    EXPECT_EQ(state.sMaxClassDeleteLevel, "40");
    EXPECT_EQ(state.lstClassLvl, (QStringList{"10", "20", "30", "40"}));  // the DELETE pair stays
    EXPECT_EQ(state.lstNewClassLvl, (QStringList{"10", "20", "30", "40"}));
    EXPECT_EQ(state.lstViewClassDesc, (QStringList{"Low", "Medium", "High", "Highest"}));
    EXPECT_TRUE(state.lstCaveatId.isEmpty());
    EXPECT_EQ(state.sCaveats, "(0)");
    EXPECT_EQ(state.sEngineConfig, "COMMIT_EVERY=500");
    EXPECT_TRUE(dm->qry_Imp_Main->SQL().contains("(0)")) << dm->qry_Imp_Main->SQL().toStdString();
    EXPECT_EQ(dm->_iclass_level, "40");
    EXPECT_EQ(dm->_icaveat_id, "(0)");

    // Position 20, once registered and given, is the Nimbrix flag too.
    ASSERT_TRUE(TUserRights::RegisterNimbrixRight(security.get()));
    EXPECT_EQ(security->add_user_fun_map("OMNIVELA", "ADMIN", "NIMBRIX_TASKS"), 1);
    TMainState again;
    ASSERT_TRUE(load("ADMIN", kAdminPassword, &again));
    EXPECT_TRUE(again.ASecFunctions[frNimbrixTasks]);
    EXPECT_TRUE(again.bNimbrixAdmin);
    EXPECT_TRUE(TUserRights::RegisterNimbrixRight(nullptr));
}

TEST_P(UserRightsTest, ARestrictedUserSeesItsOwnLevelsCaveatsAndCommands)
{
    addClerk(false);
    startDataModule();
    vxtest::ScriptedPrompter prompter;
    ASSERT_TRUE(load("CLERK", "Clerk-Passw0rd!"));
    // Levels 9 and 10 compare as numbers: 10 is the highest.
    EXPECT_EQ(state.lstViewClassLvl, (QStringList{"9", "10"}));
    EXPECT_EQ(state.sClassLevel, "(0,9,10)");
    EXPECT_EQ(state.sMaxClassViewLevel, "10");
    // Each highest level comes from its own permission's answer, not from the view levels.
    EXPECT_EQ(state.sMaxClassSubmitLevel, "9");
    EXPECT_EQ(state.sMaxClassDeleteLevel, "9");
    EXPECT_EQ(state.lstClassLvl, QStringList{"9"});
    EXPECT_EQ(state.lstEditClassLvl, QStringList{"9"});
    EXPECT_EQ(state.lstCaveatDesc, QStringList{"Finance"});
    EXPECT_EQ(state.sCaveats, "(0," + caveatId("Finance") + ")");
    EXPECT_EQ(adminShown, QList<bool>{false});
    EXPECT_EQ(dm->_icaveat_id, state.sCaveats);
    EXPECT_TRUE(prompter.shown().empty());

    // Every command of a denied right is re-bound; those of PROCESS keep their own handler.
    TUserRights rights(state, *security);
    std::map<QString, std::function<void()>> bound;
    rights.SetSecurity([&](const QString &command, std::function<void()> handler) { bound[command] = handler; });
    QStringList expected;
    for (const auto &[position, commands] : CommandsOfRights())
        if (position != frProcess)
            expected << commands;
    QStringList got;
    for (const auto &[command, handler] : bound)
        got << command;
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(bound.count("button:Immediate Jobs/Queue"));

    // The schedule image now shows the library's message 3, and nothing else happens.
    const QString message3 = security->get_message(3);
    ASSERT_FALSE(message3.isEmpty());
    ASSERT_TRUE(bound.count("image:Schedule"));
    bound["image:Schedule"]();
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, message3);

    struct Case {
        int position;
        bool granted;
    };
    for (const Case c : {Case{frProcess, true}, Case{frSchedule, false}, Case{frConfig, false}, Case{frNimbrixTasks, false},
                         Case{31, false}, Case{32, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.position);
        const size_t before = prompter.shown().size();
        EXPECT_EQ(rights.CanRun(c.position), c.granted);
        ASSERT_EQ(prompter.shown().size(), before + (c.granted ? 0 : 1));
        if (!c.granted)
            EXPECT_EQ(prompter.shown().back().text, "Access Denied!");
    }
}

TEST_P(UserRightsTest, AUserWithoutRecordRightsSeesOnlyUnclassifiedTemplates)
{
    addClerk(true);
    inst.execOn(inst.repo, "delete from SYS_ENG_CFG");
    state.sEngineConfig = "left over";
    startDataModule();
    vxtest::ScriptedPrompter prompter;
    ASSERT_TRUE(load("CLERK", "Clerk-Passw0rd!"));
    EXPECT_EQ(state.sClassLevel, "(0)");
    for (const QString *level : {&state.sMaxClassViewLevel, &state.sMaxClassSubmitLevel, &state.sMaxClassDeleteLevel})
        EXPECT_EQ(*level, "0");
    EXPECT_EQ(state.sCaveats, "(0)");
    EXPECT_EQ(state.sEngineConfig, "");
    for (bool granted : state.ASecFunctions)
        EXPECT_FALSE(granted);
    EXPECT_EQ(dm->_iclass_level, "0");
}

TEST_P(UserRightsTest, AFailedLoadShowsTheErrorAndAnswersFalse)
{
    inst.execOn(inst.repo, "drop table SYS_ENG_CFG");
    startDataModule();
    vxtest::ScriptedPrompter prompter;
    EXPECT_FALSE(load("ADMIN", kAdminPassword));
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_TRUE(prompter.shown()[0].text.contains("SYS_ENG_CFG", Qt::CaseInsensitive))
        << prompter.shown()[0].text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, UserRightsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         vxtest::BackendName);

// Every command a denied right takes out of use names exactly one command of the main window: a
// strip button by its caption, or by its group and caption where two groups share the caption;
// a menu item, the schedule image or a folder-tree item by its caption.
TEST(UserRightsRules, EveryDeniedCommandNamesOneCommandOfTheMainWindow)
{
    const std::pair<QString, QStringList> strip[] = {
        {"Processing Configuration", {"Business Groups", "Translation Tables", "Regular Expressions",
                                      "Validation Rules", "User Sequences", "File Folders"}},
        {"Template", {"Template Log", "Ext Repository", "Import", "Export"}},
        {"Immediate Jobs", {"Queue", "History"}},
        {"Scheduled Jobs", {"Queue", "History"}},
        {"Security", {"System", "Password", "Database"}},
        {"Product", {"Upgrade Folder"}},
        {"Setup", {"Environments", "Servers", "DB Registration", "Countries", "Streets", "Localities"}},
        {"General", {"System Log", "Recycle Bin", "Job Log"}},
    };
    const QStringList menu{
        "Business Groups...", "Translation Tables...", "Regular Expressions...", "Validation Rules...",
        "User Sequence...", "Data Folders...", "System Messages...", "Template Log...", "Recycle Bin...",
        "Schedule History...", "Schedule...", "Queue...", "History...", "Processing Servers...",
        "Verantix Repositories...", "Software Update Folder...", "Bulk Loader Registration...", "ISO Countries ...",
        "Localities ...", "Streets ...", "Security Database Registration...", "System Security...",
        "Change Password...", "&Import...", "Export...", "Processing Log...", "Address Parsing", "Add ...", "Remove"};
    QStringList captions;
    for (const auto &[group, buttons] : strip)
        captions << buttons;
    QStringList commands{"image:Schedule", "tree:New Folder...", "tree:Delete Folder"};
    for (const auto &[group, buttons] : strip)
        for (const QString &caption : buttons)
            commands << (captions.count(caption) > 1 ? "button:" + group + "/" + caption : "button:" + caption);
    for (const QString &caption : menu)
        commands << "menu:" + caption;

    QStringList named;
    for (const auto &[position, names] : CommandsOfRights()) {
        for (const QString &name : names) {
            EXPECT_TRUE(commands.contains(name)) << position << " " << name.toStdString();
            EXPECT_FALSE(named.contains(name)) << name.toStdString();
            named << name;
        }
    }
}

TEST(UserRightsRules, HighestLevelAndZeroLedLists)
{
    struct Case {
        QStringList levels;
        int highest;
        QString list;
    };
    const Case cases[] = {
        {{}, 0, "(0)"},
        {{"9", "10"}, 10, "(0,9,10)"},
        {{"40", "100", "7"}, 100, "(0,40,100,7)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.levels.join(',').toStdString());
        EXPECT_EQ(HighestLevel(c.levels), c.highest);
        EXPECT_EQ(ZeroLedList(c.levels), c.list);
    }
}
