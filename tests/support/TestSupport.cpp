/*
 * Implements the shared test helpers: value printing for assertions, a scoped environment
 * variable, file and folder handling, polling, and starting and stopping a child program. File and
 * folder trouble is raised as an exception, a failed start is recorded as a non-fatal test
 * failure, and a bad stop is returned as an assertion result for the caller to check.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>
#include <stdexcept>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must sit in the
// namespace of the Qt types, which these macros open when Qt was built with one.
QT_BEGIN_NAMESPACE
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QByteArray &b, std::ostream *os) { *os << "bytes[" << b.toHex(' ').toStdString() << ']'; }
QT_END_NAMESPACE

namespace vxtest {

// The old value is saved in the initializers, before the body overwrites it. Only the pointer to
// the name is kept, so the name must outlive the object, as a string literal does.
ScopedEnv::ScopedEnv(const char *name, const QString &value)
    : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name))
{
    qputenv(name_, value.toLocal8Bit());
}

ScopedEnv::~ScopedEnv()
{
    // A variable that was set but empty is restored as empty, not removed.
    if (wasSet_)
        qputenv(name_, saved_);
    else
        qunsetenv(name_);
}

QString writeFile(const QString &path, const QByteArray &bytes, bool executable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file " + path.toStdString());
    // Closed before the name is returned, so that a reader or a started program sees all the
    // bytes.
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return f.fileName();
}

bool waitUntil(const std::function<bool()> &done, int seconds, int stepMs)
{
    // Only the sleeps are counted, not the time spent in `done`, so the real wait can be longer.
    // stepMs must be above 0, or the count never grows.
    for (qint64 waited = 0; waited < qint64(seconds) * 1000; waited += stepMs) {
        if (done())
            return true;
        QThread::msleep(stepMs);
    }
    // One last look after the final sleep catches work that ended during it.
    return done();
}

void startProgram(QProcess &process, const QString &program, const QStringList &arguments, const QString &root,
                  const QString &machine)
{
    // Starts from the test's own environment, so PATH and the like still reach the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VERANTIX_ROOT", root);
    env.insert("VERANTIX_MACHINE_NAME", machine);
    process.setProcessEnvironment(env);
    // Forwarded output goes straight to the test's streams and cannot be read from `process`
    // afterwards.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString() << ": " << process.errorString().toStdString();
}

testing::AssertionResult stopsOnSigterm(QProcess &process, int msecs)
{
    process.terminate();
    // On a timeout the program is left running; ending it is up to the caller.
    if (!process.waitForFinished(msecs))
        return testing::AssertionFailure() << "still running " << msecs << " ms after SIGTERM";
    if (process.exitStatus() != QProcess::NormalExit)
        // For a crash QProcess gives the signal's number as the exit code.
        return testing::AssertionFailure() << process.program().toStdString() << " ended by signal "
                                           << process.exitCode();
    if (process.exitCode() != 0)
        return testing::AssertionFailure() << "exit code " << process.exitCode();
    return testing::AssertionSuccess();
}

TempDir::TempDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temp folder");
}

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    return writeFile(file(name), bytes);
}

QByteArray TempDir::read(const QString &name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file");
    return f.readAll();
}

} // namespace vxtest
