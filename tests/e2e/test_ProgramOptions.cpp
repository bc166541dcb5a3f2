// --help and --version of every program: the usage text or the version on standard output,
// exit status 0, and nothing started (no file written below the installation root, no
// connection tried). The daemons refuse any other option instead of starting under it.
#include "TestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    // Stays -1 for a run that gave no exit status of its own, so it matches neither the 0 nor the
    // 2 the tests expect.
    int exitCode = -1;
    QString out, err;
};

ProgramRun run(const QString &program, const QStringList &args, const QString &root)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VERANTIX_ROOT", root);
    env.insert("VERANTIX_MACHINE_NAME", "OPTIONS");
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Standard input ends at once, so a program that reads it gets end of file instead of waiting
    // for the deadline.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString() << " did not end";
    // The failed expectation above does not leave the function, so a program still running after
    // 60 seconds is killed and reaped here, before its QProcess is destroyed.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    // exitCode() means something only after a normal exit; a crashed or killed program is reported
    // as -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Hidden entries count too, so a dot file fails the check. A folder that does not exist also
// passes as empty.
bool emptyFolder(const QString &folder)
{
    return !QDirIterator(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).hasNext();
}

const std::pair<const char *, const char *> kPrograms[] = {
    {"Install", VX_INSTALL},
    {"VerantixSvc", VX_VERANTIXSVC},
    {"VerantixMgr", VX_VERANTIXMGR},
    {"VerantixCfg", VX_VERANTIXCFG},
};

} // namespace

TEST(ProgramOptions, HelpAndVersionAnswerAndStartNothing)
{
    for (const auto &[name, program] : kPrograms) {
        for (const char *option : {"--help", "-h", "--version", "-V"}) {
            // A fresh root for each run: a file left by one option cannot be blamed on the next.
            vxtest::TempDir root;
            const ProgramRun r = run(program, {option}, root.path());
            const std::string context = std::string(name) + " " + option + ": " + r.err.toStdString();
            EXPECT_EQ(r.exitCode, 0) << context;
            EXPECT_EQ(r.err, "") << context;
            // The capital V is found in "-V" only; "--version" has a small v and needs its own
            // comparison.
            if (QByteArray(option).contains('V') || QByteArray(option) == "--version")
                EXPECT_TRUE(QRegularExpression(QString("^%1 \\d+\\.\\d+\\.\\d+\n$").arg(name)).match(r.out).hasMatch())
                    << context << r.out.toStdString();
            else
                EXPECT_TRUE(r.out.startsWith(QString("Usage: %1 ").arg(name)) && r.out.contains("--version"))
                    << context << r.out.toStdString();
            EXPECT_TRUE(emptyFolder(root.path())) << context;
        }
    }
}

TEST(ProgramOptions, DaemonsRefuseOtherOptions)
{
    for (const auto &[name, program] : kPrograms) {
        if (QByteArray(name) == "Install" || QByteArray(name) == "VerantixCfg")
            continue;
        // An unknown option, then two plain arguments where the usage line has room for one
        // SUFFIX.
        for (const QStringList &args : {QStringList{"--bogus"}, QStringList{"ALPHA", "BETA"}}) {
            vxtest::TempDir root;
            const ProgramRun r = run(program, args, root.path());
            const std::string context = std::string(name) + " " + args.join(' ').toStdString();
            EXPECT_EQ(r.exitCode, 2) << context;
            EXPECT_TRUE(r.err.contains(QString("Usage: %1 [SUFFIX]").arg(name))) << context << r.err.toStdString();
            EXPECT_TRUE(emptyFolder(root.path())) << context;
        }
    }
}
