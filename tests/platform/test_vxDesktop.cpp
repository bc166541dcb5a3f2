// The desktop opener: xdg-open gets the target as one argument (a stand-in xdg-open on PATH
// records what it received), and a test's own opener replaces it.
#include "platform/vxDesktop.h"
#include "platform/vxError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace vx::platform;

namespace {

// PATH (and the working folder) pointed at a temp folder for one test.
struct PathScope {
    QByteArray oldPath = qgetenv("PATH");
    QString oldCwd = QDir::currentPath();
    // The folder alone, or put before the usual PATH.
    PathScope(const QString &dir, bool first)
    {
        qputenv("PATH", first ? dir.toLocal8Bit() + ':' + oldPath : dir.toLocal8Bit());
        QDir::setCurrent(dir);
    }
    ~PathScope()
    {
        qputenv("PATH", oldPath);
        QDir::setCurrent(oldCwd);
    }
};

// The arguments the stand-in received, once it has written them.
QStringList receivedArguments(const vxtest::TempDir &dir)
{
    const QString file = dir.file("args.txt");
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(file) && !deadline.hasExpired())
        QThread::msleep(20);
    QStringList lines = QString::fromUtf8(dir.read("args.txt")).split('\n');
    lines.removeLast();
    QFile::remove(file);
    return lines;
}

} // namespace

TEST(Desktop, XdgOpenGetsTheTargetAsOneArgument)
{
    vxtest::TempDir dir;
    const QString script = dir.write("xdg-open", "#!/bin/sh\n"
                                                 "out=\"$(dirname \"$0\")/args\"\n"
                                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
                                                 "mv \"$out.part\" \"$out.txt\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
    PathScope scope(dir.path(), true);
    qunsetenv("VERANTIX_ROOT");
    struct Case {
        QString target, argument;
    } cases[] = {
        {"-x; touch pwned $(touch pwned2).docx", QDir::currentPath() + "/-x; touch pwned $(touch pwned2).docx"},
        {"https://example.org/a b?x=1&y=2", "https://example.org/a b?x=1&y=2"},
        {"C:\\Docs\\report.docx", "/Docs/report.docx"},
    };
    for (const Case &c : cases) {
        OpenWithDesktop(c.target);
        EXPECT_EQ(receivedArguments(dir), QStringList{c.argument});
    }
    EXPECT_FALSE(QFile::exists(dir.file("pwned")));
    EXPECT_FALSE(QFile::exists(dir.file("pwned2")));
}

TEST(Desktop, MissingXdgOpenRaisesAndAReplacedOpenerStartsNothing)
{
    vxtest::TempDir dir;
    PathScope scope(dir.path(), false);
    try {
        OpenWithDesktop("report.pdf");
        FAIL() << "no xdg-open, yet nothing raised";
    } catch (const vx::EVxError &e) {
        EXPECT_TRUE(e.message().contains("\"report.pdf\"")) << e.message().toStdString();
    }

    QStringList opened;
    EXPECT_FALSE(SetDesktopOpener([&](const QString &target) { opened << target; }));
    OpenWithDesktop("report.pdf");
    OpenWithDesktop("https://example.org");
    EXPECT_EQ(opened, QStringList({"report.pdf", "https://example.org"}));
    EXPECT_TRUE(SetDesktopOpener({}));
    EXPECT_THROW(OpenWithDesktop("report.pdf"), vx::EVxError);
}
