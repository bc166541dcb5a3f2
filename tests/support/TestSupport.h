#pragma once
// Helpers every test binary shares: readable QString output in assertions, temp folders and
// files, waiting for work, and the suite's programs started and stopped as a service manager would.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

QT_BEGIN_NAMESPACE
void PrintTo(const QString &s, std::ostream *os);
void PrintTo(const QByteArray &b, std::ostream *os);
QT_END_NAMESPACE

namespace vxtest {

// Sets an environment variable for the scope and then restores it (or unsets it again).
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QString &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    bool wasSet_;
    QByteArray saved_;
};

// Writes bytes to the file, creating its folders, and returns its name; raises when it cannot.
QString writeFile(const QString &path, const QByteArray &bytes, bool executable = false);

// Asks `done` every stepMs milliseconds until it holds: true when it did within the deadline.
// Tests wait for the work, not for a time; the deadline only keeps a broken run finite.
bool waitUntil(const std::function<bool()> &done, int seconds, int stepMs = 50);

// Starts one of the suite's programs on a private installation root (VERANTIX_ROOT) as machine
// `machine` (VERANTIX_MACHINE_NAME), its output joined to the test's; fails the test when it
// does not start.
void startProgram(QProcess &process, const QString &program, const QStringList &arguments, const QString &root,
                  const QString &machine);
// Stops a program as the service manager does (SIGTERM): success when it ends normally with
// exit code 0 within the time.
testing::AssertionResult stopsOnSigterm(QProcess &process, int msecs);

// A temp folder removed at the end of the test; path() ends without a separator.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    // Writes bytes to a file in the folder and returns its full name.
    QString write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir dir_;
};

// The text as UTF-16 bytes in either byte order, after the mark of that order unless `mark` is
// false.
inline QByteArray Utf16Bytes(const QString &text, bool little, bool mark = true)
{
    QByteArray out = !mark ? QByteArray() : little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(little ? lo : hi).append(little ? hi : lo);
    }
    return out;
}

} // namespace vxtest
