// The rights library as its callers use it: through TSecurity, loaded from the build's Lib
// folder, on a fresh security database on SQLite and on the PostgreSQL test server.
#include "PermGateTestDb.h"

#include "common/vxDbConnection.h"
#include "platform/vxDynamicLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <barrier>
#include <gtest/gtest.h>
#include <TestServers.h>
#include <TestSupport.h>
#include <thread>

using namespace pgtest;

namespace {

// Every test starts from a new security database on which the installer's rights set-up has run,
// with ADMIN holding every function right and the record rights CREATE and SUBMIT up to level 40.
// The tests talk to the library through TSecurity objects, but the connection and the logged-on
// user belong to the thread: a log-on through one object replaces the one made through another. A
// test that switches users must therefore log the administrator on again before changing
// definitions. Two tests also call the library's exports directly, to pass bytes and block sizes
// that TSecurity would not produce.
class PermGate : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        db = std::make_unique<SecurityDb>(GetParam());
        // The ASSERTs in this helper leave only the helper, but GoogleTest skips the test body
        // after a fatal failure during SetUp.
        InstallSecurity(*db);
    }
    // A temporary TSecurity is enough to close the connection because it belongs to the thread and
    // not to the object that opened it.
    void TearDown() override
    {
        // This thread's connection must go before the database can be dropped.
        TSecurity(libFolder()).closedb();
        db.reset();
    }
    // A client of system `system` on this thread.
    std::unique_ptr<TSecurity> client(const QString &system = "OMNIVELA")
    {
        auto s = std::make_unique<TSecurity>(libFolder());
        // A failed init is reported, but the client is returned all the same, so the caller never
        // gets a null pointer.
        EXPECT_EQ(s->init(db->name, db->server, db->user, db->password, system, db->type), 1);
        return s;
    }
    std::unique_ptr<SecurityDb> db;
};

} // namespace

TEST_P(PermGate, ConfiguredAdministratorLogsOnAndHoldsTheRightsGranted)
{
    auto s = client();
    EXPECT_NE(s->rtlogin("ADMIN", "wrong-password", "DEFAULT_DOMIAN"), 0);
    // The variable starts with a marker because get_userid leaves its argument untouched when
    // nobody is logged on.
    QString user = "none";
    s->get_userid(user);
    EXPECT_EQ(user, "none");  // nobody is logged on after a failure
    EXPECT_FALSE(s->has_fun_permission("CONFIG", 0, 0));

    ASSERT_EQ(s->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    s->get_userid(user);
    EXPECT_EQ(user, "ADMIN");
    EXPECT_TRUE(s->is_admin(user));
    EXPECT_TRUE(s->has_fun_permission("CONFIG", 0, 0));
    EXPECT_TRUE(s->has_fun_permission("DCHEDULE", 0, 0));
    // The set-up does not define this right, and being an administrator does not stand in for a
    // missing one.
    EXPECT_FALSE(s->has_fun_permission("NIMBRIX_TASKS", 1, 0));

    // CREATE and SUBMIT at 40 rank above every other permission: all four classes for each.
    for (const char *perm : {"VIEW", "EDIT", "DELETE", "CREATE", "SUBMIT"}) {
        QStringList names, levels;
        EXPECT_TRUE(s->get_classifications(names, levels, 0, 1, perm, "DPT")) << perm;
        EXPECT_EQ(levels, QStringList({"10", "20", "30", "40"})) << perm;
        EXPECT_EQ(names, QStringList({"Low", "Medium", "High", "Highest"})) << perm;
    }
    // EDIT is covered by the grants at level 40 up to and including 40. Level 50 lies above them,
    // and XYZ is no record type of this system.
    EXPECT_TRUE(s->has_permission("DPT", "40", "EDIT", 1, 0));
    EXPECT_FALSE(s->has_permission("DPT", "50", "EDIT", 1, 0));
    EXPECT_FALSE(s->has_permission("XYZ", "10", "VIEW", 1, 0));
    QStringList types, typeIds;
    EXPECT_TRUE(s->get_types(types, typeIds));
    EXPECT_EQ(types, QStringList({"DPT"}));

    // Caveats: none held until granted; registration of template objects.
    QStringList caveats, ids;
    // The set-up defines three caveats, but defining one grants it to nobody, not even to the
    // administrator. Registering an object needs a caveat id that exists: 2 does, 99 does not.
    EXPECT_EQ(s->get_caveats(caveats, ids, 0), 0);
    EXPECT_TRUE(s->register_object("TEMPLATE_7", "2", 0));
    EXPECT_TRUE(s->unregister_all_caveats("TEMPLATE_7", 0));
    EXPECT_FALSE(s->register_object("TEMPLATE_7", "99", 0));

    EXPECT_TRUE(s->add_sec_log("Purge", "Sys_Log"));
    EXPECT_EQ(s->get_version(), "1.0.0");
    EXPECT_EQ(s->get_message(3), "You do not have the permission to perform this action.");
    EXPECT_EQ(s->get_message(99), QString());
    // The log holds the failure and the purge, never a password.
    auto c = db->open();
    // The log is read with plain SQL rather than through the library, so what is checked is what
    // really reached the table.
    QSqlQuery q(c->database());
    ASSERT_TRUE(q.exec("select action, note from sec_log order by log_id"));
    QStringList log;
    while (q.next())
        log << q.value(0).toString() + ":" + q.value(1).toString();
    EXPECT_TRUE(log.contains("Logon failed:wrong password")) << log.join('|').toStdString();
    EXPECT_TRUE(log.contains("Purge:Sys_Log"));
    EXPECT_FALSE(log.join('|').contains(kAdminPassword));
    ASSERT_TRUE(q.exec("select pwd_hash from sec_agent where login_id = 'ADMIN'"));
    ASSERT_TRUE(q.next());
    // The stored value begins with the name of its scheme, PBKDF2 with SHA-256, and not with the
    // password itself.
    EXPECT_TRUE(q.value(0).toString().startsWith("$pbkdf2-sha256$"));
}

TEST_P(PermGate, TablesOtherProgramsReadAndARenamedDomain)
{
    // These statements are written as other programs send them, so table names, column names and
    // the first domain's id 1 have to stay as they are.
    auto c = db->open();
    QSqlQuery q(c->database());
    ASSERT_TRUE(q.exec("select domain_id, Call_id from sec_domain"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), "DEFAULT_DOMIAN");
    ASSERT_TRUE(q.exec("select call_id from sec_system where call_id = 'OMNIVELA'"));
    EXPECT_TRUE(q.next());
    ASSERT_TRUE(q.exec("select login_id from sec_agent where login_id = 'ADMIN'"));
    EXPECT_TRUE(q.next());
    ASSERT_TRUE(q.exec("insert into Sec_Sys_Info (iVerNum, sUserID, sAction) values (200, 'VXPAIR', 'x')"));
    ASSERT_TRUE(q.exec("select dtAction from Sec_Sys_Info"));
    ASSERT_TRUE(q.next());
    // The insert gives no dtAction, so the table itself must supply the time.
    EXPECT_FALSE(q.value(0).isNull());
    // Links store ids: a domain a site renames keeps its users, who log on under the new name.
    ASSERT_TRUE(q.exec("update sec_domain set Call_id = 'SITE_DOMAIN' where domain_id = 1"));
    // The client is created after the rename, and the user's link still leads to domain 1. The new
    // name therefore works at once and the old one no longer finds a domain.
    auto s = client();
    EXPECT_EQ(s->rtlogin("ADMIN", kAdminPassword, "SITE_DOMAIN"), 0);
    EXPECT_NE(s->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    EXPECT_EQ(s->rtlogin("ADMIN", kAdminPassword, ""), 0);
}

TEST_P(PermGate, SecondSystemLogsOnOnceItAndItsLinkExist)
{
    TSecurity before(libFolder());
    // init answers 0 here because the system does not exist yet, and a log-on after that must fail
    // even with the right password.
    EXPECT_EQ(before.init(db->name, db->server, db->user, db->password, "PATHMERE", db->type), 0);
    EXPECT_NE(before.rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);

    // An administrator defines the system from a client log-on.
    auto admin = client();
    ASSERT_EQ(admin->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    EXPECT_EQ(admin->add_system("PATHMERE", "Pathmere"), 1);
    EXPECT_EQ(admin->link_system_domain("PATHMERE", "DEFAULT_DOMIAN"), 1);
    auto notYet = client("PATHMERE");
    EXPECT_EQ(notYet->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 2);  // the user is not linked yet
    // The attempt for PATHMERE took over this thread's state, so the administrator connects and
    // logs on again before adding the missing link.
    admin = client();
    ASSERT_EQ(admin->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    EXPECT_EQ(admin->link_agent_system("ADMIN", "PATHMERE"), 1);

    // The web service's two log-ons, one after the other on one thread.
    auto verantix = client("OMNIVELA");
    EXPECT_EQ(verantix->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    auto pathmere = client("PATHMERE");
    EXPECT_EQ(pathmere->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    // The CONFIG right was granted under OMNIVELA; the same user holds nothing under PATHMERE
    // until it is granted there.
    EXPECT_FALSE(pathmere->has_fun_permission("CONFIG", 0, 0));  // rights belong to their system
}

TEST_P(PermGate, DefinitionsNeedAnAdministratorOrTheInstaller)
{
    auto admin = client();
    ASSERT_EQ(admin->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    EXPECT_EQ(admin->add_agent("CLERK", "clerk-pass", "A clerk", 0), 1);
    EXPECT_EQ(admin->add_agent("CLERK", "other-pass", "Again", 0), 0);   // no silent password change
    EXPECT_EQ(admin->add_agent("SHORT", "abc", "Weak password", 0), 0);
    EXPECT_EQ(admin->link_agent_domain("CLERK", "DEFAULT_DOMIAN"), 1);
    EXPECT_EQ(admin->link_agent_system("CLERK", "OMNIVELA"), 1);
    // A link needs an existing user; none is created along the way.
    EXPECT_EQ(admin->link_agent_system("NOBODY", "OMNIVELA"), 0);
    EXPECT_EQ(admin->add_user_fun_map("OMNIVELA", "CLERK", "JOB_LOG"), 1);
    // VIEW up to level 20 opens the classes 10 and 20 out of the four, which is what the clerk's
    // list must show.
    EXPECT_EQ(admin->add_user_record_map("OMNIVELA", "CLERK", "DPT", 20, "VIEW"), 1);

    auto clerk = client();
    ASSERT_EQ(clerk->rtlogin("CLERK", "clerk-pass", "DEFAULT_DOMIAN"), 0);
    EXPECT_FALSE(clerk->is_admin("CLERK"));
    EXPECT_TRUE(clerk->has_fun_permission("JOB_LOG", 0, 0));
    EXPECT_FALSE(clerk->has_fun_permission("CONFIG", 0, 0));
    QStringList names, levels;
    EXPECT_TRUE(clerk->get_classifications(names, levels, 0, 1, "VIEW", "DPT"));
    EXPECT_EQ(levels, QStringList({"10", "20"}));
    // EDIT ranks above VIEW in the set-up (20 against 10), so a VIEW grant does not include it.
    // The lists still hold the two classes from the call before, and the next check shows that a
    // refusal empties them.
    EXPECT_FALSE(clerk->get_classifications(names, levels, 0, 1, "EDIT", "DPT"));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(clerk->has_permission("DPT", "20", "VIEW", 1, 0));
    EXPECT_FALSE(clerk->has_permission("DPT", "20", "EDIT", 1, 0));
    EXPECT_EQ(clerk->add_fun_permission("OMNIVELA", "NIMBRIX_TASKS", "Nimbrix Administrative Tasks", 30), 0);
    // A user without administrator rights cannot grant themselves a right. The check that follows
    // makes sure the refused call left no trace.
    EXPECT_EQ(clerk->add_user_fun_map("OMNIVELA", "CLERK", "CONFIG"), 0);
    EXPECT_FALSE(clerk->has_fun_permission("CONFIG", 0, 0));
    EXPECT_EQ(admin->add_fun_permission("OMNIVELA", "NIMBRIX_TASKS", "Nimbrix Administrative Tasks", 30), 0)
        << "another client's log-on on this thread replaced the administrator's";
}

TEST_P(PermGate, InstallerTransactionsReinstallAndUninstall)
{
    // The installer never logs on: init_install alone lets it change definitions.
    TSecurity installer(libFolder());
    ASSERT_EQ(installer.init_install(db->name, db->server, db->user, db->password, db->type), 1);
    EXPECT_FALSE(installer.intransaction());
    ASSERT_TRUE(installer.begin_updates());
    EXPECT_TRUE(installer.intransaction());
    EXPECT_EQ(installer.add_sec_domain("SECOND", "Second domain"), 1);
    EXPECT_EQ(installer.link_system_domain("OMNIVELA", "SECOND"), 1);
    // The rollback takes back both the domain and its link. The link call after it answers 0
    // because SECOND no longer exists.
    EXPECT_TRUE(installer.cancel_updates());
    EXPECT_FALSE(installer.intransaction());
    EXPECT_EQ(installer.link_system_domain("OMNIVELA", "SECOND"), 0);  // the domain went with the rollback
    ASSERT_TRUE(installer.begin_updates());
    EXPECT_EQ(installer.add_sec_domain("SECOND", "Second domain"), 1);
    EXPECT_TRUE(installer.apply_updates());
    EXPECT_EQ(installer.link_system_domain("OMNIVELA", "SECOND"), 1);
    // No transaction is open any more, so there is nothing to apply and the answer is false.
    EXPECT_FALSE(installer.apply_updates());

    // A second installation keeps the tables and names the existing administrator.
    QString admin;
    // The answer 0 means the tables were there already, yet the administrator's name is still
    // filled in.
    EXPECT_EQ(installer.install_tables(admin), 0);
    EXPECT_EQ(admin, "ADMIN");
    EXPECT_EQ(installer.uninstall(), 1);
    installer.closedb();
    TSecurity after(libFolder());
    // With the tables gone a client can no longer start, so init must not answer 1.
    EXPECT_NE(after.init(db->name, db->server, db->user, db->password, "OMNIVELA", db->type), 1);
}

TEST_P(PermGate, RepeatedFailuresLockTheUserOutAndGeneratedPasswordsMustBeChanged)
{
    {
        TSecurity installer(libFolder());
        ASSERT_EQ(installer.init_install(db->name, db->server, db->user, db->password, db->type), 1);
        EXPECT_EQ(installer.add_agent("TEMP", "temp-pass", "", 0), 1);
        EXPECT_EQ(installer.link_agent_domain("TEMP", "DEFAULT_DOMIAN"), 1);
        EXPECT_EQ(installer.link_agent_system("TEMP", "OMNIVELA"), 1);
        QString generated;
        // With true as the last argument the library makes up the password and hands it back
        // through the variable; with false it takes the one passed in. The old password stops
        // working in both cases where the call succeeds.
        ASSERT_EQ(installer.set_install_password("TEMP", generated, true), 1);
        EXPECT_EQ(generated.size(), 20);
        QString tooShort = "short";
        // The length rule also binds the installer, and the refused call leaves the generated
        // password in force, as the log-on below shows.
        EXPECT_EQ(installer.set_install_password("TEMP", tooShort, false), 0);
        auto s = client();
        EXPECT_EQ(s->rtlogin("TEMP", "temp-pass", "DEFAULT_DOMIAN"), 1);
        // The password is right, but the answer 5 is not a log-on: no user is set until the
        // password has been changed.
        EXPECT_EQ(s->rtlogin("TEMP", generated, "DEFAULT_DOMIAN"), 5);  // must change first
        QString user = "none";
        s->get_userid(user);
        EXPECT_EQ(user, "none");
    }
    auto s = client();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s->rtlogin("ADMIN", "bad-" + QString::number(i), "DEFAULT_DOMIAN"), 1);
    // After five failures the right password is refused as well, and the answer changes from 1 to
    // 3, which sets the lock apart from a wrong password.
    EXPECT_EQ(s->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 3);
    // Outside the library: the lock ends, and the right password clears the count.
    db->open()->exec("update sec_agent set locked_until = 0 where login_id = 'ADMIN'");
    EXPECT_EQ(s->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    // One new failure answers 1 and the right password works directly after it. Had the five
    // earlier failures still counted, this one could have locked the user again.
    EXPECT_EQ(s->rtlogin("ADMIN", "bad", "DEFAULT_DOMIAN"), 1);
    EXPECT_EQ(s->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
}

TEST_P(PermGate, ConcurrentLogOnsNeverSeeAnotherThreadsUser)
{
    constexpr int kThreads = 4;
    {
        auto admin = client();
        ASSERT_EQ(admin->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
        // User i gets right i and no other, so a right seen on the wrong thread betrays whose
        // log-on it came from.
        for (int i = 0; i < kThreads; ++i) {
            const QString user = QString("USER%1").arg(i), right = QString("RIGHT%1").arg(i);
            ASSERT_EQ(admin->add_agent(user, "password-" + user, "", 0), 1);
            ASSERT_EQ(admin->link_agent_domain(user, "DEFAULT_DOMIAN"), 1);
            ASSERT_EQ(admin->link_agent_system(user, "OMNIVELA"), 1);
            ASSERT_EQ(admin->add_fun_permission("OMNIVELA", right, right, 10), 1);
            ASSERT_EQ(admin->add_user_fun_map("OMNIVELA", user, right), 1);
        }
    }
    std::atomic<int> mixed{0}, failures{0};
    std::barrier sync(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because t changes as the loop goes on. The rest is captured
        // by reference, which holds because the threads are joined before these variables go out
        // of scope.
        threads.emplace_back([&, t] {
            const QString user = QString("USER%1").arg(t);
            TSecurity s(libFolder());
            // Failures are counted and the thread carries on. One that returned early would miss
            // its turns at the barrier, and the others would wait there forever.
            if (s.init(db->name, db->server, db->user, db->password, "OMNIVELA", db->type) != 1)
                ++failures;
            sync.arrive_and_wait();
            for (int round = 0; round < 5; ++round) {
                if (s.rtlogin(user, "password-" + user, "DEFAULT_DOMIAN") != 0)
                    ++failures;
                sync.arrive_and_wait();  // every thread is logged on before any reads
                // Thread 2, for example, must find RIGHT2 granted and RIGHT0, RIGHT1 and RIGHT3
                // refused, and read back USER2.
                for (int k = 0; k < kThreads; ++k) {
                    QString seen;
                    s.get_userid(seen);
                    if (seen != user || s.has_fun_permission(QString("RIGHT%1").arg(k), 0, 0) != (k == t))
                        ++mixed;
                }
                // Holds back the next round's log-ons until the last thread has finished reading,
                // so the reads of a round all happen with four users logged on.
                sync.arrive_and_wait();
            }
            // Must run on this thread, because the connection belongs to it; TearDown closes just
            // the main thread's.
            s.closedb();
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
}

// Every character of a user id and a password counts: another password of the same length, or
// the "?" a narrow code page would have made of it, is refused.
TEST_P(PermGate, UserIdsAndPasswordsKeepEveryCharacter)
{
    struct Case {
        const char *user, *password;
        // These have as many characters as the right password, so the length alone cannot be what
        // refuses them. They differ in one or more letters, lose the accents or consist of
        // question marks.
        std::vector<const char *> refused;
        int secAdmin;
    } cases[] = {
        {"ИВАН", "ЖЖЖЖЖЖЖЖ", {"ДДДДДДДД", "????????"}, 0},
        {"ΕΛΕΝΗ", "ΩμέγαΩμέγα", {"ΩμέγαΩμέγε", "??????????"}, 1},
        {"JOSÉ", "Café-Crème", {"Cafe-Creme"}, 0},
    };
    auto admin = client();
    ASSERT_EQ(admin->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    // All users are created before the first of them logs on, because the log-ons in the second
    // loop replace the administrator's on this thread.
    for (const Case &c : cases) {
        const QString user = QString::fromUtf8(c.user), password = QString::fromUtf8(c.password);
        ASSERT_EQ(admin->add_agent(user, password, "A user", c.secAdmin), 1) << c.user;
        ASSERT_EQ(admin->link_agent_domain(user, "DEFAULT_DOMIAN"), 1) << c.user;
        ASSERT_EQ(admin->link_agent_system(user, "OMNIVELA"), 1) << c.user;
        ASSERT_EQ(admin->add_user_fun_map("OMNIVELA", user, "JOB_LOG"), 1) << c.user;
        ASSERT_EQ(admin->add_user_record_map("OMNIVELA", user, "DPT", 20, "VIEW"), 1) << c.user;
    }
    for (const Case &c : cases) {
        const QString user = QString::fromUtf8(c.user);
        // The job manager's log-on on behalf of a caller.
        auto service = client();
        for (const char *wrong : c.refused)
            EXPECT_NE(service->rtlogin_service(user, QString::fromUtf8(wrong), "DEFAULT_DOMIAN"), 0) << c.user;
        EXPECT_EQ(service->rtlogin_service(user, QString::fromUtf8(c.password), "DEFAULT_DOMIAN"), 0) << c.user;

        // The same wrong passwords are now tried through the other log-on call. At two tries in
        // each part a user reaches four failures at most, below the five that lock.
        auto s = client();
        for (const char *wrong : c.refused)
            EXPECT_NE(s->rtlogin(user, QString::fromUtf8(wrong), "DEFAULT_DOMIAN"), 0) << c.user << " " << wrong;
        ASSERT_EQ(s->rtlogin(user, QString::fromUtf8(c.password), "DEFAULT_DOMIAN"), 0) << c.user;
        QString loggedOn;
        s->get_userid(loggedOn);
        // The id must come back with its characters intact, not merely match inside the library.
        EXPECT_EQ(loggedOn, user);
        EXPECT_TRUE(s->has_fun_permission("JOB_LOG", 0, 0)) << c.user;
        EXPECT_TRUE(s->has_permission("DPT", "20", "VIEW", 1, 0)) << c.user;
        // The flag given to add_agent decides this: ΕΛΕΝΗ is an administrator, the other two are
        // not.
        EXPECT_EQ(s->is_admin(user), c.secAdmin == 1) << c.user;
    }
    // A user id that differs only in a character outside Windows-1252 is another user.
    EXPECT_NE(client()->rtlogin(QString::fromUtf8("ИВАД"), QString::fromUtf8("ЖЖЖЖЖЖЖЖ"), "DEFAULT_DOMIAN"), 0);
}

// A caller that is not this suite's may hand over bytes that are not UTF-8 (a narrow code page's
// "\xFE" for a thorn): they are refused, never read as the replacement character that every such
// byte would read as.
TEST_P(PermGate, UserIdsAndPasswordsThatAreNotUtf8AreRefused)
{
    auto admin = client();
    ASSERT_EQ(admin->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    vx::platform::DynamicLibrary lib;
    ASSERT_TRUE(lib.open(QString(VX_PERMGATE_DIR) + "permgate.so"));
    // The types given here must match the exports exactly, since nothing checks them after the
    // cast. Text goes in as the address of a pointer to a writable block.
    auto addAgent = lib.function<int32_t (*)(char **, char **, char **, int32_t)>("add_agent");
    auto rtlogin = lib.function<int32_t (*)(char **, char **, char **)>("rtlogin");
    // The byte 0xFF does not occur in UTF-8 at all. Eight of them are as long as passwords
    // accepted elsewhere, and the thread's log-on is the administrator's, so the refusal comes
    // from the bytes.
    char yves[] = "YVES", ydots[] = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", description[] = "A user";
    char *user = yves, *password = ydots, *desc = description;
    EXPECT_NE(addAgent(&user, &password, &desc, 0), 1);

    // Two users whose id or password is made of the replacement character itself.
    const QString replaced(8, QChar(0xFFFD)), zoe = QString::fromUtf8("Z\uFFFDE");
    // U+FFFD is itself an ordinary character with a valid UTF-8 form, so both users must be
    // accepted.
    for (const auto &[id, pwd] : {std::pair<QString, QString>{"ZOE", replaced}, {zoe, "Password-1"}}) {
        ASSERT_EQ(admin->add_agent(id, pwd, "A user", 0), 1);
        ASSERT_EQ(admin->link_agent_domain(id, "DEFAULT_DOMIAN"), 1);
        ASSERT_EQ(admin->link_agent_system(id, "OMNIVELA"), 1);
    }
    // If bad bytes were read as U+FFFD, the first case would become ZOE's password and the second
    // the other user's id, and both would log on. The literal "Z\xD6" "E" is split because the E
    // would otherwise be read as part of the hexadecimal number.
    struct Case {
        const char *user, *password;
    } cases[] = {{"ZOE", "\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE"}, {"Z\xD6" "E", "Password-1"}};
    for (const Case &c : cases) {
        auto s = client();
        // The byte arrays are writable, terminated copies, since the exports take char pointers
        // and the literals must not be written to.
        QByteArray u(c.user), p(c.password), d("DEFAULT_DOMIAN");
        char *up = u.data(), *pp = p.data(), *dp = d.data();
        EXPECT_NE(rtlogin(&up, &pp, &dp), 0) << c.user;
    }
    // With the proper characters both users log on, so the refusals above were not due to a
    // missing link or a wrong set-up.
    EXPECT_EQ(client()->rtlogin("ZOE", replaced, "DEFAULT_DOMIAN"), 0);
    EXPECT_EQ(client()->rtlogin(zoe, "Password-1", "DEFAULT_DOMIAN"), 0);
}

TEST_P(PermGate, ExportsNeverWritePastTheBlocksTheyGet)
{
    auto s = client();
    ASSERT_EQ(s->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    vx::platform::DynamicLibrary lib;
    ASSERT_TRUE(lib.open(QString(VX_PERMGATE_DIR) + "permgate.so"));
    // A user-id block of 3 characters: "ADM" comes back, the byte after the terminator stays.
    char small[8] = {' ', ' ', ' ', '\0', '#', '#', '#', '#'};
    // The call gets no size, just this pointer, so the three spaces before the terminator are what
    // tells the library how much room there is.
    char *block = small;
    auto getUserid = lib.function<int32_t (*)(char **)>("get_userid");
    ASSERT_EQ(getUserid(&block), 1);
    EXPECT_STREQ(small, "ADM");
    // The terminator goes to small[3], and the byte after it must still be the marker. Writing the
    // whole of "ADMIN" would have overwritten it.
    EXPECT_EQ(small[4], '#');
    // A list call told to fill at most 2 entries fills 2 even though the user has 4 classes.
    char values[3][101], levels[3][10];
    char *valuePtrs[3] = {values[0], values[1], values[2]}, *levelPtrs[3] = {levels[0], levels[1], levels[2]};
    // The blocks are filled with a marker so that an entry the library leaves alone can be
    // recognised.
    std::memset(values, '#', sizeof values);
    // The record type is passed as a plain pointer but the permission as the address of one, so
    // the permission needs a pointer variable of its own.
    char perm[] = "VIEW", type[] = "DPT";
    char *permPtr = perm;
    auto getClassifications =
        lib.function<int32_t (*)(char **, int32_t, char **, int32_t, char *, char **, int32_t, int32_t)>(
            "get_classifications");
    EXPECT_EQ(getClassifications(valuePtrs, 2, levelPtrs, 2, type, &permPtr, 1, 0), 2);
    EXPECT_STREQ(values[1], "Medium");
    // The third entry still shows its marker: the limit of 2 held although a third block was
    // there.
    EXPECT_EQ(values[2][0], '#');
}

TEST_P(PermGate, ProcessesWithoutWindowsNeverLoadQtWidgets)
{
    auto s = client();
    ASSERT_EQ(s->rtlogin("ADMIN", kAdminPassword, "DEFAULT_DOMIAN"), 0);
    EXPECT_FALSE(s->has_permission("DPT", "50", "EDIT", 1, 1));  // display asked for: no window here
    EXPECT_NE(s->logon("Verantix.bmp", 3), 0);                    // no log-on window without an application
    EXPECT_FALSE(s->change_pwd());
    s->ShowSecForm();
    // The kernel lists here the files mapped into the process, so a library loaded by any route
    // would show. The list is read after the calls above, as one of them might load the windows on
    // demand. It covers the whole process, including whatever earlier tests loaded.
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray text = maps.readAll();
    EXPECT_FALSE(text.contains("libQt6Widgets"));
    EXPECT_FALSE(text.contains("permgate_ui.so"));
}

// Runs each test once per back end. The function gives the runs readable names, which GoogleTest
// allows to contain letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, PermGate, testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });
