// The client installed by an administrator whose umask is 077, for the people of one group: a
// member of the group starts it and reaches the log-on window, writing into folders of their
// own; a person outside the group is told which group may use it. On one machine with the
// default SQLite repository a member's job runs on the daemons of the services' account. The
// people and the account are real accounts of this machine, made for the test, and the client
// runs in a process of theirs (this program again, started as them, off screen).
#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "RoadJobs.h"
#include "RoadTemplate.h"
#include "WidgetTestSupport.h"
#include "client/common/widgets/MyDBGrid.h"
#include "client/shell/widgets/TemplateListPane.h"
#include "client/shell/widgets/fcMain.h"
#include "client/templates/widgets/fcConfig.h"
#include "common/vxSqlStatement.h"
#include "client/foundation/ucPersonalFolders.h"
#include "client/program/VerantixProgram.h"
#include "platform/vxSecretBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace e2eclient;

namespace {

// Set in the person's process: the installed client's folder.
const char kPersonRun[] = "VX_E2E_PERSON_CLIENT";
// Set in the person's process on the road: the template they finalise and submit, the security
// administrator's password and the repository's file.
const char kPersonTemplate[] = "VX_E2E_PERSON_TEMPLATE";
const char kPersonPassword[] = "VX_E2E_PERSON_PASSWORD";
const char kPersonRepository[] = "VX_E2E_PERSON_REPOSITORY";

void report(const char *what, const QString &value)
{
    std::printf("person %s: %s\n", what, qPrintable(value));
    std::fflush(stdout);
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    EXPECT_TRUE(ok) << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                    << p.readAll().toStdString();
    return ok;
}

// A group and people of this machine for the test's life; the first person is a member.
class People {
public:
    People(const QString &group, const QStringList &people) : group_(group), people_(people)
    {
        if (!run("groupadd", {group_}))
            return;
        for (const QString &person : people_) {
            QStringList args{"--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin"};
            if (person == people_.first())
                args << "--groups" << group_;
            if (run("useradd", args << person))
                made_ << person;
        }
    }
    ~People()
    {
        for (const QString &person : made_)
            run("userdel", {person});
        run("groupdel", {group_});
    }
    bool ready() const { return made_.size() == people_.size(); }

private:
    QString group_;
    QStringList people_, made_;
};

// Starts this program as the person, running the test `test` of theirs with `extra` in its
// environment: with the groups the person has now ("--init-groups"), or with those of a session
// begun before they joined a group ("--clear-groups": their own group only).
void startAs(QProcess &p, const QString &person, const QString &test, const QString &session,
             const QList<std::pair<QString, QString>> &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", "/tmp");
    env.remove("DISPLAY");
    for (const auto &[name, value] : extra)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory("/tmp");
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("setpriv", {"--reuid=" + person, "--regid=" + person, session, "--",
                        QCoreApplication::applicationFilePath(), "--gtest_filter=ClientForPeople." + test});
}

// This program run as the person up to the client's first window.
QString runClientAs(const QString &person, const QString &clientFolder, const QString &session = "--init-groups")
{
    QProcess p;
    startAs(p, person, "AsThePerson", session, {{kPersonRun, clientFolder}});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << person.toStdString() << ": the client did not end";
    }
    return QString::fromUtf8(p.readAll());
}

// The commands Install printed for root to run ("  adduser ...", "  chown ..."), run word for
// word with the test's account in place of the services' account "verantix".
void runAsRoot(const QString &printed, const QString &account)
{
    static const QStringList commands{"adduser", "chown", "chmod", "chgrp"};
    for (const QString &line : printed.split('\n')) {
        QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (!line.startsWith("  ") || words.isEmpty() || !commands.contains(words.first()))
            continue;
        for (QString &word : words)
            if (word == "verantix" || word.startsWith("verantix:")) // the account, or the account and a group
                word = account + word.mid(8).replace(":verantix", ":" + account);
        run(words.first(), words.mid(1));
    }
}

// Removes the account the printed commands made (and its group) at the end of the test.
struct AccountRemoved {
    QString account;
    ~AccountRemoved()
    {
        QProcess::execute("userdel", {account});
        QProcess::execute("groupdel", {account});
    }
};

mode_t modeOf(const QString &path, gid_t *gid = nullptr)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    if (gid)
        *gid = st.st_gid;
    return st.st_mode & 07777;
}

} // namespace

TEST(ClientForPeople, MembersReachTheLogOnWindowOthersAreToldTheGroup)
{
    if (!qEnvironmentVariableIsEmpty(kPersonRun))
        GTEST_SKIP() << "the person's process runs the client only";
    if (::geteuid() != 0)
        GTEST_SKIP() << "making the people's accounts needs root";
    for (const char *tool : {"groupadd", "useradd", "userdel", "groupdel", "setpriv"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString group = "vxpeople" + suffix, member = "vxmember" + suffix, other = "vxother" + suffix;
    const People people(group, {member, other});
    ASSERT_TRUE(people.ready());

    ClientRoadInstallation installation(RepositoryKind::PostgreSQL);
    installation.installClientForPeople(group);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(installation.installOutput().contains("must be members of the group " + group))
        << installation.installOutput().toStdString();
    const QString client = installation.clientFolder();

    const QString asMember = runClientAs(member, client);
    const std::string memberRun = asMember.toStdString();
    EXPECT_TRUE(asMember.contains("person window: Log On\n")) << memberRun;
    EXPECT_FALSE(asMember.contains("person error:")) << memberRun;
    EXPECT_TRUE(asMember.contains("person key: readable\n")) << memberRun;
    EXPECT_TRUE(asMember.contains("person runnable: " + client + "/Verantix\n")) << memberRun;
    // What the client writes goes to the person's own folders, the machine's list of registered
    // repositories copied there first.
    EXPECT_TRUE(asMember.contains(QRegularExpression("person log folder: \\S+/Quorvale/Verantix/Log\n"))) << memberRun;
    EXPECT_TRUE(asMember.contains(
        QRegularExpression("person repositories file: \\S+/Quorvale/Verantix/VerantixRepositories.dbx \\(there\\)\n")))
        << memberRun;

    const QString asOther = runClientAs(other, client);
    const std::string otherRun = asOther.toStdString();
    EXPECT_FALSE(asOther.contains("person window: Log On")) << otherRun;
    EXPECT_TRUE(asOther.contains("person runnable: " + client + "/Verantix\n")) << otherRun;
    EXPECT_TRUE(asOther.contains(QRegularExpression("person key: .*/secret.key: only members of the group " + group)))
        << otherRun;
    EXPECT_TRUE(asOther.contains(QRegularExpression("person error: .*only members of the group " + group
                                                    + " may read it.*\\(adduser " + other + " " + group + "\\)")))
        << otherRun;

    // A refused member is told what fits their case, never to ask to be added to the group they
    // are in: one made a member after their session began logs in again; a key file no longer
    // shared with the group (made owner-only afterwards) is the installation's to share again.
    const QString key = vx::platform::SecretBox::defaultKeyFile();
    const struct {
        const char *what;
        QString session;
        mode_t keyMode;
        QString says;
    } refusals[] = {
        {"joined after the session began", "--clear-groups", 0640,
         "person error: .*: only members of the group " + group + " may read it. You were made one after you "
         "logged in: log out and log in again"},
        {"key made owner-only", "--init-groups", 0600,
         "person error: .*secret.key: .*It is not shared with the people who use this program"},
    };
    for (const auto &c : refusals) {
        ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), c.keyMode), 0);
        const QString run = runClientAs(member, client, c.session);
        EXPECT_FALSE(run.contains("person window: Log On")) << c.what << ": " << run.toStdString();
        EXPECT_TRUE(run.contains(QRegularExpression(c.says))) << c.what << ": " << run.toStdString();
        EXPECT_FALSE(run.contains("adduser " + member)) << c.what << ": " << run.toStdString();
    }
    ::chmod(QFile::encodeName(key).constData(), 0640);
}

// One machine, the default SQLite repository, installed by root as the README says: a member of
// the client's group opens the repository before the daemons do, logs on, finalises a template
// and submits it; the daemons, started then as the services' account, complete the job while the
// member's client waits. Only the account and the group may use the databases and the folders
// made for them. A person outside the group, and a member once the databases' folder is the
// account's alone, are told the file they may not use.
TEST(ClientForPeople, OnSQLiteAMembersJobRunsOnTheAccountsDaemons)
{
    if (!qEnvironmentVariableIsEmpty(kPersonRun) || !qEnvironmentVariableIsEmpty(kPersonTemplate))
        GTEST_SKIP() << "the person's process runs the client only";
    if (::geteuid() != 0)
        GTEST_SKIP() << "making the people's accounts needs root";
    for (const char *tool : {"groupadd", "useradd", "userdel", "groupdel", "setpriv", "adduser"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString group = "vxlite" + suffix, member = "vxlmember" + suffix, other = "vxlother" + suffix;
    const QString account = "vxsvc" + suffix;
    const People people(group, {member, other});
    ASSERT_TRUE(people.ready());
    const AccountRemoved removed{account};

    ClientRoadInstallation installation(RepositoryKind::SQLite);
    installation.installMachineForPeople(group, [&](const QString &printed) { runAsRoot(printed, account); });
    if (HasFatalFailure())
        return;
    const QString client = installation.clientFolder();
    const QString folder = installation.databaseFolder();
    const struct group *gr = ::getgrnam(group.toLocal8Bit().constData());
    ASSERT_NE(gr, nullptr);
    const gid_t groupId = gr->gr_gid;
    for (const QString &path : {folder, installation.repositoryFile(), installation.securityFile()}) {
        gid_t gid = 0;
        EXPECT_EQ(modeOf(path, &gid) & 07, 0u) << path.toStdString() << " is open to others";
        EXPECT_EQ(gid, groupId) << path.toStdString() << " is not the group's";
    }
    EXPECT_EQ(modeOf(folder), 02770u);
    // The folders on the way need no group: everyone passes, no one lists them.
    for (const QString &path : {installation.root() + "/var", installation.root() + "/var/lib"}) {
        gid_t gid = 1;
        EXPECT_EQ(modeOf(path, &gid), 0711u) << path.toStdString();
        EXPECT_EQ(gid, 0u) << path.toStdString();
    }
    // The account owns its databases' folder; the folders made on the way to it stay root's.
    for (const QString &path : {installation.root() + "/var", installation.root() + "/var/lib", folder}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(st.st_uid == 0, path != folder) << path.toStdString();
    }

    const QString name = installation.storeTemplateToFinalise(account, group);
    // The member's pictures go where the test's do.
    const QString pictures = vxtest::TestOutputDir();
    const mode_t picturesMode = modeOf(pictures);
    ::chmod(QFile::encodeName(pictures).constData(), 01777);
    QProcess person;
    startAs(person, member, "AsThePersonOnTheRoad", "--init-groups",
            {{kPersonTemplate, name}, {kPersonPassword, installation.adminPassword()},
             {kPersonRepository, installation.repositoryFile()}});
    QString road;
    const bool submitted = QTest::qWaitFor(
        [&] {
            road += QString::fromUtf8(person.readAll());
            return road.contains("person submitted: ") || person.state() == QProcess::NotRunning;
        },
        300000);
    EXPECT_TRUE(submitted && road.contains("person submitted: ")) << road.toStdString();
    installation.startDaemons(account);
    if (!person.waitForFinished(420000))
        person.kill();
    person.waitForFinished();
    road += QString::fromUtf8(person.readAll());
    installation.stopDaemons();
    ::chmod(QFile::encodeName(pictures).constData(), picturesMode);
    EXPECT_TRUE(road.contains("person job: Completed\n")) << road.toStdString();
    EXPECT_FALSE(road.contains("Failure")) << road.toStdString();

    // The refused are told the file and, outside the group, which group to join: never that a
    // file that is there does not exist.
    // A -wal file the account made without the group (a folder without the set-group-ID bit) is
    // named as the database would be.
    const QString wal = installation.repositoryFile() + "-wal";
    const struct {
        const char *what;
        QString person;
        mode_t folderMode;
        bool walOfTheAccount;
        QString says;
    } refusals[] = {
        {"outside the group", other, 02770, false,
         "person error: .*only members of the group " + group + " may read it.*\\(adduser " + other + " " + group
             + "\\)"},
        {"the databases' folder the account's alone", member, 0700, false,
         "person error: .*Cannot open " + QRegularExpression::escape(installation.repositoryFile()) + ": "},
        {"a -wal file of the account's group", member, 02770, true,
         "person error: .*Cannot open " + QRegularExpression::escape(wal) + ": only members of the group " + account
             + " may read it.*\\(adduser " + member + " " + account + "\\)"},
    };
    for (const auto &c : refusals) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        const struct passwd *svc = ::getpwnam(account.toLocal8Bit().constData());
        ASSERT_NE(svc, nullptr);
        if (c.walOfTheAccount) {
            QFile file(wal);
            ASSERT_TRUE(file.open(QIODevice::Append)) << wal.toStdString();
            file.close();
            ASSERT_EQ(::chown(QFile::encodeName(wal).constData(), svc->pw_uid, svc->pw_gid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(wal).constData(), 0660), 0);
        }
        const QString run = runClientAs(c.person, client);
        EXPECT_FALSE(run.contains("person window: Log On")) << c.what << ": " << run.toStdString();
        EXPECT_TRUE(run.contains(QRegularExpression(c.says))) << c.what << ": " << run.toStdString();
        EXPECT_FALSE(run.contains("does not exist")) << c.what << ": " << run.toStdString();
        if (c.walOfTheAccount) {
            ASSERT_EQ(::chown(QFile::encodeName(wal).constData(), svc->pw_uid, groupId), 0);
        }
    }
    ::chmod(QFile::encodeName(folder).constData(), 02770);
}

// The road in the member's process: logged on as the security administrator, the template is
// opened for editing and finalised, then submitted; its job's end is read from the repository
// through a connection of the member's own.
TEST(ClientForPeople, AsThePersonOnTheRoad)
{
    const QString name = qEnvironmentVariable(kPersonTemplate);
    if (name.isEmpty())
        GTEST_SKIP() << "runs in a person's process, started by OnSQLiteAMembersJobRunsOnTheAccountsDaemons";
    // The person's pictures are theirs, beside the test's.
    SetPicturePrefix(QStringLiteral("person%1_").arg(::getuid()));
    QString status = "(not submitted)";
    const int exitCode = RunClientSession({}, kAdmin, qEnvironmentVariable(kPersonPassword), [&](vx::client::Tfc_main *main) {
        vx::client::TTemplateListPane *list = main->templateListPane();
        if (!main->IsTemplateView())
            ClickCommand(main, QStringLiteral("button:Scheduled Jobs/Queue"));
        main->ShowFolderTemplates(std::nullopt); // every template
        ASSERT_TRUE(ClickRow(list->dbgTemplates, name));
        list->PreparePopup();
        ASSERT_TRUE(list->mnuEdit->isEnabled());
        list->mnuEdit->trigger();
        auto *config = WaitForTopLevel<vx::client::Tfc_Config>();
        ASSERT_TRUE(config);
        QPointer<vx::client::Tfc_Config> window = config;
        AnswerBox([&] { QTest::mouseClick(config->btnFinalise, Qt::LeftButton); }, QString(), QStringLiteral("Yes"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window; }, 30000)) << "Finalise did not close the template window";
        vx::client::Tfc_Config *view = OpenForView(main, name, QStringLiteral("people_ready"));
        ASSERT_TRUE(view);
        // A window other than the priority dialog is told (and closed), so that the road ends.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [] {
            if (QWidget *w = QApplication::activeModalWidget(); w && Caption(w) != "Submit Job for Processing \u2026") {
                report("error", Caption(w) + ": " + WindowText(w).simplified());
                w->close();
            }
        });
        watch.start(20000);
        const QString job = Submit(main, view, QStringLiteral("people"));
        watch.stop();
        ASSERT_FALSE(job.isEmpty());
        report("submitted", job);
        auto repo = vx::DbConnection::openSqliteFile(qEnvironmentVariable(kPersonRepository),
                                                     vx::SqliteOpenMode::ExistingOnly);
        (void)QTest::qWaitFor(
            [&] {
                vx::SqlStatement q(*repo);
                q.setSql("select sStatus from Sys_Jobs_Jnl where iJobCode = :job");
                q.setValue(u"job", job.toLongLong());
                q.exec();
                if (q.next())
                    status = q.value(0).toString();
                return status == "Completed" || status == "Error";
            },
            360000);
    });
    report("job", status);
    report("exit", QString::number(exitCode));
}

// The client in the person's process: what it reached is reported, and its first window (the
// log-on window or an error box) is closed, which ends it.
TEST(ClientForPeople, AsThePerson)
{
    const QString client = qEnvironmentVariable(kPersonRun);
    if (client.isEmpty())
        GTEST_SKIP() << "runs in a person's process, started by MembersReachTheLogOnWindowOthersAreToldTheGroup";
    if (::access(QFile::encodeName(client + "/Verantix").constData(), R_OK | X_OK) == 0)
        report("runnable", client + "/Verantix");
    report("log folder", vx::client::LogFolderFor(client + "/Log"));
    const QString repositories = vx::client::RepositoriesFileFor(client);
    report("repositories file", repositories + (QFileInfo::exists(repositories) ? " (there)" : " (missing)"));
    try {
        vx::platform::SecretBox(vx::platform::SecretBox::defaultKeyFile()).seal("x");
        report("key", "readable");
    } catch (const std::exception &e) {
        report("key", QString::fromUtf8(e.what()));
    }

    QSet<QWidget *> reported;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || reported.contains(w))
                continue;
            const QString caption = Caption(w);
            if (caption == "Log On")
                report("window", caption);
            else if (caption == "Error")
                report("error", WindowText(w).simplified());
            else
                continue;
            reported.insert(w);
            QTimer::singleShot(0, w, [window = QPointer<QWidget>(w)] {
                if (window)
                    window->close();
            });
        }
    });
    watch.start(50);
    QTimer::singleShot(120000, qApp, [] {
        report("timeout", "no log-on window and no error box");
        std::exit(2);
    });
    vx::client::RunVerantix({});
}
