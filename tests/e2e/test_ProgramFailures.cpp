// Every program of the suite started by someone who may not read its connection file: an
// installation made by root (Install, on SQLite), then each program run as `nobody` (or, when the
// test is not root, with the connection files made unreadable). A program with windows shows the
// error in a box (this binary runs it in a process of its own, off screen, and reports and
// closes each box), one without writes it to standard error; each ends with a non-zero status
// of its own, never in an abort.
#include "SetupTestDatabases.h"
#include "TestSupport.h"
#include "client/program/VerantixProgram.h"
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
        install();
        if (HasFatalFailure())
            return;
        QStringList connectionFiles;
        for (QDirIterator it(root_.path(), {"VerantixDBCfg*.dat"}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            connectionFiles << it.next();
        ASSERT_EQ(connectionFiles.size(), 4) << connectionFiles.join(' ').toStdString(); // client's and server's
        for (const QString &file : connectionFiles) {
            if (!asRoot_)
                ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0), 0);
            if (!asRoot_ && ::access(QFile::encodeName(file).constData(), R_OK) == 0)
                GTEST_SKIP() << "this user reads files whatever their mode: nobody here may not read them";
        }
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

    // The program started by the unprivileged user.
    Outcome run(const QString &program, const QStringList &arguments, const QString &windowed = {})
    {
        QProcess p;
        QProcessEnvironment env = environment();
        if (!windowed.isEmpty())
            env.insert(kProgramRun, windowed);
        if (asRoot_) {
            env.insert("HOME", home_.path());
            env.insert("TMPDIR", "/tmp");
            env.remove("XDG_RUNTIME_DIR");
            p.setWorkingDirectory("/tmp");
        }
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (asRoot_)
            p.start("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", program} + arguments);
        else
            p.start(program, arguments);
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << program.toStdString() << " did not end";
        }
        return {p.exitStatus() == QProcess::CrashExit, p.exitCode(), QString::fromUtf8(p.readAll())};
    }

    bool asRoot_ = false;
    vxtest::TempDir root_, home_, work_;
};

} // namespace

TEST_F(ProgramFailures, EachProgramSaysWhatStopsItAndEndsNonZero)
{
    const QString self = QCoreApplication::applicationFilePath();
    const struct {
        const char *name;
        QString program;
        QStringList arguments;
        QString windowed; // the name this binary runs it under, with its boxes watched
    } rows[] = {
        {"Verantix", self, {}, "Verantix"},
        {"VerantixCfg", self, {}, "VerantixCfg"},
        {"Install (windows)", self, {}, "Install"},
        {"Install (unattended)", VX_INSTALL,
         {"--install-client", "--medium", work_.file("medium"), "--db-type", "6", "--db-name", work_.file("repo.db")}, {}},
        {"VerantixSvc", VX_VERANTIXSVC, {}, {}},
        {"VerantixMgr", VX_VERANTIXMGR, {}, {}},
    };
    for (const auto &row : rows) {
        const Outcome o = run(row.program, row.arguments, row.windowed);
        const std::string context = std::string(row.name) + ":\n" + o.output.toStdString();
        EXPECT_FALSE(o.crashed) << context;
        EXPECT_NE(o.exitCode, 0) << context;
        EXPECT_FALSE(o.output.contains("terminate called")) << context;
        EXPECT_FALSE(o.output.contains("timeout:")) << context;
        // What stopped it names the file it may not read.
        const QString said = row.windowed.isEmpty() ? "Error: " : "box: ";
        bool named = false;
        for (const QString &line : o.output.split('\n'))
            named = named || (line.startsWith(said) && line.contains("VerantixDBCfg"));
        EXPECT_TRUE(named) << context;
        if (!row.windowed.isEmpty())
            EXPECT_TRUE(o.output.contains(QString("status: %1\n").arg(o.exitCode))) << context;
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
