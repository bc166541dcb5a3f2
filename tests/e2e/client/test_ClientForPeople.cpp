// The client installed by an administrator whose umask is 077, for the people of one group: a
// member of the group starts it and reaches the log-on window, writing into folders of their
// own; a person outside the group is told which group may use it. The two people are real
// accounts of this machine, made for the test, and the client runs in a process of theirs (this
// program again, started as them, off screen).
#include "ClientDriver.h"
#include "ClientRoadInstallation.h"
#include "client/foundation/ucPersonalFolders.h"
#include "client/program/VerantixProgram.h"
#include "platform/vxSecretBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace e2eclient;

namespace {

// Set in the person's process: the installed client's folder.
const char kPersonRun[] = "VX_E2E_PERSON_CLIENT";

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

// This program run as the person up to the client's first window: with the groups the person
// has now ("--init-groups"), or with those of a session begun before they joined a group
// ("--clear-groups": their own group only).
QString runClientAs(const QString &person, const QString &clientFolder, const QString &session = "--init-groups")
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kPersonRun, clientFolder);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", "/tmp");
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory("/tmp");
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start("setpriv", {"--reuid=" + person, "--regid=" + person, session, "--",
                        QCoreApplication::applicationFilePath(), "--gtest_filter=ClientForPeople.AsThePerson"});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << person.toStdString() << ": the client did not end";
    }
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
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
