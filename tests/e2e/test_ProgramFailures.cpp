// Every program of the suite started where it cannot go on: by someone who may not read its
// connection file, with a connection file that is none, without a configuration, or (the daemons)
// without the repository it names. An installation made by root (Install, on SQLite); the refused
// person is `nobody` (or, when the test is not root, the connection files are made unreadable). A
// program with windows shows the error in a box (this binary runs it in a process of its own, off
// screen, and reports and closes each box), one without writes it to standard error; each ends
// with a non-zero status of its own, never in an abort.
#include "SetupTestDatabases.h"
#include "TestSupport.h"
#include "client/program/VerantixProgram.h"
#include "common/ucDBInfoFile.h"
#include "common/ucScrambler.h"
#include "setup/ucRepositoryCreator.h"
#include "setup/widgets/ConfigProgramWindows.h"
#include "setup/widgets/InstallerWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set in the process that runs one program with windows: its name in kWindowedPrograms.
const char kProgramRun[] = "VX_PROGRAM_FAILURE_RUN";

const std::pair<const char *, std::function<int(int, char **)>> kWindowedPrograms[] = {
    {"Verantix", vx::client::VerantixMain},
    {"VerantixCfg", vx::setup::RunConfigProgram},
    {"Install", vx::setup::RunInstallerWindows},
};

QString widgetText(QWidget *w)
{
    QStringList parts;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            parts << l->text();
    for (QPlainTextEdit *e : w->findChildren<QPlainTextEdit *>())
        parts << e->toPlainText();
    for (QTextEdit *e : w->findChildren<QTextEdit *>())
        parts << e->toPlainText();
    return parts.join(' ').simplified();
}

// In the program's process, from the moment its application exists: each box is reported on
// standard output and closed, as the person would close it.
void watchBoxes()
{
    if (qEnvironmentVariableIsEmpty(kProgramRun))
        return;
    auto *watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QDialog *>(w);
            if (!box || !box->isVisible() || box->property("vxReported").toBool())
                continue;
            box->setProperty("vxReported", true);
            std::printf("box: %s: %s\n", qPrintable(box->windowTitle()), qPrintable(widgetText(box)));
            std::fflush(stdout);
            QTimer::singleShot(0, box, [b = QPointer<QDialog>(box)] {
                if (b)
                    b->reject();
            });
        }
    });
    watch->start(50);
    QTimer::singleShot(120000, qApp, [] {
        std::printf("timeout: the program did not end\n");
        std::fflush(stdout);
        std::_Exit(3);
    });
}
Q_COREAPP_STARTUP_FUNCTION(watchBoxes)

int runWindowedProgram(const QString &name)
{
    for (const auto &[program, run] : kWindowedPrograms) {
        if (name != program)
            continue;
        QByteArray argv0(program);
        char *argv[] = {argv0.data(), nullptr};
        int argc = 1;
        const int status = run(argc, argv);
        std::printf("status: %d\n", status);
        std::fflush(stdout);
        return status;
    }
    return 4;
}

struct Outcome {
    bool crashed = false;
    int exitCode = -1;
    QString output; // standard output and standard error
};

class ProgramFailures : public testing::Test {
protected:
    void SetUp() override
    {
        asRoot_ = ::geteuid() == 0;
        env_ = environment();
        install();
        if (HasFatalFailure())
            return;
        for (QDirIterator it(root_.path(), {"VerantixDBCfg*.dat"}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            connectionFiles_ << it.next();
        ASSERT_EQ(connectionFiles_.size(), 4) << connectionFiles_.join(' ').toStdString(); // client's and server's
    }

    // From here on the programs run as a person who may not read the connection files.
    void refuseConnectionFiles()
    {
        if (asRoot_) {
            if (QStandardPaths::findExecutable("setpriv").isEmpty())
                GTEST_SKIP() << "setpriv is not installed: the programs cannot be started as another user";
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody)
                GTEST_SKIP() << "no user nobody to start the programs as";
            // The user's way to the installation and a home of their own.
            for (const QString &folder : {root_.path(), work_.path()})
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(home_.path()).constData(), 0700), 0);
            ASSERT_EQ(::chown(QFile::encodeName(home_.path()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        asPerson_ = true;
        for (const QString &file : connectionFiles_) {
            if (!asRoot_) {
                ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0), 0);
            }
            if (!asRoot_ && ::access(QFile::encodeName(file).constData(), R_OK) == 0)
                GTEST_SKIP() << "this user reads files whatever their mode: nobody here may not read them";
        }
    }

    // The client's connection files made readable by the refused person again (shared with their
    // group, as the installation shares them with the client's people).
    void shareClientConnectionFiles(bool shared)
    {
        const gid_t people = asRoot_ ? ::getpwnam("nobody")->pw_gid : ::getegid();
        for (const QString &file : connectionFiles_) {
            if (isServers(file))
                continue;
            const QByteArray name = QFile::encodeName(file);
            ASSERT_EQ(::chown(name.constData(), uid_t(-1), shared ? people : ::getegid()), 0);
            ASSERT_EQ(::chmod(name.constData(), shared ? 0640 : asRoot_ ? 0600 : 0), 0);
        }
    }

    static bool isServers(const QString &file) { return file.contains("/Server/"); }

    // Install's arguments for the client, unattended, on the installation's repository.
    QStringList installClient() const
    {
        return {"--install-client", "--medium", work_.file("medium"),
                "--db-type", "6", "--db-name", work_.file("repo.db")};
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VERANTIX_ROOT", root_.path());
        env.insert("VERANTIX_MACHINE_NAME", "ALPHA");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        return env;
    }

    // Root's installation of the client and the server on an SQLite repository.
    void install()
    {
        const QString repository = work_.file("repo.db");
        {
            auto db = vx::DbConnection::openSqliteFile(repository);
            vx::setup::TRepositoryCreator(*db).create();
        }
        const QString medium = work_.file("medium");
        for (const char *side : {"Client", "Server"})
            vxtest::writeMediumSide(medium, side);
        for (const char *mode : {"--install-client", "--install-server"}) {
            QProcess p;
            p.setProcessEnvironment(environment());
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(VX_INSTALL, {mode, "--medium", medium, "--db-type", "6", "--db-name", repository});
            ASSERT_TRUE(p.waitForFinished(120000));
            ASSERT_EQ(p.exitCode(), 0) << mode << ": " << p.readAll().toStdString();
        }
    }

    // The program started with env_, by the refused person after refuseConnectionFiles().
    Outcome run(const QString &program, const QStringList &arguments, const QString &windowed = {},
                int waitMs = 180000)
    {
        QProcess p;
        QProcessEnvironment env = env_;
        if (!windowed.isEmpty())
            env.insert(kProgramRun, windowed);
        const bool asNobody = asRoot_ && asPerson_;
        if (asNobody) {
            env.insert("HOME", home_.path());
            env.insert("TMPDIR", "/tmp");
            env.remove("XDG_RUNTIME_DIR");
            p.setWorkingDirectory("/tmp");
        }
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (asNobody)
            p.start("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", program} + arguments);
        else
            p.start(program, arguments);
        if (!p.waitForFinished(waitMs)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << program.toStdString() << " did not end";
        }
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode(), QString::fromUtf8(p.readAll())};
    }

    // A daemon run until its text log (named with its application id) holds a line with all of
    // `words`, then stopped as systemd stops it; the line found, or an empty text when none came
    // within a minute.
    QString runDaemonUntilLogged(const QString &program, const QString &appId, const QStringList &words)
    {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, {});
        if (!p.waitForStarted())
            return {};
        QString found;
        vxtest::waitUntil(
            [&] {
                QDirIterator it(root_.path(), {"*_" + appId + "_*.log"}, QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    QFile log(it.next());
                    if (!log.open(QIODevice::ReadOnly))
                        continue;
                    for (const QString &line : QString::fromUtf8(log.readAll()).split('\n')) {
                        bool all = true;
                        for (const QString &w : words)
                            all = all && line.contains(w);
                        if (all)
                            found = line;
                    }
                }
                return !found.isEmpty() || p.state() != QProcess::Running;
            },
            60, 200);
        p.terminate();
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << program.toStdString() << " did not stop";
        }
        if (found.isEmpty())
            ADD_FAILURE() << program.toStdString() << ": " << p.readAll().toStdString();
        return found;
    }

    bool asRoot_ = false;
    bool asPerson_ = false;
    QProcessEnvironment env_;
    QStringList connectionFiles_;
    vxtest::TempDir root_, home_, work_;
};

// A program's own verdict on what stopped it: an "Error: " line of a program without windows, a
// box of one with windows.
bool Says(const Outcome &o, bool windowed, const std::function<bool(const QString &)> &fits)
{
    for (const QString &line : o.output.split('\n'))
        if (line.startsWith(windowed ? "box: " : "Error: ") && fits(line))
            return true;
    return false;
}

void ExpectEndedOnItsOwn(const Outcome &o, bool windowed, const std::string &context)
{
    EXPECT_FALSE(o.crashed) << context;
    EXPECT_NE(o.exitCode, 0) << context;
    EXPECT_FALSE(o.output.contains("terminate called")) << context;
    EXPECT_FALSE(o.output.contains("timeout:")) << context;
    if (windowed) {
        EXPECT_TRUE(o.output.contains(QString("status: %1\n").arg(o.exitCode))) << context;
    }
}

} // namespace

TEST_F(ProgramFailures, EachProgramSaysWhatStopsItAndEndsNonZero)
{
    refuseConnectionFiles();
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString self = QCoreApplication::applicationFilePath();
    // The advice fits the file: the client's files are shared with the client's people by the
    // installation; the server's are the service account's, which the daemons run as.
    const QString client = "/Client/VerantixDBCfg", server = "/Server/VerantixDBCfg";
    const QString share = "Install --install-client, run as root, shares it", runAs = "runuser -u verantix";
    const struct {
        const char *name;
        QString program;
        QStringList arguments;
        QString windowed; // the name this binary runs it under, with its boxes watched
        bool clientFilesShared;
        QString file, advice, notAdvice;
    } rows[] = {
        {"Verantix", self, {}, "Verantix", false, client, share, runAs},
        {"VerantixCfg", self, {}, "VerantixCfg", false, client, share, runAs},
        {"VerantixCfg, a member of the client's group", self, {}, "VerantixCfg", true, server, runAs, share},
        {"Install (windows)", self, {}, "Install", false, client, share, runAs},
        {"Install (unattended)", VX_INSTALL, installClient(), {}, false, client, share, runAs},
        {"VerantixSvc", VX_VERANTIXSVC, {}, {}, false, server, runAs, share},
        {"VerantixMgr", VX_VERANTIXMGR, {}, {}, false, server, runAs, share},
    };
    for (const auto &row : rows) {
        shareClientConnectionFiles(row.clientFilesShared);
        const Outcome o = run(row.program, row.arguments, row.windowed);
        const std::string context = std::string(row.name) + ":\n" + o.output.toStdString();
        ExpectEndedOnItsOwn(o, !row.windowed.isEmpty(), context);
        // What stopped it names the file it may not read, and what to do about it.
        EXPECT_TRUE(Says(o, !row.windowed.isEmpty(), [&](const QString &line) {
            return line.contains(row.file) && line.contains(row.advice) && !line.contains(row.notAdvice);
        })) << context;
    }
    shareClientConnectionFiles(false);
}

// Connection files whose database type is no integer, in each form, read by every program: the
// program names the file and says that it is not a connection file.
TEST_F(ProgramFailures, AConnectionFileThatIsNoneIsNamed)
{
    const QString self = QCoreApplication::applicationFilePath();
    const struct {
        const char *name;
        QString program;
        QStringList arguments;
        QString windowed;
    } programs[] = {
        {"Verantix", self, {}, "Verantix"},
        {"VerantixCfg", self, {}, "VerantixCfg"},
        {"Install (windows)", self, {}, "Install"},
        {"Install (unattended)", VX_INSTALL, installClient(), {}},
        {"VerantixSvc", VX_VERANTIXSVC, {}, {}},
        {"VerantixMgr", VX_VERANTIXMGR, {}, {}},
    };
    QMap<QString, QByteArray> installed;
    for (const QString &file : connectionFiles_) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        installed[file] = f.readAll();
    }
    const vx::ScrambleKeys keys = vx::GetScrambleKeys();
    quint32 state = 2463534242u;
    const auto randomBytes = [&state](qsizetype size) {
        QByteArray bytes(size, '\0');
        for (char &b : bytes) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            b = char(state >> 24);
        }
        return bytes;
    };
    // The installed record with another text in its type field (the last six bytes).
    const auto withType = [&](const QByteArray &record, const QByteArray &type) {
        QByteArray r = record;
        const qsizetype at = r.size() - 6;
        r.replace(at, 6, QByteArray(6, '\0'));
        r[at] = char(type.size());
        r.replace(at + 1, type.size(), vx::ScrambleBytes(type, keys.configKey, keys));
        return r;
    };
    const struct {
        const char *name;
        bool shortFileOnly;
        std::function<QByteArray(const QByteArray &)> record;
    } forms[] = {
        {"random bytes", false, [&](const QByteArray &r) { return randomBytes(r.size()); }},
        {"letters for a type", false, [&](const QByteArray &r) { return withType(r, "SQL"); }},
        {"an empty type", false, [&](const QByteArray &r) { return withType(r, ""); }},
        {"a type too large for an integer", false, [&](const QByteArray &r) { return withType(r, "9e999"); }},
        {"random bytes in the short file alone", true, [&](const QByteArray &r) { return randomBytes(r.size()); }},
    };
    for (const auto &form : forms) {
        for (const QString &file : connectionFiles_) {
            const bool longFile = file.endsWith("VerantixDBCfg2.dat");
            QFile::remove(file);
            if (form.shortFileOnly && longFile)
                continue;
            if (!form.shortFileOnly && !longFile) {
                vxtest::writeFile(file, installed[file]);
                continue;
            }
            vxtest::writeFile(file, form.record(installed[file]));
        }
        for (const auto &program : programs) {
            const Outcome o = run(program.program, program.arguments, program.windowed);
            const std::string context = std::string(form.name) + ", " + program.name + ":\n" + o.output.toStdString();
            ExpectEndedOnItsOwn(o, !program.windowed.isEmpty(), context);
            EXPECT_TRUE(Says(o, !program.windowed.isEmpty(), [](const QString &line) {
                return QRegularExpression("/Verantix/(Client|Server)/VerantixDBCfg2?\\.dat is not a valid connection "
                                          "file: its database type is not an integer")
                    .match(line)
                    .hasMatch();
            })) << context;
        }
    }
}

// A daemon without its configuration ends at once, saying which file it looked for, in each way
// the configuration can be missing.
TEST_F(ProgramFailures, DaemonsEndAtOnceWithoutAConfiguration)
{
    const vxtest::TempDir empty;
    QString initial, serverFolder;
    QDirIterator initials(root_.path(), {"VerantixiniCfg.cfg"}, QDir::Files, QDirIterator::Subdirectories);
    while (initials.hasNext())
        initial = initials.next();
    ASSERT_FALSE(initial.isEmpty());
    QMap<QString, QByteArray> installed;
    const QStringList configurationFiles = QStringList(connectionFiles_) << initial;
    for (const QString &file : configurationFiles) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        installed[file] = f.readAll();
        if (isServers(file))
            serverFolder = QFileInfo(file).absolutePath();
    }
    const QString machineInitial = "/etc/Verantix/VerantixiniCfg.cfg";
    // Each row's arrangement answers whether the row applies here.
    const struct {
        const char *name;
        std::function<bool()> arrange;
        QString lookedFor;
    } rows[] = {
        {"VERANTIX_ROOT at an empty folder", [&] { return env_.insert("VERANTIX_ROOT", empty.path()), true; },
         empty.path() + machineInitial},
        {"nothing installed on this machine",
         [&] { return env_.remove("VERANTIX_ROOT"), !QFileInfo::exists(machineInitial); }, machineInitial},
        {"an initial configuration without its folder", [&] { return vxtest::writeFile(initial, "[Main]\r\n"), true; },
         initial},
        {"the client's configuration alone",
         [&] {
             for (const QString &file : connectionFiles_)
                 if (isServers(file))
                     QFile::remove(file);
             return true;
         },
         serverFolder + "/VerantixDBCfg2.dat"},
    };
    for (const auto &row : rows) {
        if (row.arrange()) {
            for (const QString &program : {QString(VX_VERANTIXSVC), QString(VX_VERANTIXMGR)}) {
                const Outcome o = run(program, {}, {}, 20000);
                const std::string context = std::string(row.name) + ", " + QFileInfo(program).fileName().toStdString()
                    + ":\n" + o.output.toStdString();
                ExpectEndedOnItsOwn(o, false, context);
                EXPECT_TRUE(Says(o, false, [&](const QString &line) { return line.contains(row.lookedFor); }))
                    << context;
            }
        }
        env_ = environment();
        for (auto it = installed.cbegin(); it != installed.cend(); ++it)
            vxtest::writeFile(it.key(), it.value());
    }
}

// With the repository file gone, each daemon's log names it at every attempt to connect, and no
// daemon makes an empty one in its place.
TEST_F(ProgramFailures, DaemonsWithoutTheirRepositoryNameItAndMakeNone)
{
    const QString repository = work_.file("repo.db");
    ASSERT_TRUE(QFile::rename(repository, work_.file("moved.db")));
    const std::pair<QString, QString> daemons[] = {{VX_VERANTIXSVC, "VerantixSvr"}, {VX_VERANTIXMGR, "VerantixMgr"}};
    for (const auto &[program, appId] : daemons) {
        const QString line = runDaemonUntilLogged(program, appId, {"ConnectToDB Exception", repository});
        EXPECT_TRUE(line.contains("does not exist")) << program.toStdString() << ": " << line.toStdString();
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFileInfo::exists(repository + suffix)) << program.toStdString() << " made " << suffix;
    }
}

int main(int argc, char **argv)
{
    if (const QString program = qEnvironmentVariable(kProgramRun); !program.isEmpty())
        return runWindowedProgram(program);
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
